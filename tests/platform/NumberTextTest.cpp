#include "NumberText.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>

using namespace corvanta;

// The number text and its plain form (the writers' files) share their digits; only values in
// the exponent range tell them apart.
TEST(NumberText, FloatToStrAndItsPlainForm)
{
    struct Case {
        double value;
        const char* text;
        const char* plain;
    } cases[] = {
        {0, "0", "0"},
        {121.5, "121.5", "121.5"},
        {-3, "-3", "-3"},
        {1000, "1000", "1000"},
        {0.1, "0.1", "0.1"},
        {52.19, "52.19", "52.19"},
        {1.0 / 3, "0.333333333333333", "0.333333333333333"},
        {2.0 / 3, "0.666666666666667", "0.666666666666667"},
        {0.00001, "0.00001", "0.00001"},
        {0.000001, "1E-6", "0.000001"},
        {6e-6, "6E-6", "0.000006"},
        {-1.5e-7, "-1.5E-7", "-0.00000015"},
        {1.0 / 3 * 1e-9, "3.33333333333333E-10", "0.000000000333333333333333"},
        {123456789012345.0, "123456789012345", "123456789012345"},
        {1234567890123456.0, "1.23456789012346E15", "1234567890123460"},
        {1e20, "1E20", "100000000000000000000"},
        {-2.5e16, "-2.5E16", "-25000000000000000"},
        {24.123456789, "24.123456789", "24.123456789"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(floatToStr(c.value), c.text) << c.value;
        EXPECT_EQ(floatToPlainStr(c.value), c.plain) << c.value;
    }
}

TEST(NumberText, RoundsHalvesToEven)
{
    struct Case {
        double in, out;
    } cases[] = {{0.5, 0},   {1.5, 2},   {2.5, 2},   {-0.5, -0},
                 {-1.5, -2}, {12.5, 12}, {20.6, 21}, {9.5, 10}};
    for (const auto& c : cases)
        EXPECT_EQ(roundHalfEven(c.in), c.out) << c.in;
}

// The log's six-place decimals take a short way; it must give the general rule's text, which for
// them is the decimal itself without trailing zeros.
TEST(NumberText, SixPlaceDecimalsAreWrittenAsTheyRead)
{
    std::mt19937_64 rng(11);
    for (int i = 0; i < 200000; ++i) {
        const long long units = static_cast<long long>(rng() % 1000000000000000ULL) >> (rng() % 50);
        const double value = (i % 2 ? -1 : 1) * static_cast<double>(units) / 1e6;
        char text[48];
        std::snprintf(text, sizeof text, "%.6f", value);
        std::string expected = text;
        while (expected.back() == '0')
            expected.pop_back();
        if (expected.back() == '.')
            expected.pop_back();
        if (expected == "-0")
            expected = "0";
        if (std::fabs(value) < 0.00001 && value != 0)
            continue; // the exponent range, tested above
        ASSERT_EQ(floatToStr(value), expected) << units;
        ASSERT_EQ(floatToPlainStr(value), expected) << units;
        std::string appended = "x";
        appendFloatToStr(appended, value);
        ASSERT_EQ(appended, "x" + expected) << units;
    }
}
