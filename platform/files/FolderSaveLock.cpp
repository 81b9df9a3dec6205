#include "FolderSaveLock.h"

#include "ReplacedFile.h"

#include <cerrno>
#include <chrono>
#include <string_view>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvanta {
namespace {

// The names of a folder's entries that `keep` takes, "." and ".." never.
template <typename Keep> std::vector<std::string> namesIn(int folder, Keep keep)
{
    std::vector<std::string> names;
    const int listFd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        return names;
    }
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name != "." && name != ".." && keep(name))
            names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

// A private folder holds only files, which go by their names. Anything else in it (a folder, a
// link) says the folder is not a save's, and it stays as it is.
void removePrivateFolder(int parent, const std::string& name)
{
    const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    const std::vector<std::string> entries = namesIn(fd, [](std::string_view) { return true; });
    bool onlyFiles = true;
    for (const std::string& entry : entries) {
        struct stat st {};
        onlyFiles = onlyFiles && ::fstatat(fd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISREG(st.st_mode);
    }
    if (onlyFiles) {
        for (const std::string& entry : entries)
            ::unlinkat(fd, entry.c_str(), 0);
        ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
    }
    ::close(fd);
}

void removeLeftovers(int folder, const std::string& target)
{
    const std::string prefix = temporaryPrefixFor(target, folder);
    // A folder may hold thousands of photographs: only the few names that can be a save's are
    // kept from the listing.
    const auto temporary = [&](std::string_view name) {
        return name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
               isTemporaryName(std::string(name), prefix);
    };
    for (const std::string& name : namesIn(folder, temporary)) {
        struct stat st {};
        // Another user's are not ours to judge; a file with a second name is somebody's.
        if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            st.st_uid != ::geteuid())
            continue;
        if (S_ISREG(st.st_mode) && st.st_nlink == 1)
            ::unlinkat(folder, name.c_str(), 0);
        else if (S_ISDIR(st.st_mode))
            removePrivateFolder(folder, name);
    }
}

} // namespace

FolderSaveLock::FolderSaveLock(int folder, const std::string& name)
    : m_fd(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    // A folder that cannot be locked (some network file systems) keeps whatever is left in it.
    if (m_fd < 0)
        return;
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
        removeLeftovers(m_fd, name);
    // A save clearing leftovers holds the folder alone for a moment. Another program holding it
    // for long is none of ours, and clears nothing: the save goes on without the lock.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (::flock(m_fd, LOCK_SH | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        if (errno != EINTR && (!held || std::chrono::steady_clock::now() >= deadline))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

FolderSaveLock::~FolderSaveLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace corvanta
