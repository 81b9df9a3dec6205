/*
 * Takes the place of the C library's rename, renameat, renameat2, fsync, pwrite, pwrite64 and
 * pread: each hook consults one shared State, then makes the matching system call directly through
 * syscall. State does nothing until a FileCallHooks object sets it active, and its destructor
 * disarms it; only while active are actions run, failures injected and renames and fsyncs
 * recorded. One-shot actions are taken out of State under its mutex and run with the lock
 * released, so the calls they make pass through the hooks too.
 */
#include "FileCallHooks.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

struct State {
    std::mutex mutex;
    bool active = false;
    std::function<void()> beforeRename, afterRead;
    // Used up by the exchange that meets it, while flagsError stays set until the destructor
    // clears it.
    int exchangeError = 0;
    int flagsError = 0;
    std::function<void(const std::string&)> beforeEach;
    std::vector<std::string> calls;
};

State& state()
{
    // A function-local static is built on first use, so a hook reached before main still finds it.
    static State s;
    return s;
}

std::string pathOf(int fd)
{
    char link[64], path[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    // readlink does not end the text with a NUL, hence the explicit length n; a descriptor it
    // cannot resolve yields "?".
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    return n < 0 ? std::string("?") : std::string(path, static_cast<size_t>(n));
}

// Runs the action armed in `slot`, once; the lock is not held while it runs, so that its own
// calls go through the hooks too.
void runArmed(std::function<void()> State::*slot)
{
    // std::exchange empties the slot under the lock, so a hook the action itself triggers finds
    // nothing to run and cannot recurse.
    std::function<void()> action;
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        if (s.active)
            action = std::exchange(s.*slot, nullptr);
    }
    if (action)
        action();
}

int renamed(int oldFolder, const char* oldName, int newFolder, const char* newName, unsigned flags)
{
    runArmed(&State::beforeRename);
    int failure = 0;
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        if (s.active) {
            // An armed exchange error wins and is used up; otherwise any flagged rename,
            // RENAME_NOREPLACE included, takes flagsError, which may be 0. With EXDEV and EINVAL
            // both set, the first exchange fails with EXDEV and the next with EINVAL.
            if (flags & RENAME_EXCHANGE)
                failure = std::exchange(s.exchangeError, 0);
            if (flags != 0 && failure == 0)
                failure = s.flagsError;
            s.calls.push_back(std::string(flags & RENAME_EXCHANGE ? "exchange " : "rename ") +
                              oldName + " " + newName);
        }
    }
    // The call is recorded even when it is made to fail, though nothing reaches the disk then.
    if (failure != 0) {
        errno = failure;
        return -1;
    }
    return static_cast<int>(
        ::syscall(SYS_renameat2, oldFolder, oldName, newFolder, newName, flags));
}

// What runs before the call described; nothing when no test armed it.
std::function<void(const std::string&)> actionBefore()
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.active ? s.beforeEach : nullptr;
}

ssize_t positionedWrite(int fd, const void* data, size_t n, off_t at)
{
    // Writes are never recorded in calls; the action runs before the system call, so a test that
    // stops here sees the write never made.
    if (const auto action = actionBefore())
        action("write " + pathOf(fd));
    return static_cast<ssize_t>(::syscall(SYS_pwrite64, fd, data, n, at));
}

} // namespace

// Both names route here, so the hook sees the call whichever one the caller links against.
extern "C" ssize_t pwrite(int fd, const void* data, size_t n, off_t at)
{
    return positionedWrite(fd, data, n, at);
}

extern "C" ssize_t pwrite64(int fd, const void* data, size_t n, off_t at)
{
    return positionedWrite(fd, data, n, at);
}

extern "C" int rename(const char* oldName, const char* newName) noexcept
{
    return renamed(AT_FDCWD, oldName, AT_FDCWD, newName, 0);
}

extern "C" int renameat(int oldFolder, const char* oldName, int newFolder,
                        const char* newName) noexcept
{
    return renamed(oldFolder, oldName, newFolder, newName, 0);
}

extern "C" int renameat2(int oldFolder, const char* oldName, int newFolder, const char* newName,
                         unsigned flags) noexcept
{
    return renamed(oldFolder, oldName, newFolder, newName, flags);
}

extern "C" int fsync(int fd)
{
    if (const auto action = actionBefore())
        action("fsync " + pathOf(fd));
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        if (s.active)
            s.calls.push_back("fsync " + pathOf(fd));
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t offset)
{
    const ssize_t n = ::syscall(SYS_pread64, fd, buffer, count, offset);
    // The armed action may change errno with calls of its own; the read's errno is put back for
    // the caller.
    const int error = errno;
    runArmed(&State::afterRead);
    errno = error;
    return n;
}

namespace corvanta::test {

FileCallHooks::FileCallHooks()
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Armed slots are not reset here since the destructor cleared them; the state is global, so
    // any instance's destructor disarms for all.
    s.active = true;
    s.calls.clear();
}

FileCallHooks::~FileCallHooks()
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.active = false;
    s.beforeRename = nullptr;
    s.afterRead = nullptr;
    s.exchangeError = 0;
    s.flagsError = 0;
    s.beforeEach = nullptr;
}

void FileCallHooks::beforeNextRename(std::function<void()> action)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.beforeRename = std::move(action);
}

void FileCallHooks::afterNextRead(std::function<void()> action)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.afterRead = std::move(action);
}

void FileCallHooks::failNextExchange(int error)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.exchangeError = error;
}

void FileCallHooks::failRenamesWithFlags(int error)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.flagsError = error;
}

void FileCallHooks::beforeEach(std::function<void(const std::string& call)> action)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.beforeEach = std::move(action);
}

std::vector<std::string> FileCallHooks::calls() const
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.calls;
}

} // namespace corvanta::test
