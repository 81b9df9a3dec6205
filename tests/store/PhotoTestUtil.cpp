/*
 * Builds JPEG test files and reads them back through the ImageMagick, exiv2 and exiftool
 * command-line tools, each run through run() and each file read through readFile(). makeJpeg
 * produces the base picture, and the other makers edit an existing file in place. findSegment
 * walks the JPEG segment chain, and exifSegment, insertedBeforeSegment, growExifSegmentTo and
 * addSecondExifSegment all locate segments through it. The readers turn tool output into sorted
 * lines or maps, so that tests can compare two files' results with plain equality whatever order
 * the tools print in.
 */
#include "PhotoTestUtil.h"

#include "StoreTestUtil.h"

#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sstream>

namespace corvanta::test {

GpsPosition northEast()
{
    GpsPosition p;
    p.latitudeRef = "N";
    p.latitude = {24, 7, 24.44};
    p.longitudeRef = "E";
    p.longitude = {121, 30, 0};
    return p;
}

void makeJpeg(const std::string& fileName, const std::vector<std::string>& exifFields)
{
    // A gradient, so that the scan data is not trivially short; made once, then copied.
    static const std::string picture = [] {
        QTemporaryDir dir;
        const std::string file = dir.path().toStdString() + "/gradient.jpg";
        run("convert -size 64x48 gradient:red-blue -quality 90 '" + file + "'");
        return readFile(file);
    }();
    // Because the picture is static, a failed conversion stays in place for every later call, so
    // each call checks it again.
    ASSERT_GT(picture.size(), 100u) << "ImageMagick made no picture";
    {
        // The stream is closed at the end of this block, before exiv2 opens the file.
        std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
        out << picture;
    }
    if (exifFields.empty())
        return;
    std::string command = "exiv2";
    // All fields go into one exiv2 run, so it rewrites the file once; exiv2 printing anything is
    // treated as failure.
    for (const std::string& field : exifFields)
        command += " -M'set " + field + "'";
    const std::string set = run(command + " '" + fileName + "'");
    ASSERT_TRUE(set.empty()) << set;
}

std::string exivValue(const std::string& fileName, const std::string& key)
{
    std::string value = run("exiv2 -q -Pv -K " + key + " '" + fileName + "'");
    // Trailing newlines and spaces are stripped so that values compare directly against literals.
    while (!value.empty() && (value.back() == '\n' || value.back() == ' '))
        value.pop_back();
    return value;
}

std::string scanData(const std::string& fileName)
{
    const std::string bytes = readFile(fileName);
    const size_t sos = bytes.find("\xFF\xDA");
    // With no start-of-scan marker the result is empty, not the whole file.
    return sos == std::string::npos ? std::string() : bytes.substr(sos);
}

namespace {

// The first segment before the picture data for which `wanted` holds; the file is one made
// here, without stray bytes between its segments.
Segment findSegment(const std::string& bytes,
                    const std::function<bool(unsigned char, size_t)>& wanted)
{
    auto byteAt = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    // Walking starts at 2, just past the start-of-image marker, and stops at the start-of-scan
    // marker, at any byte other than 0xFF where a marker should be, or within 10 bytes of the end.
    for (size_t pos = 2;
         pos + 10 < bytes.size() && byteAt(pos) == 0xFF && byteAt(pos + 1) != 0xDA;) {
        // The stored 16-bit big-endian length counts itself but not the marker, so 2 is added: a
        // field of 0x0010 gives a segment of 18 bytes.
        const size_t length = 2 + ((size_t{byteAt(pos + 2)} << 8) | byteAt(pos + 3));
        if (wanted(byteAt(pos + 1), pos))
            return {pos, length};
        pos += length;
    }
    return {};
}

} // namespace

Segment exifSegment(const std::string& bytes)
{
    return findSegment(bytes, [&](unsigned char marker, size_t pos) {
        // The "Exif" signature with two zero bytes sits right after the marker and the length
        // field, at pos + 4.
        return marker == 0xE1 && bytes.compare(pos + 4, 6, std::string("Exif\0\0", 6)) == 0;
    });
}

std::string insertedBeforeSegment(const std::string& fileName, unsigned char marker,
                                  const std::string& inserted)
{
    std::string bytes = readFile(fileName);
    const Segment found =
        findSegment(bytes, [marker](unsigned char m, size_t) { return m == marker; });
    // This is EXPECT rather than ASSERT, so a missing segment is reported but the call goes on;
    // found is then {0, 0}, and the text goes at the very start of the bytes.
    EXPECT_GT(found.length, 0u) << "no segment " << int(marker) << " in " << fileName;
    return bytes.insert(found.offset, inserted);
}

void growExifSegmentTo(const std::string& fileName, const std::string& keyAndType,
                       size_t segmentLength)
{
    QTemporaryDir dir;
    const std::string commands = dir.path().toStdString() + "/commands";
    // The value is passed through a command file read with -m rather than on the command line.
    auto set = [&](size_t characters) {
        std::ofstream(commands) << "set " << keyAndType << " " << std::string(characters, 'x')
                                << "\n";
        const std::string out = run("exiv2 -m '" + commands + "' '" + fileName + "'");
        ASSERT_TRUE(out.empty()) << out.substr(0, 300);
    };
    set(1000);
    const size_t length = exifSegment(readFile(fileName)).length;
    ASSERT_GT(segmentLength, length);
    set(1000 + segmentLength - length);
    ASSERT_EQ(exifSegment(readFile(fileName)).length, segmentLength);
}

void makeJpegWithoutRoomForGps(const std::string& fileName, std::vector<std::string> exifFields)
{
    // There are 15 tags of 4000 characters each, about 60000 bytes, and growExifSegmentTo then
    // tops the segment up to the exact size.
    for (const char* tag :
         {"Image.ImageDescription", "Image.Make", "Image.Software", "Image.Artist",
          "Image.Copyright", "Image.DocumentName", "Image.PageName", "Image.HostComputer",
          "Photo.ImageUniqueID", "Photo.CameraOwnerName", "Photo.BodySerialNumber",
          "Photo.LensMake", "Photo.LensModel", "Photo.LensSerialNumber", "Image.TargetPrinter"})
        exifFields.push_back("Exif." + std::string(tag) + " Ascii " + std::string(4000, 'x'));
    makeJpeg(fileName, exifFields);
    // About 100 bytes short of the most a segment can hold: the GPS fields need some 150.
    growExifSegmentTo(fileName, "Exif.Photo.SpectralSensitivity Ascii", 65480);
}

void insertThumbnail(const std::string& fileName, const std::string& size)
{
    const std::string stem = fileName.substr(0, fileName.rfind('.'));
    // The fixed seed makes the random thumbnail, and so the test files, the same on every run.
    run("convert -seed 7 -size " + size + " xc: +noise Random -quality 90 '" + stem +
        "-thumb.jpg'");
    // exiv2 -it takes the thumbnail from "<stem>-thumb.jpg" beside the file, which is why it was
    // written under that name; it is deleted afterwards.
    const std::string out = run("exiv2 -it '" + fileName + "'");
    ASSERT_TRUE(out.empty()) << out;
    ASSERT_EQ(std::remove((stem + "-thumb.jpg").c_str()), 0);
}

void addSecondExifSegment(const std::string& fileName, const std::string& from)
{
    std::string bytes = readFile(fileName);
    const std::string other = readFile(from);
    const Segment first = exifSegment(bytes);
    const Segment copied = exifSegment(other);
    ASSERT_GT(first.length, 0u);
    ASSERT_GT(copied.length, 0u);
    // Both offsets come from the files as they were read; the copy goes right after the first
    // segment, so the first keeps its offset.
    bytes.insert(first.offset + first.length, other.substr(copied.offset, copied.length));
    std::ofstream(fileName, std::ios::binary | std::ios::trunc) << bytes;
}

namespace {

std::vector<std::string> sortedLines(const std::string& text, bool firstColumnOnly)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // With no space in the line, find returns npos and the whole line is kept.
        if (firstColumnOnly)
            line = line.substr(0, line.find(' '));
        // Empty lines are dropped, so output with no metadata gives an empty vector.
        if (!line.empty())
            lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

} // namespace

std::vector<std::string> metadataKeys(const std::string& fileName)
{
    return sortedLines(run("exiv2 -q -pa '" + fileName + "'"), true);
}

std::vector<std::string> keptMetadata(const std::string& fileName)
{
    static const std::set<std::string> notKept = {"Exif.GPSInfo.GPSVersionID",
                                                  "Exif.GPSInfo.GPSLatitudeRef",
                                                  "Exif.GPSInfo.GPSLatitude",
                                                  "Exif.GPSInfo.GPSLongitudeRef",
                                                  "Exif.GPSInfo.GPSLongitude",
                                                  "Exif.Image.GPSTag",
                                                  "Exif.Image.ExifTag",
                                                  "Exif.Photo.InteroperabilityTag",
                                                  "Exif.Thumbnail.JPEGInterchangeFormat"};
    std::vector<std::string> kept;
    // Unlike metadataKeys, this keeps whole lines; the loop below collapses the padding between
    // key and value to a single space.
    for (const std::string& line : sortedLines(run("exiv2 -q -PEIXkv '" + fileName + "'"), false)) {
        const size_t keyEnd = line.find(' ');
        const std::string key = line.substr(0, keyEnd);
        const size_t valueStart = line.find_first_not_of(' ', keyEnd);
        if (notKept.count(key) == 0)
            kept.push_back(key + " " +
                           (valueStart == std::string::npos ? "" : line.substr(valueStart)));
    }
    QTemporaryDir dir;
    const std::string copy = dir.path().toStdString() + "/photo.jpg";
    // exiv2 -et is run on a copy in a temporary folder, so the extracted "photo-thumb.jpg" lands
    // there and nothing is left beside the tested file.
    std::ofstream(copy, std::ios::binary) << readFile(fileName);
    run("exiv2 -q -et '" + copy + "'");
    kept.push_back("thumbnail " + readFile(dir.path().toStdString() + "/photo-thumb.jpg"));
    return kept;
}

std::string decodedPixels(const std::string& fileName)
{
    QTemporaryDir dir;
    const std::string pixels = dir.path().toStdString() + "/pixels.rgb";
    // The rgb: output is raw 8-bit samples with no header, so two files compare equal only when
    // every pixel matches.
    run("convert '" + fileName + "' -depth 8 rgb:'" + pixels + "'");
    return readFile(pixels);
}

std::map<std::string, std::vector<std::string>> exiftoolTags(const std::vector<std::string>& files)
{
    std::string command = "exiftool -a -u -G1 -s -e";
    for (const std::string& file : files)
        command += " '" + file + "'";
    std::map<std::string, std::vector<std::string>> tags;
    std::istringstream in(run(command));
    // exiftool prints a "======== name" header only when given several files, so a single file's
    // lines are filed under its own name from the start.
    std::string file = files.size() == 1 ? files[0] : "";
    for (std::string line; std::getline(in, line);) {
        // Lines starting with "[" are tag lines from the -G1 group prefix; other lines, such as
        // exiftool's closing summary, are skipped.
        if (line.rfind("======== ", 0) == 0)
            file = line.substr(9);
        else if (line.rfind("[", 0) == 0)
            tags[file].push_back(line);
    }
    for (auto& [name, lines] : tags)
        std::sort(lines.begin(), lines.end());
    return tags;
}

std::vector<std::string> validationWarnings(const std::string& fileName)
{
    return sortedLines(run("exiftool -a -validate -warning '" + fileName + "'"), false);
}

} // namespace corvanta::test
