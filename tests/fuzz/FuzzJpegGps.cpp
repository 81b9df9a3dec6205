// A photograph's metadata read and the GPS fields written into it: the write either sets the
// fields and keeps every other tag's value, every segment and the picture, or leaves the file
// byte for byte as it was. What was kept is judged without the writer's own code: the tags by
// the metadata library, the segments, the start of the picture data and the pixels by a JPEG
// decoder, which walks the file as every picture viewer does. A camera may store data that its
// EXIF block names after the block (a preview after the picture); when the block grows, that
// data moves with all that follows the block, and the offset that names it may say as much more,
// as long as it still leads to the same bytes.
#include "ExifGps.h"
#include "FuzzScratch.h"

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <jpeglib.h>

using namespace corvanta;
using corvanta::fuzz::check;

namespace {

// One value of a tag as the library reads it: as it shows it, its type and count, its bytes as
// the block stores them (in the block's byte order), and the data it names elsewhere (an
// embedded thumbnail's picture).
struct TagValue {
    std::string shown;
    std::string form;
    std::string stored;
    std::string named;
    bool operator==(const TagValue&) const = default;
};

// Every tag the library reads that a GPS write must keep, by key. The tags that hold the place
// of other data keep their values too, and the maker's notes theirs; only the fields written and
// the place of the GPS directory that holds them may change.
using Tags = std::map<std::string, std::vector<TagValue>>;

Tags keptTags(const Exiv2::ExifData& exif, Exiv2::ByteOrder order)
{
    Tags tags;
    for (const auto& d : exif) {
        if ((d.groupName() == "GPSInfo" && d.tag() <= 4) || d.key() == "Exif.Image.GPSTag")
            continue;
        TagValue value;
        value.shown = d.toString();
        value.form = std::to_string(d.typeId()) + " " + std::to_string(d.count());
        value.stored.resize(static_cast<size_t>(std::max(d.size(), 0L)));
        if (!value.stored.empty())
            d.copy(reinterpret_cast<Exiv2::byte*>(value.stored.data()), order);
        if (d.sizeDataArea() > 0) {
            const Exiv2::DataBuf data = d.dataArea();
            value.named.assign(reinterpret_cast<const char*>(data.pData_),
                               static_cast<size_t>(data.size_));
        }
        tags[d.key()].push_back(std::move(value));
    }
    return tags;
}

// The tags the library finds in a file as it reads a whole picture; none when it cannot read it.
Tags libraryTags(const std::string& bytes)
{
    try {
        auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.data()),
                                               static_cast<long>(bytes.size()));
        image->readMetadata();
        return keptTags(image->exifData(), image->byteOrder());
    } catch (const Exiv2::AnyError&) {
        return {};
    }
}

// The tags the library reads from a TIFF block given with all that follows it in the file,
// where the offsets of data stored after the block lead; nothing when it cannot read it.
std::optional<Tags> tiffTags(std::string_view tiff)
{
    try {
        Exiv2::ExifData exif;
        const Exiv2::ByteOrder order =
            Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte*>(tiff.data()),
                                      static_cast<uint32_t>(tiff.size()));
        if (order == Exiv2::invalidByteOrder)
            return std::nullopt;
        return keptTags(exif, order);
    } catch (const Exiv2::AnyError&) {
        return std::nullopt;
    }
}

// What the decoder makes of a file: how far it got, the segments it read before the picture
// data (all but the EXIF blocks), where it found the picture data, and the pixels.
struct Decoded {
    int error = 0; // the decoder's message code when it gave up; 0 when it did not
    bool headerRead = false;
    int exifBlocks = 0;
    // The first EXIF block's segment data, also when the decoder gave up after reading it.
    std::string exifBlock;
    // Where that data starts in the file; npos when the decoder read any of it from past the
    // file's end.
    size_t exifBlockAt = std::string::npos;
    std::vector<std::string> segments; // marker, then the segment's data
    std::string afterScanHeader;       // the file from the first byte of coded picture data
    long warnings = 0;
    std::string pixels; // the lines decoded before any error
};

struct ErrorExit {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void giveUp(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorExit*>(info->err)->jump, 1);
}

void quiet(j_common_ptr, int) {}

// Pictures larger than this are checked by their segments and picture data only: decoding them
// would only slow the search down.
constexpr unsigned long kMostPixels = 1ul << 20;

bool isExifBlock(const std::string& app1Data)
{
    return app1Data.compare(0, 5, std::string("Exif\0", 5)) == 0;
}

// The APP1 segments as the decoder reads them, with where each one's data starts in the file,
// which the segments it saves do not say; and how many segments it had saved before each.
struct App1Reading {
    const unsigned char* file = nullptr;
    size_t size = 0;
    struct Segment {
        size_t savedBefore = 0;
        size_t at = std::string::npos;
        std::string data;
    };
    std::vector<Segment> segments;
};

// Reads an APP1 segment through the decoder's source, as the decoder's own reader of the
// segments it saves does.
boolean readApp1(j_decompress_ptr info)
{
    auto& reading = *static_cast<App1Reading*>(info->client_data);
    jpeg_source_mgr& source = *info->src;
    // The memory source never suspends: past the file's end it gives an end of image.
    const auto next = [&]() -> unsigned {
        if (source.bytes_in_buffer == 0)
            source.fill_input_buffer(info);
        --source.bytes_in_buffer;
        return *source.next_input_byte++;
    };
    unsigned length = next() << 8;
    length |= next();
    if (length < 2) // a bogus length, which the decoder neither keeps nor skips
        return TRUE;
    App1Reading::Segment segment;
    for (jpeg_saved_marker_ptr m = info->marker_list; m; m = m->next)
        ++segment.savedBefore;
    const auto here = reinterpret_cast<uintptr_t>(source.next_input_byte);
    const auto file = reinterpret_cast<uintptr_t>(reading.file);
    if (source.bytes_in_buffer > 0 && here >= file && here < file + reading.size)
        segment.at = here - file;
    for (unsigned i = 2; i < length; ++i)
        segment.data.push_back(static_cast<char>(next()));
    if (segment.at != std::string::npos && segment.data.size() > reading.size - segment.at)
        segment.at = std::string::npos; // read in part from past the file's end
    reading.segments.push_back(std::move(segment));
    return TRUE;
}

void decodeInto(Decoded& out, jpeg_decompress_struct& info, const std::string& bytes,
                std::vector<JSAMPLE>& line, App1Reading& app1)
{
    app1.file = reinterpret_cast<const unsigned char*>(bytes.data());
    app1.size = bytes.size();
    info.client_data = &app1;
    jpeg_mem_src(&info, app1.file, static_cast<unsigned long>(bytes.size()));
    jpeg_save_markers(&info, JPEG_COM, 0xFFFF);
    for (int app = 0; app < 16; ++app)
        jpeg_save_markers(&info, JPEG_APP0 + app, 0xFFFF);
    jpeg_set_marker_processor(&info, JPEG_APP0 + 1, readApp1);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
        return;
    out.headerRead = true;
    const auto add = [&](int marker, const std::string& data) {
        if (marker == JPEG_APP0 + 1 && isExifBlock(data))
            ++out.exifBlocks;
        else
            out.segments.push_back(std::string(1, static_cast<char>(marker)) + data);
    };
    auto segment = app1.segments.begin();
    const auto addApp1Before = [&](size_t saved) {
        for (; segment != app1.segments.end() && segment->savedBefore <= saved; ++segment)
            add(JPEG_APP0 + 1, segment->data);
    };
    size_t saved = 0;
    for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next, ++saved) {
        addApp1Before(saved);
        add(m->marker, std::string(reinterpret_cast<const char*>(m->data), m->data_length));
    }
    addApp1Before(saved);
    const auto consumed = static_cast<size_t>(info.src->next_input_byte - app1.file);
    out.afterScanHeader = bytes.substr(consumed);
    if (static_cast<unsigned long>(info.image_width) * info.image_height > kMostPixels)
        return;
    jpeg_start_decompress(&info);
    line.resize(static_cast<size_t>(info.output_width) * info.output_components);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = line.data();
        jpeg_read_scanlines(&info, &row, 1);
        out.pixels.append(reinterpret_cast<const char*>(line.data()), line.size());
    }
    jpeg_finish_decompress(&info);
}

Decoded decode(const std::string& bytes)
{
    Decoded out;
    jpeg_decompress_struct info{};
    ErrorExit error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = giveUp;
    error.manager.emit_message = quiet;
    std::vector<JSAMPLE> line;
    App1Reading app1;
    jpeg_create_decompress(&info);
    if (setjmp(error.jump) == 0)
        decodeInto(out, info, bytes, line, app1);
    else
        out.error = error.manager.msg_code;
    out.warnings = error.manager.num_warnings;
    jpeg_destroy_decompress(&info);
    for (App1Reading::Segment& segment : app1.segments) {
        if (isExifBlock(segment.data)) {
            out.exifBlock = std::move(segment.data);
            out.exifBlockAt = segment.at;
            break;
        }
    }
    return out;
}

bool sameDecoding(const Decoded& a, const Decoded& b)
{
    return a.error == b.error && a.headerRead == b.headerRead && a.segments == b.segments &&
           a.afterScanHeader == b.afterScanHeader && a.warnings == b.warnings &&
           a.pixels == b.pixels;
}

// The metadata of an EXIF block alone in a picture, as picture readers read it.
Tags blockTags(const std::string& exifBlock)
{
    const size_t length = exifBlock.size() + 2;
    return libraryTags("\xFF\xD8\xFF\xE1" + std::string(1, static_cast<char>(length >> 8)) +
                       std::string(1, static_cast<char>(length & 0xFF)) + exifBlock + "\xFF\xD9");
}

// The metadata a picture reader sees: the first EXIF block the decoder found, or the whole file
// as the library reads it when the decoder cannot read its header.
Tags readerTags(const Decoded& decoded, const std::string& bytes)
{
    if (!decoded.headerRead)
        return libraryTags(bytes);
    if (decoded.exifBlocks == 0)
        return {};
    return blockTags(decoded.exifBlock);
}

const std::string kExifIdentifier("Exif\0\0", 6); // what the library wants before the TIFF block

// The metadata of that block read from its TIFF header to the end of the file, where its
// offsets may lead past the segment. Nothing when the block's place in the file is unknown, when
// the library would not read the block, or, where the decoder gave up, when what the library
// reads in the whole file (`seen`) is not that block.
std::optional<Tags> tagsWithRest(const Decoded& decoded, const std::string& bytes, const Tags& seen)
{
    if (decoded.exifBlockAt == std::string::npos ||
        decoded.exifBlock.compare(0, kExifIdentifier.size(), kExifIdentifier) != 0 ||
        (!decoded.headerRead && blockTags(decoded.exifBlock) != seen))
        return std::nullopt;
    return tiffTags(std::string_view(bytes).substr(decoded.exifBlockAt + kExifIdentifier.size()));
}

// What the write may change of a tag's stored bytes: offsets to what follows the EXIF segment,
// which moved with it by as much as the segment grew.
struct MovedOffsets {
    uint32_t growth = 0;
    std::string_view before, after;       // the files
    size_t tiffBefore = 0, tiffAfter = 0; // where the TIFF header stands in each
    size_t blockLength = 0; // the TIFF block's length in the segment, before the write
    // The tags that name data after the segment: those the library reads otherwise when the
    // rest of the file follows the block; and the maker's note when tags decoded from it do, as
    // its bytes hold their offsets.
    std::set<std::string> namingDataAfter;
    // Whether the library decodes the maker's note, whose tags are then compared one by one: its
    // offsets may also name a place past the file's end, where nothing stands before or after.
    bool noteDecoded = false;
};

const std::string kMakerNote("Exif.Photo.MakerNote");

bool isMakerGroup(const std::string& group)
{
    return Exiv2::ExifTags::isMakerGroup(group);
}

bool isMakerTag(const std::string& key)
{
    return isMakerGroup(Exiv2::ExifKey(key).groupName());
}

// The tags that TIFF defines as saying where data stands, counted from the TIFF header.
bool givesWhereDataStands(const std::string& key)
{
    const Exiv2::ExifKey tag(key);
    return !isMakerGroup(tag.groupName()) &&
           (tag.tag() == 0x0111 || tag.tag() == 0x0144 || tag.tag() == 0x0201);
}

MovedOffsets movedOffsets(const Tags& alone, const Tags& withRest)
{
    MovedOffsets moved;
    for (const auto& [key, values] : withRest) {
        const auto it = alone.find(key);
        if (it != alone.end() && it->second == values)
            continue;
        moved.namingDataAfter.insert(key);
        if (isMakerTag(key))
            moved.namingDataAfter.insert(kMakerNote);
    }
    moved.noteDecoded = std::any_of(alone.begin(), alone.end(),
                                    [](const auto& tag) { return isMakerTag(tag.first); });
    return moved;
}

// Whether a four-byte word of the tag `key` that said `was` may say `is` after the write.
bool mayHaveMoved(const std::string& key, uint64_t was, uint64_t is, const MovedOffsets& moved)
{
    if (is != was + moved.growth)
        return false;
    // Counted from the TIFF header, as TIFF's own tags count and many maker's notes do (read by
    // their header also where the library, going by the make, does not decode the note): it
    // names a place past the block and leads to the same bytes of the file as before (to none,
    // past its end).
    const auto from = [](std::string_view file, uint64_t at) {
        return file.substr(static_cast<size_t>(std::min<uint64_t>(at, file.size())));
    };
    const bool note = key == kMakerNote;
    if ((givesWhereDataStands(key) || note) && was >= moved.blockLength &&
        from(moved.before, moved.tiffBefore + was) == from(moved.after, moved.tiffAfter + is))
        return true;
    if (!note && givesWhereDataStands(key))
        return false;
    // A maker's note may count from a place of its own: the library's two readings tell that a
    // tag leads past the block.
    if (moved.tiffBefore + was < moved.before.size())
        return moved.namingDataAfter.count(key) > 0;
    return note && moved.noteDecoded;
}

uint32_t word(const std::string& bytes, size_t at, bool little)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= uint32_t{static_cast<unsigned char>(bytes[at + (little ? i : 3 - i)])} << (8 * i);
    return value;
}

// Whether the tag `key` stores the bytes `after` where it stored `before` but for four-byte
// words (in either byte order: a maker's note may keep its own) that are offsets the write moved.
bool onlyMovedOffsets(const std::string& key, const std::string& before, const std::string& after,
                      const MovedOffsets& moved)
{
    if (before.size() != after.size() || moved.growth == 0)
        return before == after;
    const auto movedAt = [&](size_t at) {
        for (bool little : {true, false}) {
            if (mayHaveMoved(key, word(before, at, little), word(after, at, little), moved))
                return true;
        }
        return false;
    };
    size_t unclaimed = 0; // the first byte that no moved word holds
    for (size_t i = 0; i < before.size(); ++i) {
        if (i < unclaimed || before[i] == after[i])
            continue;
        size_t at = std::max(unclaimed, i >= 3 ? i - 3 : 0);
        while (at <= i && at + 4 <= before.size() && !movedAt(at))
            ++at;
        if (at > i || at + 4 > before.size())
            return false;
        unclaimed = at + 4;
    }
    return true;
}

// Whether the tags read after the write are the ones read before: every value the same, but
// for offsets that moved with what follows the segment while the data they name stays the same.
bool sameTags(const Tags& before, const Tags& after, const MovedOffsets& moved)
{
    if (before.size() != after.size())
        return false;
    for (const auto& [key, values] : before) {
        const auto it = after.find(key);
        if (it == after.end() || it->second.size() != values.size())
            return false;
        for (size_t i = 0; i < values.size(); ++i) {
            const TagValue& was = values[i];
            const TagValue& is = it->second[i];
            if (was == is)
                continue;
            if (was.form != is.form || was.named != is.named ||
                !onlyMovedOffsets(key, was.stored, is.stored, moved))
                return false;
        }
    }
    return true;
}

// Whether readers find every tag as it was: in the block alone, as picture readers read it, and
// with the rest of the file after it, where the data it names after itself is found. That data
// moved with all that follows the segment, which must be the same bytes: offsets to it may say
// as much more as the segment grew.
bool tagsKept(const Decoded& decodedBefore, const std::string& before, const Decoded& decodedAfter,
              const std::string& after)
{
    const Tags aloneBefore = readerTags(decodedBefore, before);
    const Tags aloneAfter = readerTags(decodedAfter, after);
    const std::optional<Tags> restBefore = tagsWithRest(decodedBefore, before, aloneBefore);
    if (!restBefore)
        return aloneAfter == aloneBefore;
    const std::optional<Tags> restAfter = tagsWithRest(decodedAfter, after, aloneAfter);
    if (!restAfter)
        return false;
    const size_t endBefore = decodedBefore.exifBlockAt + decodedBefore.exifBlock.size();
    const size_t endAfter = decodedAfter.exifBlockAt + decodedAfter.exifBlock.size();
    if (before.compare(endBefore, std::string::npos, after, endAfter) != 0)
        return false;
    MovedOffsets moved = movedOffsets(aloneBefore, *restBefore);
    moved.growth =
        after.size() > before.size() ? static_cast<uint32_t>(after.size() - before.size()) : 0;
    moved.before = before;
    moved.after = after;
    moved.tiffBefore = decodedBefore.exifBlockAt + kExifIdentifier.size();
    moved.tiffAfter = decodedAfter.exifBlockAt + kExifIdentifier.size();
    moved.blockLength = decodedBefore.exifBlock.size() - kExifIdentifier.size();
    return sameTags(aloneBefore, aloneAfter, moved) && sameTags(*restBefore, *restAfter, moved);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string file = fuzz::writeScratch("photo.jpg", data, size);
    const std::string before(reinterpret_cast<const char*>(data), size);
    readJpegExif(file);

    GpsPosition position;
    position.latitudeRef = "N";
    position.longitudeRef = "W";
    position.latitude = {24, 7, 24.44};
    position.longitude = {121, 30, 0};
    bool written = false;
    try {
        written = writeJpegGps(file, position);
    } catch (const PhotoWriteError&) {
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
        const Decoded decodedBefore = decode(before);
        const Decoded decodedAfter = decode(after);
        check(tagsKept(decodedBefore, before, decodedAfter, after));
        check(sameDecoding(decodedBefore, decodedAfter));
        // A decoder that reads the segments sees the one EXIF block the GPS fields went into.
        check(!decodedAfter.headerRead || decodedAfter.exifBlocks == 1);
    }
    std::remove(file.c_str());
    return 0;
}
