// Starts the real program: a second copy started from the same file ends before any window.
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

QProcessEnvironment testEnvironment(const QTemporaryDir& runtime)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", runtime.path()); // a lock of its own, apart from other tests
    env.insert("CORVANTA_CONFIG_DIR", runtime.path() + "/config");
    return env;
}

TEST(StartTest, SecondCopyEndsAtOnceWhileTheFirstRuns)
{
    QTemporaryDir runtime;
    QProcess first;
    first.setProcessEnvironment(testEnvironment(runtime));
    first.start(CORVANTA_PROGRAM, {});
    ASSERT_TRUE(first.waitForStarted());
    QThread::msleep(500); // the first copy holds its lock while its splash is up

    QProcess second;
    second.setProcessEnvironment(testEnvironment(runtime));
    second.start(CORVANTA_PROGRAM, {});
    // A copy that got past the lock would show its window and run until closed.
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.state(), QProcess::Running);

    first.kill();
    first.waitForFinished();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
