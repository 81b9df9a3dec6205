#pragma once
// A JPEG photograph's EXIF block: reading its capture time and GPS position, and writing GPS
// fields into it. Only the metadata is read or rewritten; the picture data is never decoded.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace corvanta {

// What a photograph's EXIF block says, as an image reader hands it over.
struct PhotoExif {
    bool HasExifData = false;     // a JPEG picture with an EXIF block
    std::string DateTimeOriginal; // the field's bytes, empty when the block has none
    std::string GPSLatitudeRef, GPSLongitudeRef;
    std::array<double, 3> GPSLatitude{}, GPSLongitude{}; // degrees, minutes, seconds; 0 when absent
};

// Reads the EXIF block of a JPEG file without decoding its picture. Anything that is not a
// readable JPEG picture (another format, a damaged file, a folder) gives HasExifData false.
// Throws std::runtime_error "Cannot open file "%s". %s" when the file cannot be opened.
PhotoExif readJpegExif(const std::string& fileName);

struct ExifRational {
    int32_t numerator = 0;
    int32_t denominator = 1;
};
// A degree, minute or second value over the denominator 1000000, which shrinks by tens while the
// numerator would pass 2147483640; the numerator is rounded half to even.
ExifRational exifRational(double value);

// Larger than any camera's picture: a file beyond it is not read whole, neither to make its
// thumbnail nor to write GPS fields into it.
constexpr uint64_t kMaxPhotographBytes = 128 * 1024 * 1024;

struct GpsPosition {
    std::string latitudeRef, longitudeRef;
    std::array<double, 3> latitude{}, longitude{}; // degrees, minutes, seconds
};

// Sets GPSVersionID 2.2.0.0, both references and both coordinates in the photograph's EXIF
// block; every other byte of the file (its other segments, whatever stands between them, all of
// its picture data) stays as it is, and so does every other tag's value. The name is resolved
// once; the new file reaches the disk, takes the old one's permissions and extended attributes,
// and is exchanged with it in one step (OutputFile, HeldFile). False, with the file untouched,
// when no regular file of that name exists, it is not a JPEG picture, or it holds no EXIF block
// the metadata library can read. Throws FileCreateError, naming the photograph, with the file
// unchanged, when it is read-only, larger than kMaxPhotographBytes, has more than one name (hard
// links) or cannot be replaced,
// when its JPEG header holds anything picture readers would not take as this writer does, when
// it holds more than one EXIF block, when the metadata library reports that block damaged or
// fails to write it, when the rewritten metadata would lose or change any tag (an EXIF block
// that no longer fits its JPEG segment with the GPS fields), and when another program changed
// the file while it was being rewritten; std::runtime_error when it cannot be read.
// beforeReplace runs between making the new file and replacing the photograph with it.
bool writeJpegGps(const std::string& fileName, const GpsPosition& position,
                  const std::function<void()>& beforeReplace = {});

} // namespace corvanta
