#pragma once
// A JPEG photograph's EXIF block: reading its capture time and GPS position, and writing GPS
// fields into it. Only the metadata is read or rewritten; the picture data is never decoded.
#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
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

// A photograph the GPS fields could not be written into, with the reason; the photograph is as
// it was. The message is "The GPS fields could not be written into the photograph "%s". %s".
class PhotoWriteError : public std::runtime_error {
public:
    PhotoWriteError(const std::string& fileName, const std::string& reason);
    const std::string& fileName() const { return m_fileName; }
    const std::string& reason() const { return m_reason; }

private:
    std::string m_fileName, m_reason;
};

// Sets GPSVersionID, both references and both coordinates (seconds and minutes carried below
// 60) in the photograph's EXIF block, the one that picture readers take. The version is 2.2.0.0,
// or the GPS directory's own when higher, or 2.3.0.0 when it holds a field of that version
// (GPSHPositioningError). No byte of that block moves: the GPS directory, and a copy of the
// first directory when it has no GPS entry, are added at its end (TiffGpsAppender.h), so that
// every tag keeps its value, those of every maker's note among them, and every other byte of
// the file (its other segments, whatever stands between them, its picture data) stays as it is;
// what the block names after itself (a maker's preview behind the picture) is named where the
// growth of the block moves it. The name is resolved once; the new
// file reaches the disk, takes the old one's permissions and extended attributes, and is
// exchanged with it in one step, or renamed over it after a check where the file system cannot
// exchange two files (OutputFile, HeldFile, FileExchange). False, with the file untouched, when no
// regular file of that name exists, it is not a JPEG picture, or it holds no EXIF block the
// metadata library can read. Throws PhotoWriteError, naming the photograph, with the file
// unchanged, when it is read-only, larger than kMaxPhotographBytes, has more than one name (hard
// links) or cannot be replaced, when its JPEG header holds anything picture readers would not
// take as this writer does, when it holds more than one EXIF block, when the metadata library
// reports that block damaged, when the block with the GPS fields would no longer fit its JPEG
// segment, when an index of further pictures (MPF) before the block would no longer find them,
// when a directory other than the first names a GPS directory, when the metadata library would
// read any tag other than the GPS fields written with another value afterwards (naming the
// tags), or data the block names after itself anywhere but where it was (naming the tags), and
// when another program changed the file while it was being rewritten; std::runtime_error when it
// cannot be read, and when another program saved it while it was exchanged with the new file and
// that version could not be put back: the photograph's name then holds it with the GPS fields,
// and the message names the file beside it that holds the other program's version.
// beforeReplace runs between making the new file and replacing the photograph with it.
bool writeJpegGps(const std::string& fileName, const GpsPosition& position,
                  const std::function<void()>& beforeReplace = {});

} // namespace corvanta
