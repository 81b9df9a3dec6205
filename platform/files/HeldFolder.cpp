/*
 * Works inside a folder opened once, through *at calls on its descriptor, so a name swapped for a
 * link meanwhile cannot redirect a removal or a new file. createNew makes every new file with
 * O_EXCL and O_NOFOLLOW; writeNewFile and copyIntoNewFile build on it, remove only the file they
 * just made when a write or close fails, and throw FileCreateError. Removals throw FileDeleteError
 * with the system's reason.
 */
#include "HeldFolder.h"

#include "InputFile.h"
#include "NewFile.h"
#include "OutputFile.h"

#include <cerrno>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvanta {
namespace {

std::string systemReason(int error)
{
    return std::system_category().message(error);
}

} // namespace

FileDeleteError::FileDeleteError(const std::string& fileName, const std::string& reason)
    : std::runtime_error("Cannot delete file \"" + fileName + "\". " + reason)
{
}

// m_error reads the errno left by the open just above, which holds because m_fd is declared before
// m_error.
HeldFolder::HeldFolder(const std::string& path)
    : m_path(path)
    , m_fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))
    , m_error(m_fd < 0 ? errno : 0)
{
}

HeldFolder::~HeldFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void HeldFolder::remove(const std::string& name) const
{
    // With no flags, unlinkat removes a file or a link entry but refuses a folder.
    if (::unlinkat(m_fd, name.c_str(), 0) != 0)
        throw FileDeleteError(file(name), systemReason(errno));
}

void HeldFolder::removeAllButFolders() const
{
    // Listed through a descriptor of its own, so that the held one keeps its place.
    const int listFd = ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (!dir) {
        const int error = errno;
        if (listFd >= 0)
            ::close(listFd);
        throw FileDeleteError(m_path, systemReason(error));
    }
    // Names are collected first and removed only after the listing is closed, so removals cannot
    // disturb the walk; the stat does not follow links, so a link to a folder still counts as
    // removable, and an entry that cannot be examined is skipped.
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        struct stat st {};
        if (name != "." && name != ".." &&
            ::fstatat(m_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
            names.push_back(name);
    }
    ::closedir(dir);
    // The first failure throws, leaving the remaining entries in place.
    for (const std::string& name : names)
        remove(name);
}

int HeldFolder::createNew(const std::string& name) const
{
    const int out =
        ::openat(m_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (out >= 0)
        return out;
    // Kept before fstatat, which may overwrite errno.
    const int error = errno;
    struct stat st {};
    if (error == EEXIST && ::fstatat(m_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(st.st_mode))
        throw FileCreateError(file(name), "A folder of that name stands in its place");
    throw FileCreateError(file(name), systemReason(error));
}

void HeldFolder::writeNewFile(const std::string& name, std::string_view bytes) const
{
    const int out = createNew(name);
    int error = writeAll(out, bytes);
    // A close error counts only when the writes succeeded, so the first failure is the one
    // reported.
    if (::close(out) != 0 && error == 0)
        error = errno;
    if (error == 0)
        return;
    ::unlinkat(m_fd, name.c_str(), 0); // the file made above, never one that stood there
    throw FileCreateError(file(name), systemReason(error));
}

bool HeldFolder::copyIntoNewFile(const std::string& source, const std::string& name) const
{
    // A missing or non-regular source returns false before any destination is created.
    InputFile in(source);
    if (!in.isOpen())
        return false;
    const int out = createNew(name);
    char buffer[65536];
    bool sourceRead = true;
    int error = 0;
    for (;;) {
        const ssize_t got = in.readSome(buffer, sizeof buffer);
        // Zero marks the end of the source; a negative count is a failed read, which returns false
        // once the new file is removed.
        if (got <= 0) {
            sourceRead = got == 0;
            break;
        }
        error = writeAll(out, std::string_view(buffer, static_cast<size_t>(got)));
        if (error != 0)
            break;
    }
    if (::close(out) != 0 && error == 0)
        error = errno;
    if (sourceRead && error == 0)
        return true;
    ::unlinkat(m_fd, name.c_str(), 0); // the file made above, never one that stood there
    // A write failure throws; a failed read alone only returns false.
    if (error != 0)
        throw FileCreateError(file(name), systemReason(error));
    return false;
}

} // namespace corvanta
