/*
 * Checks FileLock: while a lock is held, a second attempt fails with FileLockError once its wait
 * runs out, whether the holder is in the same process or another one. No file is left once the
 * holder is gone, and a killed holder's lock is free again at once.
 */
#include "FileLock.h"

#include "TestFiles.h"

#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace corvanta;
using namespace std::chrono_literals;

TEST(FileLock, OneHolderAtATimeAndNothingLeftBehind)
{
    QTemporaryDir dir;
    const std::string name = dir.filePath("settings.lock").toStdString();
    {
        const FileLock held(name, 0ms);
        try {
            // Waits up to 50 ms and then throws, because held stays alive throughout.
            const FileLock second(name, 50ms);
            ADD_FAILURE() << "two holders at once";
        } catch (const FileLockError& e) {
            EXPECT_STREQ(e.what(), "Another copy of the program keeps it locked");
        }
    }
    // Destroying held leaves the folder empty.
    EXPECT_EQ(test::entriesOf(dir.path().toStdString()), std::vector<std::string>{});
    EXPECT_NO_THROW(FileLock(name, 0ms));
    EXPECT_THROW(FileLock(dir.filePath("missing/settings.lock").toStdString(), 0ms), FileLockError);
}

TEST(FileLock, AHolderThatIsKilledLeavesTheLockFree)
{
    QTemporaryDir dir;
    const std::string name = dir.filePath("settings.lock").toStdString();
    int taken[2];
    // The child writes to the pipe once it holds the lock, so the parent's check cannot run before
    // the lock is taken.
    ASSERT_EQ(::pipe(taken), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const FileLock held(name, 0ms);
        [[maybe_unused]] const auto n = ::write(taken[1], "x", 1);
        ::pause(); // holds the lock until killed
        ::_exit(0);
    }
    char byte;
    ASSERT_EQ(::read(taken[0], &byte, 1), 1);
    // While the child lives, an attempt with no wait fails.
    EXPECT_THROW(FileLock(name, 0ms), FileLockError);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(taken[0]);
    ::close(taken[1]);
    // The system released it with the process: no waiting for it to grow old.
    EXPECT_NO_THROW(FileLock(name, 0ms));
}
