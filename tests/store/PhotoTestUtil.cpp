#include "PhotoTestUtil.h"

#include "StoreTestUtil.h"

#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace corvanta::test {

void makeJpeg(const std::string& fileName, const std::vector<std::string>& exifFields)
{
    // A gradient, so that the scan data is not trivially short; made once, then copied.
    static const std::string picture = [] {
        QTemporaryDir dir;
        const std::string file = dir.path().toStdString() + "/gradient.jpg";
        run("convert -size 64x48 gradient:red-blue -quality 90 '" + file + "'");
        return readFile(file);
    }();
    ASSERT_GT(picture.size(), 100u) << "ImageMagick made no picture";
    {
        std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
        out << picture;
    }
    if (exifFields.empty())
        return;
    std::string command = "exiv2";
    for (const std::string& field : exifFields)
        command += " -M'set " + field + "'";
    const std::string set = run(command + " '" + fileName + "'");
    ASSERT_TRUE(set.empty()) << set;
}

std::string exivValue(const std::string& fileName, const std::string& key)
{
    std::string value = run("exiv2 -q -Pv -K " + key + " '" + fileName + "'");
    while (!value.empty() && (value.back() == '\n' || value.back() == ' '))
        value.pop_back();
    return value;
}

std::string scanData(const std::string& fileName)
{
    const std::string bytes = readFile(fileName);
    const size_t sos = bytes.find("\xFF\xDA");
    return sos == std::string::npos ? std::string() : bytes.substr(sos);
}

Segment exifSegment(const std::string& bytes)
{
    auto byteAt = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    for (size_t pos = 2;
         pos + 10 < bytes.size() && byteAt(pos) == 0xFF && byteAt(pos + 1) != 0xDA;) {
        const size_t length = 2 + ((size_t{byteAt(pos + 2)} << 8) | byteAt(pos + 3));
        if (byteAt(pos + 1) == 0xE1 && bytes.compare(pos + 4, 6, std::string("Exif\0\0", 6)) == 0)
            return {pos, length};
        pos += length;
    }
    return {};
}

void growExifSegmentTo(const std::string& fileName, const std::string& keyAndType,
                       size_t segmentLength)
{
    QTemporaryDir dir;
    const std::string commands = dir.path().toStdString() + "/commands";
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

void insertThumbnail(const std::string& fileName, const std::string& size)
{
    const std::string stem = fileName.substr(0, fileName.rfind('.'));
    run("convert -seed 7 -size " + size + " xc: +noise Random -quality 90 '" + stem +
        "-thumb.jpg'");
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
    bytes.insert(first.offset + first.length, other.substr(copied.offset, copied.length));
    std::ofstream(fileName, std::ios::binary | std::ios::trunc) << bytes;
}

namespace {

std::vector<std::string> sortedLines(const std::string& text, bool firstColumnOnly)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (firstColumnOnly)
            line = line.substr(0, line.find(' '));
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

std::vector<std::string> validationWarnings(const std::string& fileName)
{
    return sortedLines(run("exiftool -a -validate -warning '" + fileName + "'"), false);
}

} // namespace corvanta::test
