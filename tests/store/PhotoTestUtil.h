#pragma once
// Photographs for the photo tests, made here: a small JPEG from ImageMagick whose EXIF fields
// are set with the exiv2 tool, and the exiv2 tool's reading of them back.
#include "ExifGps.h"

#include <map>
#include <string>
#include <vector>

namespace corvanta::test {

// 24° 7' 24.44" N, 121° 30' E: a position the write tests set.
GpsPosition northEast();

// A 64 x 48 JPEG at fileName; each "Key value" of exifFields is set with exiv2 (none: no EXIF).
void makeJpeg(const std::string& fileName, const std::vector<std::string>& exifFields);
// exiv2's raw value of one key ("24000000/1000000 7000000/1000000 ..."), empty when unset.
std::string exivValue(const std::string& fileName, const std::string& key);
// The bytes from the first start-of-scan marker to the end of the file.
std::string scanData(const std::string& fileName);

// Where the file's first APP1 segment with an EXIF block starts and how long it is (its marker
// included); length 0 when there is none.
struct Segment {
    size_t offset = 0, length = 0;
};
Segment exifSegment(const std::string& bytes);
// Sets a text tag ("Exif.Photo.UserComment Comment") to as many "x" as make the file's EXIF
// segment exactly segmentLength bytes long.
void growExifSegmentTo(const std::string& fileName, const std::string& keyAndType,
                       size_t segmentLength);
// A JPEG like makeJpeg's whose EXIF segment is filled with tags too small for the metadata
// library to drop them, so that the GPS fields no longer fit: writing them fails in the library.
void makeJpegWithoutRoomForGps(const std::string& fileName, std::vector<std::string> exifFields);
// Embeds a JPEG thumbnail of random pixels of the given size ("170x128") with exiv2.
void insertThumbnail(const std::string& fileName, const std::string& size);
// Copies the first EXIF segment of `from` right after the first EXIF segment of fileName.
void addSecondExifSegment(const std::string& fileName, const std::string& from);
// The keys exiv2 lists for the file (EXIF, IPTC and XMP), sorted, each once per occurrence.
std::vector<std::string> metadataKeys(const std::string& fileName);
// exiv2's "key value" lines for the file, sorted, the embedded thumbnail's bytes as one more
// entry, without the GPS fields the write sets and the tags that only hold the place of other
// data in the EXIF block: what a GPS write must leave exactly as it was.
std::vector<std::string> keptMetadata(const std::string& fileName);

// The picture's pixels as ImageMagick decodes them (8-bit RGB), a decoder independent of the
// metadata library; empty when it cannot decode the file.
std::string decodedPixels(const std::string& fileName);
// The bytes of a file with `inserted` put in front of the first segment with the given marker,
// as found by following the segment lengths from the start.
std::string insertedBeforeSegment(const std::string& fileName, unsigned char marker,
                                  const std::string& inserted);
// exiftool's reading of each file ("-a -u -G1 -s -e": every tag, duplicates and unknown tags
// included, with its group), one "[group] name : value" line each, sorted; one run for all.
std::map<std::string, std::vector<std::string>> exiftoolTags(const std::vector<std::string>& files);
// exiftool's warnings on the file under -validate, one line each, sorted.
std::vector<std::string> validationWarnings(const std::string& fileName);

} // namespace corvanta::test
