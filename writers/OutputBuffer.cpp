#include "OutputBuffer.h"

#include "XmlEscape.h"

namespace corvanta {

void OutputBuffer::putEscaped(std::string_view text) {
    xml_escape::escape(text, [this](const char* p, std::size_t n) { put(p, n); });
}

void OutputBuffer::putEscapedLarge(std::string_view text) {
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
