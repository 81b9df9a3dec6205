/*
 * Runs the write exchange as a state machine driven by the link's readyRead and three timers.
 * start opens the port, sends "$4" and counts ticks while it waits for a first reply. Each "$OK!"
 * arms the silence timer and locks the controls. A "$FINISH" in state 4 moves to state 5 and sends
 * "$5". The "$OK!" that follows reads the image file and sends it one byte per shot of the send
 * timer. The next "$FINISH" closes the port and reports completion.
 */
#include "GolfTransfer.h"

#include "FileErrors.h"
#include "SerialLink.h"

#include <QTimer>

namespace corvanta::golf {
namespace {

// One QTimer per handler; PreciseTimer keeps the default 1 ms byte pause from being rounded up to
// a coarser interval.
class EventLoopTimer : public TransferTimer {
public:
    EventLoopTimer(bool repeating, std::function<void()> onTimeout)
    {
        m_timer.setSingleShot(!repeating);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, std::move(onTimeout));
    }
    void start(int ms) override { m_timer.start(ms); }
    void stop() override { m_timer.stop(); }

private:
    QTimer m_timer;
};

class EventLoopTimers : public TimerSource {
public:
    std::unique_ptr<TransferTimer> makeTimer(bool repeating,
                                             std::function<void()> onTimeout) override
    {
        return std::make_unique<EventLoopTimer>(repeating, std::move(onTimeout));
    }
};

const QByteArray Ok = "$OK!";
const QByteArray Finish = "$FINISH";
// Unended bytes kept at most, so that a reply split over reads can still be completed.
constexpr qsizetype MaxReply = 255;
// Above this many queued output bytes, the pause before the next byte becomes busyPauseMs instead
// of bytePauseMs.
constexpr qint64 BusyOutput = 512;

} // namespace

TimerSource& eventLoopTimers()
{
    static EventLoopTimers timers;
    return timers;
}

GolfTransfer::GolfTransfer(SerialLink* link, TransferClock clock, QObject* parent)
    : QObject(parent)
    , m_link(link)
    , m_clock(clock) {
    // A clock without a timer source runs on the event loop's timers.
    TimerSource& timers = m_clock.timers ? *m_clock.timers : eventLoopTimers();
    // Only the tick timer repeats; the silence and send timers are single-shot and are restarted
    // by each reply or byte.
    m_tickTimer = timers.makeTimer(true, [this] { onTick(); });
    m_silenceTimer = timers.makeTimer(false, [this] { onSilence(); });
    m_sendTimer = timers.makeTimer(false, [this] { sendNextByte(); });
    connect(m_link, &SerialLink::readyRead, this, &GolfTransfer::onReadyRead);
}

void GolfTransfer::stopAndClose() {
    m_tickTimer->stop();
    m_silenceTimer->stop();
    m_sendTimer->stop();
    m_sending = false;
    m_link->close();
    m_received.clear();
}

bool GolfTransfer::start(const QString& portName, const QString& imagePath) {
    // Also drops any partial reply left in m_received by an earlier exchange.
    stopAndClose();
    m_imagePath = imagePath;
    // What an earlier Write sent is not this one's.
    m_image.clear();
    m_sent = 0;
    // Unsaid, a failure here would leave the last Write's "Transfer completed." standing.
    if (!m_link->open(portName)) {
        emit statusText(QStringLiteral("Cannot open port %1.").arg(portName));
        return false;
    }
    if (!m_link->write("$4\r\n")) {
        m_link->close();
        emit statusText(QStringLiteral("Cannot write to port %1.").arg(portName));
        return false;
    }
    // State 4 waits for the device's reset handshake; the tick count restarts for this exchange.
    TransferState = 4;
    TransferTicks = 0;
    m_tickTimer->start(m_clock.tickMs);
    emit statusText(QStringLiteral("Waiting for device"));
    return true;
}

void GolfTransfer::stopAndRelease()
{
    stopAndClose();
    if (m_locked) {
        m_locked = false;
        emit controlsReleased();
    }
}

void GolfTransfer::abort()
{
    // The port is open from a Write until the transfer ends by itself, whichever way.
    const bool underWay = m_link->isOpen();
    stopAndRelease();
    // underWay is read before stopAndRelease, because that call closes the port.
    if (underWay)
        emit stopped(m_sent, m_image.size());
}

void GolfTransfer::onReadyRead() {
    m_received += m_link->readAll();
    // Each CR LF ends one reply. For example, "$OK!\r\n$FIN" handles "$OK!" and keeps "$FIN" until
    // the rest arrives.
    for (qsizetype end = m_received.indexOf("\r\n"); end >= 0; end = m_received.indexOf("\r\n")) {
        const QByteArray line = m_received.left(end);
        m_received.remove(0, end + 2);
        onReply(line);
        // A reply that closed the port ends the exchange, so bytes left in the buffer are dropped
        // rather than read as replies.
        if (!m_link->isOpen()) {
            m_received.clear();
            return;
        }
    }
    // Noise without line ends must not grow without bound; a reply is far shorter.
    if (m_received.size() > MaxReply)
        m_received = m_received.right(MaxReply);
}

void GolfTransfer::onReply(const QByteArray& line) {
    // A noise byte on the line before a reply (a lone LF, a NUL) shares its line: the reply is
    // what the line ends with.
    if (line.endsWith(Ok)) {
        m_tickTimer->stop();
        m_silenceTimer->start(m_clock.replyTimeoutMs);
        m_locked = true;
        emit controlsLocked();
        // In state 5 sending starts once; a repeated "$OK!" while sending only re-arms the silence
        // timer. Lines that match neither reply are ignored.
        if (TransferState == 4) {
            emit statusText(QStringLiteral("Reset Device."));
        } else if (TransferState == 5 && !isSending()) {
            emit statusText(QStringLiteral("Transfering.."));
            startSending();
        }
    } else if (line.endsWith(Finish)) {
        m_silenceTimer->start(m_clock.replyTimeoutMs);
        if (TransferState == 4) {
            TransferState = 5;
            m_link->write("$5\r\n");
        } else if (TransferState == 5) {
            finish();
        }
    }
}

// The port is closed here, and onReadyRead then sees it closed and clears the rest of the buffer.
void GolfTransfer::finish() {
    m_silenceTimer->stop();
    m_sendTimer->stop();
    m_sending = false;
    m_link->close();
    m_locked = false;
    emit controlsReleased();
    emit statusText(QStringLiteral("Transfer completed."));
    emit completed();
}

void GolfTransfer::onTick() {
    // The count runs 0 to 14 over 15 ticks and the port closes on the 16th, about 16 s at the
    // default 1000 ms. The silence timer is not yet armed at this stage.
    if (TransferTicks == 15) {
        // Closing alone would leave "Waiting for device" standing for good, a failure that
        // looks like a wait.
        m_tickTimer->stop();
        m_link->close();
        emit stoppedUnanswered();
    } else {
        ++TransferTicks;
    }
}

// Fires when no reply or byte has restarted the silence timer for replyTimeoutMs.
void GolfTransfer::onSilence() {
    stopAndRelease();
    emit stoppedUnanswered();
}

void GolfTransfer::startSending() {
    try {
        const std::string bytes = readWholeFile(m_imagePath.toStdString());
        m_image = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    } catch (const std::exception& e) {
        emit failed(QString::fromStdString(e.what()));
        return;
    }
    m_sending = true;
    m_sent = 0;
    emit progress(0, m_image.size());
    scheduleNextByte();
}

void GolfTransfer::scheduleNextByte() {
    // After the last byte nothing more is scheduled; the device's "$FINISH" ends the exchange.
    if (m_sent >= m_image.size())
        return;
    // For example, with 600 bytes queued the pause is busyPauseMs (10 ms by default); with 512 or
    // fewer it is bytePauseMs (1 ms).
    m_sendTimer->start(m_link->bytesToWrite() > BusyOutput ? m_clock.busyPauseMs
                                                           : m_clock.bytePauseMs);
}

void GolfTransfer::sendNextByte() {
    // A byte timer that fires after the port has closed sends nothing.
    if (!m_link->isOpen())
        return;
    m_link->write(m_image.mid(m_sent, 1));
    ++m_sent;
    // Each byte re-arms the silence timeout, so it counts from the last byte sent.
    m_silenceTimer->start(m_clock.replyTimeoutMs);
    emit progress(m_sent, m_image.size());
    scheduleNextByte();
}

} // namespace corvanta::golf
