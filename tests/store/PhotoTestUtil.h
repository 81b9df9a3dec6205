#pragma once
// Photographs for the photo tests, made here: a small JPEG from ImageMagick whose EXIF fields
// are set with the exiv2 tool, and the exiv2 tool's reading of them back.
#include <string>
#include <vector>

namespace corvanta::test {

// A 64 x 48 JPEG at fileName; each "Key value" of exifFields is set with exiv2 (none: no EXIF).
void makeJpeg(const std::string& fileName, const std::vector<std::string>& exifFields);
// exiv2's raw value of one key ("24000000/1000000 7000000/1000000 ..."), empty when unset.
std::string exivValue(const std::string& fileName, const std::string& key);
// The bytes from the first start-of-scan marker to the end of the file.
std::string scanData(const std::string& fileName);

} // namespace corvanta::test
