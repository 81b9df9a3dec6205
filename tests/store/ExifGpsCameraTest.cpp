// GPS fields written into photographs as cameras make them: every maker's note, either byte
// order, GPS directories and thumbnails, pictures with further pictures after them. Every tag is
// compared as exiftool reads it, before and after.
#include "ExifBlockFixture.h"
#include "ExifGps.h"
#include "PhotoTestUtil.h"
#include "StoreTestUtil.h"

#include <fstream>
#include <gtest/gtest.h>
#include <set>

using namespace corvanta;
using namespace corvanta::test;

namespace {

// exiftool's reading of the fields the write sets.
const std::vector<std::string> kWrittenAsRead = {
    "[GPS] GPSLatitude : 24 deg 7' 24.44\"", "[GPS] GPSLatitudeRef : North",
    "[GPS] GPSLongitude : 121 deg 30' 0.00\"", "[GPS] GPSLongitudeRef : East",
    "[GPS] GPSVersionID : 2.2.0.0"};

std::string groupAndName(const std::string& line)
{
    const size_t group = line.find(']');
    const size_t nameStart = line.find_first_not_of(' ', group + 1);
    const size_t nameEnd = line.find(' ', nameStart);
    return line.substr(0, group + 1) + " " + line.substr(nameStart, nameEnd - nameStart);
}

std::string withoutPadding(const std::string& line)
{
    const size_t colon = line.find(" : ");
    return groupAndName(line) + line.substr(colon);
}

// What a GPS write must keep: every tag but the five it sets and the file system's.
std::vector<std::string> keptTags(const std::vector<std::string>& lines)
{
    static const std::set<std::string> written = {
        "[GPS] GPSVersionID",    "[GPS] GPSLatitudeRef", "[GPS] GPSLatitude",
        "[GPS] GPSLongitudeRef", "[GPS] GPSLongitude",   "[ExifTool] ExifToolVersion"};
    std::vector<std::string> kept;
    for (const std::string& line : lines) {
        if (line.rfind("[System]", 0) != 0 && written.count(groupAndName(line)) == 0)
            kept.push_back(line);
    }
    return kept;
}

std::vector<std::string> gpsTags(const std::vector<std::string>& lines)
{
    std::vector<std::string> gps;
    for (const std::string& line : lines) {
        if (line.rfind("[GPS]", 0) == 0)
            gps.push_back(withoutPadding(line));
    }
    return gps;
}

bool holds(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// One photograph of the table: made, copied as it was, written.
struct Written {
    std::string photo, before;
    Maker maker = Maker::None;
};

} // namespace

TEST(ExifGpsCamera, EveryMakersNoteKeepsEveryValue)
{
    TempFolder dir;
    std::vector<Written> photos;
    for (bool bigEndian : {false, true}) {
        for (Maker maker : allMakers()) {
            ExifBlockSpec spec;
            spec.bigEndian = bigEndian;
            spec.maker = maker;
            if (maker == Maker::None) // as phones write it; the metadata library drops it
                spec.extraFields = {"0x0106 3 2"};
            const std::string name = (maker == Maker::None ? "phone" : makerFacts(maker).group) +
                                     (bigEndian ? "-MM" : "-II");
            Written w{dir.file(name + ".jpg"), dir.file(name + "-before.jpg"), maker};
            makeJpegWithSegments(w.photo, exifSegmentBytes(spec));
            std::ofstream(w.before, std::ios::binary) << readFile(w.photo);
            // The metadata library reads a note of this maker in the block's byte order, not in
            // the note's own: what it cannot read it cannot check, and the write is refused.
            if (maker == Maker::Olympus && bigEndian) {
                try {
                    writeJpegGps(w.photo, northEast());
                    ADD_FAILURE() << name << " written";
                } catch (const PhotoWriteError& e) {
                    EXPECT_EQ(e.reason(), "The metadata library cannot read all of its EXIF "
                                          "block: Directory Olympus2 with 512 entries considered "
                                          "invalid; not read.");
                }
                EXPECT_TRUE(readFile(w.photo) == readFile(w.before)) << "the photograph changed";
                continue;
            }
            try {
                EXPECT_TRUE(writeJpegGps(w.photo, northEast())) << name;
            } catch (const std::exception& e) {
                ADD_FAILURE() << name << ": " << e.what();
            }
            photos.push_back(w);
        }
    }
    std::vector<std::string> files;
    for (const Written& w : photos) {
        files.push_back(w.before);
        files.push_back(w.photo);
    }
    const auto tags = exiftoolTags(files);
    for (const Written& w : photos) {
        const Maker maker = w.maker;
        SCOPED_TRACE(w.photo);
        const std::vector<std::string>& before = tags.at(w.before);
        const std::vector<std::string>& after = tags.at(w.photo);
        // The note is one exiftool reads.
        if (maker != Maker::None) {
            EXPECT_TRUE(std::any_of(before.begin(), before.end(), [&](const std::string& line) {
                return line.rfind("[" + makerFacts(maker).group + "]", 0) == 0 &&
                       line.find(" : " + makerFacts(maker).value) != std::string::npos;
            })) << testing::PrintToString(before);
        } else {
            EXPECT_TRUE(holds(before, "[IFD0]          PhotometricInterpretation       : RGB"))
                << testing::PrintToString(before);
        }
        EXPECT_EQ(keptTags(after), keptTags(before));
        EXPECT_EQ(gpsTags(after), kWrittenAsRead);
    }
}

TEST(ExifGpsCamera, GpsDirectoriesAndThumbnails)
{
    std::string thumbnail;
    {
        TempFolder dir;
        makeJpeg(dir.file("thumb.jpg"), {});
        thumbnail = readFile(dir.file("thumb.jpg"));
    }
    using Gps = ExifBlockSpec::Gps;
    const struct {
        const char* what;
        Maker maker;
        bool bigEndian;
        Gps gps;
        bool thumbnail;
        bool sameSize; // the GPS directory takes the new values where the old ones stand
        const char* slack = "";
    } cases[] = {
        {"an odd number of bytes after the block", Maker::Minolta, false, Gps::None, false, false,
         "\xFF"},
        {"no GPS directory, a thumbnail", Maker::Sanyo, true, Gps::None, true, false},
        {"altitude and time stamp only", Maker::Canon, false, Gps::OtherFields, false, false},
        {"altitude and time stamp, a thumbnail", Maker::Ricoh, true, Gps::OtherFields, true, false},
        {"every field", Maker::Sony, false, Gps::AllFields, false, true},
        {"every field, a thumbnail", Maker::Panasonic, true, Gps::AllFields, true, true},
        {"coordinates of two values", Maker::Nikon, true, Gps::OtherTypes, false, false},
        {"coordinates of two values, a thumbnail", Maker::Olympus, false, Gps::OtherTypes, true,
         false},
    };
    TempFolder dir;
    std::vector<std::string> files;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExifBlockSpec spec;
        spec.maker = c.maker;
        spec.bigEndian = c.bigEndian;
        spec.gps = c.gps;
        spec.thumbnail = c.thumbnail ? thumbnail : "";
        spec.slack = c.slack;
        const std::string photo = dir.file(std::to_string(n) + ".jpg");
        const std::string before = dir.file(std::to_string(n++) + "-before.jpg");
        makeJpegWithSegments(photo, exifSegmentBytes(spec));
        std::ofstream(before, std::ios::binary) << readFile(photo);
        ASSERT_TRUE(writeJpegGps(photo, northEast()));
        const size_t once = readFile(photo).size();
        EXPECT_EQ(once == readFile(before).size(), c.sameSize) << once;
        // Written again, the photograph does not grow: the fields written take the new values.
        GpsPosition south = northEast();
        south.latitudeRef = "S";
        ASSERT_TRUE(writeJpegGps(photo, south));
        ASSERT_TRUE(writeJpegGps(photo, northEast()));
        EXPECT_EQ(readFile(photo).size(), once);
        if (c.thumbnail) {
            run("exiftool -b -ThumbnailImage '" + photo + "' > '" + photo + ".thumb'");
            EXPECT_TRUE(readFile(photo + ".thumb") == thumbnail) << "the thumbnail changed";
        }
        files.push_back(before);
        files.push_back(photo);
    }
    const auto tags = exiftoolTags(files);
    for (size_t i = 0; i < files.size(); i += 2) {
        SCOPED_TRACE(cases[i / 2].what);
        const std::vector<std::string>& before = tags.at(files[i]);
        const std::vector<std::string>& after = tags.at(files[i + 1]);
        EXPECT_EQ(keptTags(after), keptTags(before));
        std::vector<std::string> gps = gpsTags(after);
        // A directory of version 2.3 keeps it; the others get 2.2.
        const bool had23 =
            cases[i / 2].gps == Gps::AllFields || cases[i / 2].gps == Gps::OtherTypes;
        for (std::string written : kWrittenAsRead) {
            if (had23 && written == "[GPS] GPSVersionID : 2.2.0.0")
                written = "[GPS] GPSVersionID : 2.3.0.0";
            EXPECT_TRUE(holds(gps, written)) << written << " in " << testing::PrintToString(gps);
        }
        if (cases[i / 2].gps != Gps::None) { // the other GPS fields are kept, compared above
            EXPECT_TRUE(holds(gps, "[GPS] GPSAltitude : 123 m")) << testing::PrintToString(gps);
        }
    }
}

TEST(ExifGpsCamera, FurtherPicturesAreStillFound)
{
    // A camera's second picture (a preview, the other half of a stereo pair) follows the first,
    // found through the MPF index, whose offsets count from the index itself.
    std::string second;
    {
        TempFolder dir;
        run("convert -size 32x24 gradient:green-yellow -quality 80 '" + dir.file("2.jpg") + "'");
        second = readFile(dir.file("2.jpg"));
    }
    ASSERT_GT(second.size(), 100u);
    using Gps = ExifBlockSpec::Gps;
    enum Outcome { Written, Refused };
    const struct {
        const char* what;
        bool indexFirst; // the index stands before the EXIF block
        Gps gps;
        Outcome outcome;
    } cases[] = {
        {"index after the EXIF block", false, Gps::None, Written},
        {"index before the EXIF block, which grows", true, Gps::None, Refused},
        {"index before the EXIF block, which keeps its size", true, Gps::AllFields, Written},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const std::string photo = dir.file("photo.jpg");
        ExifBlockSpec spec;
        spec.gps = c.gps;
        const std::string exif = exifSegmentBytes(spec);
        makeJpeg(photo, {});
        const std::string picture = readFile(photo).substr(2); // after its start of image
        const size_t mpfSize = mpfSegmentBytes(0, 0, 0).size();
        const size_t firstSize = 2 + exif.size() + mpfSize + picture.size();
        const size_t indexAt = 2 + (c.indexFirst ? 0 : exif.size()) + kMpfHeaderInSegment;
        const std::string mpf = mpfSegmentBytes(firstSize, second.size(), firstSize - indexAt);
        const std::string bytes =
            "\xFF\xD8" + (c.indexFirst ? mpf + exif : exif + mpf) + picture + second;
        std::ofstream(photo, std::ios::binary) << bytes;
        const std::string extracted = photo + ".second";
        const std::string extract =
            "exiftool -b -MPImage2:PreviewImage '" + photo + "' > '" + extracted + "'";
        run(extract);
        ASSERT_TRUE(readFile(extracted) == second) << "the fixture's index misses the picture";

        if (c.outcome == Refused) {
            try {
                writeJpegGps(photo, northEast());
                ADD_FAILURE() << "written";
            } catch (const PhotoWriteError& e) {
                EXPECT_EQ(e.reason(), "Its index of further pictures (MPF) stands before its EXIF "
                                      "block, which the GPS fields make longer: the index would "
                                      "no longer find those pictures");
            }
            EXPECT_TRUE(readFile(photo) == bytes) << "the photograph changed";
            continue;
        }
        ASSERT_TRUE(writeJpegGps(photo, northEast()));
        EXPECT_EQ(exivValue(photo, "Exif.GPSInfo.GPSLatitudeRef"), "N");
        run(extract);
        EXPECT_TRUE(readFile(extracted) == second) << "the second picture is lost";
        EXPECT_EQ(readFile(photo).substr(readFile(photo).size() - second.size()), second);
    }
}

TEST(ExifGpsCamera, TheBlockPictureReadersReadIsTheOneCheckedAndRead)
{
    // An EXIF block inside a number-of-lines segment, which decoders pass over by its length:
    // the metadata library, which takes that segment for a marker alone, would read it instead
    // of the photograph's own block.
    TempFolder dir;
    const std::string hidden = dir.file("hidden.jpg");
    makeJpeg(hidden,
             {"Exif.Photo.DateTimeOriginal Ascii 2001:01:01 01:01:01",
              "Exif.GPSInfo.GPSVersionID Byte 2 2 0 0", "Exif.GPSInfo.GPSLatitudeRef Ascii N",
              "Exif.GPSInfo.GPSLatitude Rational 24000000/1000000 7000000/1000000 "
              "24440000/1000000",
              "Exif.GPSInfo.GPSLongitudeRef Ascii E",
              "Exif.GPSInfo.GPSLongitude Rational 121000000/1000000 30000000/1000000 "
              "0/1000000"});
    const Segment found = exifSegment(readFile(hidden));
    const std::string hiddenBlock = readFile(hidden).substr(found.offset, found.length);
    const size_t length = 2 + hiddenBlock.size();
    const std::string numberOfLines = std::string("\xFF\xDC", 2) + static_cast<char>(length >> 8) +
                                      static_cast<char>(length & 0xFF) + hiddenBlock;

    ExifBlockSpec spec; // the photograph's own block, with a field the library drops
    spec.extraFields = {"0x0106 3 2"};
    const std::string photo = dir.file("photo.jpg");
    makeJpegWithSegments(photo, numberOfLines + exifSegmentBytes(spec));
    EXPECT_EQ(readJpegExif(photo).DateTimeOriginal, "2009:05:12 08:00:10");

    ASSERT_TRUE(writeJpegGps(photo, northEast()));
    // The block decoders read, alone in a file.
    const std::string bytes = readFile(photo);
    const Segment own = exifSegment(bytes);
    const std::string alone = dir.file("alone.jpg");
    std::ofstream(alone, std::ios::binary)
        << "\xFF\xD8" + bytes.substr(own.offset, own.length) + "\xFF\xD9";
    EXPECT_EQ(exivValue(alone, "Exif.Image.PhotometricInterpretation"), "2");
    EXPECT_EQ(exivValue(alone, "Exif.GPSInfo.GPSLatitude"),
              "24000000/1000000 7000000/1000000 24440000/1000000");
    EXPECT_EQ(exivValue(alone, "Exif.Photo.DateTimeOriginal"), "2009:05:12 08:00:10");
    const PhotoExif read = readJpegExif(photo);
    EXPECT_EQ(read.DateTimeOriginal, "2009:05:12 08:00:10");
    EXPECT_EQ(read.GPSLatitudeRef, "N");

    // Segments of colour profile before them: the header is read on as far as it goes.
    const std::string profile =
        std::string("\xFF\xE2\xEA\x60ICC_PROFILE\0", 16) + std::string(60000 - 14, 'p');
    const std::string profiled = dir.file("profiled.jpg");
    makeJpegWithSegments(profiled, profile + profile + numberOfLines + exifSegmentBytes(spec));
    EXPECT_EQ(readJpegExif(profiled).DateTimeOriginal, "2009:05:12 08:00:10");
}

namespace {

// What the maker's note names as its preview, as exiv2 reads it from the file as a TIFF picture
// from the EXIF block's TIFF header on: where the offset leads, whatever stands there, without
// the search for a preview that exiftool makes behind a JPEG picture.
std::string notesPreview(const std::string& photo)
{
    const std::string bytes = readFile(photo);
    const std::string tiff = photo + ".tif";
    std::ofstream(tiff, std::ios::binary) << bytes.substr(exifSegment(bytes).offset + 10);
    return exivValue(tiff, "Exif.Sony1.PreviewImage");
}

std::string asExivBytes(const std::string& bytes)
{
    std::string text;
    for (unsigned char c : bytes)
        text += (text.empty() ? "" : " ") + std::to_string(c);
    return text;
}

} // namespace

TEST(ExifGpsCamera, APreviewAfterThePictureIsStillNamed)
{
    // As Sony stores it: a header of 32 bytes of its own, then a JPEG picture.
    std::string preview;
    {
        TempFolder dir;
        run("convert -size 40x30 gradient:blue-orange -quality 80 '" + dir.file("p.jpg") + "'");
        preview = std::string(32, '\x5A') + readFile(dir.file("p.jpg"));
    }
    using Gps = ExifBlockSpec::Gps;
    const struct {
        const char* what;
        bool bigEndian;
        Gps gps;
        bool grows;
    } cases[] = {
        {"no GPS directory: the block grows", false, Gps::None, true},
        {"no GPS directory, big-endian", true, Gps::None, true},
        {"only other GPS fields: a new GPS directory", true, Gps::OtherFields, true},
        {"a GPS directory that takes the fields in place", false, Gps::AllFields, false},
    };
    TempFolder dir;
    std::vector<std::string> files;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string photo = dir.file(std::to_string(files.size() / 2) + ".jpg");
        const std::string before = photo + "-before.jpg";
        ExifBlockSpec spec;
        spec.maker = Maker::Sony;
        spec.bigEndian = c.bigEndian;
        spec.gps = c.gps;
        const std::string bytes = jpegWithPreviewAfterPicture(spec, preview);
        std::ofstream(photo, std::ios::binary) << bytes;
        std::ofstream(before, std::ios::binary) << bytes;
        ASSERT_EQ(notesPreview(photo), asExivBytes(preview)) << "the fixture misses the preview";
        ASSERT_TRUE(writeJpegGps(photo, northEast()));
        EXPECT_EQ(readFile(photo).size() > bytes.size(), c.grows);
        EXPECT_EQ(notesPreview(photo), asExivBytes(preview)) << "the preview is lost";
        files.push_back(before);
        files.push_back(photo);
    }
    const auto tags = exiftoolTags(files);
    for (size_t i = 0; i < files.size(); i += 2) {
        SCOPED_TRACE(cases[i / 2].what);
        EXPECT_EQ(keptTags(tags.at(files[i + 1])), keptTags(tags.at(files[i])));
        EXPECT_TRUE(holds(gpsTags(tags.at(files[i + 1])), "[GPS] GPSLatitudeRef : North"));
    }

    // A note this writer does not lay out, whose preview the metadata library does not find in
    // the block alone: refused, where the preview would be lost.
    ExifBlockSpec spec;
    spec.maker = Maker::Canon;
    spec.make = "CASIO";
    const std::string photo = dir.file("unknown.jpg");
    const std::string bytes = jpegWithPreviewAfterPicture(spec, preview);
    std::ofstream(photo, std::ios::binary) << bytes;
    try {
        writeJpegGps(photo, northEast());
        ADD_FAILURE() << "written";
    } catch (const PhotoWriteError& e) {
        EXPECT_EQ(e.reason(), "The metadata library cannot read all of its EXIF block: Offset of "
                              "directory Casio, entry 0x2001 is out of bounds: Offset = "
                              "0x00000334; truncating the entry");
    }
    EXPECT_TRUE(readFile(photo) == bytes) << "the photograph changed";
}

TEST(ExifGpsCamera, TheGpsVersionIsNeverLowered)
{
    using Gps = ExifBlockSpec::Gps;
    const struct {
        const char* what;
        Gps gps;
        std::string version; // in a directory with every field
        bool positioningError;
        const char* written;
    } cases[] = {
        {"no GPS directory", Gps::None, "", false, "2.2.0.0"},
        {"version 2.2", Gps::AllFields, std::string("\2\2\0\0", 4), false, "2.2.0.0"},
        {"version 2.3", Gps::AllFields, std::string("\2\3\0\0", 4), false, "2.3.0.0"},
        {"version 2.4", Gps::AllFields, std::string("\2\4\0\0", 4), false, "2.4.0.0"},
        {"version 2.2 with a 2.3 field", Gps::AllFields, std::string("\2\2\0\0", 4), true,
         "2.3.0.0"},
        {"no version, a 2.3 field", Gps::AllFields, "", true, "2.3.0.0"},
        {"other fields only, a 2.3 field", Gps::OtherFields, "", true, "2.3.0.0"},
    };
    TempFolder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExifBlockSpec spec;
        spec.gps = c.gps;
        spec.gpsVersion = c.version;
        spec.positioningError = c.positioningError;
        const std::string photo = dir.file("photo.jpg");
        makeJpegWithSegments(photo, exifSegmentBytes(spec));
        ASSERT_TRUE(writeJpegGps(photo, northEast()));
        const auto tags = exiftoolTags({photo}).at(photo);
        EXPECT_TRUE(holds(gpsTags(tags), std::string("[GPS] GPSVersionID : ") + c.written))
            << testing::PrintToString(gpsTags(tags));
        for (const std::string& warning : validationWarnings(photo))
            EXPECT_EQ(warning.find("GPSVersionID"), std::string::npos) << warning;
    }
}
