#include "JpegHeader.h"

#include <cstdio>

namespace corvanta {
namespace {

std::string markerName(unsigned char marker)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", marker);
    return text;
}

std::string at(const std::string& what, size_t offset)
{
    return what + " at byte " + std::to_string(offset);
}

std::string unreadable(unsigned char marker)
{
    if (marker == 0xD9)
        return "its end of image comes before its picture data";
    if (marker == 0xD8)
        return "a second start of image";
    return "the marker " + markerName(marker) + ", which picture readers reject,";
}

bool standsAlone(unsigned char marker)
{
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7); // TEM, RST0 to RST7
}

// The segments decoders read before the picture data, each with a two-byte length: frame
// headers (all but JPG, 0xC8), Huffman and arithmetic coding tables, quantisation tables,
// restart interval, number of lines, application segments and comments.
bool hasLength(unsigned char marker)
{
    return (marker >= 0xC0 && marker <= 0xCF && marker != 0xC8) ||
           (marker >= 0xDB && marker <= 0xDD) || (marker >= 0xE0 && marker <= 0xEF) ||
           marker == 0xFE;
}

} // namespace

JpegHeader walkJpegHeader(std::string_view bytes)
{
    auto byteAt = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    JpegHeader header;
    if (bytes.size() < 2 || byteAt(0) != 0xFF || byteAt(1) != 0xD8) {
        header.problem = "it does not start as a JPEG picture";
        return header;
    }
    size_t pos = 2;
    for (;;) {
        // Anything up to the next 0xFF is passed over, as are fill bytes; a 0xFF followed by
        // 0x00 is no marker either.
        while (pos < bytes.size() && byteAt(pos) != 0xFF)
            ++pos;
        while (pos + 1 < bytes.size() && byteAt(pos + 1) == 0xFF)
            ++pos;
        if (pos + 1 >= bytes.size()) {
            header.problem = "it ends before its picture data";
            return header;
        }
        const unsigned char marker = byteAt(pos + 1);
        if (marker == 0x00) {
            pos += 2;
            continue;
        }
        if (marker == 0xDA) {
            header.pictureStart = pos;
            return header;
        }
        if (standsAlone(marker)) {
            header.segments.push_back({marker, pos, pos + 2});
            pos += 2;
            continue;
        }
        if (!hasLength(marker)) {
            header.problem = at(unreadable(marker), pos);
            return header;
        }
        if (pos + 3 >= bytes.size()) {
            header.problem = at("a segment that is cut off", pos);
            return header;
        }
        const size_t length = (size_t{byteAt(pos + 2)} << 8) | byteAt(pos + 3);
        if (length < 2 || pos + 2 + length > bytes.size()) {
            header.problem = at("the segment " + markerName(marker) + " that is cut off", pos);
            return header;
        }
        if (marker == 0xE1 && length >= 7 &&
            bytes.substr(pos + 4, 5) == std::string_view("Exif\0", 5))
            header.exifSegments.push_back(header.segments.size());
        header.segments.push_back({marker, pos, pos + 2 + length});
        pos += 2 + length;
    }
}

} // namespace corvanta
