#include "FileExchange.h"

#include "HeldFile.h"
#include "NewFile.h"
#include "OutputFile.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvanta {
namespace {

std::string systemReason(int error)
{
    return std::system_category().message(error);
}

const std::string kChangedMeanwhile = "Another program changed it while it was being written";

bool sameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether a file's status is the held file's as it was read: the same file, with the size, the
// names and the modification time it had.
bool hasStatusAsRead(const struct stat& st, const HeldFile& original)
{
    const struct stat& read = original.status();
    return S_ISREG(st.st_mode) && st.st_dev == read.st_dev && st.st_ino == read.st_ino &&
           st.st_size == read.st_size && st.st_nlink == read.st_nlink &&
           sameTime(st.st_mtim, read.st_mtim) &&
           st.st_size == static_cast<off_t>(original.bytes().size());
}

// Whether `name` in the held file's folder is the held file, unchanged since it was read. The
// held file stays open, so its inode number cannot pass to another file meanwhile.
bool isAsRead(const HeldFile& original, const std::string& name)
{
    const int fd =
        ::openat(original.folder(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool same = ::fstat(fd, &st) == 0 && hasStatusAsRead(st, original);
    // A save within the clock's resolution keeps the time: the bytes tell.
    char buffer[65536];
    for (off_t at = 0; same;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            same = n == 0 && at == st.st_size;
            break;
        }
        same = original.bytes().compare(static_cast<size_t>(at), static_cast<size_t>(n), buffer,
                                        static_cast<size_t>(n)) == 0;
        at += n;
    }
    ::close(fd);
    return same;
}

// Whether `name` in the held file's folder still leads to the held file as it was read. The
// file a check reads stays the one it opened: another program's save renamed over the name
// meanwhile shows only here, by the name.
bool stillNamesAsRead(const HeldFile& original, const std::string& name)
{
    struct stat st {};
    return ::fstatat(original.folder(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           hasStatusAsRead(st, original);
}

bool isInode(int folder, const std::string& name, ino_t inode)
{
    struct stat st {};
    return ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_ino == inode;
}

int exchange(int folder, const std::string& a, const std::string& b)
{
    return ::renameat2(folder, a.c_str(), folder, b.c_str(), RENAME_EXCHANGE) == 0 ? 0 : errno;
}

// Where two names cannot be exchanged (exFAT, NTFS, network folders): the name is checked to hold
// the file as it was read, then the new file is renamed over it. Reading the file through takes
// a while (milliseconds for a photograph on a FUSE file system), so the name is looked up once
// more right before the rename: a save by another program in the one call between that look-up
// and the rename is lost; one before it is kept.
void renameOverHeld(const HeldFile& original, const std::string& temporaryName, bool syncToDisk)
{
    const int folder = original.folder();
    if (!isAsRead(original, original.name()) || !stillNamesAsRead(original, original.name())) {
        ::unlinkat(folder, temporaryName.c_str(), 0);
        throw FileCreateError(original.fileName(),
                              kChangedMeanwhile + "; that program's version was kept");
    }
    if (::renameat(folder, temporaryName.c_str(), folder, original.name().c_str()) != 0) {
        const int error = errno;
        ::unlinkat(folder, temporaryName.c_str(), 0);
        throw FileCreateError(original.fileName(), systemReason(error));
    }
    if (syncToDisk && ::fsync(folder) != 0)
        throw FileCreateError(original.fileName(), systemReason(errno));
}

// Where another program's version cannot go back to its name, it gets a name of its own: the
// hidden temporary name hides it from the user, and where the file system keeps no marks
// (SaveMark.h), a later save of the same file would take it for one of its own leftovers.
std::string keptAside(int folder, const std::string& temporaryName, const std::string& name)
{
    const std::string kept = giveFreeName(name, ".other-version", [&](const std::string& free) {
        return ::renameat2(folder, temporaryName.c_str(), folder, free.c_str(), RENAME_NOREPLACE) ==
                       0
                   ? 0
                   : errno;
    });
    return kept.empty() ? temporaryName : kept;
}

} // namespace

void exchangeWithHeld(const HeldFile& original, const std::string& temporaryName,
                      ino_t temporaryInode, bool syncToDisk)
{
    const int folder = original.folder();
    const std::string& name = original.name();
    const int error = exchange(folder, temporaryName, name);
    if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) {
        renameOverHeld(original, temporaryName, syncToDisk);
        return;
    }
    if (error != 0) {
        ::unlinkat(folder, temporaryName.c_str(), 0);
        throw FileCreateError(original.fileName(), systemReason(error));
    }
    if (isAsRead(original, temporaryName)) {
        ::unlinkat(folder, temporaryName.c_str(), 0);
        if (syncToDisk && ::fsync(folder) != 0)
            throw FileCreateError(original.fileName(), systemReason(errno));
        return;
    }
    // Another program saved the file meanwhile: its version goes back to its name.
    if (const int notUndone = exchange(folder, temporaryName, name)) {
        // The name keeps the new file; the message says so, and where that version is.
        const std::string kept = keptAside(folder, temporaryName, name);
        if (syncToDisk)
            ::fsync(folder);
        throw OtherVersionKeptAside(original.fileName(), original.pathBeside(kept),
                                    systemReason(notUndone));
    }
    if (isInode(folder, temporaryName, temporaryInode))
        ::unlinkat(folder, temporaryName.c_str(), 0);
    if (syncToDisk)
        ::fsync(folder);
    throw FileCreateError(original.fileName(),
                          kChangedMeanwhile + "; that program's version was kept");
}

} // namespace corvanta
