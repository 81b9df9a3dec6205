#include "NewFile.h"

#include "ReplacedFile.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace corvanta {

int openUnnamedFile(int folder, mode_t mode)
{
    return ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
}

bool noUnnamedFiles(int error)
{
    // EISDIR: a system without them reads the flag as a folder to open for writing.
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

int giveName(int fd, int folder, const std::string& name)
{
    // Through the descriptor's path, as any user may (linking the descriptor itself needs a power
    // that only the administrator has).
    if (::linkat(AT_FDCWD, pathOfDescriptor(fd).c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) ==
        0)
        return 0;
    const int error = errno;
    if (error == ENOENT && ::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0)
        return 0; // no /proc
    return error;
}

std::string giveFreeName(const std::string& name, const std::string& suffix,
                         const std::function<int(const std::string&)>& give)
{
    // The search ends at a name too long for the folder; the bound only keeps a file system that
    // calls every name taken from holding it forever.
    for (int n = 1; n <= 1000000; ++n) {
        const std::string free = name + suffix + (n == 1 ? std::string() : "-" + std::to_string(n));
        const int error = give(free);
        if (error == 0)
            return free;
        if (error != EEXIST)
            break;
    }
    return {};
}

int writeAll(int fd, std::string_view bytes)
{
    const char* data = bytes.data();
    size_t n = bytes.size();
    while (n > 0) {
        const ssize_t written = ::write(fd, data, n);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        n -= static_cast<size_t>(written);
    }
    return 0;
}

} // namespace corvanta
