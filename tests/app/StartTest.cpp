// Starts the real program: a second copy started from the same file ends before any window.
// Every copy must end with status 0: a sanitizer's report turns it into an error. Waits end on
// the event they wait for; their deadlines are there only to end a hang.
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

constexpr int HangMs = 10 * 60 * 1000;

QProcessEnvironment testEnvironment(const QTemporaryDir& runtime)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", runtime.path()); // a lock of its own, apart from other tests
    env.insert("CORVANTA_CONFIG_DIR", runtime.path() + "/config");
    return env;
}

// Waits for a copy to end and checks that it left through its normal exit with status 0. A
// copy still running after a wait only a hang reaches is killed, and the check fails.
::testing::AssertionResult endsCleanly(QProcess& copy)
{
    if (copy.error() == QProcess::FailedToStart)
        return ::testing::AssertionFailure() << "it did not start";
    if (copy.state() != QProcess::NotRunning && !copy.waitForFinished(HangMs)) {
        copy.kill();
        copy.waitForFinished(HangMs);
        return ::testing::AssertionFailure()
               << "still running after " << HangMs / 1000 << " s: killed";
    }
    const std::string errors = copy.readAllStandardError().toStdString();
    if (copy.exitStatus() != QProcess::NormalExit)
        return ::testing::AssertionFailure() << "ended by a signal\n" << errors;
    if (copy.exitCode() != 0)
        return ::testing::AssertionFailure() << "ended with status " << copy.exitCode() << "\n"
                                             << errors;
    return ::testing::AssertionSuccess();
}

TEST(StartTest, SecondCopyEndsAtOnceWhileTheFirstRuns)
{
    QTemporaryDir runtime;
    QProcess first;
    first.setProcessEnvironment(testEnvironment(runtime));
    first.start(CORVANTA_PROGRAM, {});
    ASSERT_TRUE(first.waitForStarted(HangMs));
    // The first copy holds its lock from before its splash until it ends; a busy machine may
    // take a while to get it that far.
    const QString lock = runtime.path() + "/PREVINST:corvanta";
    for (int waited = 0; !QFileInfo::exists(lock) && waited < HangMs; waited += 20) {
        ASSERT_EQ(first.state(), QProcess::Running) << "the first copy ended early";
        QThread::msleep(20);
    }
    ASSERT_TRUE(QFileInfo::exists(lock));

    QProcess second;
    second.setProcessEnvironment(testEnvironment(runtime));
    second.start(CORVANTA_PROGRAM, {});
    // A copy that got past the lock would show its window and run until closed.
    EXPECT_TRUE(endsCleanly(second)) << "the second copy";
    EXPECT_EQ(first.state(), QProcess::Running);

    // Ended as a session's end would: its windows close and it leaves through its normal exit.
    first.terminate();
    EXPECT_TRUE(endsCleanly(first)) << "the first copy";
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
    ASSERT_TRUE(program.waitForStarted(HangMs));
    // Without a lock it cannot write, it takes itself for a second copy and ends at once.
    EXPECT_TRUE(endsCleanly(program));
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
