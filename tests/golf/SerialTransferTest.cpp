// The transfer over a real serial port: a socat pseudo-terminal pair, the program's end named in
// the serial device map as the logger's device, a logger simulator at the other end. Every wait
// ends on the event it waits for; its deadline is there only to end a hang.
#include "CourseImage.h"
#include "CurrentFolder.h"
#include "GolfTestGrid.h"
#include "GolfTransfer.h"
#include "ManualClock.h"
#include "PortChoice.h"
#include "Registry.h"
#include "SerialDeviceMap.h"
#include "SerialLink.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace corvanta;
using namespace corvanta::golf;
using namespace corvanta::golf::test;

namespace {

constexpr int HangMs = 10 * 60 * 1000;

bool waitFor(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(HangMs);
    while (!done() && !deadline.hasExpired())
        QTest::qWait(5);
    return done();
}

class SerialTransferTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        qputenv("CORVANTA_CONFIG_DIR", m_dir.path().toUtf8());
        CurrentFolder::set(m_dir.path().toStdString());
        const QString programEnd = m_dir.filePath("program-tty");
        m_socat.start("socat", {"pty,raw,echo=0,link=" + programEnd,
                                "pty,raw,echo=0,link=" + m_dir.filePath("logger-tty")});
        ASSERT_TRUE(m_socat.waitForStarted(HangMs));
        ASSERT_TRUE(waitFor([&] {
            return QFileInfo::exists(programEnd) && QFileInfo::exists(m_dir.filePath("logger-tty"));
        }));
        Registry reg(RegistryRoot::LocalMachine);
        ASSERT_TRUE(reg.openKey(SerialDeviceMap::MapKey, true));
        reg.writeString("\\Device\\USBSER000", "COM7");
        ASSERT_TRUE(reg.openKey(SerialDeviceMap::NumberingKey, true));
        reg.writeString("COM7", programEnd.toStdString());
    }
    void TearDown() override {
        for (QProcess* p : {&m_logger, &m_socat}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(HangMs);
            }
        }
    }
    std::string buildImage() {
        CourseGrid grid = emptyCourse();
        setPoint(grid, 1, 0, "121.5", "E", "25.03", "N");
        setPoint(grid, 1, 1, "121.6", "W", "25.1", "S");
        setPoint(grid, 32, 0, "-0.5", "E", "51.4", "N");
        std::vector<uint8_t> club(256);
        for (size_t i = 0; i < club.size(); ++i)
            club[i] = static_cast<uint8_t>(255 - i);
        return BuildGolfImage(grid, club);
    }
    void startLogger(const QString& mode, const std::string& image) {
        m_logger.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_logger.start("python3",
                       {QString(CORVANTA_SOURCE_DIR) + "/tests/golf/logger_sim.py",
                        m_dir.filePath("logger-tty"), mode, QString::fromStdString(image)});
        ASSERT_TRUE(m_logger.waitForStarted(HangMs));
        // The simulator sets its end raw before the program speaks.
        ASSERT_TRUE(loggerSaid("ready"));
    }
    // Waits for the simulator to report a step on its output; false when it ended first.
    bool loggerSaid(const QByteArray& line)
    {
        const QDeadlineTimer deadline(HangMs);
        while (!m_logger.canReadLine()) {
            if (m_logger.state() == QProcess::NotRunning || deadline.hasExpired())
                return false;
            QTest::qWait(5); // the port writes from the event loop
        }
        return m_logger.readLine().trimmed() == line;
    }

    QTemporaryDir m_dir;
    QProcess m_socat;
    QProcess m_logger;
};

} // namespace

TEST_P(SerialTransferTest, LoggerReceivesEveryByte) {
    const std::string image = buildImage();
    startLogger(GetParam(), image);
    QtSerialLink link;
    // The line paces the sending; the answer and silence times are long enough that only a
    // logger that hangs runs into them, however busy the machine.
    GolfTransfer transfer(&link, TransferClock{HangMs, HangMs, 0, 1});
    QSignalSpy completed(&transfer, &GolfTransfer::completed);
    QSignalSpy progress(&transfer, &GolfTransfer::progress);

    const uint16_t port = FindDeviceComport();
    ASSERT_EQ(port, 7);
    ASSERT_TRUE(
        transfer.start(QString::fromStdString(portName(port)), QString::fromStdString(image)));
    ASSERT_TRUE(
        waitFor([&] { return completed.size() == 1 || m_logger.state() == QProcess::NotRunning; }));
    ASSERT_EQ(completed.size(), 1) << "the logger ended first";
    m_logger.closeWriteChannel(); // the reply has been read: the simulator may go
    EXPECT_FALSE(link.isOpen());
    EXPECT_EQ(progress.last(), (QList<QVariant>{qint64(33024), qint64(33024)}));
    ASSERT_TRUE(m_logger.waitForFinished(HangMs));
    EXPECT_EQ(m_logger.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_logger.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Replies, SerialTransferTest, ::testing::Values("normal", "split"));

using SilentLoggerTest = SerialTransferTest;

TEST_F(SilentLoggerTest, PortClosesOnTheSixteenthTick) {
    const std::string image = buildImage();
    startLogger("silent", image);
    QtSerialLink link;
    ManualClock clock;
    TransferClock times;
    times.timers = &clock;
    GolfTransfer transfer(&link, times);
    QSignalSpy stopped(&transfer, &GolfTransfer::stoppedUnanswered);
    ASSERT_TRUE(transfer.start("COM7", QString::fromStdString(image)));
    ASSERT_TRUE(loggerSaid("heard $4"));
    clock.advance(16 * times.tickMs - 1);
    EXPECT_TRUE(link.isOpen());
    EXPECT_EQ(stopped.size(), 0);
    clock.advance(1);
    EXPECT_FALSE(link.isOpen());
    EXPECT_EQ(transfer.TransferTicks, 15);
    EXPECT_EQ(stopped.size(), 1);
    EXPECT_EQ(m_logger.state(), QProcess::Running); // still waiting for the image
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
