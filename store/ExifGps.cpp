// The only file that talks to libexiv2: its types and exceptions stay here.
#include "ExifGps.h"

#include "CheckedConvert.h"
#include "HeldFile.h"
#include "InputFile.h"
#include "JpegHeader.h"
#include "OutputFile.h"

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace corvanta {
namespace {

std::string systemReason(int error)
{
    return std::system_category().message(error);
}

[[noreturn]] void throwCannotOpen(const std::string& fileName, int error)
{
    throw std::runtime_error("Cannot open file \"" + fileName + "\". " + systemReason(error));
}

// The first error the library reported on this thread since it was cleared: the library reads
// what it can of a damaged EXIF block, says so only in its log, and would write back only what
// it read.
thread_local std::string t_libraryError;

void noteLibraryError(int, const char* message)
{
    if (t_libraryError.empty())
        t_libraryError = message;
    while (!t_libraryError.empty() && t_libraryError.back() == '\n')
        t_libraryError.pop_back();
}

// The XMP toolkit must be set up once before threads use it; the library's own warnings about
// odd makernotes would only clutter the terminal, and its errors are noted, not printed.
void initialiseLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::error);
        Exiv2::LogMsg::setHandler(noteLibraryError);
        Exiv2::XmpParser::initialize();
    });
}

bool startsAsJpeg(const std::string& bytes)
{
    return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xD8 &&
           static_cast<unsigned char>(bytes[2]) == 0xFF;
}

// The first limit bytes of an open file (all of it when limit is 0).
std::string readBytes(const std::string& fileName, InputFile& file, size_t limit)
{
    std::string bytes;
    if (!file.readAll(bytes, limit))
        throwCannotOpen(fileName, errno);
    return bytes;
}

void readCoordinate(const Exiv2::ExifData& exif, const char* key, std::array<double, 3>& out)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end())
        return;
    for (long i = 0; i < 3 && i < it->count(); ++i) {
        const Exiv2::Rational r = it->toRational(i);
        out[static_cast<size_t>(i)] = r.second == 0 ? 0.0 : static_cast<double>(r.first) / r.second;
    }
}

std::string readText(const Exiv2::ExifData& exif, const char* key)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    return it == exif.end() ? std::string() : it->toString();
}

void setCoordinate(Exiv2::ExifData& exif, const char* key, const std::array<double, 3>& dms)
{
    Exiv2::URationalValue value;
    for (double v : dms) {
        const ExifRational r = exifRational(v);
        value.value_.emplace_back(static_cast<uint32_t>(r.numerator),
                                  static_cast<uint32_t>(r.denominator));
    }
    exif[key].setValue(&value);
}

void setText(Exiv2::ExifData& exif, const char* key, const std::string& text)
{
    // Read as text, the value carries the terminating NUL that EXIF counts (built from the text
    // it would not); an empty reference still takes the two places its tag is defined with.
    Exiv2::AsciiValue value;
    value.read(text.empty() ? std::string(2, '\0') : text);
    exif[key].setValue(&value);
}

// The library reads and writes images held in memory.
auto openImage(std::string_view bytes)
{
    return Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.data()),
                                     static_cast<long>(bytes.size()));
}

void setGpsFields(Exiv2::ExifData& exif, const GpsPosition& position)
{
    Exiv2::DataValue version(Exiv2::unsignedByte);
    version.read("2 2 0 0");
    exif["Exif.GPSInfo.GPSVersionID"].setValue(&version);
    setText(exif, "Exif.GPSInfo.GPSLatitudeRef", position.latitudeRef);
    setCoordinate(exif, "Exif.GPSInfo.GPSLatitude", position.latitude);
    setText(exif, "Exif.GPSInfo.GPSLongitudeRef", position.longitudeRef);
    setCoordinate(exif, "Exif.GPSInfo.GPSLongitude", position.longitude);
}

// Tags whose value is the place of other data in the block: they change whenever the block is
// laid out anew (what they point at is compared instead).
bool holdsAnOffset(uint16_t tag)
{
    switch (tag) {
    case 0x0111: // StripOffsets
    case 0x0144: // TileOffsets
    case 0x014A: // SubIFDs
    case 0x0201: // JPEGInterchangeFormat
    case 0x8769: // ExifTag
    case 0x8825: // GPSTag
    case 0xA005: // InteroperabilityTag
        return true;
    default:
        return false;
    }
}

// Every piece of metadata the library knows of the photograph, by name, with its values.
struct MetadataList {
    std::map<std::string, std::vector<std::string>> entries; // name -> values, sorted
    std::string xmpPacket, comment;
};

MetadataList metadataList(const Exiv2::Image& image)
{
    MetadataList list;
    for (const Exiv2::Exifdatum& d : image.exifData()) {
        std::string value;
        if (d.sizeDataArea() > 0) { // the embedded thumbnail's picture
            const Exiv2::DataBuf data = d.dataArea();
            value.assign(reinterpret_cast<const char*>(data.pData_),
                         static_cast<size_t>(data.size_));
        } else if (!holdsAnOffset(d.tag()) && !Exiv2::ExifTags::isMakerGroup(d.groupName())) {
            // A maker's block is laid out by its own rules, offsets among its values: only
            // that none of its entries goes missing is checked.
            value = d.toString();
        }
        list.entries[d.key()].push_back(value);
    }
    for (const Exiv2::Iptcdatum& d : image.iptcData())
        list.entries[d.key()].push_back(d.toString());
    for (auto& [name, values] : list.entries)
        std::sort(values.begin(), values.end());
    list.xmpPacket = image.xmpPacket();
    list.comment = image.comment();
    return list;
}

// What `before` holds that `after` lacks, and what it holds with other values, as texts for a
// message; both empty when nothing is lost or changed.
struct MetadataLoss {
    std::string lost, changed;
};

MetadataLoss metadataLoss(const MetadataList& before, const MetadataList& after)
{
    MetadataLoss loss;
    auto add = [](std::string& to, const std::string& what) {
        to += (to.empty() ? "" : ", ") + what;
    };
    for (const auto& [name, values] : before.entries) {
        const auto it = after.entries.find(name);
        if (it == after.entries.end() || it->second.size() < values.size())
            add(loss.lost, name);
        else if (it->second != values)
            add(loss.changed, name);
    }
    if (after.xmpPacket != before.xmpPacket)
        add(loss.changed, "the XMP packet");
    if (after.comment != before.comment)
        add(loss.changed, "the JPEG comment");
    return loss;
}

// The EXIF segment that the library makes from `segment` with the GPS fields set. The library
// sees a picture of that segment alone, so it cannot misplace or drop anything else of the
// photograph.
std::string segmentWithGps(const std::string& fileName, std::string_view segment,
                           const GpsPosition& position)
{
    const std::string alone = "\xFF\xD8" + std::string(segment) + "\xFF\xD9";
    auto image = openImage(alone);
    t_libraryError.clear();
    image->readMetadata();
    // What the library cannot read of a damaged block would be gone once it is written back;
    // careful metadata tools refuse to write into such a block too.
    if (!t_libraryError.empty())
        throw FileCreateError(fileName, "Its EXIF block is damaged: " + t_libraryError);
    setGpsFields(image->exifData(), position);
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    io.open();
    const Exiv2::DataBuf out = io.read(static_cast<long>(io.size()));
    io.close();
    const std::string_view written(reinterpret_cast<const char*>(out.pData_),
                                   static_cast<size_t>(out.size_));
    // Nothing but the start of image, one EXIF segment and the end of image may come back.
    if (written.size() < 4 || written.substr(written.size() - 2) != "\xFF\xD9")
        return {};
    const std::string_view head = written.substr(0, written.size() - 2);
    const JpegHeader header = walkJpegHeader(std::string(head) + "\xFF\xDA");
    if (!header.problem.empty() || header.segments.size() != 1 || header.exifSegments.size() != 1 ||
        header.segments[0].start != 2 || header.segments[0].end != head.size())
        return {};
    return std::string(head.substr(2));
}

// The photograph's metadata as the library reads it; none when it holds no EXIF block or the
// library cannot parse its metadata.
std::unique_ptr<Exiv2::Image> exifImage(const std::string& bytes)
{
    try {
        auto image = openImage(bytes);
        image->readMetadata();
        if (!image->exifData().empty())
            return std::unique_ptr<Exiv2::Image>(image.release());
    } catch (const Exiv2::AnyError&) {
        // Metadata the library cannot parse is left alone rather than rebuilt by guesswork.
    }
    return {};
}

// The photograph's bytes with the GPS fields in its EXIF block; every other byte stays where and
// as it was. `image` is the photograph's metadata as read.
std::string rewrittenWithGps(const std::string& fileName, const std::string& bytes,
                             Exiv2::Image& image, const GpsPosition& position)
{
    const JpegHeader header = walkJpegHeader(bytes);
    if (!header.problem.empty())
        throw FileCreateError(fileName, "Its JPEG header cannot be checked: " + header.problem);
    // Readers disagree on which of several EXIF blocks counts: the GPS fields could be hidden.
    if (header.exifSegments.size() > 1)
        throw FileCreateError(fileName, "It holds more than one EXIF block");
    if (header.exifSegments.empty())
        throw FileCreateError(fileName, "Picture readers find no EXIF block where the metadata "
                                        "library finds one");
    const JpegSegment& exif = header.segments[header.exifSegments[0]];
    const std::string segment = segmentWithGps(
        fileName, std::string_view(bytes).substr(exif.start, exif.end - exif.start), position);
    if (segment.empty())
        throw FileCreateError(fileName, "The metadata library made no EXIF block of it");
    std::string rewritten = bytes.substr(0, exif.start) + segment + bytes.substr(exif.end);

    // The library drops large tags, muted, when the block would pass its 64 KB segment; and what
    // it reads of the whole new file must be what it read before, with the GPS fields set.
    setGpsFields(image.exifData(), position);
    auto check = openImage(rewritten);
    check->readMetadata();
    const MetadataLoss loss = metadataLoss(metadataList(image), metadataList(*check));
    if (!loss.lost.empty())
        throw FileCreateError(fileName,
                              "Its metadata would lose " + loss.lost +
                                  " with the GPS fields (the EXIF block is too large or damaged)");
    if (!loss.changed.empty())
        throw FileCreateError(fileName,
                              "Its metadata would change " + loss.changed + " with the GPS fields");
    return rewritten;
}

} // namespace

PhotoExif readJpegExif(const std::string& fileName)
{
    initialiseLibrary();
    PhotoExif result;
    InputFile file(fileName);
    if (file.openError() != 0)
        throwCannotOpen(fileName, file.openError());
    // A pipe or a device would never end; only a regular file can be a photograph.
    if (file.notRegular() || !startsAsJpeg(readBytes(fileName, file, 3)))
        return result;
    try {
        auto image = Exiv2::ImageFactory::open(fileName);
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        if (exif.empty())
            return result;
        result.HasExifData = true;
        result.DateTimeOriginal = readText(exif, "Exif.Photo.DateTimeOriginal");
        result.GPSLatitudeRef = readText(exif, "Exif.GPSInfo.GPSLatitudeRef");
        result.GPSLongitudeRef = readText(exif, "Exif.GPSInfo.GPSLongitudeRef");
        readCoordinate(exif, "Exif.GPSInfo.GPSLatitude", result.GPSLatitude);
        readCoordinate(exif, "Exif.GPSInfo.GPSLongitude", result.GPSLongitude);
    } catch (const Exiv2::AnyError&) {
        // A damaged picture is no picture with an EXIF block; it is passed over like one.
        return PhotoExif();
    }
    return result;
}

ExifRational exifRational(double value)
{
    ExifRational r;
    r.denominator = 1000000;
    while (r.denominator > 1 && value * r.denominator > 2147483640.0)
        r.denominator /= 10;
    r.numerator = roundOr<int32_t>(static_cast<long double>(value) * r.denominator, 0);
    return r;
}

bool writeJpegGps(const std::string& fileName, const GpsPosition& position,
                  const std::function<void()>& beforeReplace)
{
    initialiseLibrary();
    // Found once: what is read, checked and replaced is this one file in this one folder.
    HeldFile photo(fileName);
    const std::string& name = photo.fileName();
    // A photograph that is gone, or that is no file, has nothing to write into; one that stands
    // there but cannot be read is an error.
    if (photo.notRegular() || photo.openError() == ENOENT || photo.openError() == ENOTDIR)
        return false;
    if (photo.openError() != 0)
        throwCannotOpen(name, photo.openError());
    // It is read whole: a huge or sparse file would exhaust the memory of the matching run.
    if (static_cast<uint64_t>(photo.status().st_size) > kMaxPhotographBytes)
        throw FileCreateError(name, "It is larger than " +
                                        std::to_string(kMaxPhotographBytes / (1024 * 1024)) +
                                        " MiB, more than any photograph");
    if (!photo.read())
        throwCannotOpen(name, errno);
    const std::string& bytes = photo.bytes();
    if (!startsAsJpeg(bytes))
        return false;

    const auto image = exifImage(bytes);
    if (!image)
        return false;
    std::string rewritten;
    try {
        rewritten = rewrittenWithGps(name, bytes, *image, position);
    } catch (const Exiv2::AnyError& e) {
        // Metadata that was read but cannot be written is no photograph without EXIF.
        throw FileCreateError(name, std::string("Its EXIF block cannot be written with the GPS "
                                                "fields: ") +
                                        e.what());
    }

    // The photograph is the one file here a user cannot make again: it reaches the disk before
    // it takes the old one's place, and a save by another program meanwhile is kept.
    OutputFile out(photo, true);
    out.stream().write(rewritten.data(), static_cast<std::streamsize>(rewritten.size()));
    if (beforeReplace)
        beforeReplace();
    out.commit();
    return true;
}

} // namespace corvanta
