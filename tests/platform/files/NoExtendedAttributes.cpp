/*
 * Makes the extended attribute calls that reach these C-linkage definitions fail as on a file
 * system without attributes while a WithoutExtendedAttributes lives, and otherwise pass them
 * straight to the kernel. The constructor and destructor only flip one atomic flag, and each
 * wrapper asks passedOn, which checks that flag on every call before doing anything else.
 */
#include "NoExtendedAttributes.h"

#include <atomic>
#include <cerrno>

#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Atomic because the flag is set on the test's thread and read by whatever thread makes the file
// call.
std::atomic<bool> refused{false};

// The call's result: the refusal, or what the system call gives.
template <typename... Arguments> long passedOn(long call, Arguments... arguments)
{
    // The failure is reported as the libc wrappers do, with -1 and errno, so callers that check
    // errno see ENOTSUP.
    if (refused) {
        errno = ENOTSUP;
        return -1;
    }
    // syscall itself returns -1 and sets errno on failure, so its result goes back unchanged.
    return ::syscall(call, arguments...);
}

} // namespace

extern "C" {

ssize_t flistxattr(int fd, char* list, size_t size) noexcept
{
    return passedOn(SYS_flistxattr, fd, list, size);
}

ssize_t llistxattr(const char* path, char* list, size_t size) noexcept
{
    return passedOn(SYS_llistxattr, path, list, size);
}

ssize_t fgetxattr(int fd, const char* name, void* value, size_t size) noexcept
{
    return passedOn(SYS_fgetxattr, fd, name, value, size);
}

ssize_t lgetxattr(const char* path, const char* name, void* value, size_t size) noexcept
{
    return passedOn(SYS_lgetxattr, path, name, value, size);
}

int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) noexcept
{
    // The set and remove calls give only 0 or -1, so narrowing the long result to int loses
    // nothing.
    return static_cast<int>(passedOn(SYS_fsetxattr, fd, name, value, size, flags));
}

int lsetxattr(const char* path, const char* name, const void* value, size_t size,
              int flags) noexcept
{
    return static_cast<int>(passedOn(SYS_lsetxattr, path, name, value, size, flags));
}

int fremovexattr(int fd, const char* name) noexcept
{
    return static_cast<int>(passedOn(SYS_fremovexattr, fd, name));
}

} // extern "C"

namespace corvanta::test {

WithoutExtendedAttributes::WithoutExtendedAttributes()
{
    refused = true;
}

WithoutExtendedAttributes::~WithoutExtendedAttributes()
{
    refused = false;
}

} // namespace corvanta::test
