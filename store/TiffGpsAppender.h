#pragma once
// Puts GPS fields into the TIFF structure of an EXIF block without moving any byte of it: every
// offset in the block, those inside a maker's note among them, keeps pointing where it pointed,
// whatever the maker counts its offsets from. Only what the block names after its own end (a
// preview a camera stores behind the picture) moves with the block's growth, and is named anew.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvanta {

// One field of the GPS directory, as the block will hold it.
struct TiffField {
    uint16_t tag = 0;
    uint16_t type = 0;           // 1 BYTE, 2 ASCII or 5 RATIONAL
    std::string bytes;           // the values of a BYTE or ASCII field
    std::vector<uint32_t> words; // a RATIONAL field's numerators and denominators, in turn
};

struct TiffWithGps {
    std::string tiff;    // the block with the fields set; empty when `problem` says why not
    std::string problem; // why the fields cannot be put into this block, which is damaged
    std::string refusal; // why the fields are not put into this sound block, as a sentence
    // The block as it was, but naming what stands after it where the growth of `tiff` moves
    // it: what `tiff` must read as, the GPS fields aside.
    std::string moved;
};

// The TIFF block (from its byte-order mark on) with `fields` in its GPS directory; every other
// field of that directory stays. A GPS directory that holds each of the fields once, with the
// same type and count, takes the new values where its old ones stand. Otherwise a new GPS
// directory is put at the end of the block, its other fields pointing where the old ones did,
// and the first directory's GPS entry is pointed at it; when the first directory has no GPS
// entry, a copy of it with one is put at the end as well (its link to the thumbnail's directory
// kept) and the header points at the copy. The bytes left behind are no longer referred to.
// Where the block grows, every offset the metadata library follows (those of the maker's notes
// it decodes among them) that points past the block's end grows by as much. A block in which a
// directory other than the first names a GPS directory is refused (`refusal`). `following`: how
// many bytes of the file follow the block; a block that grows and names a place past them is
// damaged (`problem`).
TiffWithGps tiffWithGps(std::string_view tiff, const std::vector<TiffField>& fields,
                        size_t following = SIZE_MAX);

} // namespace corvanta
