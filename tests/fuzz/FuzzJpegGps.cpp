// A photograph's metadata read and the GPS fields written into it: the write either sets the
// fields and keeps every other tag's value, every segment and the picture, or leaves the file
// byte for byte as it was. What was kept is judged without the writer's own code: the tags by
// the metadata library, the segments, the start of the picture data and the pixels by a JPEG
// decoder, which walks the file as every picture viewer does.
#include "ExifGps.h"
#include "FuzzScratch.h"

#include <exiv2/exiv2.hpp>

#include <csetjmp>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <jpeglib.h>

using namespace corvanta;
using corvanta::fuzz::check;

namespace {

// Every tag the library reads from the EXIF block that a GPS write must keep, by key: the
// block the decoder found (the first one), or, when the decoder cannot read the header, whatever
// the library finds in the file. Nothing of the block may move, so the tags that hold the place
// of other data keep their values too, and the maker's notes theirs; only the fields written
// and the place of the GPS directory that holds them may change. Empty when the library cannot
// read it.
std::map<std::string, std::vector<std::string>> keptValues(const std::string& bytes)
{
    std::map<std::string, std::vector<std::string>> values;
    try {
        auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.data()),
                                               static_cast<long>(bytes.size()));
        image->readMetadata();
        for (const auto& d : image->exifData()) {
            if ((d.groupName() == "GPSInfo" && d.tag() <= 4) || d.key() == "Exif.Image.GPSTag")
                continue;
            std::string value = d.toString();
            if (d.sizeDataArea() > 0) {
                const Exiv2::DataBuf data = d.dataArea();
                value.append(reinterpret_cast<const char*>(data.pData_),
                             static_cast<size_t>(data.size_));
            }
            values[d.key()].push_back(value);
        }
    } catch (const Exiv2::AnyError&) {
        values.clear();
    }
    return values;
}

// What the decoder makes of a file: how far it got, the segments it read before the picture
// data (all but the EXIF blocks), where it found the picture data, and the pixels.
struct Decoded {
    int error = 0; // the decoder's message code when it gave up; 0 when it did not
    bool headerRead = false;
    int exifBlocks = 0;
    std::string exifBlock;             // the first EXIF block's segment data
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

void decodeInto(Decoded& out, jpeg_decompress_struct& info, const std::string& bytes,
                std::vector<JSAMPLE>& line)
{
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_save_markers(&info, JPEG_COM, 0xFFFF);
    for (int app = 0; app < 16; ++app)
        jpeg_save_markers(&info, JPEG_APP0 + app, 0xFFFF);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
        return;
    out.headerRead = true;
    for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next) {
        const std::string data(reinterpret_cast<const char*>(m->data), m->data_length);
        if (m->marker == JPEG_APP0 + 1 && data.compare(0, 5, std::string("Exif\0", 5)) == 0) {
            if (out.exifBlocks++ == 0)
                out.exifBlock = data;
        } else
            out.segments.push_back(std::string(1, static_cast<char>(m->marker)) + data);
    }
    const auto consumed = static_cast<size_t>(info.src->next_input_byte -
                                              reinterpret_cast<const unsigned char*>(bytes.data()));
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
    jpeg_create_decompress(&info);
    if (setjmp(error.jump) == 0)
        decodeInto(out, info, bytes, line);
    else
        out.error = error.manager.msg_code;
    out.warnings = error.manager.num_warnings;
    jpeg_destroy_decompress(&info);
    return out;
}

bool sameDecoding(const Decoded& a, const Decoded& b)
{
    return a.error == b.error && a.headerRead == b.headerRead && a.segments == b.segments &&
           a.afterScanHeader == b.afterScanHeader && a.warnings == b.warnings &&
           a.pixels == b.pixels;
}

// The metadata a picture reader sees: the first EXIF block the decoder found, alone in a
// picture, or the whole file when the decoder cannot read its header.
std::map<std::string, std::vector<std::string>> readerValues(const Decoded& decoded,
                                                             const std::string& bytes)
{
    if (!decoded.headerRead)
        return keptValues(bytes);
    if (decoded.exifBlocks == 0)
        return {};
    const size_t length = decoded.exifBlock.size() + 2;
    return keptValues("\xFF\xD8\xFF\xE1" + std::string(1, static_cast<char>(length >> 8)) +
                      std::string(1, static_cast<char>(length & 0xFF)) + decoded.exifBlock +
                      "\xFF\xD9");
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
        check(readerValues(decodedAfter, after) == readerValues(decodedBefore, before));
        check(sameDecoding(decodedBefore, decodedAfter));
        // A decoder that reads the segments sees the one EXIF block the GPS fields went into.
        check(!decodedAfter.headerRead || decodedAfter.exifBlocks == 1);
    }
    std::remove(file.c_str());
    return 0;
}
