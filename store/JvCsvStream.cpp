#include "JvCsvStream.h"

#include "JvCsvParse.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvanta {
namespace {

// The bytes that end a line or toggle the quotes.
constexpr auto kLineSpecial = [] {
    std::array<bool, 256> special{};
    special['"'] = special['\n'] = special['\r'] = true;
    return special;
}();

void stripLineEnds(std::string& line)
{
    line.resize(WithoutLineEnds(line).size());
}

} // namespace

TJvCsvStream::~TJvCsvStream()
{
    Close();
}

void TJvCsvStream::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_have = m_pos = 0;
    m_consumedBefore = 0;
    m_exhausted = m_pendingLf = false;
}

bool TJvCsvStream::OpenForReading(const std::string& fullName)
{
    Close();
    struct stat st {};
    if (::stat(fullName.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // Non-blocking, so that a FIFO put there since the check cannot hold the open.
    const int fd = ::open(fullName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw EFOpenError("Cannot open file \"" + fullName + "\". " + std::strerror(errno));
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    m_fd = fd;
    m_fullName = fullName;
    m_size = st.st_size;
    return true;
}

void TJvCsvStream::fillBuffer()
{
    ssize_t n;
    do
        n = ::read(m_fd, m_buffer, sizeof m_buffer);
    while (n < 0 && errno == EINTR);
    if (n < 0 || (n == 0 && ::lseek(m_fd, 0, SEEK_CUR) < m_size))
        throw EJvCsvDataSetError("Can't read CSV file " + m_fullName);
    m_consumedBefore += m_have;
    m_have = static_cast<size_t>(n);
    m_pos = 0;
    if (m_have < sizeof m_buffer)
        m_exhausted = true;
}

bool TJvCsvStream::ReadLine(std::string& line, bool backslash)
{
    line.clear();
    if (m_fd < 0 || (m_exhausted && m_pos >= m_have))
        return false;
    bool inQuotes = false, escaped = false;
    for (;;) {
        if (m_pos >= m_have) {
            if (m_exhausted)
                break;
            fillBuffer();
            if (m_have == 0)
                break;
        }
        if (m_pendingLf) {
            m_pendingLf = false;
            if (m_buffer[m_pos] == '\n') {
                ++m_pos;
                continue;
            }
        }
        // Copy the run of ordinary bytes at once.
        const size_t runStart = m_pos;
        if (!backslash) {
            while (m_pos < m_have) {
                const char c = m_buffer[m_pos];
                // One test for the ordinary bytes, nearly all of them.
                if (kLineSpecial[static_cast<unsigned char>(c)]) {
                    if (c == '"')
                        inQuotes = !inQuotes;
                    else if (!inQuotes)
                        break;
                }
                ++m_pos;
            }
        } else {
            while (m_pos < m_have) {
                const char c = m_buffer[m_pos];
                if (escaped)
                    escaped = false;
                else if (c == '"')
                    inQuotes = !inQuotes;
                else if (inQuotes && c == '\\')
                    escaped = true;
                else if (!inQuotes && (c == '\n' || c == '\r'))
                    break;
                ++m_pos;
            }
        }
        line.append(m_buffer + runStart, m_pos - runStart);
        if (line.size() > kMaxCsvLine) {
            // Line ends inside quotes would be removed at the end anyway; anything else
            // makes the line too long for good.
            stripLineEnds(line);
            if (line.size() > kMaxCsvLine)
                throwLineTooLong(line);
        }
        if (m_pos < m_have) {
            m_pendingLf = m_buffer[m_pos] == '\r';
            ++m_pos;
            break;
        }
    }
    stripLineEnds(line);
    return true;
}

} // namespace corvanta
