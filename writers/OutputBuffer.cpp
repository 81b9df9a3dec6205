#include "OutputBuffer.h"

#include "XmlEscape.h"

#include <sys/mman.h>

namespace corvanta {
namespace {

// From this size on a buffer is a mapping of its own (a multiple of the huge page size).
constexpr std::size_t kMappedFrom = std::size_t(4) << 20;

void* mapHuge(void* old, std::size_t oldSize, std::size_t size)
{
    void* p =
        old ? ::mremap(old, oldSize, size, MREMAP_MAYMOVE)
            : ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    ::madvise(p, size, MADV_HUGEPAGE); // advice only: without huge pages it works all the same
    return p;
}

} // namespace

void OutputBuffer::grow(std::size_t more)
{
    std::size_t cap = m_cap ? m_cap * 2 : 4096;
    while (cap - m_size < more)
        cap *= 2;
    if (cap < kMappedFrom) {
        void* p = std::realloc(m_data, cap);
        if (!p)
            throw std::bad_alloc();
        m_data = static_cast<char*>(p);
    } else if (m_mapped) {
        m_data = static_cast<char*>(mapHuge(m_data, m_cap, cap));
    } else {
        char* p = static_cast<char*>(mapHuge(nullptr, 0, cap));
        if (m_size)
            std::memcpy(p, m_data, m_size);
        std::free(m_data);
        m_data = p;
        m_mapped = true;
    }
    m_cap = cap;
}

void OutputBuffer::release()
{
    if (m_mapped)
        ::munmap(m_data, m_cap);
    else
        std::free(m_data);
    m_data = nullptr;
    m_mapped = false;
    m_size = m_cap = 0;
}

void OutputBuffer::putEscapedLarge(std::string_view text)
{
    if (!m_sink || text.size() < kChunk) {
        putEscaped(text);
        return;
    }
    for (std::size_t at = 0; at < text.size(); at += kChunk) {
        putEscaped(text.substr(at, kChunk));
        flushIfFull();
    }
}

} // namespace corvanta
