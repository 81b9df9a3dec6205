#pragma once
// EXIF blocks laid out as cameras lay them out, built byte by byte: either byte order, a maker's
// note of each common kind (offsets counted from the note, from a header of its own inside it,
// or from the TIFF header), a GPS directory or none, a thumbnail's directory or none. And the
// index of further pictures (MPF) that cameras write for a second picture in the file.
#include <string>
#include <vector>

namespace corvanta::test {

enum class Maker { None, Canon, Sony, Panasonic, Minolta, Nikon, Olympus, Fujifilm, Ricoh, Sanyo };

struct ExifBlockSpec {
    bool bigEndian = false;
    Maker maker = Maker::None;
    enum class Gps {
        None,        // no GPS entry in the first directory
        OtherFields, // a GPS directory with altitude and time stamp only
        AllFields,   // version, references, coordinates, altitude and time stamp, as phones write
        OtherTypes,  // the five fields written, but the coordinates with two values each
    } gps = Gps::None;
    // The GPSVersionID of a GPS directory with every field, none when empty; and a
    // GPSHPositioningError (a field of version 2.3, as phones write it) in any GPS directory.
    std::string gpsVersion = std::string("\2\3\0\0", 4);
    bool positioningError = false;
    std::string thumbnail; // a JPEG picture, in a thumbnail's directory after the first
    // Fields of the first directory beyond make, model and resolution, "tag type value" with the
    // value as text: "0x0106 3 2" (a SHORT), "0x013B 2 Ann Artist" (an ASCII text).
    std::vector<std::string> extraFields;
    std::string slack; // bytes after everything the block refers to, as some cameras leave
    std::string make;  // the first directory's Make, when not the maker's own
    // A picture a Sony-style or Canon-style note names (PreviewImage, 0x2001, its length in the
    // count) at this offset from the TIFF header, as cameras store a preview after the main
    // picture; no such entry when previewSize is 0.
    uint32_t previewAt = 0, previewSize = 0;
};

// The APP1 segment, marker and length included, of such an EXIF block.
std::string exifSegmentBytes(const ExifBlockSpec& spec);
struct MakerFacts {
    Maker maker;
    std::string make;  // the first directory's Make
    std::string group; // the group exiftool reads the maker's note into ("-G1")
    std::string value; // a value exiftool reads from the note
};
const MakerFacts& makerFacts(Maker maker);
const std::vector<Maker>& allMakers();

// A JPEG of makeJpeg's picture with the segments put right after its start of image.
void makeJpegWithSegments(const std::string& fileName, const std::string& segments);

// A JPEG file of makeJpeg's picture with the EXIF block of `spec` and, after its end of image,
// `preview`, which the block's maker's note names as its preview.
std::string jpegWithPreviewAfterPicture(ExifBlockSpec spec, const std::string& preview);

// An APP2 index of further pictures (MPF) for a file whose second picture, secondSize bytes
// long, starts secondOffset bytes after the index's own TIFF header (8 bytes into the
// segment); the first picture is firstSize bytes long.
std::string mpfSegmentBytes(size_t firstSize, size_t secondSize, size_t secondOffset);
constexpr size_t kMpfHeaderInSegment = 8;

} // namespace corvanta::test
