#pragma once
// The places a TIFF block names, found by walking its directories as the metadata library walks
// them, the maker's notes it decodes among them: what must keep leading to the same bytes when
// what follows the block moves.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace corvanta::tiff {

// A four-byte value in the block that says where other bytes stand: at base plus the value.
struct OffsetWord {
    size_t base = 0;
    bool little = true;
};

struct BlockStructure {
    std::map<size_t, OffsetWord> offsets; // every such value, by where it stands in the block
    // Where the values of more than four bytes stand (from the block's start), but the GPS
    // directory's: the maker's note and the lists of places hold offsets that may move.
    struct StoredValue {
        size_t at = 0;
        size_t size = 0;
        bool holdsOffsets = false;
    };
    std::vector<StoredValue> stored;
    // Where a directory other than the first names a GPS directory, the first such, in words
    // ("its Exif directory"); null when none does.
    const char* otherGps = nullptr;
};

// The structure of the block `tiff` in its byte order, whose first directory (at `first`) gives
// the camera's make `make`, by which a maker's note without a header of its own is known.
BlockStructure walkStructure(std::string_view tiff, bool little, std::string make, size_t first);

} // namespace corvanta::tiff
