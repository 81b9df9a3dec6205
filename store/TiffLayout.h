#pragma once
// The pieces of a TIFF block (the structure inside an EXIF segment) that its writers share: the
// byte order it is read and written in, and its directories as they stand in the block.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvanta::tiff {

inline constexpr uint16_t kGpsPointerTag = 0x8825;
inline constexpr uint16_t kLong = 4;
inline constexpr uint16_t kRational = 5;
inline constexpr uint16_t kIfd = 13;
inline constexpr size_t kHeaderSize = 8;
inline constexpr size_t kEntrySize = 12;

class ByteOrder {
public:
    explicit ByteOrder(bool little)
        : m_little(little)
    {
    }

    uint32_t get(std::string_view bytes, size_t at, size_t width) const
    {
        uint32_t value = 0;
        for (size_t i = 0; i < width; ++i) {
            const size_t from = m_little ? at + width - 1 - i : at + i;
            value = value << 8 | static_cast<unsigned char>(bytes[from]);
        }
        return value;
    }
    uint16_t u16(std::string_view bytes, size_t at) const
    {
        return static_cast<uint16_t>(get(bytes, at, 2));
    }
    uint32_t u32(std::string_view bytes, size_t at) const { return get(bytes, at, 4); }

    std::string bytes(uint32_t value, size_t width) const
    {
        std::string out(width, '\0');
        for (size_t i = 0; i < width; ++i) {
            const size_t to = m_little ? i : width - 1 - i;
            out[to] = static_cast<char>(value >> (8 * i) & 0xFF);
        }
        return out;
    }
    void put32(std::string& into, size_t at, uint32_t value) const
    {
        into.replace(at, 4, bytes(value, 4));
    }

private:
    bool m_little;
};

// A directory entry as the block holds it: its tag, its twelve bytes.
struct Entry {
    uint16_t tag = 0;
    std::string raw;
};

struct Directory {
    size_t offset = 0;
    std::vector<Entry> entries;
    std::string next; // the four bytes that link it to the next directory
    size_t end() const { return offset + 2 + entries.size() * kEntrySize + 4; }
    size_t entryAt(size_t index) const { return offset + 2 + index * kEntrySize; }
};

// The directory at `offset`; none, with `problem` saying why in words naming it as `what`, when
// it does not lie whole within the block.
std::optional<Directory> readDirectory(std::string_view tiff, const ByteOrder& order,
                                       uint32_t offset, const std::string& what,
                                       std::string& problem);
// The width of one value of a TIFF type as the metadata library reads it, which takes a type it
// does not know for one byte a value: a value of more than four such bytes stands elsewhere.
size_t typeWidth(uint16_t type);

} // namespace corvanta::tiff
