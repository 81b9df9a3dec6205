/*
 * Opens a name for reading without blocking, checks on that same descriptor that it is a regular
 * file, and only then keeps it with blocking reads restored; every failure stores errno or the
 * kind flags and closes the descriptor. readAll builds on readSome, which retries interrupted
 * reads.
 */
#include "InputFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvanta {

InputFile::InputFile(const std::string& fileName)
{
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        m_error = errno;
        return;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        m_error = errno;
        ::close(fd);
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        m_notRegular = true;
        m_directory = S_ISDIR(st.st_mode);
        ::close(fd);
        return;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    m_fd = fd;
    m_size = st.st_size;
}

InputFile::~InputFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

ssize_t InputFile::readSome(char* buffer, size_t n)
{
    ssize_t got;
    do
        got = ::read(m_fd, buffer, n);
    while (got < 0 && errno == EINTR);
    return got;
}

bool InputFile::readAll(std::string& out, size_t limit)
{
    char buffer[65536];
    for (size_t total = 0;;) {
        size_t want = sizeof buffer;
        // The limit counts only this call's bytes, not what out already holds: a limit of 100000
        // reads 65536, then 34464, then ends with want 0.
        if (limit != 0 && limit - total < want)
            want = limit - total;
        if (want == 0)
            return true;
        const ssize_t n = readSome(buffer, want);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        out.append(buffer, static_cast<size_t>(n));
        total += static_cast<size_t>(n);
    }
}

} // namespace corvanta
