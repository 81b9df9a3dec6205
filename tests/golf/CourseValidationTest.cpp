/*
 * Tests for checking a course before it is used. IsValidCell takes a kind: 1 is a longitude within
 * ±180, 2 is E or W, 3 is a latitude within ±90, and 4 is N or S. parseCoordinate reads an
 * underflowing number as 0 and refuses one that overflows. ValidateGolfGrid walks each hole's
 * points from its green and reports whether the grid is valid, along with the first bad cell as
 * (column, row).
 */
#include "CourseValidation.h"
#include "CoordinateText.h"
#include "GolfTestGrid.h"

#include <functional>
#include <gtest/gtest.h>

using namespace corvanta::golf;
using namespace corvanta::golf::test;

// Kinds outside 1 to 4 accept nothing. Decimal exponents are allowed, but hex, inf, nan and a
// decimal comma are refused.
TEST(IsValidCell, AcceptsNumbersInRangeAndTheDirectionLetters) {
    struct Case {
        uint16_t kind;
        const char* text;
        bool valid;
    } cases[] = {
        {1, "180", true},
        {1, "-180", true},
        {1, "180.5", false},
        {1, "121.5", true},
        {1, "1000", false},
        {1, "+12", true},
        {1, "1.2e1", true},
        {1, "", false},
        {1, "0x10", false},
        {1, "inf", false},
        {1, "nan", false},
        {1, "12,5", false},
        {1, "1e999", false},
        {1, "abc", false},
        {3, "90", true},
        {3, "-90", true},
        {3, "90.01", false},
        {3, "-90.5", false},
        {2, "E", true},
        {2, "w", true},
        {2, "N", false},
        {2, "East", false},
        {2, "", false},
        {4, "n", true},
        {4, "S", true},
        {4, "E", false},
        {0, "1", false},
        {5, "N", false},
        // Too small for a double reads as 0; too large is no number.
        {1, "1e-400", true},
        {3, "-0.0025e-330", true},
        {1, "100e-99999999999", true},
        {3, "0.1e400", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidCell(c.kind, c.text), c.valid) << c.kind << " '" << c.text << "'";
}

TEST(ParseCoordinate, UnderflowReadsAsZero) {
    for (const char* text : {"1e-400", "-2.5e-330", "+0.000001e-320", "123e-99999"}) {
        const auto value = parseCoordinate(text);
        // Underflow gives a value, not an empty result.
        ASSERT_TRUE(value) << text;
        EXPECT_EQ(*value, 0.0) << text;
    }
    // Overflow gives no value at all.
    EXPECT_FALSE(parseCoordinate("1e400"));
    EXPECT_FALSE(parseCoordinate("-0.001e312"));
}

TEST(ValidateGolfGrid, ReportsTheFirstBadCell) {
    struct Case {
        const char* name;
        std::function<void(CourseGrid&)> fill;
        bool valid;
        // The fault cell is (column, row): point p of hole h sits in row p + 2, and its four
        // fields are in columns 4h − 3 to 4h.
        std::optional<CellPos> fault;
    } cases[] = {
        {"empty course", [](CourseGrid&) {}, false, std::nullopt},
        {"green only", [](CourseGrid& g) { setPoint(g, 1, 0, "121.5", "E", "25.03", "N"); }, true,
         std::nullopt},
        {"blanks and control characters trimmed",
         [](CourseGrid& g) {
             // The literal is split after \x01 so that "25" is not read as more hex digits.
             // Blanks, control characters and the trailing CR LF are trimmed, and a lower-case n
             // is accepted.
             setPoint(g, 1, 0, " 121.5\t", " E ",
                      "\x01"
                      "25.03",
                      "n\r\n");
         },
         true, std::nullopt},
        {"bounds included", [](CourseGrid& g) { setPoint(g, 1, 0, "180", "w", "-90", "S"); }, true,
         std::nullopt},
        {"green empty, point 1 filled",
         [](CourseGrid& g) { setPoint(g, 1, 1, "121.5", "E", "25.03", "N"); }, false,
         CellPos{1, 3}},
        {"gap before point 3",
         [](CourseGrid& g) {
             setPoint(g, 1, 0, "1", "E", "1", "N");
             setPoint(g, 1, 1, "1", "E", "1", "N");
             setPoint(g, 1, 3, "1", "E", "1", "N");
         },
         false, CellPos{1, 5}},
        {"direction without longitude", [](CourseGrid& g) { setPoint(g, 1, 0, "", "E", "1", "N"); },
         false, CellPos{1, 2}},
        {"longitude out of range", [](CourseGrid& g) { setPoint(g, 1, 0, "180.5", "E", "1", "N"); },
         false, CellPos{1, 2}},
        {"latitude out of range", [](CourseGrid& g) { setPoint(g, 1, 0, "1", "E", "90.01", "N"); },
         false, CellPos{3, 2}},
        {"the word East", [](CourseGrid& g) { setPoint(g, 1, 0, "1", "East", "1", "N"); }, false,
         CellPos{2, 2}},
        {"bad cell wins over the gap",
         [](CourseGrid& g) {
             setPoint(g, 1, 0, "1", "E", "1", "N");
             // Points 0 and 2 are filled with point 1 empty. The out-of-range latitude at (3, 4)
             // is reported, not the gap at point 2.
             setPoint(g, 1, 2, "1", "E", "95", "N");
         },
         false, CellPos{3, 4}},
        {"fault in hole 2 after a valid hole 1",
         [](CourseGrid& g) {
             setPoint(g, 1, 0, "1", "E", "1", "N");
             setPoint(g, 2, 0, "1", "E", "1", "X");
         },
         false, CellPos{8, 2}},
        {"each hole starts fresh at its green",
         [](CourseGrid& g) {
             setPoint(g, 1, 0, "1", "E", "1", "N");
             setPoint(g, 32, 0, "2", "W", "2", "S");
             // Hole 1 and hole 32 each start from their own green. Hole 32's empty last point is
             // no fault, and the holes between, left wholly empty, are none either.
             setPoint(g, 32, 127, "", "", "", "");
         },
         true, std::nullopt},
        {"last point of the last hole may follow a full run",
         [](CourseGrid& g) {
             // Points 0 to 127 fill rows 2 to 129 of hole 32, whose columns 125 to 128 are the
             // last of the grid.
             for (int p = 0; p <= 127; ++p)
                 setPoint(g, 32, p, "1", "E", "1", "N");
         },
         true, std::nullopt},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty course, so no case sees another's cells.
        CourseGrid grid = emptyCourse();
        c.fill(grid);
        const ValidationResult result = ValidateGolfGrid(grid);
        EXPECT_EQ(result.valid, c.valid) << c.name;
        EXPECT_EQ(result.fault, c.fault) << c.name;
    }
}
