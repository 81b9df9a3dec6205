#include "NumberText.h"

#include <gtest/gtest.h>

using namespace corvanta;

TEST(NumberText, FloatToStr)
{
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {121.5, "121.5"},
        {-3, "-3"},
        {1000, "1000"},
        {0.1, "0.1"},
        {52.19, "52.19"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {0.00001, "0.00001"},
        {0.000001, "1E-6"},
        {-1.5e-7, "-1.5E-7"},
        {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1.23456789012346E15"},
        {1e20, "1E20"},
        {24.123456789, "24.123456789"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(floatToStr(c.value), c.text) << c.value;
}

TEST(NumberText, RoundsHalvesToEven)
{
    struct Case {
        double in, out;
    } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, -0}, {-1.5, -2}, {12.5, 12}, {20.6, 21}, {9.5, 10}};
    for (const auto& c : cases)
        EXPECT_EQ(roundHalfEven(c.in), c.out) << c.in;
}
