/*
 * Tests for the binary course image. Each coordinate is a 4-byte float in little-endian order, and
 * a point takes 8 bytes: longitude, then latitude. A hole takes 1024 bytes, and the whole course
 * 32768. Empty points are filled with 0xFF, and the club bytes follow the course. BuildGolfImage
 * writes the image as temp.bin in the current folder and returns its path; courseImage returns the
 * bytes alone.
 */
#include "CourseImage.h"
#include "CurrentFolder.h"
#include "FileErrors.h"
#include "GolfTestGrid.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace corvanta;
using namespace corvanta::golf;
using namespace corvanta::golf::test;

namespace {

// Copies n bytes from offset; the caller keeps offset + n within the image.
std::vector<uint8_t> bytesOf(const std::vector<uint8_t>& image, size_t offset, size_t n = 4) {
    return {image.begin() + static_cast<long>(offset),
            image.begin() + static_cast<long>(offset + n)};
}

} // namespace

// SingleToHex gives the float's bytes from the most significant down; SwapHexBytes reverses the
// byte pairs into file order, so C2F30000 becomes 0000F3C2.
TEST(CourseImage, SingleHexInFileOrder) {
    struct Case {
        float value;
        const char* hex;
        const char* swapped;
    } cases[] = {
        {1.0f, "3F800000", "0000803F"},
        {-1.0f, "BF800000", "000080BF"},
        {0.0f, "00000000", "00000000"},
        {-121.5f, "C2F30000", "0000F3C2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SingleToHex(c.value), c.hex);
        EXPECT_EQ(SwapHexBytes(c.hex), c.swapped);
    }
}

TEST(CourseImage, GreenOfHoleOneWithA256ByteClub) {
    QTemporaryDir dir;
    CurrentFolder::set(dir.path().toStdString());
    CourseGrid grid = emptyCourse();
    setPoint(grid, 1, 0, "121.5", "E", "25.03", "N");
    std::vector<uint8_t> club(256);
    for (size_t i = 0; i < club.size(); ++i)
        club[i] = static_cast<uint8_t>(i);

    const std::string path = BuildGolfImage(grid, club);
    EXPECT_EQ(path, dir.filePath("temp.bin").toStdString());
    const std::string file = readWholeFile(path);
    const std::vector<uint8_t> image(file.begin(), file.end());
    // 32768 bytes of course plus the 256-byte club: 33024.
    ASSERT_EQ(image.size(), 33024u);
    // 121.5 east is 0x42F30000, stored least significant byte first.
    EXPECT_EQ(bytesOf(image, 0), (std::vector<uint8_t>{0x00, 0x00, 0xF3, 0x42}));
    float lat = 0;
    std::memcpy(&lat, image.data() + 4, 4);
    EXPECT_EQ(lat, 25.03f);
    EXPECT_TRUE(
        std::all_of(image.begin() + 8, image.begin() + 32768, [](uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(bytesOf(image, 32768, 256), club);
}

TEST(CourseImage, DirectionLettersGiveTheSign) {
    struct Case {
        const char* lon;
        const char* ew;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"121.5", "W", {0x00, 0x00, 0xF3, 0xC2}},   {"-121.5", "E", {0x00, 0x00, 0xF3, 0x42}},
        {"121.5", "w", {0x00, 0x00, 0xF3, 0xC2}},   {"-121.5", "e", {0x00, 0x00, 0xF3, 0x42}},
        {" -121.5 ", "", {0x00, 0x00, 0xF3, 0xC2}}, {"0", "E", {0x00, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        CourseGrid grid = emptyCourse();
        setPoint(grid, 2, 1, c.lon, c.ew, "1", "s");
        const std::vector<uint8_t> image = courseImage(grid, {});
        ASSERT_EQ(image.size(), 32768u);
        // Hole 2 starts at 1024 and point 1 is the second 8-byte record in it.
        const size_t record = 1024 + 8;
        // W makes the longitude negative and E positive, whatever sign the text has; letters of
        // either case count. With no letter the text's own sign stays, and surrounding blanks are
        // ignored.
        EXPECT_EQ(bytesOf(image, record), c.bytes) << c.lon << " " << c.ew;
        // Latitude 1 with "s" is -1.0, which is 0xBF800000 in file order.
        EXPECT_EQ(bytesOf(image, record + 4), (std::vector<uint8_t>{0x00, 0x00, 0x80, 0xBF}));
        EXPECT_EQ(bytesOf(image, 1024, 8), std::vector<uint8_t>(8, 0xFF)); // hole 2's green
    }
}

TEST(CourseImage, UnwritableFolderIsAnError) {
    CurrentFolder::set("/nonexistent-folder-for-golf-test");
    EXPECT_THROW(BuildGolfImage(emptyCourse(), {}), FileError);
}
