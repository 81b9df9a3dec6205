/*
 * Builds JPEG segments byte by byte for tests. An APP1 EXIF block holds a TIFF header, a first
 * directory, an EXIF sub-directory, an optional maker's note in one of several layouts, an
 * optional GPS directory and an optional thumbnail directory; there is also an APP2 MPF index.
 * Entries are collected as Field records, and `directory` writes them in the byte order of an
 * Order, putting values longer than four bytes right after the directory. exifSegmentBytes lays
 * the block out twice: the first pass, with every offset zero, finds where each part lands, and
 * the second pass writes the same-sized parts with those offsets.
 */
#include "ExifBlockFixture.h"

#include "PhotoTestUtil.h"
#include "StoreTestUtil.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>

namespace corvanta::test {
namespace {

// Writes unsigned integers in big- or little-endian order, chosen once at construction.
class Order {
public:
    explicit Order(bool big)
        : m_big(big)
    {
    }
    // Byte i of the value holds bits 8*i and up. For value 0x0102 and width 2, big-endian gives
    // "\x01\x02" and little-endian gives "\x02\x01". Bits beyond width*8 are dropped.
    std::string bytes(uint32_t value, size_t width) const
    {
        std::string out(width, '\0');
        for (size_t i = 0; i < width; ++i)
            out[m_big ? width - 1 - i : i] = static_cast<char>(value >> (8 * i) & 0xFF);
        return out;
    }
    std::string u16(uint32_t value) const { return bytes(value, 2); }
    std::string u32(uint32_t value) const { return bytes(value, 4); }
    // The TIFF byte-order mark followed by 42 (the '*'), written in the same order.
    std::string mark() const { return m_big ? std::string("MM\0*", 4) : std::string("II*\0", 4); }

private:
    bool m_big;
};

// One 12-byte directory entry before layout; its offset is settled by `directory`.
struct Field {
    uint16_t tag = 0, type = 0;
    uint32_t count = 0;
    std::string data;                 // the values, in the directory's byte order
    // When set, `directory` writes this offset and ignores `data`, so the count can name bytes
    // that lie outside the directory, such as a maker's note or a preview.
    std::optional<uint32_t> pointsAt; // a value stored elsewhere: the offset written instead
};

Field ascii(uint16_t tag, const std::string& text)
{
    // The count includes the terminating NUL: "S" gives count 2 and fits inside the entry.
    return {tag, 2, static_cast<uint32_t>(text.size() + 1), text + '\0', {}};
}

Field undefined(uint16_t tag, const std::string& bytes)
{
    return {tag, 7, static_cast<uint32_t>(bytes.size()), bytes, {}};
}

Field numbers(const Order& o, uint16_t tag, uint16_t type, const std::vector<uint32_t>& values)
{
    // TIFF widths: BYTE (1) takes 1 byte, SHORT (3) takes 2, and every other type takes 4.
    const size_t width = type == 1 ? 1 : type == 3 ? 2 : 4;
    std::string data;
    for (uint32_t v : values)
        data += o.bytes(v, width);
    // RATIONAL (5) and SRATIONAL (10) values come as numerator/denominator pairs, so the count is
    // half: {72, 1} gives count 1 and 8 bytes, which are stored after the directory.
    const uint32_t count =
        static_cast<uint32_t>(type == 5 || type == 10 ? values.size() / 2 : values.size());
    return {tag, type, count, data, {}};
}

Field pointer(const Order& o, uint16_t tag, uint32_t at)
{
    // A LONG entry whose value is an offset, such as a sub-directory's position.
    return {tag, 4, 1, o.u32(at), {}};
}

// A directory that stands at `at`, as its offsets count, with its longer values right after it.
std::string directory(const Order& o, const std::vector<Field>& fields, uint32_t at,
                      uint32_t next = 0)
{
    // The values start after the entry count (2 bytes), 12 bytes per entry and the 4-byte
    // next-directory offset. For example, 5 fields at 8 give 8 + 2 + 60 + 4 = 74.
    const uint32_t valuesAt = at + 2 + 12 * static_cast<uint32_t>(fields.size()) + 4;
    std::string head = o.u16(static_cast<uint32_t>(fields.size())), values;
    for (const Field& f : fields) {
        head += o.u16(f.tag) + o.u16(f.type) + o.u32(f.count);
        if (f.pointsAt) {
            head += o.u32(*f.pointsAt);
        } else if (f.data.size() <= 4) {
            // Values of up to four bytes stay in the entry, left-aligned and zero-padded.
            head += f.data + std::string(4 - f.data.size(), '\0');
        } else {
            // The offset counts from the same origin as `at`. Each value is padded to an even
            // length, so every later value starts at an even offset.
            head += o.u32(valuesAt + static_cast<uint32_t>(values.size()));
            values += f.data;
            if (values.size() % 2 != 0)
                values.push_back('\0');
        }
    }
    return head + o.u32(next) + values;
}

// The maker's note as it stands at `at` in the TIFF block.
std::string makerNote(Maker maker, const Order& o, uint32_t at, const ExifBlockSpec& spec)
{
    // `at` is where the note starts in the TIFF block. Layouts whose offsets count from the TIFF
    // header pass `at` plus their header length, while Nikon, Olympus and Fujifilm pass fixed
    // origins. The size never depends on `at`, which the two passes of exifSegmentBytes rely on.
    switch (maker) {
    case Maker::None:
        return {};
    case Maker::Canon: { // a bare directory, offsets from the TIFF header
        std::vector<Field> fields = {ascii(0x0006, "Canon EOS Test"),
                                     ascii(0x0007, "Firmware Version 1.2.3"),
                                     numbers(o, 0x000C, 4, {123456})};
        // The preview entry carries no data: previewSize is its count and previewAt its offset,
        // pointing outside the block.
        if (spec.previewSize > 0)
            fields.push_back({0x2001, 7, spec.previewSize, {}, spec.previewAt});
        return directory(o, fields, at);
    }
    case Maker::Sony: { // a 12-byte header, offsets from the TIFF header
        std::vector<Field> fields = {numbers(o, 0x0104, 10, {0xFFFFFFFD, 3})};
        if (spec.previewSize > 0)
            fields.push_back({0x2001, 7, spec.previewSize, {}, spec.previewAt});
        fields.push_back(ascii(0xB020, "Standard"));
        return std::string("SONY DSC \0\0\0", 12) + directory(o, fields, at + 12);
    }
    case Maker::Panasonic:
        return std::string("Panasonic\0\0\0", 12) +
               directory(o,
                         {numbers(o, 0x0001, 3, {2}), undefined(0x0002, "0121"),
                          ascii(0x0051, "LUMIX G VARIO 12-32")},
                         at + 12);
    case Maker::Minolta:
        return directory(o,
                         {undefined(0x0000, "MLT0"), numbers(o, 0x0040, 4, {654321}),
                          numbers(o, 0x0104, 10, {1, 3})},
                         at);
    // After the 10-byte prefix comes a TIFF header of the note's own, in the block's order, whose
    // first directory sits 8 bytes past it.
    case Maker::Nikon: // a TIFF header of its own 10 bytes in, offsets from it
        return std::string("Nikon\0\x02\x10\0\0", 10) + o.mark() + o.u32(8) +
               directory(o,
                         {undefined(0x0001, "0210"), numbers(o, 0x0002, 3, {0, 200}),
                          ascii(0x0004, "FINE   "),
                          numbers(o, 0x0084, 5, {180, 10, 550, 10, 35, 10, 56, 10})},
                         8);
    // The block's Order is ignored here, so a big-endian block carries a little-endian note.
    case Maker::Olympus: { // always little-endian, offsets from the note's start
        const Order little(false);
        return std::string("OLYMPUS\0II\x03\0", 12) +
               directory(little, {numbers(little, 0x0200, 4, {0, 1, 0}), ascii(0x0207, "D4029")},
                         12);
    }
    case Maker::Fujifilm: { // always little-endian, offsets from the note's start
        const Order little(false);
        // Eight name bytes, then a 4-byte offset of 12 that names where the directory starts.
        return "FUJIFILM" + little.u32(12) +
               directory(little, {undefined(0x0000, "0130"), ascii(0x1000, "NORMAL ")}, 12);
    }
    case Maker::Ricoh: // an 8-byte header, offsets from the TIFF header
        return std::string("Ricoh\0\0\0", 8) +
               directory(o, {ascii(0x0001, "Rev1113"), ascii(0x0002, "Rev1.23.45")}, at + 8);
    case Maker::Sanyo:
        return std::string("SANYO\0\x01\0", 8) +
               directory(o,
                         {numbers(o, 0x0200, 4, {0, 2, 0}), numbers(o, 0x0204, 5, {15, 10}),
                          ascii(0x0207, "SR6 Firmware 1.07")},
                         at + 8);
    }
    // Reached only for values outside the enumeration.
    return {};
}

// Parses "tag type value", for example "0x0106 3 2" into tag 0x0106, SHORT, {2}. Base 16 accepts
// the 0x prefix. getline keeps the rest of the line, so "Ann Artist" stays whole. Any type but 2
// takes a single number, and std::stoul throws on text that is not a number.
Field extraField(const Order& o, const std::string& text)
{
    std::istringstream in(text);
    std::string tag;
    unsigned type = 0;
    in >> tag >> type >> std::ws;
    std::string value;
    std::getline(in, value);
    const auto number = static_cast<uint16_t>(std::stoul(tag, nullptr, 16));
    if (type == 2)
        return ascii(number, value);
    return numbers(o, number, static_cast<uint16_t>(type),
                   {static_cast<uint32_t>(std::stoul(value))});
}

std::vector<Field> gpsFields(const Order& o, const ExifBlockSpec& spec)
{
    using Gps = ExifBlockSpec::Gps;
    const Gps gps = spec.gps;
    std::vector<Field> fields;
    if (gps == Gps::AllFields || gps == Gps::OtherTypes) {
        const bool two = gps == Gps::OtherTypes;
        // AllFields writes degrees, minutes and seconds as three rationals. OtherTypes writes two,
        // minutes carrying hundredths: 5210/100 gives 52.10 minutes.
        const std::vector<uint32_t> lat = two ? std::vector<uint32_t>{33, 1, 5210, 100}
                                              : std::vector<uint32_t>{33, 1, 52, 1, 1234, 100};
        const std::vector<uint32_t> lon = two ? std::vector<uint32_t>{151, 1, 1230, 100}
                                              : std::vector<uint32_t>{151, 1, 12, 1, 3456, 100};
        if (!spec.gpsVersion.empty()) {
            Field version = undefined(0x0000, spec.gpsVersion);
            // Retyped to BYTE with the count kept as the string's length; an empty gpsVersion
            // leaves the field out.
            version.type = 1; // BYTE
            fields.push_back(version);
        }
        fields.insert(fields.end(), {ascii(0x0001, "S"), numbers(o, 0x0002, 5, lat),
                                     ascii(0x0003, "W"), numbers(o, 0x0004, 5, lon)});
    }
    // Altitude reference, altitude (123/1) and time stamp are in every GPS directory, so
    // OtherFields holds only these plus the optional positioning error.
    fields.push_back(numbers(o, 0x0005, 1, {0}));
    fields.push_back(numbers(o, 0x0006, 5, {123, 1}));
    fields.push_back(numbers(o, 0x0007, 5, {8, 1, 0, 1, 10, 1}));
    if (spec.positioningError)
        fields.push_back(numbers(o, 0x001F, 5, {5, 1}));
    return fields;
}

} // namespace

std::string exifSegmentBytes(const ExifBlockSpec& spec)
{
    using Gps = ExifBlockSpec::Gps;
    const Order o(spec.bigEndian);
    const bool hasGps = spec.gps != Gps::None;
    const bool hasThumbnail = !spec.thumbnail.empty();
    // The places are found by laying everything out once with the sizes it will have.
    uint32_t exifAt = 0, noteAt = 0, gpsAt = 0, thumbDirAt = 0, thumbAt = 0;
    std::string block;
    // In pass 0 every offset is still zero. No part's size depends on an offset value, so pass 1
    // lands every part where pass 0 measured it and writes true offsets.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<Field> first = {
            ascii(0x010F, spec.make.empty() ? makerFacts(spec.maker).make : spec.make),
            ascii(0x0110, "Test Model 7"), numbers(o, 0x011A, 5, {72, 1}),
            numbers(o, 0x011B, 5, {72, 1}), numbers(o, 0x0128, 3, {2})};
        for (const std::string& extra : spec.extraFields)
            first.push_back(extraField(o, extra));
        first.push_back(pointer(o, 0x8769, exifAt));
        if (hasGps)
            first.push_back(pointer(o, 0x8825, gpsAt));
        // TIFF needs entries in ascending tag order; the extra fields and pointers are appended
        // out of order.
        std::sort(first.begin(), first.end(),
                  [](const Field& a, const Field& b) { return a.tag < b.tag; });
        const std::string note = makerNote(spec.maker, o, noteAt, spec);
        std::vector<Field> exif = {numbers(o, 0x829A, 5, {1, 250}),
                                   ascii(0x9003, "2009:05:12 08:00:10")};
        // The note's bytes are placed after the EXIF directory, and its entry only points there.
        if (!note.empty())
            exif.push_back({0x927C, 7, static_cast<uint32_t>(note.size()), {}, noteAt});
        std::string gps = hasGps ? directory(o, gpsFields(o, spec), gpsAt) : "";
        std::string thumbnailDirectory =
            hasThumbnail
                ? directory(o,
                            {numbers(o, 0x0103, 3, {6}), pointer(o, 0x0201, thumbAt),
                             numbers(o, 0x0202, 4, {static_cast<uint32_t>(spec.thumbnail.size())})},
                            thumbDirAt)
                : "";

        // The first directory follows the 8-byte header directly. The thumbnail directory, when
        // present, is chained as the next directory.
        block = o.mark() + o.u32(8) + directory(o, first, 8, hasThumbnail ? thumbDirAt : 0);
        exifAt = static_cast<uint32_t>(block.size());
        block += directory(o, exif, exifAt);
        noteAt = static_cast<uint32_t>(block.size());
        // An odd-length note is padded so that the GPS directory starts at an even offset.
        block += note + std::string(note.size() % 2, '\0');
        gpsAt = static_cast<uint32_t>(block.size());
        block += gps;
        thumbDirAt = static_cast<uint32_t>(block.size());
        block += thumbnailDirectory;
        thumbAt = static_cast<uint32_t>(block.size());
        // The slack comes after the thumbnail, and nothing in the block points at it.
        block += spec.thumbnail + spec.slack;
    }
    // The JPEG length counts its own 2 bytes and "Exif\0\0", and is written big-endian whatever
    // the block's order.
    const size_t length = 2 + 6 + block.size();
    return std::string("\xFF\xE1", 2) + static_cast<char>(length >> 8) +
           static_cast<char>(length & 0xFF) + std::string("Exif\0\0", 6) + block;
}

const MakerFacts& makerFacts(Maker maker)
{
    static const MakerFacts facts[] = {
        {Maker::None, "Phonemaker", "", ""},
        {Maker::Canon, "Canon", "Canon", "Firmware Version 1.2.3"},
        {Maker::Sony, "SONY", "Sony", "Standard"},
        {Maker::Panasonic, "Panasonic", "Panasonic", "LUMIX G VARIO 12-32"},
        {Maker::Minolta, "Minolta Co., Ltd.", "Minolta", "654321"},
        {Maker::Nikon, "NIKON CORPORATION", "Nikon", "18-55mm f/3.5-5.6"},
        {Maker::Olympus, "OLYMPUS IMAGING CORP.", "Olympus", "E-20,E-20N,E-20P"}, // type D4029
        {Maker::Fujifilm, "FUJIFILM", "FujiFilm", "NORMAL"},
        {Maker::Ricoh, "RICOH", "Ricoh", "Rev1.23.45"},
        {Maker::Sanyo, "SANYO Electric Co.,Ltd.", "Sanyo", "SR6 Firmware 1.07"},
    };
    // The table holds every enumerator, so the search always finds an entry.
    return *std::find_if(std::begin(facts), std::end(facts),
                         [&](const MakerFacts& f) { return f.maker == maker; });
}

const std::vector<Maker>& allMakers()
{
    static const std::vector<Maker> makers = [] {
        std::vector<Maker> all;
        // Relies on the enumerators being consecutive from None to Sanyo, with Sanyo last.
        for (int m = static_cast<int>(Maker::None); m <= static_cast<int>(Maker::Sanyo); ++m)
            all.push_back(static_cast<Maker>(m));
        return all;
    }();
    return makers;
}

void makeJpegWithSegments(const std::string& fileName, const std::string& segments)
{
    makeJpeg(fileName, {});
    std::string bytes = readFile(fileName);
    // Offset 2 is just past the start-of-image marker.
    bytes.insert(2, segments);
    std::ofstream(fileName, std::ios::binary | std::ios::trunc) << bytes;
}

std::string jpegWithPreviewAfterPicture(ExifBlockSpec spec, const std::string& preview)
{
    std::string picture;
    {
        TempFolder dir;
        makeJpeg(dir.file("picture.jpg"), {});
        picture = readFile(dir.file("picture.jpg")).substr(2); // after its start of image
    }
    spec.previewSize = static_cast<uint32_t>(preview.size());
    // previewAt does not change the segment's size, so the size measured with previewAt still zero
    // holds for the final segment.
    const size_t segmentSize = exifSegmentBytes(spec).size(); // the offset takes no more room
    // Start of image (2) plus APP1 marker and length (4) plus "Exif\0\0" (6) puts the TIFF header
    // at byte 12.
    const size_t tiffStart = 2 + 4 + 6;
    // The preview follows the start of image, the segment and the picture; subtracting 12 counts
    // from the TIFF header. For a 400-byte segment and a 1000-byte picture: 2 + 400 + 1000 - 12 =
    // 1390.
    spec.previewAt = static_cast<uint32_t>(2 + segmentSize + picture.size() - tiffStart);
    return "\xFF\xD8" + exifSegmentBytes(spec) + picture + preview;
}

std::string mpfSegmentBytes(size_t firstSize, size_t secondSize, size_t secondOffset)
{
    const Order o(false);
    // One 16-byte MP entry: attribute, size, offset and two zero SHORTs.
    auto entry = [&](uint32_t attribute, size_t size, size_t offset) {
        return o.u32(attribute) + o.u32(static_cast<uint32_t>(size)) +
               o.u32(static_cast<uint32_t>(offset)) + o.u16(0) + o.u16(0);
    };
    const std::string entries =
        entry(0x20030000, firstSize, 0) + entry(0x00010001, secondSize, secondOffset);
    // The 32 bytes of entries go after the directory, which stands 8 bytes past the index's own
    // TIFF header.
    const std::string index = directory(
        o, {undefined(0xB000, "0100"), numbers(o, 0xB001, 4, {2}), undefined(0xB002, entries)}, 8);
    const std::string data = "MPF" + std::string(1, '\0') + o.mark() + o.u32(8) + index;
    // The length counts its own 2 bytes, "MPF\0", the header and the index.
    const size_t length = 2 + data.size();
    return std::string("\xFF\xE2", 2) + static_cast<char>(length >> 8) +
           static_cast<char>(length & 0xFF) + data;
}

} // namespace corvanta::test
