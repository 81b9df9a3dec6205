// Starts the real program: a second copy started from the same file ends before any window.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QProcessEnvironment testEnvironment(const QTemporaryDir& runtime)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", runtime.path()); // a lock of its own, apart from other tests
    env.insert("CORVANTA_CONFIG_DIR", runtime.path() + "/config");
    return env;
}

// Whether a process holds the lock file (the program locks it with flock once it has started).
bool waitForLockHeld(const QString& name)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000) {
        const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
            ::close(fd);
            if (held)
                return true;
        }
        QThread::msleep(20);
    }
    return false;
}

TEST(StartTest, SecondCopyEndsAtOnceWhileTheFirstRuns)
{
    QTemporaryDir runtime;
    QProcess first;
    first.setProcessEnvironment(testEnvironment(runtime));
    first.start(CORVANTA_PROGRAM, {});
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(waitForLockHeld(runtime.path() + "/PREVINST:corvanta"));

    QProcess second;
    second.setProcessEnvironment(testEnvironment(runtime));
    QElapsedTimer clock;
    clock.start();
    second.start(CORVANTA_PROGRAM, {});
    ASSERT_TRUE(second.waitForFinished(20000));
#ifndef CORVANTA_SANITIZED
    EXPECT_LT(clock.elapsed(), 1500); // never reached the splash's 2000 ms
#endif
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
