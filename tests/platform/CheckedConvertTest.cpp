/*
 * Tests conversions from long double that return nothing or a fallback value instead of
 * overflowing.
 */
#include "CheckedConvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace corvanta;

// Truncation goes toward zero, so -0.9 gives 0 and 2147483647.9 stays in range, while 2147483648,
// the infinities and NaN give nullopt.
TEST(CheckedConvert, Int32BoundsAndNonNumbers)
{
    struct Case {
        long double value;
        std::optional<int32_t> expected;
    };
    const Case cases[] = {
        {0.0L, 0},
        {-0.9L, 0},
        {2147483647.0L, 2147483647},
        {2147483647.9L, 2147483647},
        {2147483648.0L, std::nullopt},
        {-2147483648.0L, std::numeric_limits<int32_t>::min()},
        {-2147483648.9L, std::numeric_limits<int32_t>::min()},
        {-2147483649.0L, std::nullopt},
        {1e300L, std::nullopt},
        {std::numeric_limits<long double>::infinity(), std::nullopt},
        {-std::numeric_limits<long double>::infinity(), std::nullopt},
        {std::nanl(""), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkedTrunc<int32_t>(c.value), c.expected) << static_cast<double>(c.value);
}

// Ties round to even (2.5 to 2, 3.5 to 4). 2147483647.5 rounds to 2147483648, past int32, so the
// fallback comes back; 9.3e18 past int64 and -1 for uint32 fall back the same way.
TEST(CheckedConvert, RoundingAndWiderTypes)
{
    EXPECT_EQ(roundOr<int32_t>(2.5L, kOutOfRangeNumber), 2);
    EXPECT_EQ(roundOr<int32_t>(3.5L, kOutOfRangeNumber), 4);
    EXPECT_EQ(roundOr<int32_t>(-2147483648.4L, kOutOfRangeNumber),
              std::numeric_limits<int32_t>::min());
    EXPECT_EQ(roundOr<int32_t>(2147483647.5L, kOutOfRangeNumber), kOutOfRangeNumber);
    EXPECT_EQ(truncOr<int64_t>(9.3e18L, -1), -1);
    EXPECT_EQ(truncOr<int64_t>(-9.2e18L, -1), static_cast<int64_t>(-9.2e18L));
    EXPECT_EQ(truncOr<uint32_t>(-1.0L, 7u), 7u);
}
