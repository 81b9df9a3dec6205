#include "TextLines.h"

#include "FileErrors.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvanta::golf {
namespace {

class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

std::vector<std::string> readTextLines(const std::string& fileName, size_t maxLines) {
    // Opened without waiting, so that a FIFO cannot hold the window; then only a regular file
    // (a device such as /dev/zero never ends a line) is read.
    const Descriptor fd(::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
        throwCannotOpen(fileName);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        throwCannotOpen(fileName);
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
        throwCannotOpen(fileName);
    }

    std::vector<std::string> lines;
    std::string line;
    bool afterCr = false; // an LF right after a CR ends no further line
    char buffer[65536];
    while (maxLines == 0 || lines.size() < maxLines) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwCannotOpen(fileName);
        }
        if (n == 0) {
            if (!line.empty())
                lines.push_back(std::move(line));
            break;
        }
        const char* p = buffer;
        const char* const end = buffer + n;
        while (p < end && (maxLines == 0 || lines.size() < maxLines)) {
            if (afterCr && *p == '\n') {
                ++p;
                afterCr = false;
                continue;
            }
            afterCr = false;
            const char* stop = p;
            while (stop < end && *stop != '\r' && *stop != '\n')
                ++stop;
            line.append(p, stop);
            if (stop == end)
                break;
            lines.push_back(std::move(line));
            line.clear();
            afterCr = *stop == '\r';
            p = stop + 1;
        }
    }
    return lines;
}

} // namespace corvanta::golf
