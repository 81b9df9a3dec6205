#pragma once
// The document escaping, shared by the document's stored texts and its output buffer: "&", "<",
// ">", "'" and the double quote become "&amp;", "&lt;", "&gt;", "&apos;" and "&quot;". One
// pass replacing each character by its entity gives the same text as the five replacements
// one after the other with "&" first, so no entity is escaped twice.
#include "ByteScan.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace corvanta::xml_escape {

struct EntityTable {
    const char* entity[256] = {};
    unsigned char length[256] = {};
    constexpr EntityTable() {
        set('&', "&amp;", 5);
        set('<', "&lt;", 4);
        set('>', "&gt;", 4);
        set('\'', "&apos;", 6);
        set('"', "&quot;", 6);
    }
    constexpr void set(unsigned char c, const char* text, unsigned char n) {
        entity[c] = text;
        length[c] = n;
    }
};
inline constexpr EntityTable kEntities;

// Whether any of the eight bytes is one of the five characters.
inline bool anySpecial(uint64_t word)
{
    using byte_scan::matches;
    return (matches(word, '&') | matches(word, '<') | matches(word, '>') | matches(word, '\'') |
            matches(word, '"')) != 0;
}

// Calls put(const char*, size_t) for the runs of the text and the entities between them.
template <class Put> inline void escape(std::string_view text, Put&& put) {
    const char* p = text.data();
    const std::size_t n = text.size();
    // Nearly every text has none of the five characters: it goes in one piece.
    std::size_t first = 0;
    while (first + 8 <= n && !anySpecial(byte_scan::load(p + first, 8)))
        first += 8;
    while (first < n && !kEntities.length[static_cast<unsigned char>(p[first])])
        ++first;
    if (first == n) {
        if (n)
            put(p, n);
        return;
    }
    std::size_t start = 0;
    for (std::size_t i = first; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (!kEntities.length[c])
            continue;
        if (i > start)
            put(p + start, i - start);
        put(kEntities.entity[c], kEntities.length[c]);
        start = i + 1;
    }
    if (n > start)
        put(p + start, n - start);
}

} // namespace corvanta::xml_escape
