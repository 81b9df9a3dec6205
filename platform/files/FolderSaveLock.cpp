#include "FolderSaveLock.h"

#include "ReplacedFile.h"
#include "SaveMark.h"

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

std::chrono::milliseconds FolderSaveLock::s_patience = std::chrono::seconds(10);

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

// Whether `fd`, opened as `name` in `folder`, is a save's entry that no save holds any more: taken
// alone, marked, this user's, and still what the name holds. Where the file system keeps no marks,
// only a save that holds the folder alone may judge by the name: every save of this program holds
// the folder from before it makes its first entry there.
bool isKilledSavesOwn(int folder, const std::string& name, int fd, bool folderHeldAlone)
{
    struct stat st {
    }, now{};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || !takeAlone(fd))
        return false;
    const SaveMark mark = saveMarkOf(fd);
    if (mark == SaveMark::Absent || (mark == SaveMark::Unknown && !folderHeldAlone))
        return false;
    return ::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
           now.st_dev == st.st_dev && now.st_ino == st.st_ino;
}

// A private folder holds only files, which go by their names. Anything else in it (a folder, a
// link) says the folder is not a save's, and it stays as it is.
void removePrivateFolder(int parent, const std::string& name, int fd)
{
    const std::vector<std::string> entries = namesIn(fd, [](std::string_view) { return true; });
    bool onlyFiles = true;
    for (const std::string& entry : entries) {
        struct stat st {};
        onlyFiles = onlyFiles && ::fstatat(fd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISREG(st.st_mode);
    }
    if (!onlyFiles)
        return;
    for (const std::string& entry : entries)
        ::unlinkat(fd, entry.c_str(), 0);
    ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

void removeLeftovers(int folder, const std::string& target, bool folderHeldAlone)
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
        if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // Opened without following a link and without waiting for a pipe's writer; held open
        // until it is gone, so that its lock is this clean-up's meanwhile.
        const int fd =
            S_ISREG(st.st_mode)
                ? ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)
            : S_ISDIR(st.st_mode)
                ? ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                : -1;
        if (fd < 0)
            continue;
        struct stat opened {};
        // A file with a second name is somebody's.
        const bool removable =
            ::fstat(fd, &opened) == 0 &&
            (S_ISDIR(opened.st_mode) || (S_ISREG(opened.st_mode) && opened.st_nlink == 1)) &&
            isKilledSavesOwn(folder, name, fd, folderHeldAlone);
        if (removable && S_ISREG(opened.st_mode))
            ::unlinkat(folder, name.c_str(), 0);
        else if (removable)
            removePrivateFolder(folder, name, fd);
        ::close(fd);
    }
}

} // namespace

FolderSaveLock::FolderSaveLock(int folder, const std::string& name)
    : m_fd(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (m_fd < 0) {
        removeLeftovers(folder, name, false);
        return;
    }
    // What a killed save left goes whether or not other saves are running here: what they still
    // use, they hold.
    removeLeftovers(m_fd, name, ::flock(m_fd, LOCK_EX | LOCK_NB) == 0);
    // A save clearing leftovers holds the folder alone for a moment. Another program holding it
    // for long is none of ours: the save goes on without the lock, as its entries are its own
    // whatever the folder's lock.
    const auto deadline = std::chrono::steady_clock::now() + s_patience;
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
