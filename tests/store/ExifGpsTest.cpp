// Reading a photograph's EXIF block and writing GPS fields into it, checked with the exiv2 tool.
#include "ExifGps.h"
#include "ExifBlockFixture.h"
#include "ExifDateTime.h"
#include "FileCallHooks.h"
#include "OutputFile.h"
#include "PhotoTestUtil.h"
#include "StoreTestUtil.h"
#include "class_NMEA.h"

#include <QString>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace corvanta;
using namespace corvanta::test;

namespace {

const std::vector<std::string> kCameraFields = {
    "Exif.Image.Model Ascii TestCam 9", "Exif.Image.Orientation Short 6",
    "Exif.Photo.DateTimeOriginal Ascii 2009:05:12 08:00:10"};

GpsPosition position(const std::string& latRef, std::array<double, 3> lat,
                     const std::string& lonRef, std::array<double, 3> lon)
{
    GpsPosition p;
    p.latitudeRef = latRef;
    p.latitude = lat;
    p.longitudeRef = lonRef;
    p.longitude = lon;
    return p;
}

// The write, with the picture decoded before and after by a decoder of its own: a write that
// reports success must leave every pixel as it was.
bool writeGps(const std::string& photo, const GpsPosition& p,
              const std::function<void()>& beforeReplace = {})
{
    const std::string pixels = decodedPixels(photo);
    const bool written = writeJpegGps(photo, p, beforeReplace);
    if (written) {
        EXPECT_FALSE(pixels.empty()) << "written into a picture that does not decode: " << photo;
        EXPECT_TRUE(decodedPixels(photo) == pixels) << "the picture changed: " << photo;
    }
    return written;
}

// The error of a refused write, which names the photograph; empty (and a test failure) when the
// write went ahead.
std::string refusal(const std::string& photo, const GpsPosition& p)
{
    try {
        writeGps(photo, p);
    } catch (const PhotoWriteError& e) {
        const std::string says =
            "The GPS fields could not be written into the photograph \"" + photo + "\". ";
        EXPECT_EQ(std::string(e.what()).substr(0, says.size()), says);
        return e.what();
    }
    ADD_FAILURE() << "written: " << photo;
    return {};
}

} // namespace

TEST(ExifGps, RationalsOverAMillion)
{
    struct Case {
        double value;
        int32_t numerator, denominator;
    } cases[] = {
        {24.44, 24440000, 1000000}, {121, 121000000, 1000000}, {0, 0, 1000000},
        {60.0, 60000000, 1000000},  {0.0000005, 0, 1000000},   {0.0000015, 2, 1000000},
        {3000, 300000000, 100000}, // only a value past 2147.48364 shrinks the denominator
    };
    for (const Case& c : cases) {
        const ExifRational r = exifRational(c.value);
        EXPECT_EQ(r.numerator, c.numerator) << c.value;
        EXPECT_EQ(r.denominator, c.denominator) << c.value;
    }
}

TEST(ExifGps, WritesGpsAndKeepsEverythingElse)
{
    TempFolder dir;
    const std::string photo = dir.file("photo.jpg");
    makeJpeg(photo,
             {kCameraFields[0], kCameraFields[1], kCameraFields[2],
              "Exif.GPSInfo.GPSAltitude Rational 123/1", "Exif.GPSInfo.GPSLatitudeRef Ascii S",
              "Exif.GPSInfo.GPSLatitude Rational 1/1 2/1 3/1",
              "Iptc.Application2.Caption String harbour", "Xmp.dc.title lang=x-default quay"});
    const std::string scanBefore = scanData(photo);
    ASSERT_GT(scanBefore.size(), 100u);
    ASSERT_EQ(::chmod(photo.c_str(), 0640), 0);
    const std::vector<std::string> metadataBefore = keptMetadata(photo);

    ASSERT_TRUE(writeGps(photo, position("N", {24, 7, 24.44}, "E", {121, 30, 0})));

    EXPECT_EQ(exivValue(photo, "Exif.GPSInfo.GPSVersionID"), "2 2 0 0");
    EXPECT_EQ(exivValue(photo, "Exif.GPSInfo.GPSLatitudeRef"), "N");
    EXPECT_EQ(exivValue(photo, "Exif.GPSInfo.GPSLatitude"),
              "24000000/1000000 7000000/1000000 24440000/1000000");
    EXPECT_EQ(exivValue(photo, "Exif.GPSInfo.GPSLongitudeRef"), "E");
    EXPECT_EQ(exivValue(photo, "Exif.GPSInfo.GPSLongitude"),
              "121000000/1000000 30000000/1000000 0/1000000");
    // The rest of the photograph is as it was.
    EXPECT_EQ(scanData(photo), scanBefore);
    EXPECT_EQ(exivValue(photo, "Exif.Image.Model"), "TestCam 9");
    EXPECT_EQ(exivValue(photo, "Exif.Image.Orientation"), "6");
    EXPECT_EQ(exivValue(photo, "Exif.Photo.DateTimeOriginal"), "2009:05:12 08:00:10");
    EXPECT_EQ(exivValue(photo, "Exif.GPSInfo.GPSAltitude"), "123/1");
    EXPECT_EQ(exivValue(photo, "Iptc.Application2.Caption"), "harbour");
    EXPECT_NE(exivValue(photo, "Xmp.dc.title").find("quay"), std::string::npos);
    EXPECT_EQ(keptMetadata(photo), metadataBefore);
    struct stat st {};
    ASSERT_EQ(::stat(photo.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // Our own reader sees what exiv2 sees.
    const PhotoExif exif = readJpegExif(photo);
    EXPECT_TRUE(exif.HasExifData);
    EXPECT_EQ(exif.DateTimeOriginal, "2009:05:12 08:00:10");
    EXPECT_EQ(exif.GPSLatitudeRef, "N");
    EXPECT_EQ(exif.GPSLatitude, (std::array<double, 3>{24, 7, 24.44}));
    EXPECT_EQ(exif.GPSLongitude, (std::array<double, 3>{121, 30, 0}));
}

TEST(ExifGps, SecondsAndMinutesStayBelowSixty)
{
    // A coordinate as the photo matching hands it over, from the record's decimal text through
    // the NMEA writer's split: seconds rounded to 60.00 are carried into the minutes, and 60
    // minutes into the degrees.
    const struct {
        const char* text;
        const char* stored;
    } cases[] = {
        {"121.6", "121000000/1000000 36000000/1000000 0/1000000"},
        {"33.3333333", "33000000/1000000 20000000/1000000 0/1000000"},
        {"0.0166666", "0/1000000 1000000/1000000 0/1000000"},
        {"0.999999", "1000000/1000000 0/1000000 0/1000000"},
        {"59.9999999", "60000000/1000000 0/1000000 0/1000000"},
        {"179.99999999", "180000000/1000000 0/1000000 0/1000000"},
        {"45.99999", "45000000/1000000 59000000/1000000 59960000/1000000"}, // just below
        {"24.123456", "24000000/1000000 7000000/1000000 24440000/1000000"},
        {"10.5", "10000000/1000000 30000000/1000000 0/1000000"},
    };
    TempFolder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TNMEA converter;
        converter.ConvertLatitude(c.text);
        converter.ConvertLongitude(c.text);
        const std::string photo = dir.file(std::string(c.text) + ".jpg");
        makeJpeg(photo, kCameraFields);
        ASSERT_TRUE(
            writeJpegGps(photo, position("N",
                                         {converter.LatitudeDegree, converter.LatitudeMinutes,
                                          converter.LatitudeSeconds},
                                         "E",
                                         {converter.LongitudeDegree, converter.LongitudeMinutes,
                                          converter.LongitudeSeconds})));
        EXPECT_EQ(exivValue(photo, "Exif.GPSInfo.GPSLatitude"), c.stored);
        EXPECT_EQ(exivValue(photo, "Exif.GPSInfo.GPSLongitude"), c.stored);
    }
}

TEST(ExifGps, FilesThatGetNoGps)
{
    TempFolder dir;
    const std::string noExif = dir.file("plain.jpg");
    makeJpeg(noExif, {});
    const std::string png = dir.file("picture.png");
    ASSERT_TRUE(run("convert -size 8x8 xc:green '" + png + "'").empty());
    const std::string notPicture = dir.write("notes.jpg", "not a picture at all");
    const std::string damaged =
        dir.write("damaged.jpg", std::string("\xFF\xD8\xFF\xE1\x00\x02", 6));
    ASSERT_EQ(::mkfifo(dir.file("pipe.jpg").c_str(), 0600), 0);
    // An APP1 segment whose identifier is not "Exif\0\0" is no EXIF block to the metadata
    // library: GPS fields written into it would be found by no reader.
    const std::string otherIdentifier = dir.file("other-identifier.jpg");
    makeJpeg(otherIdentifier, kCameraFields);
    std::string bytes = readFile(otherIdentifier);
    const size_t identifier = bytes.find(std::string("Exif\0\0", 6));
    ASSERT_NE(identifier, std::string::npos);
    bytes[identifier + 5] = '@';
    dir.write("other-identifier.jpg", bytes);

    for (const std::string& file : {noExif, png, notPicture, damaged, dir.file("pipe.jpg"),
                                    dir.file("missing.jpg"), dir.path(), otherIdentifier}) {
        const std::string before = file == dir.file("pipe.jpg") ? "" : readFile(file);
        EXPECT_FALSE(writeJpegGps(file, position("N", {1, 2, 3}, "E", {4, 5, 6}))) << file;
        EXPECT_EQ(file == dir.file("pipe.jpg") ? "" : readFile(file), before) << file;
        if (file != dir.file("missing.jpg")) {
            EXPECT_FALSE(readJpegExif(file).HasExifData) << file; // and the pipe does not block
        }
    }
    EXPECT_THROW(readJpegExif(dir.file("missing.jpg")), std::runtime_error);
}

TEST(ExifGps, ReadOnlyPhotographRaisesAndStaysUnchanged)
{
    TempFolder dir;
    const std::string photo = dir.file("photo.jpg");
    makeJpeg(photo, kCameraFields);
    ASSERT_EQ(::chmod(photo.c_str(), 0444), 0);
    const std::string before = readFile(photo);
    EXPECT_THROW(writeGps(photo, position("N", {1, 2, 3}, "E", {4, 5, 6})), PhotoWriteError);
    EXPECT_EQ(readFile(photo), before);
}

TEST(ExifGps, APhotographTooLargeToReadWholeIsRefused)
{
    // A real picture at its start, then a sparse stretch: it costs no disk, and read whole it
    // would exhaust the memory of the run that matches the photographs.
    TempFolder dir;
    const std::string photo = dir.file("huge.jpg");
    makeJpeg(photo, kCameraFields);
    const std::string start = readFile(photo);
    ASSERT_EQ(::truncate(photo.c_str(), off_t{64} << 30), 0);
    try {
        writeJpegGps(photo, position("N", {1, 2, 3}, "E", {4, 5, 6})); // not decoded: refused
        ADD_FAILURE() << "no error";
    } catch (const PhotoWriteError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "The GPS fields could not be written into the photograph \"" + photo +
                      "\". It is larger than 128 MiB, more than any "
                      "photograph");
    }
    struct stat st {};
    ASSERT_EQ(::stat(photo.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, off_t{64} << 30);
    std::string head(start.size(), '\0');
    std::ifstream(photo, std::ios::binary)
        .read(head.data(), static_cast<std::streamsize>(head.size()));
    EXPECT_EQ(head, start);
}

// Room for the GPS fields is about 150 bytes; the library gives up tags when the block passes
// 65535 bytes.
constexpr size_t kNearlyFullSegment = 65480;

TEST(ExifGps, NoTagIsDroppedToMakeRoom)
{
    struct Case {
        const char* what;
        const char* thumbnail; // its size in pixels, none when empty
        const char* grownTag;
        size_t segmentLength;
        bool fits;
    } cases[] = {
        {"thumbnail and UserComment", "170x128", "Exif.Photo.UserComment Comment",
         kNearlyFullSegment, false},
        {"ImageDescription", "", "Exif.Image.ImageDescription Ascii", kNearlyFullSegment, false},
        {"room left", "170x128", "Exif.Photo.UserComment Comment", 60000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const std::string photo = dir.file("photo.jpg");
        makeJpeg(photo, kCameraFields);
        if (*c.thumbnail)
            insertThumbnail(photo, c.thumbnail);
        growExifSegmentTo(photo, c.grownTag, c.segmentLength);
        const std::string before = readFile(photo);
        const std::vector<std::string> kept = keptMetadata(photo);
        ASSERT_GT(kept.size(), 3u);
        const GpsPosition p = position("N", {1, 2, 3}, "E", {4, 5, 6});
        if (c.fits) {
            ASSERT_TRUE(writeGps(photo, p));
            EXPECT_EQ(keptMetadata(photo), kept);
            EXPECT_EQ(exivValue(photo, "Exif.GPSInfo.GPSLatitudeRef"), "N");
            continue;
        }
        try {
            writeGps(photo, p);
            ADD_FAILURE() << "written, " << readFile(photo).size() << " bytes left of "
                          << before.size();
        } catch (const PhotoWriteError& e) {
            EXPECT_NE(std::string(e.what()).find(photo), std::string::npos) << e.what();
        }
        EXPECT_EQ(readFile(photo), before);
    }
}

TEST(ExifGps, ABlockThatWouldNoLongerFitItsSegmentIsRefused)
{
    TempFolder dir;
    const std::string photo = dir.file("photo.jpg");
    makeJpegWithoutRoomForGps(photo, kCameraFields);
    const std::string before = readFile(photo);

    const std::string message = refusal(photo, position("N", {1, 2, 3}, "E", {4, 5, 6}));
    EXPECT_NE(message.find(". With the GPS fields its EXIF block would take "), std::string::npos)
        << message;
    EXPECT_NE(message.find(" bytes, more than the 65,533 a JPEG segment holds"), std::string::npos)
        << message;
    EXPECT_TRUE(readFile(photo) == before) << "the photograph changed";
}

TEST(ExifGps, ADamagedExifBlockIsNotWrittenInto)
{
    // The first directory's link to a next one points past the end of the block: the library
    // reads the rest but would write back only what it read.
    TempFolder dir;
    const std::string photo = dir.file("photo.jpg");
    makeJpeg(photo, kCameraFields);
    std::string bytes = readFile(photo);
    const size_t tiff = exifSegment(bytes).offset + 10; // after the marker, length and "Exif\0\0"
    ASSERT_EQ(bytes.substr(tiff, 2), "II");
    auto le = [&](size_t at, int n) {
        uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
        return v;
    };
    const size_t ifd0 = tiff + le(tiff + 4, 4);
    const size_t next = ifd0 + 2 + 12 * le(ifd0, 2);
    bytes.replace(next, 4, "\xF0\xFF\xFF\x7F");
    std::ofstream(photo, std::ios::binary | std::ios::trunc) << bytes;
    ASSERT_TRUE(readJpegExif(photo).HasExifData);

    EXPECT_NE(refusal(photo, position("N", {1, 2, 3}, "E", {4, 5, 6}))
                  .find("The metadata library cannot read all of its EXIF block: "),
              std::string::npos);
    EXPECT_TRUE(readFile(photo) == bytes) << "the photograph changed";
}

TEST(ExifGps, ATagThatWouldChangeIsNamed)
{
    // The photograph's latitude is stored where its artist's name is: writing the latitude there
    // would change the name, which the check finds and names, without guessing why. Also where
    // the latitude lies after the NUL that ends the name as shown: a reader that takes the whole
    // stored text would read other bytes.
    const struct {
        const char* what;
        size_t latitudeAt; // from the start of the name
        size_t nulAt;      // a NUL put into the name; 0 for none
        const char* shown;
    } cases[] = {
        {"over the name", 0, 0, "Ann Artist of the Harbour Club"},
        {"after the NUL that ends the name", 4, 3, "Ann"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExifBlockSpec spec;
        spec.gps = ExifBlockSpec::Gps::AllFields;
        spec.extraFields = {"0x013B 2 Ann Artist of the Harbour Club"};
        std::string segment = exifSegmentBytes(spec);
        const size_t artist = segment.find("Ann Artist");
        const size_t latitude = segment.find(std::string("\x02\0\x05\0\x03\0\0\0", 8));
        ASSERT_NE(artist, std::string::npos);
        ASSERT_NE(latitude, std::string::npos);
        if (c.nulAt != 0)
            segment[artist + c.nulAt] = '\0';
        // Counted from the TIFF header.
        const uint32_t at = static_cast<uint32_t>(artist + c.latitudeAt - 10);
        segment.replace(latitude + 8, 4, {static_cast<char>(at), static_cast<char>(at >> 8), 0, 0});
        TempFolder dir;
        const std::string photo = dir.file("photo.jpg");
        makeJpegWithSegments(photo, segment);
        const std::string before = readFile(photo);
        ASSERT_EQ(exivValue(photo, "Exif.Image.Artist"), c.shown);

        EXPECT_EQ(refusal(photo, position("N", {24, 7, 24.44}, "E", {121, 30, 0})),
                  "The GPS fields could not be written into the photograph \"" + photo +
                      "\". With the GPS fields its EXIF block would change Exif.Image.Artist");
        EXPECT_TRUE(readFile(photo) == before) << "the photograph changed";
    }
}

TEST(ExifGps, WrittenFieldsPassValidation)
{
    // An empty reference is what the record holds; exiftool calls it an unknown value.
    const struct {
        const char* ns;
        const char* ew;
        size_t unknownValues;
    } cases[] = {{"N", "E", 0}, {"S", "W", 0}, {"", "", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ns) + c.ew);
        TempFolder dir;
        const std::string photo = dir.file("photo.jpg");
        makeJpeg(photo, kCameraFields);
        const std::vector<std::string> before = validationWarnings(photo);
        ASSERT_TRUE(writeGps(photo, position(c.ns, {24, 7, 24.44}, c.ew, {121, 30, 0})));
        size_t unknownValues = 0;
        for (const std::string& warning : validationWarnings(photo)) {
            if (warning.find("Unknown value for GPS:GPS") != std::string::npos) {
                ++unknownValues;
            } else if (warning.rfind("Validate ", 0) != 0) { // the count of them
                EXPECT_NE(std::find(before.begin(), before.end(), warning), before.end())
                    << warning;
            }
        }
        EXPECT_EQ(unknownValues, c.unknownValues);
        EXPECT_EQ(exivValue(photo, "Exif.GPSInfo.GPSLatitudeRef"), c.ns);
    }
}

TEST(ExifGps, SecondExifBlockNeverHidesTheWrite)
{
    TempFolder dir;
    const std::string photo = dir.file("photo.jpg");
    makeJpeg(photo, kCameraFields);
    const std::string other = dir.file("other.jpg");
    makeJpeg(other, {"Exif.Image.Model Ascii Other", "Exif.GPSInfo.GPSLatitudeRef Ascii S",
                     "Exif.GPSInfo.GPSLatitude Rational 9/1 9/1 9/1"});
    addSecondExifSegment(photo, other);
    const std::string before = readFile(photo);

    try {
        ASSERT_TRUE(writeGps(photo, position("N", {24, 7, 24.44}, "E", {121, 30, 0})));
        EXPECT_EQ(exivValue(photo, "Exif.GPSInfo.GPSLatitude"),
                  "24000000/1000000 7000000/1000000 24440000/1000000");
        // As exiftool reports the photograph when asked for one value of each tag.
        const std::string tool = run("exiftool -G1 -gps:all '" + photo + "'");
        EXPECT_NE(tool.find("North"), std::string::npos) << tool;
        EXPECT_EQ(tool.find("South"), std::string::npos) << tool;
        EXPECT_NE(tool.find("24 deg 7' 24.44\""), std::string::npos) << tool;
    } catch (const PhotoWriteError& e) {
        EXPECT_NE(std::string(e.what()).find(photo), std::string::npos) << e.what();
        EXPECT_EQ(readFile(photo), before);
    }
}

TEST(ExifGps, PictureDataIsNeverMisplaced)
{
    // A reserved JPEG segment right after the first one leads the library to write the picture
    // data inside that segment: the picture would be lost while the GPS fields read back.
    TempFolder dir;
    const std::string photo = dir.file("photo.jpg");
    makeJpeg(photo, kCameraFields);
    std::string bytes = readFile(photo);
    const size_t afterFirst = 4 + ((size_t{static_cast<unsigned char>(bytes[4])} << 8) |
                                   static_cast<unsigned char>(bytes[5]));
    bytes.insert(afterFirst, std::string("\xFF\xF2\x00\x9E", 4) + std::string(156, '\0'));
    std::ofstream(photo, std::ios::binary) << bytes;

    try {
        writeGps(photo, position("N", {24, 7, 24.44}, "E", {121, 30, 0}));
        ADD_FAILURE() << "written although the picture data moved";
    } catch (const PhotoWriteError& e) {
        EXPECT_NE(std::string(e.what()).find(photo), std::string::npos) << e.what();
    }
    EXPECT_EQ(readFile(photo), bytes);
}

TEST(ExifGps, HeaderIsReadAsDecodersReadIt)
{
    // What may stand between the segments before the picture data, as decoders take it: the
    // write either keeps the picture and sets the GPS fields, or changes nothing.
    enum Outcome { Written, Refused, PassedOver };
    const struct {
        const char* what;
        unsigned char before; // the marker of the segment it is put in front of
        std::string inserted;
        Outcome outcome;
    } cases[] = {
        {"a stray byte and a number-of-lines segment", 0xDB, std::string("\0\xFF\xDC\0\4\0\x08", 7),
         Written},
        {"fill bytes", 0xDB, "\xFF\xFF\xFF", Written},
        {"stray bytes ending in a fill byte", 0xC0, std::string("ab\xFF\0", 4), Written},
        {"markers without a length", 0xDB, "\xFF\xD0\xFF\x01\xFF\xD7", Written},
        {"a second start of image", 0xDB, "\xFF\xD8", Refused},
        {"an end of image", 0xC4, "\xFF\xD9", Refused},
        {"a marker decoders reject", 0xDB, std::string("\xFF\xC8\0\2", 4), Refused},
        // The metadata library cannot read it: passed over like a photograph without EXIF.
        {"a segment running past the end", 0xDB, "\xFF\xFE\xFF\xF0", PassedOver},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const std::string photo = dir.file("photo.jpg");
        makeJpeg(photo, kCameraFields);
        const std::string bytes = insertedBeforeSegment(photo, c.before, c.inserted);
        std::ofstream(photo, std::ios::binary | std::ios::trunc) << bytes;
        const std::vector<std::string> kept = keptMetadata(photo);
        const GpsPosition p = position("N", {24, 7, 24.44}, "E", {121, 30, 0});
        if (c.outcome == Written) {
            ASSERT_TRUE(writeGps(photo, p));
            EXPECT_EQ(exivValue(photo, "Exif.GPSInfo.GPSLatitude"),
                      "24000000/1000000 7000000/1000000 24440000/1000000");
            EXPECT_EQ(keptMetadata(photo), kept);
            continue;
        }
        if (c.outcome == Refused)
            EXPECT_NE(refusal(photo, p).find("Its JPEG header cannot be checked"),
                      std::string::npos);
        else
            EXPECT_FALSE(writeGps(photo, p));
        EXPECT_TRUE(readFile(photo) == bytes) << "the photograph changed";
    }
}

TEST(ExifGps, StrayByteNeverHidesASecondExifBlock)
{
    TempFolder dir;
    const std::string photo = dir.file("photo.jpg");
    makeJpeg(photo, kCameraFields);
    const std::string other = dir.file("other.jpg");
    makeJpeg(other, {"Exif.Image.Model Ascii Other", "Exif.GPSInfo.GPSLatitudeRef Ascii S"});
    const std::string second = readFile(other).substr(exifSegment(readFile(other)).offset,
                                                      exifSegment(readFile(other)).length);
    const std::string bytes = insertedBeforeSegment(photo, 0xDB, std::string(1, '\0') + second);
    std::ofstream(photo, std::ios::binary | std::ios::trunc) << bytes;

    EXPECT_NE(refusal(photo, position("N", {1, 2, 3}, "E", {4, 5, 6}))
                  .find("It holds more than one EXIF block"),
              std::string::npos);
    EXPECT_TRUE(readFile(photo) == bytes) << "the photograph changed";
}

TEST(ExifGps, ASaveByAnotherProgramMeanwhileIsKept)
{
    // What another program may do to the photograph between our read and our rename.
    const struct {
        const char* what;
        std::function<void(const std::string&)> save;
    } cases[] = {
        {"appended", [](const std::string& f) { std::ofstream(f, std::ios::app) << "edit"; }},
        {"rewritten in place, same size",
         [](const std::string& f) {
             std::string bytes = readFile(f);
             bytes[bytes.size() - 3] ^= 0x55;
             std::ofstream(f, std::ios::binary | std::ios::trunc) << bytes;
         }},
        {"replaced by rename",
         [](const std::string& f) {
             std::string bytes = readFile(f);
             std::ofstream(f + ".new", std::ios::binary) << bytes << "edit";
             ASSERT_EQ(::rename((f + ".new").c_str(), f.c_str()), 0);
         }},
    };
    // When it does: while the new file is made (the write's own hook), or in the last moment
    // before the new file takes the photograph's place (caught at the system call).
    enum Moment { WhileMade, RightBeforeTheRename };
    for (const auto& c : cases) {
        for (Moment moment : {WhileMade, RightBeforeTheRename}) {
            SCOPED_TRACE(std::string(c.what) +
                         (moment == WhileMade ? ", while made" : ", right before the rename"));
            TempFolder dir;
            const std::string photo = dir.file("photo.jpg");
            makeJpeg(photo, kCameraFields);
            std::string saved;
            auto save = [&] {
                c.save(photo);
                saved = readFile(photo);
            };
            FileCallHooks hooks;
            if (moment == RightBeforeTheRename)
                hooks.beforeNextRename(save);
            try {
                writeGps(photo, position("N", {1, 2, 3}, "E", {4, 5, 6}),
                         moment == WhileMade ? std::function<void()>(save) : nullptr);
                ADD_FAILURE() << "the write reported success";
            } catch (const PhotoWriteError& e) {
                EXPECT_NE(std::string(e.what()).find(photo), std::string::npos) << e.what();
            }
            EXPECT_FALSE(saved.empty()) << "the other program never saved";
            EXPECT_TRUE(readFile(photo) == saved) << "the other program's save is lost";
            EXPECT_EQ(countOf(run("ls -A '" + dir.path() + "'"), ".photo.jpg."), 0u)
                << "a temporary file is left";
        }
    }
}

TEST(ExifGps, ARepointedLinkCannotRedirectTheWrite)
{
    // The photograph is named through a link that another program points elsewhere while the
    // GPS fields are written: the file read is the file written, the other one stays as it was.
    const struct {
        const char* what;
        const char* link;  // what the photograph is named by, a link to `first`
        const char* first; // read through the link
        const char* other; // where the link points afterwards
        const char* name;  // the photograph's name through the link
    } cases[] = {
        {"a link to the photograph", "link.jpg", "a.jpg", "b.jpg", "link.jpg"},
        {"a link to its folder", "album", "cardA", "cardB", "album/p.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const bool folders = std::string(c.name).find('/') != std::string::npos;
        const std::string first = folders ? dir.file(c.first) + "/p.jpg" : dir.file(c.first);
        const std::string other = folders ? dir.file(c.other) + "/p.jpg" : dir.file(c.other);
        if (folders) {
            ASSERT_EQ(::mkdir(dir.file(c.first).c_str(), 0755), 0);
            ASSERT_EQ(::mkdir(dir.file(c.other).c_str(), 0755), 0);
        }
        makeJpeg(first, kCameraFields);
        makeJpeg(other, {"Exif.Image.Model Ascii Other"});
        const std::string otherBefore = readFile(other);
        const std::string link = dir.file(c.link);
        ASSERT_EQ(::symlink(dir.file(c.first).c_str(), link.c_str()), 0);

        ASSERT_TRUE(
            writeGps(dir.file(c.name), position("N", {24, 7, 24.44}, "E", {121, 30, 0}), [&] {
                ASSERT_EQ(::unlink(link.c_str()), 0);
                ASSERT_EQ(::symlink(dir.file(c.other).c_str(), link.c_str()), 0);
            }));
        EXPECT_EQ(exivValue(first, "Exif.GPSInfo.GPSLatitudeRef"), "N");
        EXPECT_EQ(exivValue(first, "Exif.Image.Model"), "TestCam 9");
        EXPECT_TRUE(readFile(other) == otherBefore) << "the other photograph was written";
    }
}

TEST(ExifGps, ThePhotographReachesTheDiskBeforeAndAfterItIsReplaced)
{
    TempFolder dir;
    const std::string photo = dir.file("photo.jpg");
    makeJpeg(photo, kCameraFields);
    FileCallHooks hooks;
    ASSERT_TRUE(writeGps(photo, position("N", {1, 2, 3}, "E", {4, 5, 6})));

    // The new file is synced under its temporary name, then takes the photograph's place, then
    // the folder that now names it is synced.
    const std::vector<std::string> calls = hooks.calls();
    const auto replaced = std::find_if(calls.begin(), calls.end(), [](const std::string& call) {
        return call.rfind("exchange .photo.jpg.", 0) == 0 && call.size() > 10 &&
               call.substr(call.size() - 10) == " photo.jpg";
    });
    ASSERT_NE(replaced, calls.end()) << testing::PrintToString(calls);
    const std::string temporary = replaced->substr(9, replaced->size() - 19);
    const std::string folder = std::filesystem::canonical(dir.path()).string();
    EXPECT_NE(std::find(calls.begin(), replaced, "fsync " + folder + "/" + temporary), replaced)
        << testing::PrintToString(calls);
    EXPECT_NE(std::find(replaced, calls.end(), "fsync " + folder), calls.end())
        << testing::PrintToString(calls);
}

TEST(ExifGps, AFileSystemThatCannotExchangeFilesStillTakesTheGpsFields)
{
    // exFAT memory cards and network folders cannot exchange two names in one step.
    TempFolder dir;
    const std::string photo = dir.file("photo.jpg");
    makeJpeg(photo, kCameraFields);
    FileCallHooks hooks;
    hooks.failNextExchange(EINVAL);
    ASSERT_TRUE(writeGps(photo, position("N", {1, 2, 3}, "E", {4, 5, 6})));
    EXPECT_EQ(exivValue(photo, "Exif.GPSInfo.GPSLatitudeRef"), "N");
    EXPECT_EQ(countOf(run("ls -A '" + dir.path() + "'"), ".photo.jpg."), 0u)
        << "a temporary file is left";
}

TEST(ExifGps, AVersionThatCannotGoBackIsNamedWithWhatThePhotographNowHolds)
{
    // Another program saves the photograph while it is exchanged with the new file; giving that
    // version its name back then fails. The photograph's name keeps the GPS fields.
    TempFolder dir;
    const std::string photo = dir.file("photo.jpg");
    makeJpeg(photo, kCameraFields);
    std::string saved;
    FileCallHooks hooks;
    hooks.beforeNextRename([&] {
        std::ofstream(photo, std::ios::binary | std::ios::app) << "edit";
        saved = readFile(photo);
        hooks.beforeNextRename([&] { hooks.failNextExchange(EIO); });
    });
    try {
        writeGps(photo, position("N", {1, 2, 3}, "E", {4, 5, 6}));
        ADD_FAILURE() << "the write reported success";
    } catch (const std::runtime_error& e) {
        const std::string kept =
            std::filesystem::canonical(dir.path()).string() + "/photo.jpg.other-version";
        EXPECT_EQ(std::string(e.what()),
                  "Another program saved the photograph \"" + photo +
                      "\" while the GPS fields were being written into it, and that version "
                      "could not be put back (Input/output error). \"" +
                      photo +
                      "\" now holds the photograph as it was read, with the GPS fields; the "
                      "file \"" +
                      kept + "\" holds the other program's version.");
    }
    EXPECT_EQ(exivValue(photo, "Exif.GPSInfo.GPSLatitudeRef"), "N");
    EXPECT_EQ(exivValue(photo, "Exif.Image.Model"), "TestCam 9");
    EXPECT_FALSE(saved.empty()) << "the other program never saved";
    EXPECT_TRUE(readFile(photo + ".other-version") == saved) << "the other program's save is lost";
}

TEST(ExifGps, ExtendedAttributesAndTheAccessListAreKept)
{
    TempFolder dir;
    const std::string photo = dir.file("photo.jpg");
    makeJpeg(photo, kCameraFields);
    // An access list giving user 4242 read access: owner rw, user 4242 r, group r, mask rw,
    // others r (version 2, then tag, permissions and id of each entry, little-endian).
    auto entry = [](uint16_t tag, uint16_t perm, uint32_t id) {
        std::string e(8, '\0');
        std::memcpy(e.data(), &tag, 2);
        std::memcpy(e.data() + 2, &perm, 2);
        std::memcpy(e.data() + 4, &id, 4);
        return e;
    };
    const std::string acl = std::string("\x02\0\0\0", 4) + entry(0x01, 6, ~0u) +
                            entry(0x02, 4, 4242) + entry(0x04, 4, ~0u) + entry(0x10, 6, ~0u) +
                            entry(0x20, 4, ~0u);
    const std::map<std::string, std::string> attributes = {
        {"user.xdg.tags", "golf,holiday"},
        {"user.rating", std::string("\x05\0", 2)},
        {"system.posix_acl_access", acl},
    };
    for (const auto& [name, value] : attributes)
        ASSERT_EQ(::setxattr(photo.c_str(), name.c_str(), value.data(), value.size(), 0), 0)
            << name << ": " << std::strerror(errno);
    struct stat before {};
    ASSERT_EQ(::stat(photo.c_str(), &before), 0);

    ASSERT_TRUE(writeGps(photo, position("N", {1, 2, 3}, "E", {4, 5, 6})));
    for (const auto& [name, value] : attributes) {
        std::string kept(256, '\0');
        const ssize_t n = ::getxattr(photo.c_str(), name.c_str(), kept.data(), kept.size());
        ASSERT_GE(n, 0) << name << ": " << std::strerror(errno);
        kept.resize(static_cast<size_t>(n));
        EXPECT_TRUE(kept == value) << name;
    }
    struct stat after {};
    ASSERT_EQ(::stat(photo.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
}

TEST(ExifGps, APhotographWithTwoNamesIsNeverSplit)
{
    TempFolder dir;
    const std::string photo = dir.file("photo.jpg");
    makeJpeg(photo, kCameraFields);
    ASSERT_EQ(::link(photo.c_str(), dir.file("same.jpg").c_str()), 0);
    const std::string before = readFile(photo);
    EXPECT_NE(refusal(photo, position("N", {1, 2, 3}, "E", {4, 5, 6})).find("hard links"),
              std::string::npos);
    EXPECT_TRUE(readFile(photo) == before) << "the photograph changed";
    struct stat st {};
    ASSERT_EQ(::stat(photo.c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, 2u) << "the names were split";
}

TEST(ExifGps, TheLongestNameAFileSystemAllows)
{
    std::string accented = "ab";
    for (int i = 0; i < 124; ++i)
        accented += "\xC3\xA9"; // two bytes each
    // 254 bytes each; the second is cut for the temporary name inside one of its characters.
    for (const std::string& name : {std::string(250, 'x') + ".jpg", accented + ".jpg"}) {
        SCOPED_TRACE(name.size());
        TempFolder dir;
        const std::string photo = dir.file(name);
        makeJpeg(photo, kCameraFields);
        FileCallHooks hooks;
        ASSERT_TRUE(writeGps(photo, position("N", {1, 2, 3}, "E", {4, 5, 6})));
        EXPECT_EQ(exivValue(photo, "Exif.GPSInfo.GPSLatitudeRef"), "N");
        EXPECT_EQ(run("ls -A '" + dir.path() + "' | wc -l"), "1\n") << "a temporary file is left";
        // The temporary name holds no half of a character.
        const std::vector<std::string> calls = hooks.calls();
        const auto exchange = std::find_if(calls.begin(), calls.end(), [](const std::string& c) {
            return c.rfind("exchange ", 0) == 0;
        });
        ASSERT_NE(exchange, calls.end());
        const std::string temporary = exchange->substr(9, exchange->find(' ', 9) - 9);
        EXPECT_LE(temporary.size(), 255u);
        EXPECT_EQ(QString::fromUtf8(temporary).toUtf8().toStdString(), temporary);
    }
}

TEST(ExifDateTime, CaptureTimeByPosition)
{
    struct Case {
        const char* text;
        TDateTime expected;
    } cases[] = {
        {"2008:05:12 14:33:20", encodeDateTime(2008, 5, 12, 14, 33, 20)},
        {"2008-05-12T14.33.20", encodeDateTime(2008, 5, 12, 14, 33, 20)},
        {" 208:05:12 14:33:20", encodeDateTime(208, 5, 12, 14, 33, 20)},  // leading blanks
        {"$7D8:05:12 14:33:20", encodeDateTime(2008, 5, 12, 14, 33, 20)}, // hexadecimal year
        {"2008:05:12 14:33:2", 0},                                        // 18 characters
        {"2008:05:12 14:33:2x", 0},
        {"2008:05:12 14:33:2 ", 0}, // a trailing blank
        {"2008:-1:12 14:33:20", 0},
        {"    :  :     :  :  ", 0}, // the EXIF form of an unknown time
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exifCaptureTime(c.text), c.expected) << c.text;
    for (const char* outside : {"2008:13:12 14:33:20", "0000:00:00 00:00:00", "2008:04:31 10:00:00",
                                "2008:05:12 24:00:00", "2008:-2:12 14:33:20"})
        EXPECT_THROW(exifCaptureTime(outside), std::invalid_argument) << outside;
}

TEST(ExifDateTime, LabelReading)
{
    EXPECT_EQ(colonDateTime("2008:05:12 14:33:20"), encodeDateTime(2008, 5, 12, 14, 33, 20));
    EXPECT_EQ(colonDateTime("2008:5:12 14:33"), encodeDateTime(2008, 5, 12, 14, 33, 0));
    EXPECT_EQ(colonDateTime("2008:05:12"), encodeDateTime(2008, 5, 12));
    for (const char* bad : {"", "2008:13:40 10:00:00", "2008/05/12 14:33:20", "2008:05:12 14",
                            "    :  :     :  :  ", "2008:05:12 14:33:20x"})
        EXPECT_THROW(colonDateTime(bad), ConvertError) << bad;
}
