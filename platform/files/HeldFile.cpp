/*
 * Opens a user's file once by its resolved path: realpath follows every link, the folder it lands
 * in is opened and held, and the file is then opened by name inside that folder without following
 * a link. Any failure stores errno and leaves the file closed, and a file that is not regular is
 * closed and flagged. read() later takes the whole content through the kept descriptor.
 */
#include "HeldFile.h"

#include "CurrentFolder.h"

#include <cerrno>
#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace corvanta {

HeldFile::HeldFile(const std::string& fileName)
    : m_fileName(CurrentFolder::resolve(fileName))
{
    // Every link on the way, the file's own included, is followed here and never again.
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(m_fileName.c_str(), nullptr),
                                                           &std::free);
    if (!real) {
        m_error = errno;
        return;
    }
    const std::string path = real.get();
    const std::string dir = extractFileDir(path);
    // An empty folder part is taken as the root.
    m_folderName = dir.empty() ? "/" : dir;
    m_name = extractFileName(path);
    m_folder = ::open(m_folderName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0) {
        m_error = errno;
        return;
    }
    // The name now names what realpath found, or the open fails: it is not followed again.
    const int fd =
        ::openat(m_folder, m_name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        m_error = errno;
        return;
    }
    if (::fstat(fd, &m_status) != 0)
        m_error = errno;
    else if (!S_ISREG(m_status.st_mode))
        m_notRegular = true;
    if (m_error != 0 || m_notRegular) {
        ::close(fd);
        return;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    m_fd = fd;
}

HeldFile::~HeldFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_folder >= 0)
        ::close(m_folder);
}

std::string HeldFile::pathBeside(const std::string& name) const
{
    // Avoids a double slash at the root: "/" and "a.jpg" give "/a.jpg", while "/home/u" gives
    // "/home/u/a.jpg".
    return m_folderName == "/" ? "/" + name : m_folderName + "/" + name;
}

bool HeldFile::read()
{
    m_bytes.clear();
    char buffer[65536];
    // Reading by offset from zero ignores the descriptor's position, so every call returns the
    // full content; an interrupted read retries the same offset.
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(m_fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        m_bytes.append(buffer, static_cast<size_t>(n));
        at += n;
    }
}

} // namespace corvanta
