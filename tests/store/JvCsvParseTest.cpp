/*
 * Tests the free functions the CSV reader builds on: filtered float and integer conversion, date
 * and time parsing, dequoting, and closing a line that ends inside quotes. Each test walks a table
 * in which an empty optional, a TDateTime of 0 or an empty closed string marks input that must be
 * refused.
 */
#include "JvCsvParse.h"

#include <gtest/gtest.h>
#include <optional>

using namespace corvanta;

TEST(JvCsvParse, FilteredFloat)
{
    struct Case {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"121.500000", 121.5}, {"121.5", 121.5},  {"\"121,5\"", 1215}, {"N121.5", 121.5},
        {"-", 0},              {"5.", 5},         {"1e3", 1000},       {"\"12.5\"", 12.5},
        {"-3.25", -3.25},      {"1e", 1},         {"1e-", 1},          {".", 0},
        {"1.2.3", {}},         {"+", {}},         {"abc", {}},         {"", {}},
        {"E5", {}},            {"1e500", {}},     {"1e400", {}},       {"1e-400", 0},
        {"12°30", 1230},       {"--1", {}},
    };
    // Stray characters such as N, quotes, a comma or a degree sign are dropped, so a quoted 121,5
    // gives 1215; a trailing e or e- is ignored and a lone - or . gives 0. Two points, two minus
    // signs, a lone +, nothing left, E5 and an overflowing exponent all fail.
    for (const auto& c : cases) {
        double v = -1;
        const bool ok = TryFilteredTextToFloat(c.text, v);
        EXPECT_EQ(ok, c.value.has_value()) << c.text;
        if (ok && c.value) {
            EXPECT_DOUBLE_EQ(v, *c.value) << c.text;
        }
    }
    // The throwing form quotes the original text in its EConvertError; the Def form returns its
    // fallback instead.
    EXPECT_THROW(FilteredTextToFloat("abc"), EConvertError);
    try {
        FilteredTextToFloat("abc");
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'abc' is not a valid floating point value");
    }
    EXPECT_EQ(FilteredTextToFloatDef("x", 7), 7);
}

TEST(JvCsvParse, Integer)
{
    struct Case {
        const char* text;
        std::optional<int32_t> value;
    } cases[] = {
        {"-5", -5},        {"$1F", 31},         {"0x1f", 31},         {"X10", 16},
        {"+7", 7},         {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN},
        {"2147483648", {}}, {"12.0", {}},       {"\"12\"", {}},       {"", {}},
        {"$", {}},         {"99999999999", {}}, {"1 2", {}},
    };
    // A $, 0x or X prefix means hex, so $1F and 0x1f are 31 and X10 is 16; values outside int32, a
    // point, quotes, inner blanks or a bare prefix give no value.
    for (const auto& c : cases)
        EXPECT_EQ(TryStrToInt(c.text), c.value) << c.text;
}

TEST(JvCsvParse, DateTime)
{
    const TDateTime t = encodeDateTime(2008, 5, 21, 13, 45, 30);
    struct Case {
        const char* text;
        TDateTime value; // 0: fails
    } cases[] = {
        {"2008/05/21 13:45:30", t},
        {"2008-05-21 13-45-30", t},
        {"2008/05/21 13:45:30Z", t},
        {"2008/05/21", encodeDateTime(2008, 5, 21)},
        {"2008/05/21 13", encodeDateTime(2008, 5, 21, 13)},
        {"2008/05/21 13:45", encodeDateTime(2008, 5, 21, 13, 45)},
        {"2008/05/21 13:45:3", encodeDateTime(2008, 5, 21, 13, 45)},
        {"2008/05/21 13:45:30 Z", 0},
        {"2008/05/2", 0},
        {"2008/5/21 13:45:30", 0},
        {"2008/05/21T13:45:30", 0},
        {"2008/02/30 10:00:00", 0},
        {"1899/12/31 23:59:59", 0},
        {"2008/05/21 24:00:00", 0},
        {"2008/02/29 00:00:00", encodeDateTime(2008, 2, 29)},
        {"2007/02/29 00:00:00", 0},
        {"\"2008/05/21 13:45:30\"", 0},
    };
    // Dates take / or - and times take : or -; each part needs two digits and one trailing Z is
    // allowed. Time may stop after the hour or minute, and a one-digit second is dropped.
    // Impossible days, the last day of 1899, hour 24, a T and quotes give 0.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ParseCsvDateTime(c.text), c.value) << c.text;

    EXPECT_DOUBLE_EQ(ParseCsvDate("2008-05-21"), encodeDateTime(2008, 5, 21));
    EXPECT_EQ(ParseCsvDate("2008-05"), 0);
    EXPECT_DOUBLE_EQ(ParseCsvTime("13:45:30"), (13 * 3600 + 45 * 60 + 30) / 86400.0);
    EXPECT_DOUBLE_EQ(ParseCsvTime("13:45"), (13 * 3600 + 45 * 60) / 86400.0);
    // ParseCsvTime refuses with -1 rather than 0, since 0 is a valid midnight.
    EXPECT_EQ(ParseCsvTime("25:00:00"), -1);
    // 0x3C is 60 seconds, one minute into 1970; unreadable hex counts as 0, so with an offset of
    // 60 it gives the same, while 60 - 60 = 0 seconds gives 0 rather than the start of 1970.
    EXPECT_DOUBLE_EQ(HexTimeToDateTime("3C", 0), encodeDateTime(1970, 1, 1, 0, 1));
    EXPECT_DOUBLE_EQ(HexTimeToDateTime("zz", 60), encodeDateTime(1970, 1, 1, 0, 1));
    EXPECT_EQ(HexTimeToDateTime("3C", -60), 0);
}

TEST(JvCsvParse, Dequote)
{
    // Outer quotes go and doubled inner quotes collapse; a single inner quote stays, a lone quote
    // comes back as it is, and unquoted text passes through.
    EXPECT_EQ(DequoteText("\"a\"\"b\""), "a\"b");
    EXPECT_EQ(DequoteText("\"a\"b\""), "a\"b");
    EXPECT_EQ(DequoteText("\"\""), "");
    EXPECT_EQ(DequoteText("\""), "\"");
    EXPECT_EQ(DequoteText("ab"), "ab");
}

TEST(JvCsvParse, ClosingALineLeftOpen)
{
    // atLimit is one short of kMaxCsvLine. A quote plus all but one of it closes to exactly
    // kMaxCsvLine characters. A quote plus all of it, or a pending escape that needs two
    // characters, would pass the limit and is refused.
    const std::string atLimit(kMaxCsvLine - 1, 'x');
    struct Case {
        const char* name;
        std::string text;
        bool backslash;
        std::string closed; // empty: refused, the text left as it was
    } cases[] = {
        {"balanced", "a,\"b\"", false, "a,\"b\""},
        {"open", "a,\"b", false, "a,\"b\""},
        {"a doubled quote inside", "\"a\"\"", false, "\"a\"\"\""},
        {"a pending escape takes two", "\"a\\", true, "\"a\\\"\""},
        {"a backslash without escapes", "\"a\\", false, "\"a\\\""},
        {"the closing quote fits at the limit", "\"" + atLimit.substr(1), false,
         "\"" + atLimit.substr(1) + "\""},
        {"balanced at the limit", "\"" + atLimit.substr(2) + "\"", false,
         "\"" + atLimit.substr(2) + "\""},
        {"no room for the closing quote", "\"" + atLimit, false, ""},
        {"no room for a pending escape's two", "\"" + atLimit.substr(2) + "\\", true, ""},
        {"balanced past the limit", atLimit + "yy", false, ""},
    };
    // On success the text must balance by QuotesLeftOpen; on refusal CloseCsvLine throws the
    // reader's too-long message and leaves the text untouched.
    for (const auto& c : cases) {
        std::string text = c.text;
        try {
            CloseCsvLine(text, c.backslash);
            EXPECT_TRUE(text == c.closed) << c.name << ": " << text.size() << " characters";
            EXPECT_EQ(QuotesLeftOpen(text, c.backslash), 0) << c.name;
        } catch (const EJvCsvDataSetError& e) {
            EXPECT_EQ(c.closed, "") << c.name;
            EXPECT_EQ(std::string(e.what()), "CSV string is too long: " + c.text.substr(0, 40) + "...")
                << c.name;
            EXPECT_TRUE(text == c.text) << c.name << ": " << text.size() << " characters";
        }
    }
}
