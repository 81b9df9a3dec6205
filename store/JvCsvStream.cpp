#include "JvCsvStream.h"

#include "ByteScan.h"
#include "InputFile.h"
#include "JvCsvParse.h"

#include <array>
#include <cerrno>
#include <cstring>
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
    m_file.reset();
    m_have = m_pos = 0;
    m_consumedBefore = 0;
    m_exhausted = m_pendingLf = false;
}

bool TJvCsvStream::OpenForReading(const std::string& fullName)
{
    Close();
    auto file = std::make_unique<InputFile>(fullName);
    if (file->notRegular())
        return false;
    if (file->openError() != 0) {
        // Nothing at the name reads as an empty file; a file there that cannot be opened fails.
        struct stat st {};
        if (::stat(fullName.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return false;
        throw EFOpenError("Cannot open file \"" + fullName + "\". " +
                          std::strerror(file->openError()));
    }
    m_size = file->size();
    m_file = std::move(file);
    m_fullName = fullName;
    return true;
}

void TJvCsvStream::fillBuffer()
{
    const ssize_t n = m_file->readSome(m_buffer, sizeof m_buffer);
    if (n < 0 || (n == 0 && ::lseek(m_file->fd(), 0, SEEK_CUR) < m_size))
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
    if (!m_file || (m_exhausted && m_pos >= m_have))
        return false;
    bool inQuotes = false, escaped = false;
    size_t limit = kMaxCsvLine;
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
        if (line.size() > limit) {
            // Past the limit the line can pass only as a quote left open to the file's end by
            // nothing but line ends, which are then no part of it. They are dropped as they come,
            // so that no more than the limit is ever held; the limit falls to what is left, so
            // that anything after them makes the line too long, as it would be with them kept.
            const size_t kept = WithoutLineEnds(line).size();
            if (kept > limit)
                throwLineTooLong(line);
            line.resize(kept);
            limit = kept;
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

bool TJvCsvStream::ReadLineView(std::string_view& line, std::string& scratch, bool backslash)
{
    if (m_file && m_pos < m_have && !backslash) {
        size_t begin = m_pos;
        if (m_pendingLf && m_buffer[begin] == '\n')
            ++begin;
        // Up to the first line end, unless a double quote comes first.
        size_t end = begin;
        for (; end + 8 <= m_have; end += 8) {
            const uint64_t word = byte_scan::load(m_buffer + end, 8);
            const uint64_t special = byte_scan::matches(word, '\n') |
                                     byte_scan::matches(word, '\r') | byte_scan::matches(word, '"');
            if (special) {
                end += byte_scan::firstIndex(special);
                break;
            }
        }
        while (end < m_have && !kLineSpecial[static_cast<unsigned char>(m_buffer[end])])
            ++end;
        if (end < m_have && m_buffer[end] != '"') {
            line = std::string_view(m_buffer + begin, end - begin);
            m_pendingLf = m_buffer[end] == '\r';
            m_pos = end + 1;
            return true;
        }
    }
    const bool more = ReadLine(scratch, backslash);
    line = scratch;
    return more;
}

} // namespace corvanta
