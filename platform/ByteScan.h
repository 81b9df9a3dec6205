#pragma once
// Searching text eight bytes at a time, for the readers' inner loops.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace corvanta::byte_scan {

static_assert(std::endian::native == std::endian::little, "the first byte is the lowest");

// Eight bytes from p; past n the word holds zeros.
inline uint64_t load(const char* p, std::size_t n)
{
    uint64_t word = 0;
    std::memcpy(&word, p, n < 8 ? n : 8);
    return word;
}

// The high bit of each byte of word that equals c, and of no other byte.
inline uint64_t matches(uint64_t word, unsigned char c)
{
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    const uint64_t x = word ^ (0x0101010101010101ull * c);
    return ~(((x & kLow7) + kLow7) | x | kLow7);
}

// The byte index of the lowest match in a mask from matches().
inline std::size_t firstIndex(uint64_t mask)
{
    return static_cast<std::size_t>(std::countr_zero(mask)) / 8;
}

} // namespace corvanta::byte_scan
