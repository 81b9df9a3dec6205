// The transfer over a real serial port: a socat pseudo-terminal pair, the program's end named in
// the serial device map as the logger's device, a logger simulator at the other end.
#include "CourseImage.h"
#include "CurrentFolder.h"
#include "GolfTestGrid.h"
#include "GolfTransfer.h"
#include "PortChoice.h"
#include "Registry.h"
#include "SerialDeviceMap.h"
#include "SerialLink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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

bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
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
        ASSERT_TRUE(m_socat.waitForStarted(3000));
        ASSERT_TRUE(waitFor(
            [&] {
                return QFileInfo::exists(programEnd) &&
                       QFileInfo::exists(m_dir.filePath("logger-tty"));
            },
            3000));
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
                p->waitForFinished(2000);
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
        ASSERT_TRUE(m_logger.waitForStarted(3000));
        QTest::qWait(200); // the simulator sets its end raw before the program speaks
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
    GolfTransfer transfer(&link, TransferClock{1000, 5000, 0, 1});
    QSignalSpy completed(&transfer, &GolfTransfer::completed);
    QSignalSpy progress(&transfer, &GolfTransfer::progress);

    const uint16_t port = FindDeviceComport();
    ASSERT_EQ(port, 7);
    ASSERT_TRUE(
        transfer.start(QString::fromStdString(portName(port)), QString::fromStdString(image)));
    ASSERT_TRUE(waitFor([&] { return completed.size() == 1; }, 20000));
    EXPECT_FALSE(link.isOpen());
    EXPECT_EQ(progress.last(), (QList<QVariant>{qint64(33024), qint64(33024)}));
    ASSERT_TRUE(m_logger.waitForFinished(5000));
    EXPECT_EQ(m_logger.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Replies, SerialTransferTest, ::testing::Values("normal", "split"));

using SilentLoggerTest = SerialTransferTest;

TEST_F(SilentLoggerTest, PortClosesOnTheSixteenthTick) {
    const std::string image = buildImage();
    startLogger("silent", image);
    QtSerialLink link;
    const int tickMs = 25;
    GolfTransfer transfer(&link, TransferClock{tickMs, 5000, 0, 1});
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(transfer.start("COM7", QString::fromStdString(image)));
    EXPECT_TRUE(link.isOpen());
    ASSERT_TRUE(waitFor([&] { return !link.isOpen(); }, 3000));
    EXPECT_GE(t.elapsed(), 16 * tickMs - 5);
    EXPECT_EQ(transfer.TransferTicks, 15);
    EXPECT_EQ(m_logger.state(), QProcess::Running); // it saw "$4" and is still waiting
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
