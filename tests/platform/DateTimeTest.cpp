/*
 * Tests the day-count date format, where the whole part counts days from 1899-12-30 and the
 * fraction is the time of day. The tests cover encoding with calendar checks, decoding back to
 * parts, pattern formatting, negative and unrepresentable values, and adding hours.
 */
#include "DateTime.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace corvanta;

TEST(DateTime, EncodesDaysSince18991230)
{
    EXPECT_DOUBLE_EQ(encodeDateTime(1899, 12, 30), 0.0);
    EXPECT_DOUBLE_EQ(encodeDateTime(1899, 12, 31), 1.0);
    // Noon on 39589 days after the zero date gives 39589.5; tryEncodeDateTime rejects 30 February,
    // 29 February of a non-leap year and hour 24.
    EXPECT_DOUBLE_EQ(encodeDateTime(2008, 5, 21, 12), 39589.5);
    EXPECT_FALSE(tryEncodeDateTime(2008, 2, 30));
    EXPECT_FALSE(tryEncodeDateTime(2007, 2, 29));
    EXPECT_TRUE(tryEncodeDateTime(2008, 2, 29));
    EXPECT_FALSE(tryEncodeDateTime(2008, 5, 21, 24));
}

TEST(DateTime, DecodeRoundTripsToTheSecond)
{
    for (int y : {1900, 1999, 2000, 2008, 2024, 3999})
        for (int m : {1, 2, 12}) {
            const TDateTime v = encodeDateTime(y, m, 28, 23, 59, 59);
            const DateTimeParts p = decodeDateTime(v);
            EXPECT_EQ(p.year, y);
            EXPECT_EQ(p.month, m);
            EXPECT_EQ(p.day, 28);
            EXPECT_EQ(p.hour, 23);
            EXPECT_EQ(p.minute, 59);
            EXPECT_EQ(p.second, 59);
        }
}

// Every day of the calendar, leap days and century years included, decodes to itself.
TEST(DateTime, EveryDayDecodesToItsDate)
{
    // tryEncodeDateTime ends the day loop after each month's last day, so every valid date in
    // years 1 to 9999 is checked once.
    for (int y = 1; y <= 9999; ++y)
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= 31 && tryEncodeDateTime(y, m, d); ++d) {
                const DateTimeParts p = decodeDateTime(encodeDateTime(y, m, d, 12));
                ASSERT_TRUE(p.year == y && p.month == m && p.day == d && p.hour == 12)
                    << y << "-" << m << "-" << d << " decodes as " << p.year << "-" << p.month
                    << "-" << p.day << " " << p.hour;
            }
}

TEST(DateTime, Formats)
{
    const TDateTime v = encodeDateTime(2008, 3, 1, 9, 5, 7);
    struct Case {
        const char* pattern;
        const char* expected;
    } cases[] = {
        {"yyyy/mm/dd hh:nn:ss", "2008/03/01 09:05:07"},
        {"yyyy/mm/dd hh:mm:ss", "2008/03/01 09:05:07"},
        {"yyyy-mm-dd\"T\"hh:nn:ss\"Z\"", "2008-03-01T09:05:07Z"},
        {"yyyy:mm:dd hh:nn:ss", "2008:03:01 09:05:07"},
        {"d.m.yy h", "1.3.08 9"},
    };
    // The cases show that mm after an hour field means minutes, quoted text is copied as it
    // stands, and single letters print without padding.
    for (const auto& c : cases)
        EXPECT_EQ(formatDateTime(c.pattern, v), c.expected) << c.pattern;
    EXPECT_EQ(formatLogDateTime(v), "2008/03/01 09:05:07");
    EXPECT_EQ(formatIsoDateTime(v), "2008-03-01T09:05:07Z");
    EXPECT_EQ(formatLogDateTime(0), "1899/12/30 00:00:00");
    // A value a hair below the next second shows that second, not the one before.
    EXPECT_EQ(formatLogDateTime(v + 1.0 / 86400 - 1e-10), "2008/03/01 09:05:08");
}

// For a negative value the whole part picks the date and the fraction counts forward from its
// midnight: -1.25 is day -1, 1899/12/29, plus 0.25 of a day, 06:00.
TEST(DateTime, NegativeValuesCountTheirTimeForwardsFromTheirDate)
{
    struct Case {
        TDateTime value;
        const char* text;
    } cases[] = {
        {-0.25, "1899/12/30 06:00:00"},
        {-1.25, "1899/12/29 06:00:00"},
        {-1.75, "1899/12/29 18:00:00"},
        // A time that rounds up to midnight is the next day, never the day before.
        {-1.0 - (1.0 - 1e-10), "1899/12/30 00:00:00"},
        {-(1.0 - 1e-10), "1899/12/31 00:00:00"},
        {encodeDateTime(1, 1, 1, 12), "0001/01/01 12:00:00"},
        // Outside the calendar, or no number at all: the zero date rather than a wild cast.
        {-1e300, "1899/12/30 00:00:00"},
        {1e300, "1899/12/30 00:00:00"},
        {std::nan(""), "1899/12/30 00:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatLogDateTime(c.value), c.text) << c.value;
}

TEST(DateTime, AddingHoursCrossesMidnightAndTheZeroDate)
{
    struct Case {
        TDateTime value;
        double hours;
        const char* text;
    } cases[] = {
        {encodeDateTime(2010, 3, 12, 14, 5, 33), -8, "2010-03-12T06:05:33Z"},
        {encodeDateTime(2010, 3, 1, 2), -3, "2010-02-28T23:00:00Z"},
        {0, -8, "1899-12-29T16:00:00Z"},
        {0, 5, "1899-12-30T05:00:00Z"},
        {encodeDateTime(1899, 12, 29, 22), 4, "1899-12-30T02:00:00Z"},
        {encodeDateTime(1899, 12, 28, 6), -12, "1899-12-27T18:00:00Z"},
        {encodeDateTime(1899, 12, 28, 6), 30, "1899-12-29T12:00:00Z"},
    };
    // Hours are added as clock time, not to the raw value. 0 minus 8 hours gives 1899-12-29 16:00,
    // whereas -8/24 read by the negative rule would show 1899-12-30 08:00.
    for (const auto& c : cases)
        EXPECT_EQ(formatIsoDateTime(addHours(c.value, c.hours)), c.text)
            << c.value << " " << c.hours;
}
