/*
 * Imitates an exFAT card's limits by defining fstatvfs, fallocate and linkat in the test program
 * itself, so these definitions hide the C library's. While active is set, fstatvfs reports no more
 * free space than freeBytes, fallocate fails with EOPNOTSUPP and linkat with EPERM; otherwise each
 * call passes through to the C library's fstatvfs or to the raw system call. LikeExfat turns this
 * on for as long as it lives.
 */
#include "ExfatStandIn.h"

#include <algorithm>
#include <atomic>
#include <cerrno>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<bool> active{false};
std::atomic<uint64_t> freeBytes{0};

template <class Stat> int statusOf(const char* name, int fd, Stat* status)
{
    using Call = int (*)(int, Stat*);
    // RTLD_NEXT finds the C library's function that this definition hides; it is looked up once
    // for each Stat type.
    static const auto real = reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    const int result = real(fd, status);
    if (result == 0 && active) {
        // Free space in blocks of f_frsize: 10000 bytes with 4096-byte blocks gives 2. The max
        // with 1 prevents a division by zero, and min means the counts can only shrink.
        const uint64_t blocks = freeBytes / std::max<uint64_t>(status->f_frsize, 1);
        status->f_bavail = std::min<uint64_t>(status->f_bavail, blocks);
        status->f_bfree = std::min<uint64_t>(status->f_bfree, blocks);
    }
    return result;
}

int reserved(int fd, int mode, off_t at, off_t length)
{
    if (active) {
        errno = EOPNOTSUPP;
        return -1;
    }
    // The system call is made directly, because calling fallocate here would reach this same
    // definition.
    return static_cast<int>(::syscall(SYS_fallocate, fd, mode, at, length));
}

} // namespace

extern "C" int fstatvfs(int fd, struct statvfs* status) noexcept
{
    return statusOf("fstatvfs", fd, status);
}

extern "C" int fstatvfs64(int fd, struct statvfs64* status) noexcept
{
    return statusOf("fstatvfs64", fd, status);
}

extern "C" int fallocate(int fd, int mode, off_t at, off_t length)
{
    return reserved(fd, mode, at, length);
}

extern "C" int fallocate64(int fd, int mode, off64_t at, off64_t length)
{
    return reserved(fd, mode, at, length);
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to,
                      int flags) noexcept
{
    if (active) {
        errno = EPERM;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_linkat, fromFolder, from, toFolder, to, flags));
}

namespace corvanta::test {

LikeExfat::LikeExfat(uint64_t bytes)
{
    // The limit is stored before active is set, so any call that sees active also sees the new
    // limit.
    freeBytes = bytes;
    active = true;
    m_renames.failRenamesWithFlags(EINVAL);
}

LikeExfat::~LikeExfat()
{
    active = false;
}

} // namespace corvanta::test
