/*
 * Runs one job at a time on a std::thread. execute claims the running flag, calls onBegin on the
 * caller's thread and starts the body. The worker catches whatever the body throws and queues
 * finishOnMainThread onto this object's thread, which joins, reports the error, runs onFinish,
 * clears the flag and emits finished. waitFor depends on that queued call being delivered.
 */
#include "WorkerThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <exception>

namespace corvanta {

WorkerThread::WorkerThread(QObject* parent)
    : QObject(parent)
{
}

WorkerThread::~WorkerThread()
{
    if (m_thread.joinable())
        m_thread.join();
}

bool WorkerThread::execute()
{
    bool expected = false;
    // Testing and setting the flag in one atomic step keeps two callers from both starting a run.
    if (!m_running.compare_exchange_strong(expected, true))
        return false;
    // Assigning to a std::thread that is still joinable terminates the program, so any earlier
    // thread is joined first.
    if (m_thread.joinable())
        m_thread.join();
    if (onBegin)
        onBegin();
    m_thread = std::thread([this] {
        std::string error;
        bool failed = false;
        try {
            if (onExecute)
                onExecute();
        } catch (const std::exception& e) {
            error = e.what();
            failed = true;
        } catch (...) {
            error = "Unknown error";
            failed = true;
        }
        // The error and failed flag are captured by value because the worker's locals end with
        // this lambda.
        QMetaObject::invokeMethod(
            this, [this, error, failed] { finishOnMainThread(error, failed); }, Qt::QueuedConnection);
    });
    return true;
}

void WorkerThread::finishOnMainThread(const std::string& error, bool failed)
{
    if (m_thread.joinable())
        m_thread.join();
    if (failed && onError)
        onError(error);
    try {
        if (onFinish)
            onFinish();
    } catch (...) {
        // An error of the finish handler is not shown: the run is over either way.
    }
    // The flag clears only after onFinish, so waitFor also waits for it, and an execute called
    // from inside onFinish returns false.
    m_running = false;
    emit finished();
}

void WorkerThread::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void WorkerThread::waitFor()
{
    // The flag clears only when the queued finish call runs, so events are processed here instead
    // of sleeping.
    while (m_running)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace corvanta
