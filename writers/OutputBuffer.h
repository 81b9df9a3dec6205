#pragma once
// A growing byte buffer for the writers' output: small inline appends (a document writes tens of
// short pieces per point), and an optional sink it is passed on to in chunks. Small buffers grow
// by realloc; large ones (a KML path of a million points) are mappings of their own in huge
// pages, grown by mremap: the kernel moves them without copying, and they are faulted in 2 MiB
// at a time instead of 4 KiB (on virtual machines each fault is costly: 24 MB took 150-400 ms
// in 4 KiB pages, under 10 ms in huge ones).
#include "XmlEscape.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <ostream>
#include <string>
#include <string_view>

namespace corvanta {

class OutputBuffer {
public:
    // Gathered before it is passed to a sink; a piece at least this long skips the buffer.
    static constexpr std::size_t kChunk = 1 << 18;

    OutputBuffer() = default;
    ~OutputBuffer() { release(); }
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    void put(const char* p, std::size_t n)
    {
        if (n > m_cap - m_size)
            grow(n);
        copySmall(m_data + m_size, p, n);
        m_size += n;
    }
    void put(std::string_view s) { put(s.data(), s.size()); }
    void put(char c)
    {
        if (m_size == m_cap)
            grow(1);
        m_data[m_size++] = c;
    }
    void push_back(char c) { put(c); }
    void putBlanks(std::size_t n)
    {
        if (n > m_cap - m_size)
            grow(n);
        if (n) // a buffer that never grew has no memory to point at
            std::memset(m_data + m_size, ' ', n);
        m_size += n;
    }
    // The document escaping of "&", "<", ">", "'" and the double quote.
    void putEscaped(std::string_view text)
    {
        xml_escape::escape(text, [this](const char* p, std::size_t n) { put(p, n); });
    }
    // Writes a long piece to the sink directly (after what is gathered), else gathers it.
    void putLarge(std::string_view s)
    {
        if (m_sink && s.size() >= kChunk) {
            flush();
            m_sink->write(s.data(), static_cast<std::streamsize>(s.size()));
        } else {
            put(s);
        }
    }
    // The same for a text to escape: escaped in slices, so the buffer stays small when streamed.
    void putEscapedLarge(std::string_view text);

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    std::string_view view() const { return {m_data ? m_data : "", m_size}; }
    void clear() { m_size = 0; }
    void truncate(std::size_t size)
    {
        if (size < m_size)
            m_size = size;
    }
    // Gives the memory back (clear() keeps it for reuse).
    void release();

    void setSink(std::ostream* sink) { m_sink = sink; }
    std::ostream* sink() const { return m_sink; }
    // Passes what is gathered to the sink (nothing without one).
    void flush()
    {
        if (m_sink && m_size) {
            m_sink->write(m_data, static_cast<std::streamsize>(m_size));
            m_size = 0;
        }
    }
    void flushIfFull()
    {
        if (m_sink && m_size >= kChunk)
            flush();
    }

private:
    void grow(std::size_t more);
    // The pieces are mostly a few bytes long (tags, numbers): copied inline, two overlapping
    // words at most, rather than through a library call each.
    static void copySmall(char* to, const char* from, std::size_t n)
    {
        if (n >= 8 && n <= 16) {
            std::memcpy(to, from, 8);
            std::memcpy(to + n - 8, from + n - 8, 8);
        } else if (n >= 4 && n < 8) {
            std::memcpy(to, from, 4);
            std::memcpy(to + n - 4, from + n - 4, 4);
        } else if (n > 0 && n < 4) {
            to[0] = from[0];
            to[n / 2] = from[n / 2];
            to[n - 1] = from[n - 1];
        } else if (n > 16) {
            std::memcpy(to, from, n);
        }
    }

    char* m_data = nullptr;
    bool m_mapped = false; // m_data is a mapping of m_cap bytes, not from malloc
    std::size_t m_size = 0;
    std::size_t m_cap = 0;
    std::ostream* m_sink = nullptr;
};

} // namespace corvanta
