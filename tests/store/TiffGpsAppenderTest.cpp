// The GPS fields put into TIFF blocks whose structure cannot take them: each is refused with
// what is wrong, never read past its end.
#include "TiffGpsAppender.h"

#include <gtest/gtest.h>

using namespace corvanta;

namespace {

std::string le(uint32_t value, size_t width)
{
    std::string out;
    for (size_t i = 0; i < width; ++i)
        out += static_cast<char>(value >> (8 * i) & 0xFF);
    return out;
}

std::string entry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value)
{
    return le(tag, 2) + le(type, 2) + le(count, 4) + le(value, 4);
}

// A little-endian block: its header, then its first directory at 8.
std::string block(const std::vector<std::string>& entries, const std::string& after = "")
{
    std::string out =
        std::string("II*\0", 4) + le(8, 4) + le(static_cast<uint32_t>(entries.size()), 2);
    for (const std::string& e : entries)
        out += e;
    return out + le(0, 4) + after;
}

} // namespace

TEST(TiffGpsAppender, StructuresThatCannotTakeTheFieldsAreRefused)
{
    const std::string make = entry(0x010F, 2, 4, 0x00414243);
    const std::string gpsDirectory = le(0, 2) + le(0, 4); // no entries
    const struct {
        const char* what;
        std::string tiff;
        const char* problem;
    } cases[] = {
        {"no header", "II*\0", "it does not start with a TIFF header"},
        {"another mark", std::string("IM*\0", 4) + le(8, 4) + le(0, 2) + le(0, 4),
         "it does not start with a TIFF header"},
        {"first directory outside", std::string("II*\0", 4) + le(4000, 4) + le(0, 2) + le(0, 4),
         "its first directory lies outside it"},
        {"first directory cut off", block({make, make}).substr(0, 30),
         "its first directory runs past its end"},
        {"two GPS entries", block({entry(0x8825, 4, 1, 38), entry(0x8825, 4, 1, 38)}, gpsDirectory),
         "its first directory names more than one GPS directory"},
        {"a GPS entry of two values", block({entry(0x8825, 4, 2, 26)}, gpsDirectory),
         "its GPS entry is no directory offset"},
        {"a GPS entry of another type", block({entry(0x8825, 3, 1, 26)}, gpsDirectory),
         "its GPS entry is no directory offset"},
        {"GPS directory outside", block({entry(0x8825, 4, 1, 9000)}),
         "its GPS directory lies outside it"},
        {"GPS directory cut off", block({entry(0x8825, 4, 1, 26)}, le(3, 2)),
         "its GPS directory runs past its end"},
    };
    const std::vector<TiffField> fields = {{0, 1, std::string("\2\2\0\0", 4), {}},
                                           {2, 5, {}, {1, 1, 2, 1, 3, 1}}};
    for (const auto& c : cases) {
        const TiffWithGps result = tiffWithGps(c.tiff, fields);
        EXPECT_EQ(result.problem, c.problem) << c.what;
        EXPECT_TRUE(result.tiff.empty()) << c.what;
    }
    // A sound block with an empty GPS directory takes the fields.
    EXPECT_EQ(tiffWithGps(block({entry(0x8825, 4, 1, 26)}, gpsDirectory), fields).problem, "");
}

TEST(TiffGpsAppender, AGpsDirectoryNamedOutsideTheFirstDirectoryIsRefused)
{
    // Readers that take such a directory would go on reading the old position: re-pointing it
    // would guess at layouts no camera writes.
    const std::string gpsDirectory = le(0, 2) + le(0, 4);
    const std::string header = std::string("II*\0", 4) + le(8, 4);
    const std::string oneEntry = le(1, 2);
    const struct {
        const char* what;
        std::string tiff;
        const char* refusal;
    } cases[] = {
        {"the thumbnail's directory",
         header + oneEntry + entry(0x010F, 2, 4, 0x00414243) + le(26, 4) + oneEntry +
             entry(0x8825, 4, 1, 44) + le(0, 4) + gpsDirectory,
         "Besides its first directory, its thumbnail's directory names a GPS directory, from "
         "which other readers would still read the old position"},
        {"the Exif directory",
         header + oneEntry + entry(0x8769, 4, 1, 26) + le(0, 4) + oneEntry +
             entry(0x8825, 4, 1, 44) + le(0, 4) + gpsDirectory,
         "Besides its first directory, its Exif directory names a GPS directory, from which "
         "other readers would still read the old position"},
    };
    const std::vector<TiffField> fields = {{0, 1, std::string("\2\2\0\0", 4), {}}};
    for (const auto& c : cases) {
        const TiffWithGps result = tiffWithGps(c.tiff, fields);
        EXPECT_EQ(result.refusal, c.refusal) << c.what;
        EXPECT_TRUE(result.tiff.empty()) << c.what;
    }
}

TEST(TiffGpsAppender, WhatTheWriteWouldBreakIsRefused)
{
    // Without a GPS entry in the first directory the block grows: its header then names a copy
    // of the first directory, and what stands after the block moves by as much.
    const std::vector<TiffField> fields = {{0, 1, std::string("\2\2\0\0", 4), {}},
                                           {2, 5, {}, {1, 1, 2, 1, 3, 1}}};
    const struct {
        const char* what;
        std::string tiff;
        size_t following; // bytes of the file after the block
        const char* problem;
        const char* refusal;
    } cases[] = {
        {"a text stored over the header", block({entry(0x010F, 2, 8, 1)}), SIZE_MAX, "",
         "Its EXIF block stores a value over bytes that the GPS fields would change"},
        // The GPS fields are rewritten where they stand, under a value that runs on past the
        // block's end, where a reading of the block alone cannot see it whole.
        {"a value over the GPS fields, past the block's end",
         block({entry(0x02BC, 7, 100, 68), entry(0x8825, 4, 1, 38)},
               le(2, 2) + entry(0, 1, 4, 0x00000202) + entry(2, 5, 3, 68) + le(0, 4) + le(9, 4) +
                   le(1, 4) + le(9, 4) + le(1, 4) + le(9, 4) + le(1, 4)),
         SIZE_MAX, "", "Its EXIF block stores a value over bytes that the GPS fields would change"},
        {"data named past the end of the file", block({entry(0x02BC, 7, 8, 5000)}), 100,
         "it names data past the end of the file", ""},
        {"data named after the block, within the file", block({entry(0x02BC, 7, 8, 5000)}), 6000,
         "", ""},
        // The thumbnail's offset moves with what follows the block: a text stored over it would
        // read otherwise.
        {"a value over an offset that moves",
         block({entry(0x013B, 2, 12, 22), entry(0x0201, 4, 1, 5000)}), 6000, "",
         "Its EXIF block stores a value over bytes that the GPS fields would change"},
    };
    for (const auto& c : cases) {
        const TiffWithGps result = tiffWithGps(c.tiff, fields, c.following);
        EXPECT_EQ(result.problem, c.problem) << c.what;
        EXPECT_EQ(result.refusal, c.refusal) << c.what;
        EXPECT_EQ(result.tiff.empty(), *c.problem || *c.refusal) << c.what;
    }
}
