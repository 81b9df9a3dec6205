// The only file that talks to libexiv2: its types and exceptions stay here.
#include "ExifGps.h"

#include "CheckedConvert.h"
#include "HeldFile.h"
#include "InputFile.h"
#include "JpegHeader.h"
#include "OutputFile.h"
#include "TiffGpsAppender.h"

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

// The degrees, minutes and seconds as stored: rounding may bring seconds or minutes to 60,
// which readers would show as they stand ("121 deg 35' 60\""), so they are carried.
std::array<ExifRational, 3> storedDms(std::array<double, 3> dms)
{
    std::array<ExifRational, 3> stored{};
    for (size_t i = 2; i > 0; --i) {
        stored[i] = exifRational(dms[i]);
        const int64_t full = int64_t{60} * stored[i].denominator;
        if (stored[i].numerator >= full || stored[i].numerator <= -full) {
            const int sign = stored[i].numerator > 0 ? 1 : -1;
            stored[i].numerator -= static_cast<int32_t>(sign * full);
            dms[i - 1] += sign;
        }
    }
    stored[0] = exifRational(dms[0]);
    return stored;
}

PhotoExif photoExif(const Exiv2::ExifData& exif)
{
    PhotoExif result;
    if (exif.empty())
        return result;
    result.HasExifData = true;
    result.DateTimeOriginal = readText(exif, "Exif.Photo.DateTimeOriginal");
    result.GPSLatitudeRef = readText(exif, "Exif.GPSInfo.GPSLatitudeRef");
    result.GPSLongitudeRef = readText(exif, "Exif.GPSInfo.GPSLongitudeRef");
    readCoordinate(exif, "Exif.GPSInfo.GPSLatitude", result.GPSLatitude);
    readCoordinate(exif, "Exif.GPSInfo.GPSLongitude", result.GPSLongitude);
    return result;
}

void setCoordinate(Exiv2::ExifData& exif, const char* key, const std::array<double, 3>& dms)
{
    Exiv2::URationalValue value;
    for (const ExifRational& r : storedDms(dms))
        value.value_.emplace_back(static_cast<uint32_t>(r.numerator),
                                  static_cast<uint32_t>(r.denominator));
    exif[key].setValue(&value);
}

// A reference text as EXIF stores it: with the terminating NUL that EXIF counts; an empty
// reference still takes the two places its tag is defined with.
std::string storedText(const std::string& text)
{
    return text.empty() ? std::string(2, '\0') : text + '\0';
}

void setText(Exiv2::ExifData& exif, const char* key, const std::string& text)
{
    // Read as text, the value keeps the NUL (built from the text it would not).
    Exiv2::AsciiValue value;
    value.read(storedText(text));
    exif[key].setValue(&value);
}

// The library reads images held in memory; it does not copy them, so `bytes` must outlive the
// image.
auto openImage(std::string_view bytes)
{
    return Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.data()),
                                     static_cast<long>(bytes.size()));
}

// The GPS version written: the one the fields need, but never lower than the directory's own
// or than its other fields need, so that they stay valid.
std::string gpsVersionFor(const Exiv2::ExifData& exif)
{
    std::string version("\x02\x02\x00\x00", 4);
    for (const Exiv2::Exifdatum& d : exif) {
        if (d.groupName() != "GPSInfo")
            continue;
        if (d.tag() == 0x001F) // GPSHPositioningError came with version 2.3
            version = std::max(version, std::string("\x02\x03\x00\x00", 4));
        if (d.tag() == 0x0000 && d.typeId() == Exiv2::unsignedByte && d.count() == 4) {
            std::string had;
            for (long i = 0; i < 4; ++i)
                had += static_cast<char>(d.toLong(i));
            version = std::max(version, had);
        }
    }
    return version;
}

// What the write is expected to leave in the block the library reads.
void setGpsFields(Exiv2::ExifData& exif, const GpsPosition& position, const std::string& gpsVersion)
{
    Exiv2::DataValue version(Exiv2::unsignedByte);
    version.read(reinterpret_cast<const Exiv2::byte*>(gpsVersion.data()),
                 static_cast<long>(gpsVersion.size()), Exiv2::invalidByteOrder);
    exif["Exif.GPSInfo.GPSVersionID"].setValue(&version);
    setText(exif, "Exif.GPSInfo.GPSLatitudeRef", position.latitudeRef);
    setCoordinate(exif, "Exif.GPSInfo.GPSLatitude", position.latitude);
    setText(exif, "Exif.GPSInfo.GPSLongitudeRef", position.longitudeRef);
    setCoordinate(exif, "Exif.GPSInfo.GPSLongitude", position.longitude);
}

// The fields as the GPS directory holds them: the version as four bytes, the references as
// text, the coordinates as three rationals each.
std::vector<TiffField> gpsFields(const GpsPosition& position, const std::string& gpsVersion)
{
    auto rationals = [](const std::array<double, 3>& dms) {
        std::vector<uint32_t> words;
        for (const ExifRational& r : storedDms(dms)) {
            words.push_back(static_cast<uint32_t>(r.numerator));
            words.push_back(static_cast<uint32_t>(r.denominator));
        }
        return words;
    };
    return {{0, 1, gpsVersion, {}},
            {1, 2, storedText(position.latitudeRef), {}},
            {2, 5, {}, rationals(position.latitude)},
            {3, 2, storedText(position.longitudeRef), {}},
            {4, 5, {}, rationals(position.longitude)}};
}

// Every tag of an EXIF block by name, with its values; the embedded thumbnail's picture is a
// value of the tag that points at it. The GPS entry of the first directory says only where the
// GPS directory stands, which the write may change.
using MetadataList = std::map<std::string, std::vector<std::string>>;

MetadataList metadataList(const Exiv2::ExifData& exif)
{
    MetadataList list;
    for (const Exiv2::Exifdatum& d : exif) {
        if (d.key() == "Exif.Image.GPSTag")
            continue;
        std::string value = d.toString();
        // A text is shown up to its first NUL; what it stores after that is its value too.
        if (d.typeId() == Exiv2::asciiString && d.size() > 0) {
            std::string stored(static_cast<size_t>(d.size()), '\0');
            d.copy(reinterpret_cast<Exiv2::byte*>(stored.data()), Exiv2::littleEndian);
            value += '\0' + stored;
        }
        if (d.sizeDataArea() > 0) {
            const Exiv2::DataBuf data = d.dataArea();
            value.append(reinterpret_cast<const char*>(data.pData_),
                         static_cast<size_t>(data.size_));
        }
        list[d.key()].push_back(std::move(value));
    }
    for (auto& [name, values] : list)
        std::sort(values.begin(), values.end());
    return list;
}

// Why the block read back is not the block expected, naming the tags; empty when it is.
std::string metadataDifference(const MetadataList& expected, const MetadataList& after)
{
    std::string lost, changed, gained;
    auto add = [](std::string& to, const std::string& what) {
        to += (to.empty() ? "" : ", ") + what;
    };
    for (const auto& [name, values] : expected) {
        const auto it = after.find(name);
        if (it == after.end() || it->second.size() < values.size())
            add(lost, name);
        else if (it->second != values)
            add(changed, name);
    }
    for (const auto& [name, values] : after) {
        const auto it = expected.find(name);
        if (it == expected.end() || it->second.size() < values.size())
            add(gained, name);
    }
    std::string difference;
    for (const auto& [what, names] : {std::pair<const char*, const std::string&>{"lose", lost},
                                      {"change", changed},
                                      {"gain", gained}}) {
        if (!names.empty())
            difference += std::string(difference.empty() ? "" : "; it would ") + what + " " + names;
    }
    return difference.empty() ? difference
                              : "With the GPS fields its EXIF block would " + difference;
}

// What the library reads of an EXIF block given from its TIFF header on: the segment's block
// alone, as picture readers read it, or with all that follows it in the file, where the block
// may name data stored after it. With `expected`, the GPS fields are set in what was read, as
// the write should set them.
struct BlockReading {
    bool hasExif = false;
    std::string libraryError; // the first error the library reported
    MetadataList metadata;
    std::string gpsVersion; // the GPS version the write sets
};

BlockReading readBlock(std::string_view tiff, const GpsPosition* expected = nullptr)
{
    BlockReading reading;
    try {
        Exiv2::ExifData exif;
        t_libraryError.clear();
        const Exiv2::ByteOrder order =
            Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte*>(tiff.data()),
                                      static_cast<uint32_t>(tiff.size()));
        reading.libraryError = t_libraryError;
        // As the library reads a JPEG picture: a block without a byte order holds nothing.
        if (exif.empty() || order == Exiv2::invalidByteOrder)
            return reading;
        reading.gpsVersion = gpsVersionFor(exif);
        if (expected)
            setGpsFields(exif, *expected, reading.gpsVersion);
        reading.metadata = metadataList(exif);
        reading.hasExif = true;
    } catch (const Exiv2::AnyError& e) {
        // Metadata the library cannot parse is left alone rather than rebuilt by guesswork.
        reading = BlockReading();
        reading.libraryError = e.what();
    }
    return reading;
}

// Whether the library finds an EXIF block anywhere in the file, as it reads a whole file.
bool libraryFindsExif(const std::string& bytes)
{
    try {
        auto image = openImage(bytes);
        image->readMetadata();
        return !image->exifData().empty();
    } catch (const Exiv2::AnyError&) {
        return false;
    }
}

constexpr size_t kMostSegmentData = 65533; // a segment's length field counts itself too
constexpr size_t kExifIdentifier = 6;      // "Exif\0\0" before the TIFF block

// The EXIF segment with the GPS fields added to its block, and its block as it was with what
// it names after itself named where the growth moves it (TiffGpsAppender.h).
struct SegmentWithGps {
    std::string segment;
    std::string moved;
};

SegmentWithGps segmentWithGps(const std::string& fileName, std::string_view segment,
                              size_t following, const GpsPosition& position,
                              const std::string& gpsVersion)
{
    const size_t tiffStart = 4 + kExifIdentifier; // after the marker and the length
    TiffWithGps block =
        tiffWithGps(segment.size() > tiffStart ? segment.substr(tiffStart) : std::string_view(),
                    gpsFields(position, gpsVersion), following);
    if (!block.refusal.empty())
        throw PhotoWriteError(fileName, block.refusal);
    if (!block.problem.empty())
        throw PhotoWriteError(fileName, "Its EXIF block is damaged: " + block.problem);
    const size_t data = kExifIdentifier + block.tiff.size();
    if (data > kMostSegmentData)
        throw PhotoWriteError(fileName, "With the GPS fields its EXIF block would take " +
                                            std::to_string(data) +
                                            " bytes, more than the 65,533 a JPEG segment holds");
    const size_t length = data + 2;
    return {std::string("\xFF\xE1", 2) + static_cast<char>(length >> 8) +
                static_cast<char>(length & 0xFF) + std::string(segment.substr(4, kExifIdentifier)) +
                block.tiff,
            std::move(block.moved)};
}

// The tags whose values differ between two readings.
std::vector<std::string> differingTags(const MetadataList& one, const MetadataList& other)
{
    std::vector<std::string> tags;
    for (const auto& [name, values] : one) {
        const auto it = other.find(name);
        if (it == other.end() || it->second != values)
            tags.push_back(name);
    }
    return tags;
}

// Why the photograph would lose data that its block names after itself: the tags the library
// reads only with what follows the block, as the block was and as it is written (each read with
// what follows it); empty when none would lose its value.
std::string dataAfterBlockLost(const BlockReading& alone, const BlockReading& with,
                               const BlockReading& written)
{
    std::string names;
    for (const std::string& tag : differingTags(with.metadata, alone.metadata)) {
        const auto it = written.metadata.find(tag);
        if (it == written.metadata.end() || it->second != with.metadata.at(tag))
            names += (names.empty() ? "" : ", ") + tag;
    }
    return names.empty() ? names
                         : "Its EXIF block names data stored after it (" + names +
                               "), which the GPS fields would move where the block no longer "
                               "finds it";
}

// An index of further pictures (MPF) counts their places from itself: a segment that grows
// between it and them moves them away from where it points.
bool indexOfPicturesBefore(const std::string& bytes, const JpegHeader& header, size_t segment)
{
    for (size_t i = 0; i < segment; ++i) {
        const JpegSegment& s = header.segments[i];
        if (s.marker == 0xE2 && s.end - s.start >= 8 &&
            bytes.compare(s.start + 4, 4, std::string("MPF\0", 4)) == 0)
            return true;
    }
    return false;
}

// The photograph's bytes with the GPS fields in its EXIF block; every other byte stays where and
// as it was. Empty when the photograph holds no EXIF block the library can read.
std::string rewrittenWithGps(const std::string& fileName, const std::string& bytes,
                             const GpsPosition& position)
{
    const JpegHeader header = walkJpegHeader(bytes);
    // Some readers take a segment that only begins like the EXIF identifier for the EXIF block;
    // the metadata library takes only the whole identifier, and would not see fields written
    // into any other.
    const auto wholeIdentifier = [&] {
        const JpegSegment& s = header.segments[header.exifSegments[0]];
        return s.end - s.start >= 4 + kExifIdentifier &&
               bytes.compare(s.start + 4, kExifIdentifier, std::string("Exif\0\0", 6)) == 0;
    };
    if (!header.problem.empty() || header.exifSegments.size() != 1 || !wholeIdentifier()) {
        if (!libraryFindsExif(bytes))
            return {};
        if (!header.problem.empty())
            throw PhotoWriteError(fileName, "Its JPEG header cannot be checked: " + header.problem);
        // Readers disagree on which of several EXIF blocks counts: the GPS fields could be
        // hidden.
        if (header.exifSegments.size() > 1)
            throw PhotoWriteError(fileName, "It holds more than one EXIF block");
        throw PhotoWriteError(fileName, "Picture readers find no EXIF block where the metadata "
                                        "library finds one");
    }
    const size_t index = header.exifSegments[0];
    const JpegSegment& exif = header.segments[index];
    const std::string_view segment =
        std::string_view(bytes).substr(exif.start, exif.end - exif.start);
    // The block as picture readers read it, and with all that follows it in the file, where it
    // may name data of its own (a maker's preview after the picture).
    const size_t tiffStart = std::min(exif.start + 4 + kExifIdentifier, exif.end);
    const auto blockOf = [&](std::string_view file, size_t end) {
        return file.substr(tiffStart, end - tiffStart);
    };
    const BlockReading before = readBlock(blockOf(bytes, exif.end));
    if (!before.hasExif)
        return {};
    const BlockReading beforeWithRest = readBlock(blockOf(bytes, bytes.size()));
    // What the library cannot read could not be checked afterwards.
    for (const BlockReading* reading : {&before, &beforeWithRest}) {
        if (!reading->libraryError.empty())
            throw PhotoWriteError(fileName,
                                  "The metadata library cannot read all of its EXIF block: " +
                                      reading->libraryError);
    }

    const SegmentWithGps written =
        segmentWithGps(fileName, segment, bytes.size() - exif.end, position, before.gpsVersion);
    if (written.segment.size() != segment.size() && indexOfPicturesBefore(bytes, header, index))
        throw PhotoWriteError(fileName,
                              "Its index of further pictures (MPF) stands before its EXIF block, "
                              "which the GPS fields make longer: the index would no longer "
                              "find those pictures");
    std::string rewritten = bytes.substr(0, exif.start) + written.segment + bytes.substr(exif.end);

    // Picture readers must find the same segments, the block written among them; the library
    // must read every tag of it as before, the GPS fields as set, and what the block names after
    // itself as it was.
    const JpegHeader check = walkJpegHeader(rewritten);
    if (!check.problem.empty() || check.segments.size() != header.segments.size() ||
        check.exifSegments != header.exifSegments || check.segments[index].start != exif.start)
        throw PhotoWriteError(fileName, "Picture readers would not find its EXIF block where "
                                        "it was written");
    const BlockReading after = readBlock(blockOf(rewritten, exif.start + written.segment.size()));
    if (!after.hasExif || !after.libraryError.empty()) {
        std::string reason = "The metadata library cannot read its EXIF block with the GPS fields";
        if (!after.libraryError.empty())
            reason += ": " + after.libraryError;
        throw PhotoWriteError(fileName, reason);
    }
    const std::string lost =
        dataAfterBlockLost(before, beforeWithRest, readBlock(blockOf(rewritten, rewritten.size())));
    if (!lost.empty())
        throw PhotoWriteError(fileName, lost);
    const std::string difference =
        metadataDifference(readBlock(written.moved, &position).metadata, after.metadata);
    if (!difference.empty())
        throw PhotoWriteError(fileName, difference);
    return rewritten;
}

} // namespace

PhotoExif readJpegExif(const std::string& fileName)
{
    initialiseLibrary();
    InputFile file(fileName);
    if (file.openError() != 0)
        throwCannotOpen(fileName, file.openError());
    // A pipe or a device would never end; only a regular file can be a photograph.
    if (file.notRegular())
        return PhotoExif();
    std::string bytes = readBytes(fileName, file, 3);
    if (!startsAsJpeg(bytes))
        return PhotoExif();
    // Read as far as its picture data, which is most of a photograph.
    JpegHeader header;
    for (size_t more = 64 * 1024;; more = bytes.size()) {
        const size_t had = bytes.size();
        if (!file.readAll(bytes, more))
            throwCannotOpen(fileName, errno);
        header = walkJpegHeader(bytes);
        if (header.problem.empty() || bytes.size() - had < more ||
            bytes.size() >= kMaxPhotographBytes)
            break;
    }
    try {
        if (header.problem.empty() && !header.exifSegments.empty()) {
            // The block picture readers take, which is the one the GPS fields go into.
            const JpegSegment& exif = header.segments[header.exifSegments[0]];
            const std::string alone =
                "\xFF\xD8" + bytes.substr(exif.start, exif.end - exif.start) + "\xFF\xD9";
            auto image = openImage(alone);
            image->readMetadata();
            return photoExif(image->exifData());
        }
        // A header that picture readers would not take as the GPS write does: read as the
        // library reads it, so that the write says what is wrong with it.
        auto image = Exiv2::ImageFactory::open(fileName);
        image->readMetadata();
        return photoExif(image->exifData());
    } catch (const Exiv2::AnyError&) {
        // A damaged picture is no picture with an EXIF block; it is passed over like one.
        return PhotoExif();
    }
}

PhotoWriteError::PhotoWriteError(const std::string& fileName, const std::string& reason)
    : std::runtime_error("The GPS fields could not be written into the photograph \"" + fileName +
                         "\". " + reason)
    , m_fileName(fileName)
    , m_reason(reason)
{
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
        throw PhotoWriteError(name, "It is larger than " +
                                        std::to_string(kMaxPhotographBytes / (1024 * 1024)) +
                                        " MiB, more than any photograph");
    if (!photo.read())
        throwCannotOpen(name, errno);
    const std::string& bytes = photo.bytes();
    if (!startsAsJpeg(bytes))
        return false;

    const std::string rewritten = rewrittenWithGps(name, bytes, position);
    if (rewritten.empty())
        return false;

    // The photograph is the one file here a user cannot make again: it reaches the disk before
    // it takes the old one's place, and a save by another program meanwhile is kept.
    try {
        OutputFile out(photo, true);
        out.stream().write(rewritten.data(), static_cast<std::streamsize>(rewritten.size()));
        if (beforeReplace)
            beforeReplace();
        out.commit();
    } catch (const FileCreateError& e) {
        throw PhotoWriteError(name, e.reason());
    } catch (const OtherVersionKeptAside& e) {
        // The GPS fields are in: what failed is giving the other program's save its name back.
        throw std::runtime_error("Another program saved the photograph \"" + name +
                                 "\" while the GPS fields were being written into it, and that "
                                 "version could not be put back (" +
                                 e.reason() + "). \"" + name +
                                 "\" now holds the photograph as it was read, with the GPS "
                                 "fields; the file \"" +
                                 e.keptName() + "\" holds the other program's version.");
    }
    return true;
}

} // namespace corvanta
