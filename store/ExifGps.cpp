// The only file that talks to libexiv2: its types and exceptions stay here.
#include "ExifGps.h"

#include "CheckedConvert.h"
#include "InputFile.h"
#include "OutputFile.h"

#include <exiv2/exiv2.hpp>

#include <cerrno>
#include <mutex>
#include <stdexcept>
#include <system_error>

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

// Up to limit bytes of an opened regular file (all of it when limit is 0).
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
    const Exiv2::AsciiValue value(text);
    exif[key].setValue(&value);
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

bool writeJpegGps(const std::string& fileName, const GpsPosition& position)
{
    initialiseLibrary();
    std::string bytes;
    {
        InputFile file(fileName);
        // A photograph that is gone, or that is no file, has nothing to write into; one that
        // stands there but cannot be read is an error.
        if (file.notRegular() || file.openError() == ENOENT || file.openError() == ENOTDIR)
            return false;
        if (file.openError() != 0)
            throwCannotOpen(fileName, file.openError());
        bytes = readBytes(fileName, file, 0);
    }
    if (!startsAsJpeg(bytes))
        return false;

    std::string rewritten;
    try {
        auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.data()),
                                               static_cast<long>(bytes.size()));
        image->readMetadata();
        Exiv2::ExifData& exif = image->exifData();
        if (exif.empty())
            return false;
        Exiv2::DataValue version(Exiv2::unsignedByte);
        version.read("2 2 0 0");
        exif["Exif.GPSInfo.GPSVersionID"].setValue(&version);
        setText(exif, "Exif.GPSInfo.GPSLatitudeRef", position.latitudeRef);
        setCoordinate(exif, "Exif.GPSInfo.GPSLatitude", position.latitude);
        setText(exif, "Exif.GPSInfo.GPSLongitudeRef", position.longitudeRef);
        setCoordinate(exif, "Exif.GPSInfo.GPSLongitude", position.longitude);
        image->writeMetadata();
        Exiv2::BasicIo& io = image->io();
        io.open();
        const Exiv2::DataBuf out = io.read(static_cast<long>(io.size()));
        io.close();
        rewritten.assign(reinterpret_cast<const char*>(out.pData_), static_cast<size_t>(out.size_));
    } catch (const Exiv2::AnyError&) {
        // Metadata the library cannot parse is left alone rather than rebuilt by guesswork.
        return false;
    }

    // Refuses a read-only photograph before anything is written.
    writeWholeFile(fileName, rewritten, OutputFile::Mode::Replace);
    return true;
}

} // namespace corvanta
