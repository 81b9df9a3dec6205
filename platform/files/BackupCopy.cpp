#include "BackupCopy.h"

#include "ExtendedAttributes.h"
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

// What a backup folder may give: all to its owner, the saver, who works in it; to the group
// (when it is the file folder's) and to others what the file's folder gives them, where the file
// gives them anything.
mode_t allowedMode(const struct stat& file, const struct stat& fileFolder, bool sameGroup)
{
    return 0700 | (sameGroup && (file.st_mode & 070) ? fileFolder.st_mode & 070 : 0) |
           (file.st_mode & 07 ? fileFolder.st_mode & 07 : 0);
}

bool statusOf(int of, const std::string& fileFolder, struct stat& file, struct stat& folder)
{
    return ::fstat(of, &file) == 0 &&
           ::stat(fileFolder.empty() ? "." : fileFolder.c_str(), &folder) == 0;
}

} // namespace

void makeBackupFolder(const std::string& path, int of, const std::string& fileFolder)
{
    struct stat file {
    }, folder{};
    if (!statusOf(of, fileFolder, file, folder)) {
        ::mkdir(path.c_str(), 0700);
        return;
    }
    // The group of the file's folder where this user may give it (else keepBackupFolderClosed
    // closes the folder to its group).
    if (::mkdir(path.c_str(), allowedMode(file, folder, true)) == 0)
        ::lchown(path.c_str(), static_cast<uid_t>(-1), folder.st_gid);
}

void keepBackupFolderClosed(int backups, int of, const std::string& fileFolder,
                            const std::string& shownAs)
{
    struct stat file {
    }, folder{}, st{};
    if (!statusOf(of, fileFolder, file, folder) || ::fstat(backups, &st) != 0)
        throw FileCreateError(shownAs, systemReason(errno));
    const mode_t allowed = allowedMode(file, folder, st.st_gid == folder.st_gid);
    if ((st.st_mode & 0777 & ~allowed) == 0)
        return;
    if (::fchmod(backups, st.st_mode & (07000 | allowed)) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", st.st_mode & 07777);
        throw FileCreateError(shownAs, std::string("Its folder (mode ") + mode +
                                           ") is open to users the file is closed to, and cannot "
                                           "be closed to them (" +
                                           systemReason(errno) + ")");
    }
}

void writeBackupCopy(int folder, const std::string& name, std::string_view bytes, int of,
                     const std::string& shownAs)
{
    struct stat file {};
    if (::fstat(of, &file) != 0)
        throw FileCreateError(shownAs, systemReason(errno));
    // Private while it is written; where the file system has no unnamed files, named at once.
    bool named = false;
    int fd = openUnnamedFile(folder, 0600);
    if (fd < 0 && noUnnamedFiles(errno)) {
        fd = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      0600);
        named = fd >= 0;
    }
    if (fd < 0)
        throw FileCreateError(shownAs, systemReason(errno));
    std::string reason;
    if (const int error = writeAll(fd, bytes))
        reason = systemReason(error);
    // The owner where this process may give it; the group where it may, else the group gets
    // nothing (another group would get what the file's group has).
    const bool sameGroup =
        reason.empty() && (::fchown(fd, file.st_uid, file.st_gid) == 0 ||
                           ::fchown(fd, static_cast<uid_t>(-1), file.st_gid) == 0);
    const mode_t mode = file.st_mode & (sameGroup ? 07777 : 07707);
    if (reason.empty() && ::fchmod(fd, mode) != 0)
        reason = systemReason(errno);
    if (reason.empty()) {
        const std::string lost = copyExtendedAttributes(of, fd);
        if (!lost.empty())
            reason = "Its extended attribute " + lost + " cannot be kept";
    }
    // The access list sets the group's bits anew: for another group, none.
    if (reason.empty() && !sameGroup && ::fchmod(fd, mode) != 0)
        reason = systemReason(errno);
    if (reason.empty() && !named) {
        const int error = giveName(fd, folder, name);
        named = error == 0;
        if (error != 0)
            reason = systemReason(error);
    }
    if (::close(fd) != 0 && reason.empty())
        reason = systemReason(errno);
    if (reason.empty())
        return;
    if (named)
        ::unlinkat(folder, name.c_str(), 0); // the file made above, never one that stood there
    throw FileCreateError(shownAs, reason);
}

} // namespace corvanta
