// A photograph's metadata read and the GPS fields written into it: the write either sets the
// fields and keeps every other piece of metadata and the picture data, or leaves the file byte
// for byte as it was. What was kept is judged by the metadata library itself, not by the
// writer's own check.
#include "ExifGps.h"
#include "FuzzScratch.h"
#include "OutputFile.h"

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>

using namespace corvanta;
using corvanta::fuzz::check;

namespace {

// Every metadata key the library reads from the file, with how often it occurs; empty when the
// library cannot read the file.
std::map<std::string, int> metadataKeys(const std::string& file)
{
    std::map<std::string, int> keys;
    try {
        auto image = Exiv2::ImageFactory::open(file);
        image->readMetadata();
        for (const auto& d : image->exifData())
            ++keys[d.key()];
        for (const auto& d : image->iptcData())
            ++keys[d.key()];
        for (const auto& d : image->xmpData())
            ++keys[d.key()];
    } catch (const Exiv2::AnyError&) {
        keys.clear();
    }
    return keys;
}

// The picture data: from the start-of-scan marker, found by walking the segments (an embedded
// thumbnail holds markers of its own); empty when the segments do not lead there.
std::string fromScan(const std::string& bytes)
{
    auto byteAt = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    size_t pos = 2;
    while (pos + 3 < bytes.size() && byteAt(pos) == 0xFF) {
        if (byteAt(pos + 1) == 0xDA)
            return bytes.substr(pos);
        pos += 2 + ((size_t{byteAt(pos + 2)} << 8) | byteAt(pos + 3));
    }
    return {};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::once_flag quiet;
    std::call_once(quiet, [] { Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute); });
    const std::string file = fuzz::writeScratch("photo.jpg", data, size);
    const std::string before(reinterpret_cast<const char*>(data), size);
    readJpegExif(file);
    const std::map<std::string, int> keysBefore = metadataKeys(file);

    GpsPosition position;
    position.latitudeRef = "N";
    position.longitudeRef = "W";
    position.latitude = {24, 7, 24.44};
    position.longitude = {121, 30, 0};
    bool written = false;
    try {
        written = writeJpegGps(file, position);
    } catch (const FileCreateError&) {
        written = false; // refused
    }
    const std::string after = fuzz::readScratch(file);
    if (!written) {
        check(after == before);
    } else {
        const PhotoExif exif = readJpegExif(file);
        check(exif.HasExifData);
        check(exif.GPSLatitudeRef == "N" && exif.GPSLongitudeRef == "W");
        check(exif.GPSLatitude == position.latitude && exif.GPSLongitude == position.longitude);
        const std::map<std::string, int> keysAfter = metadataKeys(file);
        for (const auto& [key, count] : keysBefore) {
            const auto it = keysAfter.find(key);
            check(it != keysAfter.end() && it->second >= count);
        }
        const std::string scan = fromScan(before);
        check(scan.empty() || fromScan(after) == scan);
    }
    std::remove(file.c_str());
    return 0;
}
