#include "SaveMark.h"

#include <cerrno>
#include <cstring>

#include <sys/file.h>
#include <sys/xattr.h>

namespace corvanta {
namespace {

constexpr char kValue[] = "temporary";

bool noAttributes(int error)
{
    return error == ENOTSUP || error == ENOSYS;
}

} // namespace

void holdAsSavesOwn(int fd)
{
    // Shared: a save may hold its file through more than one open description (a file named
    // after it was written is opened again by its name). The clean-up asks for it alone.
    while (::flock(fd, LOCK_SH) != 0) {
        // Not held, it is never marked: a clean-up that could take it would take it for a killed
        // save's. Left unmarked, it stays when a kill leaves it.
        if (errno != EINTR)
            return;
    }
    ::fsetxattr(fd, kSaveMarkAttribute, kValue, sizeof kValue - 1, 0);
}

void unmarkSavesOwn(int fd)
{
    ::fremovexattr(fd, kSaveMarkAttribute);
}

SaveMark saveMarkOf(int fd)
{
    char value[sizeof kValue] = {};
    const ssize_t n = ::fgetxattr(fd, kSaveMarkAttribute, value, sizeof value);
    if (n < 0)
        return noAttributes(errno) ? SaveMark::Unknown : SaveMark::Absent;
    return static_cast<size_t>(n) == sizeof kValue - 1 &&
                   std::memcmp(value, kValue, sizeof kValue - 1) == 0
               ? SaveMark::Present
               : SaveMark::Absent;
}

bool takeAlone(int fd)
{
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

} // namespace corvanta
