/*
 * Runs GolfTransfer against FakeSerialLink and ManualClock, so replies arrive exactly as the test
 * cuts them and every pause or timeout happens only when the test advances the clock. Each test
 * builds a transfer through makeTransfer and starts it with the image file from SetUp. It then
 * feeds replies with deliver and checks the bytes the link wrote, the transfer's state fields, its
 * signals through QSignalSpy and the status texts gathered in m_status.
 */
#include "GolfTransfer.h"
#include "FakeSerialLink.h"
#include "ManualClock.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace corvanta::golf;
using namespace corvanta::golf::test;

namespace {

// Short reply and tick times keep the hand-moved clock in the hundreds of milliseconds; the tests
// read them back by name as tickMs and replyTimeoutMs, not by position.
constexpr TransferClock Fast{10, 200, 0, 0};

class GolfTransferTest : public ::testing::Test {
public:
    void SetUp() override {
        // Each byte is i*7 wrapping past 255 (byte 37 is 259, stored as 3), so a dropped, doubled
        // or reordered byte changes the comparisons.
        m_image = QByteArray(300, '\0');
        for (int i = 0; i < m_image.size(); ++i)
            m_image[i] = static_cast<char>(i * 7);
        QFile f(imagePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(m_image);
    }
    QString imagePath() const { return m_dir.filePath("temp.bin"); }
    void makeTransfer(TransferClock clock = Fast) {
        // Pointing the timers at m_clock makes every timer the transfer creates wait for advance;
        // m_status keeps growing across calls, so tests that reuse it clear it themselves.
        clock.timers = &m_clock;
        m_transfer = std::make_unique<GolfTransfer>(&m_link, clock);
        QObject::connect(m_transfer.get(), &GolfTransfer::statusText,
                         [this](const QString& t) { m_status << t; });
    }
    // Brings the exchange to the sending of the image, replies cut at awkward places.
    void runToSending() {
        // The first reply is cut inside "OK" and its tail arrives joined with the start of the
        // next reply. The state checks show that the split FINISH counts only once its line end
        // arrives, and the last reply's CR and LF then come in separate reads.
        ASSERT_TRUE(m_transfer->start("COM7", imagePath()));
        m_link.deliver("$O");
        m_link.deliver("K!\r\n$FIN");
        EXPECT_EQ(m_transfer->TransferState, 4);
        m_link.deliver("ISH\r\n");
        EXPECT_EQ(m_transfer->TransferState, 5);
        m_link.deliver("$OK!\r");
        m_link.deliver("\n");
    }

    QTemporaryDir m_dir;
    ManualClock m_clock;
    QByteArray m_image;
    FakeSerialLink m_link;
    std::unique_ptr<GolfTransfer> m_transfer;
    QStringList m_status;
};

} // namespace

TEST_F(GolfTransferTest, SplitAndJoinedRepliesRunTheWholeExchange) {
    makeTransfer();
    QSignalSpy released(m_transfer.get(), &GolfTransfer::controlsReleased);
    QSignalSpy completed(m_transfer.get(), &GolfTransfer::completed);
    QSignalSpy progress(m_transfer.get(), &GolfTransfer::progress);
    runToSending();
    EXPECT_EQ(m_link.lastPort, "COM7");
    // A zero advance still fires timers that are already due; the next check shows the 8 command
    // bytes followed by all 300 image bytes.
    m_clock.advance(0);
    EXPECT_EQ(m_link.written, "$4\r\n$5\r\n" + m_image);
    EXPECT_EQ(progress.last(), (QList<QVariant>{qint64(300), qint64(300)}));

    // A repeated "$OK!" must not send the image a second time.
    m_link.deliver("$OK!\r\n");
    // Stopping one millisecond short of the reply timeout keeps the silence timer from closing the
    // port, so the size check isolates the duplicate reply.
    m_clock.advance(Fast.replyTimeoutMs - 1);
    EXPECT_EQ(m_link.written.size(), 8 + m_image.size());

    // A line that is not a reply is skipped before FINISH; the final reply closes the port and
    // both signals fire exactly once.
    m_link.deliver("noise\r\n$FINISH\r\n");
    EXPECT_FALSE(m_link.isOpen());
    EXPECT_EQ(released.size(), 1);
    EXPECT_EQ(completed.size(), 1);
    EXPECT_EQ(m_status, (QStringList{"Waiting for device", "Reset Device.", "Transfering..",
                                     "Transfer completed."}));
}

TEST_F(GolfTransferTest, TwoRepliesInOneReadAreBothSeen) {
    makeTransfer();
    ASSERT_TRUE(m_transfer->start("COM7", imagePath()));
    m_link.deliver("$OK!\r\n$FINISH\r\n");
    EXPECT_EQ(m_transfer->TransferState, 5);
    EXPECT_EQ(m_link.written, "$4\r\n$5\r\n");
}

TEST_F(GolfTransferTest, RepliesAfterNoiseWithoutALineEndAreSeen) {
    const QByteArray noise[] = {QByteArray("\n"), QByteArray(1, '\0'), QByteArray("\r"),
                                QByteArray("\xff\x03")};
    for (const QByteArray& n : noise) {
        // The link is shared by all four passes, so its written bytes are cleared here and the
        // transfer is destroyed at the end of each pass.
        m_link.written.clear();
        makeTransfer();
        ASSERT_TRUE(m_transfer->start("COM7", imagePath()));
        m_link.deliver(n + "$OK!\r\n");
        m_link.deliver(n + "$FINISH\r\n");
        EXPECT_EQ(m_transfer->TransferState, 5) << n.toHex().constData();
        EXPECT_EQ(m_link.written, "$4\r\n$5\r\n") << n.toHex().constData();
        m_transfer.reset();
    }
}

TEST_F(GolfTransferTest, FirstReplyTimeOutClosesThePortOnTheSixteenthTick) {
    makeTransfer();
    QSignalSpy locked(m_transfer.get(), &GolfTransfer::controlsLocked);
    QSignalSpy released(m_transfer.get(), &GolfTransfer::controlsReleased);
    QSignalSpy stopped(m_transfer.get(), &GolfTransfer::stoppedUnanswered);
    ASSERT_TRUE(m_transfer->start("COM7", imagePath()));
    // Fifteen ticks pass with the port open; the sixteenth closes it without counting, so
    // TransferTicks stays at 15.
    m_clock.advance(16 * Fast.tickMs - 1);
    EXPECT_TRUE(m_link.isOpen());
    EXPECT_EQ(m_transfer->TransferTicks, 15);
    EXPECT_EQ(stopped.size(), 0);
    m_clock.advance(1);
    EXPECT_FALSE(m_link.isOpen());
    EXPECT_EQ(m_transfer->TransferTicks, 15);
    // The wait has ended: it must not go on looking like one.
    EXPECT_EQ(stopped.size(), 1);
    EXPECT_EQ(m_status, QStringList{"Waiting for device"});
    // A wait that never locked the controls expects no lock or release, and the ten extra ticks
    // show that no timer goes on to report the stop again.
    EXPECT_EQ(locked.size() + released.size(), 0);
    m_clock.advance(10 * Fast.tickMs);
    EXPECT_EQ(stopped.size(), 1);
}

TEST_F(GolfTransferTest, SilenceAfterTheFirstReplyEndsTheTransfer) {
    struct Case {
        const char* name;
        std::function<void(GolfTransferTest&)> drive;
    } cases[] = {
        {"after the first reply",
         [](GolfTransferTest& t) {
             ASSERT_TRUE(t.m_transfer->start("COM7", t.imagePath()));
             t.m_link.deliver("$OK!\r\n");
         }},
        {"after the image, without the final reply", [](GolfTransferTest& t) { t.runToSending(); }},
    };
    for (const Case& c : cases) {
        makeTransfer();
        QSignalSpy released(m_transfer.get(), &GolfTransfer::controlsReleased);
        c.drive(*this);
        m_clock.advance(Fast.replyTimeoutMs - 1); // the image goes out at once
        ASSERT_TRUE(m_link.isOpen()) << c.name;
        EXPECT_EQ(released.size(), 0) << c.name;
        // Exactly replyTimeoutMs of silence after the last exchange closes the port and releases
        // the controls, in both cases.
        m_clock.advance(1);
        EXPECT_FALSE(m_link.isOpen()) << c.name;
        EXPECT_EQ(released.size(), 1) << c.name;
    }
}

TEST_F(GolfTransferTest, AbortDuringSendingStopsBeforeTheNextByte) {
    // With this clock one image byte goes out per millisecond, so after 20 ms there are 8 command
    // bytes and 20 image bytes.
    makeTransfer(TransferClock{10, 5000, 1, 1});
    QSignalSpy released(m_transfer.get(), &GolfTransfer::controlsReleased);
    QSignalSpy stopped(m_transfer.get(), &GolfTransfer::stopped);
    QSignalSpy unanswered(m_transfer.get(), &GolfTransfer::stoppedUnanswered);
    runToSending();
    m_clock.advance(20);
    ASSERT_EQ(m_link.written.size(), 8 + 20);
    // After abort a further 1000 ms must add no byte.
    m_transfer->abort();
    m_clock.advance(1000);
    EXPECT_EQ(m_link.written.size(), 8 + 20);
    EXPECT_EQ(released.size(), 1);
    // The device answered all it was asked: the stop is told as one, with what had gone out.
    ASSERT_EQ(stopped.size(), 1);
    EXPECT_EQ(stopped[0], (QVariantList{qint64(20), qint64(m_image.size())}));
    EXPECT_TRUE(unanswered.isEmpty());
    // An ended transfer has nothing left to stop.
    m_transfer->abort();
    EXPECT_EQ(stopped.size(), 1);
}

TEST_F(GolfTransferTest, WriteAgainWhileWaitingReopensThePort) {
    makeTransfer();
    ASSERT_TRUE(m_transfer->start("COM7", imagePath()));
    // Starting again while the first start waits closes COM7, opens COM3 and writes the opening
    // command once per start.
    ASSERT_TRUE(m_transfer->start("COM3", imagePath()));
    EXPECT_EQ(m_link.opens, 2);
    EXPECT_EQ(m_link.closes, 1);
    EXPECT_EQ(m_link.written, "$4\r\n$4\r\n");
}

TEST_F(GolfTransferTest, APortThatCannotBeOpenedOrWrittenIsNamedAndLeftClosed)
{
    struct Case {
        const char* name;
        bool openable, writable;
        QString status;
    } cases[] = {
        {"unplugged", false, true, "Cannot open port COM3."},
        {"refusing bytes", true, false, "Cannot write to port COM3."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeTransfer();
        QSignalSpy stopped(m_transfer.get(), &GolfTransfer::stoppedUnanswered);
        m_link.openable = c.openable;
        m_link.writable = c.writable;
        m_status.clear();
        // start reports the failure by returning false and leaves one status naming the port; the
        // minute of clock shows that no reply timer was left running.
        EXPECT_FALSE(m_transfer->start("COM3", imagePath()));
        EXPECT_EQ(m_status, QStringList{c.status});
        EXPECT_FALSE(m_link.isOpen());
        m_clock.advance(60 * 1000); // and no answer timer waits on it
        EXPECT_EQ(m_status, QStringList{c.status});
        EXPECT_TRUE(stopped.isEmpty());
    }
}

TEST_F(GolfTransferTest, SendingKeepsItsPace) {
    // The program's pauses: 1 ms before each byte, 10 ms while more than 512 bytes wait.
    struct Case {
        qint64 waiting;
        int pauseMs;
    } cases[] = {{0, 1}, {512, 1}, {513, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.waiting);
        // Each pass clears the shared written bytes and aborts its transfer at the end, so the
        // next case starts clean.
        m_link.written.clear();
        m_link.waiting = c.waiting;
        makeTransfer(TransferClock{});
        runToSending();
        // Image byte k goes out after k pauses: with 10 ms, 99 ms give 9 bytes and the 100th ms
        // gives the 10th; with 1 ms the same happens at 9 and 10 ms.
        m_clock.advance(10 * c.pauseMs - 1);
        EXPECT_EQ(m_link.written.size(), 8 + 9);
        m_clock.advance(1);
        EXPECT_EQ(m_link.written.size(), 8 + 10);
        m_transfer->abort();
    }
}

TEST_F(GolfTransferTest, UnreadableImageIsReportedAndNothingIsSent) {
    makeTransfer();
    QSignalSpy failed(m_transfer.get(), &GolfTransfer::failed);
    // With the file gone, start still succeeds, since runToSending asserts it; the failure comes
    // only when the image is due, and only the two commands are written.
    QFile::remove(imagePath());
    runToSending();
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed.first().first().toString().startsWith("Cannot open file"));
    m_clock.advance(Fast.replyTimeoutMs - 1);
    EXPECT_EQ(m_link.written, "$4\r\n$5\r\n");
}

int main(int argc, char** argv) {
    // The Qt objects under test get a QCoreApplication that lives through every test.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
