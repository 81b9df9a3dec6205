// The only file that talks to libexiv2: its types and exceptions stay here.
#include "ExifGps.h"

#include "CheckedConvert.h"
#include "CurrentFolder.h"
#include "InputFile.h"
#include "OutputFile.h"

#include <exiv2/exiv2.hpp>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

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

// The XMP toolkit must be set up once before threads use it; the library's own warnings about
// odd makernotes would only clutter the terminal.
void initialiseLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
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

// What the walk over the segments before the picture data finds: how many APP1 segments hold
// an EXIF block, and where the picture data starts (its start-of-scan marker), npos when the
// segments do not lead there.
struct JpegHeader {
    int exifSegments = 0;
    size_t pictureStart = std::string::npos;
};

JpegHeader walkJpegHeader(const std::string& bytes)
{
    auto byteAt = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    JpegHeader header;
    size_t pos = 2; // after the start-of-image marker
    while (pos + 1 < bytes.size()) {
        if (byteAt(pos) != 0xFF)
            break;
        const unsigned char marker = byteAt(pos + 1);
        if (marker == 0xFF) { // fill byte
            ++pos;
            continue;
        }
        if (marker == 0xDA) {
            header.pictureStart = pos;
            break;
        }
        if (marker == 0xD9)
            break;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;
            continue;
        }
        if (pos + 3 >= bytes.size())
            break;
        const size_t length = (size_t{byteAt(pos + 2)} << 8) | byteAt(pos + 3);
        if (marker == 0xE1 && length >= 8 && bytes.compare(pos + 4, 6, "Exif\0\0", 6) == 0)
            ++header.exifSegments;
        pos += 2 + length;
    }
    return header;
}

// The picture data, from its start-of-scan marker to the end of the file; empty when the
// segments do not lead there.
std::string_view pictureData(const std::string& bytes)
{
    const size_t start = walkJpegHeader(bytes).pictureStart;
    return start == std::string::npos ? std::string_view{} : std::string_view(bytes).substr(start);
}

// Every piece of metadata the library knows of the photograph, by name. Offsets may move when
// the block is rebuilt, so values are not compared; the library drops what does not fit whole.
struct MetadataList {
    std::map<std::string, int> entries; // name -> how often it occurs
    std::string xmpPacket, comment;
};

MetadataList metadataList(const Exiv2::Image& image)
{
    MetadataList list;
    for (const Exiv2::Exifdatum& d : image.exifData()) {
        ++list.entries[d.key()];
        if (d.sizeDataArea() > 0) // the embedded thumbnail's picture
            ++list.entries[d.key() + " data"];
    }
    for (const Exiv2::Iptcdatum& d : image.iptcData())
        ++list.entries[d.key()];
    list.xmpPacket = image.xmpPacket();
    list.comment = image.comment();
    return list;
}

// What `before` holds that `after` lacks, as a text for a message; empty when nothing is lost.
std::string lostMetadata(const MetadataList& before, const MetadataList& after)
{
    std::string lost;
    auto add = [&lost](const std::string& what) { lost += (lost.empty() ? "" : ", ") + what; };
    for (const auto& [name, count] : before.entries) {
        const auto it = after.entries.find(name);
        if (it == after.entries.end() || it->second < count)
            add(name);
    }
    if (after.xmpPacket != before.xmpPacket)
        add("the XMP packet");
    if (after.comment != before.comment)
        add("the JPEG comment");
    return lost;
}

// The photograph's metadata with the GPS fields set, or a refusal naming what would be lost.
std::string rewrittenWithGps(const std::string& fileName, const std::string& bytes,
                             const GpsPosition& position, bool& hasExif)
{
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.data()),
                                           static_cast<long>(bytes.size()));
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    hasExif = !exif.empty();
    if (!hasExif)
        return {};
    // Readers disagree on which of several EXIF blocks counts: the GPS fields could be hidden.
    if (walkJpegHeader(bytes).exifSegments > 1)
        throw FileCreateError(fileName, "It holds more than one EXIF block");
    Exiv2::DataValue version(Exiv2::unsignedByte);
    version.read("2 2 0 0");
    exif["Exif.GPSInfo.GPSVersionID"].setValue(&version);
    setText(exif, "Exif.GPSInfo.GPSLatitudeRef", position.latitudeRef);
    setCoordinate(exif, "Exif.GPSInfo.GPSLatitude", position.latitude);
    setText(exif, "Exif.GPSInfo.GPSLongitudeRef", position.longitudeRef);
    setCoordinate(exif, "Exif.GPSInfo.GPSLongitude", position.longitude);
    // The XMP block is not changed: written as read, not rebuilt from what the library parsed.
    image->writeXmpFromPacket(true);
    const MetadataList expected = metadataList(*image);
    image->writeMetadata();

    Exiv2::BasicIo& io = image->io();
    io.open();
    const Exiv2::DataBuf out = io.read(static_cast<long>(io.size()));
    io.close();
    std::string rewritten(reinterpret_cast<const char*>(out.pData_),
                          static_cast<size_t>(out.size_));

    // The library drops large tags, muted, when the block would pass its 64 KB segment.
    auto check = Exiv2::ImageFactory::open(out.pData_, out.size_);
    check->readMetadata();
    const std::string lost = lostMetadata(expected, metadataList(*check));
    if (!lost.empty())
        throw FileCreateError(fileName, "Its metadata would lose " + lost +
                                            " with the GPS fields (the EXIF block is too large)");
    // Segments the library does not know can make it misplace the picture data: a photograph
    // whose picture would change is left as it is.
    const std::string_view picture = pictureData(bytes);
    if (!picture.empty() && pictureData(rewritten) != picture)
        throw FileCreateError(fileName, "Its picture data would change with the GPS fields");
    return rewritten;
}

// What tells that another program saved the file meanwhile.
struct FileState {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{}, changed{};
};

FileState fileState(const struct stat& st)
{
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

bool sameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool sameState(const FileState& a, const FileState& b)
{
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           sameTime(a.modified, b.modified) && sameTime(a.changed, b.changed);
}

// The new bytes in a temporary file beside target; every write and the close checked.
std::string writeTemporary(const std::string& fileName, const std::string& target,
                           const std::string& bytes)
{
    const std::string dir = extractFileDir(target);
    std::string path =
        (dir.empty() ? std::string(".") : dir) + "/." + extractFileName(target) + ".XXXXXX";
    const int fd = ::mkstemp(path.data());
    if (fd < 0)
        throw FileCreateError(fileName, systemReason(errno));
    auto fail = [&](int error) {
        ::unlink(path.c_str());
        throw FileCreateError(fileName, systemReason(error));
    };
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            fail(error);
        }
        done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0)
        fail(errno);
    return path;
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
    const std::string name = CurrentFolder::resolve(fileName);
    std::string bytes;
    FileState read;
    {
        InputFile file(name);
        // A photograph that is gone, or that is no file, has nothing to write into; one that
        // stands there but cannot be read is an error.
        if (file.notRegular() || file.openError() == ENOENT || file.openError() == ENOTDIR)
            return false;
        if (file.openError() != 0)
            throwCannotOpen(name, file.openError());
        struct stat st {};
        if (::fstat(file.fd(), &st) != 0)
            throwCannotOpen(name, errno);
        read = fileState(st);
        bytes = readBytes(name, file, 0);
    }
    if (!startsAsJpeg(bytes))
        return false;

    std::string rewritten;
    try {
        bool hasExif = false;
        rewritten = rewrittenWithGps(name, bytes, position, hasExif);
        if (!hasExif)
            return false;
    } catch (const Exiv2::AnyError&) {
        // Metadata the library cannot parse is left alone rather than rebuilt by guesswork.
        return false;
    }

    // Refuses a read-only photograph before anything is written.
    const std::string target = replaceTarget(name);
    const std::string temporary = writeTemporary(name, target, rewritten);
    try {
        if (beforeReplace)
            beforeReplace();
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    // A save by another program since the photograph was read would be lost with the rename.
    struct stat now {};
    if (::stat(target.c_str(), &now) != 0 || !sameState(fileState(now), read)) {
        ::unlink(temporary.c_str());
        throw FileCreateError(name, "Another program changed it while the GPS fields were "
                                    "being written");
    }
    commitReplacement(temporary, name);
    return true;
}

} // namespace corvanta
