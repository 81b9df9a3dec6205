#include "GolfTransfer.h"
#include "FakeSerialLink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace corvanta::golf;
using namespace corvanta::golf::test;

namespace {

constexpr TransferClock Fast{10, 200, 0, 0};

class GolfTransferTest : public ::testing::Test {
public:
    void SetUp() override {
        m_image = QByteArray(300, '\0');
        for (int i = 0; i < m_image.size(); ++i)
            m_image[i] = static_cast<char>(i * 7);
        QFile f(imagePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(m_image);
    }
    QString imagePath() const { return m_dir.filePath("temp.bin"); }
    void makeTransfer(TransferClock clock = Fast) {
        m_transfer = std::make_unique<GolfTransfer>(&m_link, clock);
        QObject::connect(m_transfer.get(), &GolfTransfer::statusText,
                         [this](const QString& t) { m_status << t; });
    }
    // Brings the exchange to the sending of the image, replies cut at awkward places.
    void runToSending() {
        ASSERT_TRUE(m_transfer->start("COM7", imagePath()));
        m_link.deliver("$O");
        m_link.deliver("K!\r\n$FIN");
        EXPECT_EQ(m_transfer->TransferState, 4);
        m_link.deliver("ISH\r\n");
        EXPECT_EQ(m_transfer->TransferState, 5);
        m_link.deliver("$OK!\r");
        m_link.deliver("\n");
    }
    bool waitFor(const std::function<bool()>& done, int ms = 3000) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            QTest::qWait(1);
        return done();
    }

    QTemporaryDir m_dir;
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
    ASSERT_TRUE(waitFor([&] { return m_link.written.size() == 8 + m_image.size(); }));
    EXPECT_EQ(m_link.written, "$4\r\n$5\r\n" + m_image);
    EXPECT_EQ(progress.last(), (QList<QVariant>{qint64(300), qint64(300)}));

    // A repeated "$OK!" must not send the image a second time.
    m_link.deliver("$OK!\r\n");
    QTest::qWait(20);
    EXPECT_EQ(m_link.written.size(), 8 + m_image.size());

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
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(m_transfer->start("COM7", imagePath()));
    ASSERT_TRUE(waitFor([&] { return !m_link.isOpen(); }));
    EXPECT_GE(t.elapsed(), 16 * Fast.tickMs - 5);
    EXPECT_EQ(m_transfer->TransferTicks, 15);
    EXPECT_EQ(m_status, QStringList{"Waiting for device"});
    EXPECT_EQ(locked.size() + released.size(), 0);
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
        ASSERT_TRUE(m_link.isOpen()) << c.name;
        ASSERT_TRUE(waitFor([&] { return !m_link.isOpen(); })) << c.name;
        EXPECT_EQ(released.size(), 1) << c.name;
    }
}

TEST_F(GolfTransferTest, AbortDuringSendingStopsBeforeTheNextByte) {
    makeTransfer(TransferClock{10, 5000, 1, 1});
    QSignalSpy released(m_transfer.get(), &GolfTransfer::controlsReleased);
    runToSending();
    ASSERT_TRUE(waitFor([&] { return m_link.written.size() > 20; }));
    m_transfer->abort();
    const qsizetype sent = m_link.written.size();
    QTest::qWait(30);
    EXPECT_EQ(m_link.written.size(), sent);
    EXPECT_LT(sent, 8 + m_image.size());
    EXPECT_EQ(released.size(), 1);
}

TEST_F(GolfTransferTest, WriteAgainWhileWaitingReopensThePort) {
    makeTransfer();
    ASSERT_TRUE(m_transfer->start("COM7", imagePath()));
    ASSERT_TRUE(m_transfer->start("COM3", imagePath()));
    EXPECT_EQ(m_link.opens, 2);
    EXPECT_EQ(m_link.closes, 1);
    EXPECT_EQ(m_link.written, "$4\r\n$4\r\n");

    m_link.openable = false;
    m_status.clear();
    EXPECT_FALSE(m_transfer->start("COM3", imagePath()));
    EXPECT_TRUE(m_status.isEmpty());
}

TEST_F(GolfTransferTest, SendingKeepsItsPace) {
    // The real pauses: at least 1 ms a byte, 10 ms while more than 512 bytes wait.
    struct Case {
        qint64 waiting;
        int bytes;
        int minimumMs;
    } cases[] = {{0, 60, 60}, {600, 10, 100}};
    for (const Case& c : cases) {
        m_link.written.clear();
        m_link.waiting = c.waiting;
        makeTransfer(TransferClock{1000, 30000, 1, 10});
        runToSending();
        QElapsedTimer t;
        t.start();
        ASSERT_TRUE(waitFor([&] { return m_link.written.size() >= 8 + c.bytes; }));
        EXPECT_GE(t.elapsed(), c.minimumMs - 2);
        m_transfer->abort();
    }
}

TEST_F(GolfTransferTest, UnreadableImageIsReportedAndNothingIsSent) {
    makeTransfer();
    QSignalSpy failed(m_transfer.get(), &GolfTransfer::failed);
    QFile::remove(imagePath());
    runToSending();
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed.first().first().toString().startsWith("Cannot open file"));
    QTest::qWait(10);
    EXPECT_EQ(m_link.written, "$4\r\n$5\r\n");
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
