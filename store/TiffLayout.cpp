/*
 * Reads a directory of the block into its entries and next-directory link after checking that it
 * lies whole inside the block, and gives the width each TIFF type's value takes.
 */
#include "TiffLayout.h"

#include <iterator>

namespace corvanta::tiff {

std::optional<Directory> readDirectory(std::string_view tiff, const ByteOrder& order,
                                       uint32_t offset, const std::string& what,
                                       std::string& problem)
{
    if (offset < kHeaderSize || offset > tiff.size() || tiff.size() - offset < 2) {
        problem = what + " lies outside it";
        return std::nullopt;
    }
    const size_t count = order.u16(tiff, offset);
    const size_t room = tiff.size() - offset - 2;
    // Room is compared by division, so a huge count cannot overflow, and the four link bytes must
    // still fit after the last entry.
    if (room < 4 || (room - 4) / kEntrySize < count) {
        problem = what + " runs past its end";
        return std::nullopt;
    }
    Directory dir;
    dir.offset = offset;
    for (size_t i = 0; i < count; ++i) {
        const size_t at = dir.entryAt(i);
        dir.entries.push_back({order.u16(tiff, at), std::string(tiff.substr(at, kEntrySize))});
    }
    dir.next = std::string(tiff.substr(dir.entryAt(count), 4));
    return dir;
}

size_t typeWidth(uint16_t type)
{
    static const size_t widths[] = {1, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    return type < std::size(widths) ? widths[type] : 1;
}

} // namespace corvanta::tiff
