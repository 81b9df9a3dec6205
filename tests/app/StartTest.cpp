// Starts the real program: a second copy started from the same file ends before any window.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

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
    // The first copy holds its lock from before its splash until it ends; a busy machine may
    // take a while to get it that far.
    const QString lock = runtime.path() + "/PREVINST:corvanta";
    for (int waited = 0; !QFileInfo::exists(lock) && waited < 15000; waited += 20)
        QThread::msleep(20);
    ASSERT_TRUE(QFileInfo::exists(lock));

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

TEST(StartTest, AFileSizeLimitFailsWritesInsteadOfEndingTheProgram)
{
    QTemporaryDir runtime;
    QProcess program;
    program.setProcessEnvironment(testEnvironment(runtime));
    // No file may grow at all: the first thing the program writes (its single-instance lock)
    // fails. The signal the system sends then is left at its default, which ends a process.
    program.setChildProcessModifier([] {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    program.start(CORVANTA_PROGRAM, {});
    ASSERT_TRUE(program.waitForStarted());
    if (program.waitForFinished(10000)) {
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "ended by a signal";
    }
    program.kill();
    program.waitForFinished();
    EXPECT_TRUE(QDir(runtime.path()).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << "no partial file is left";
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
