/*
 * Replaces openat and mkdirat in the test program, passing each call to the kernel by syscall.
 * While a WithoutUnnamedFiles sets refused, openat fails O_TMPFILE with EOPNOTSUPP. After an
 * exclusive create or a mkdirat succeeds, newNameMade runs and clears the action that
 * afterNextNewName stored.
 */
#include "UnnamedFiles.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <functional>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<bool> refused{false};

std::mutex hookMutex;
std::function<void()> afterNewName;

void newNameMade()
{
    std::function<void()> action;
    {
        std::lock_guard lock(hookMutex);
        // The action is emptied under the lock but run outside it, so it fires once and may itself
        // make names without a deadlock.
        action = std::exchange(afterNewName, nullptr);
    }
    if (action)
        action();
}

} // namespace

extern "C" int openat(int folder, const char* name, int flags, ...)
{
    mode_t mode = 0;
    // O_TMPFILE includes the O_DIRECTORY bit, so it is matched whole. A mode argument is passed
    // only with it or with O_CREAT.
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, unsigned));
        va_end(arguments);
    }
    if ((flags & O_TMPFILE) == O_TMPFILE && refused) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const int fd = static_cast<int>(::syscall(SYS_openat, folder, name, flags, mode));
    if (fd >= 0 && (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL))
        newNameMade();
    return fd;
}

extern "C" int mkdirat(int folder, const char* name, mode_t mode) noexcept
{
    const int result = static_cast<int>(::syscall(SYS_mkdirat, folder, name, mode));
    if (result == 0)
        newNameMade();
    return result;
}

namespace corvanta::test {

WithoutUnnamedFiles::WithoutUnnamedFiles()
{
    refused = true;
}

WithoutUnnamedFiles::~WithoutUnnamedFiles()
{
    refused = false;
}

void afterNextNewName(std::function<void()> action)
{
    std::lock_guard lock(hookMutex);
    afterNewName = std::move(action);
}

} // namespace corvanta::test
