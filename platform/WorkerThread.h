#pragma once
// A worker component: one job at a time on a thread of its own. Its begin handler runs on the
// caller's thread before the worker starts; the body on the worker; the finish handler, and the
// display of an error that escaped the body, on the main thread after the body has ended.
#include <QObject>
#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace corvanta {

class WorkerThread : public QObject {
    Q_OBJECT
public:
    explicit WorkerThread(QObject* parent = nullptr);
    ~WorkerThread() override; // waits for a running body

    std::function<void()> onBegin;
    std::function<void()> onExecute;
    std::function<void()> onFinish;
    // Shows the message of an error that escaped the body (an "Application Error" box).
    std::function<void(const std::string&)> onError;

    // Starts a run; ignored (false) while one is going on.
    bool execute();
    bool running() const { return m_running; }
    // Blocks until the run (body and finish handler) is over; for tests and shutdown.
    void waitFor();
    // Waits for the body alone, without running the finish handler (its owner is going away).
    void join();

signals:
    void finished();

private:
    void finishOnMainThread(const std::string& error, bool failed);

    std::atomic<bool> m_running{false};
    std::thread m_thread;
};

} // namespace corvanta
