#pragma once
// The exchange that writes a course image to the logger: "$4", "$OK!", "$FINISH", "$5", "$OK!",
// the image byte by byte, "$FINISH". Runs on the main thread; replies are read as CR LF lines
// from the byte stream, so a reply split over reads or two replies in one read both count.
#include "GolfTransferTimers.h"

#include <QByteArray>
#include <QObject>
#include <QString>

namespace corvanta::golf {

class SerialLink;

// The times the exchange runs by, and the timers that measure them.
struct TransferClock {
    int tickMs = 1000;          // answer timer; the port closes on the 16th tick
    int replyTimeoutMs = 30000; // after the first reply: the longest silence
    int bytePauseMs = 1;        // before each byte of the image
    int busyPauseMs = 10;       // instead, while more than 512 bytes wait to go out
    TimerSource* timers = nullptr; // null: the event loop's
};

class GolfTransfer : public QObject {
    Q_OBJECT
public:
    GolfTransfer(SerialLink* link, TransferClock clock = {}, QObject* parent = nullptr);

    // Opens the port and sends "$4", after closing a port left open by an earlier Write. The
    // image is later sent from imagePath. False, with a status text naming the port, when the
    // port cannot be opened or written.
    bool start(const QString& portName, const QString& imagePath);
    // Ends a transfer at any stage from outside (its window closed): the port is closed and
    // locked controls are released. A transfer still under way reports stopped(); the device
    // is not blamed for it.
    void abort();

    uint16_t TransferState = 0;
    uint16_t TransferTicks = 0;
    bool isSending() const { return m_sending; }

signals:
    void statusText(const QString& text);
    void controlsLocked();
    void controlsReleased();
    void progress(qint64 sent, qint64 total);
    void completed();
    // The device never answered, or fell silent after it had begun to.
    void stoppedUnanswered();
    // abort() ended a transfer under way after sent of the image's total bytes had gone out;
    // both are 0 when the sending had not begun.
    void stopped(qint64 sent, qint64 total);
    // A failure to show in the error box (the image file could not be read).
    void failed(const QString& message);

private:
    // Stops every timer, drops what was received and closes the port.
    void stopAndClose();
    // stopAndClose, and locked controls released.
    void stopAndRelease();
    void onReadyRead();
    void onReply(const QByteArray& line);
    void onTick();
    void onSilence();
    void startSending();
    void sendNextByte();
    void finish();
    void scheduleNextByte();

    SerialLink* m_link;
    TransferClock m_clock;
    QString m_imagePath;
    QByteArray m_received;
    QByteArray m_image;
    qint64 m_sent = 0;
    bool m_locked = false;
    bool m_sending = false;
    std::unique_ptr<TransferTimer> m_tickTimer;
    std::unique_ptr<TransferTimer> m_silenceTimer;
    std::unique_ptr<TransferTimer> m_sendTimer;
};

} // namespace corvanta::golf
