/*
 * Checks the NMEA writer TNMEA from its parts to whole files. The parts are the coordinate and
 * speed converters, the date, time and checksum texts, and the number parser. Each converted
 * coordinate also sets that axis's Degree, Minutes and Seconds fields and leaves the other axis
 * alone. A text that does not parse gives "0" and keeps the fields from the last good conversion.
 * The sentence tests feed points through the setters and AppendSentences. Each point adds an RMC,
 * a GGA and a GSA sentence, and the text must be the same whether it is built in memory, saved, or
 * streamed through streamTo and finish.
 */
#include "class_NMEA.h"

#include "DateTime.h"
#include "NumberText.h"
#include "OutputFile.h"

#include "WriterTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>

using namespace corvanta;

TEST(NmeaWriter, ConvertLatitude)
{
    // Each case pairs an input text with the expected NMEA text and the three numbers left in the
    // latitude fields.
    struct Case {
        const char* text;
        const char* nmea;
        double degree, minutes, seconds;
    } cases[] = {
        {"24.123456", "2407.40736", 24, 7, 24.44},
        {"24.5", "2430", 24, 30, 0},
        {"5.5", "530", 5, 30, 0},
        {"24.0", "2400", 24, 0, 0},
        {"24", "2400", 24, 0, 0},
        {"0", "000", 0, 0, 0},
        {"25.0001", "2500.006", 25, 0, 0.36},
        {"89.999999999", "8960", 89, 59, 60},
        {"89.99999", "8959.9994", 89, 59, 59.96},
        {"0.1", "006", 0, 6, 0},
        {"-24.5", "-24-30", -24, -30, 0},
        {" +24.5 ", "2430", 24, 30, 0},
        {"2.45e1", "2430", 24, 30, 0},
        // Tiny minute fractions and huge degrees in plain decimals, never "2406E-6".
        {"24.0000001", "2400.000006", 24, 0, 0},
        {"-0.0000001", "0-0.000006", -0.0, -0.0, 0},
        {"1e20", "10000000000000000000000", 1e20, 0, 0},
    };
    // A fresh TNMEA per case, so the fields seen are those of this one conversion. Example:
    // 24.123456 gives 24 degrees and 0.123456 × 60 = 7.40736 minutes, written "24" + "07.40736".
    // The whole minutes are 7, and 0.40736 × 60 = 24.4416 seconds, kept as 24.44.
    for (const auto& c : cases) {
        TNMEA nmea;
        EXPECT_EQ(nmea.ConvertLatitude(c.text), c.nmea) << c.text;
        EXPECT_EQ(nmea.LatitudeDegree, c.degree) << c.text;
        EXPECT_EQ(nmea.LatitudeMinutes, c.minutes) << c.text;
        // Seconds are compared with a tolerance, since they come from float arithmetic.
        EXPECT_DOUBLE_EQ(nmea.LatitudeSeconds, c.seconds) << c.text;
        EXPECT_EQ(nmea.LongitudeDegree, 0) << "the longitude numbers are not touched";
    }
}

TEST(NmeaWriter, ConvertLongitudeIsTheSameForTheLongitude)
{
    // One object for both calls: converting a longitude must leave the latitude degrees at zero.
    TNMEA nmea;
    EXPECT_EQ(nmea.ConvertLongitude("121.5"), "12130");
    EXPECT_EQ(nmea.LongitudeDegree, 121);
    EXPECT_EQ(nmea.LongitudeMinutes, 30);
    EXPECT_EQ(nmea.LongitudeSeconds, 0);
    EXPECT_EQ(nmea.ConvertLongitude("121.123456"), "12107.40736");
    EXPECT_EQ(nmea.LatitudeDegree, 0);
}

// The -9999 texts are treated like texts that are not numbers.
TEST(NmeaWriter, TextsThatAreNoNumberGiveZeroAndKeepTheNumbers)
{
    for (const char* text :
         {"", "abc", "-9999", "-9999.0", "12,5", "1e", "inf", "nan", "--1", "0x10", "1.2.3"}) {
        TNMEA nmea;
        EXPECT_EQ(nmea.ConvertLatitude(text), "0") << text;
        EXPECT_EQ(nmea.LatitudeDegree, 0) << text;
        // A good conversion between two bad ones shows that a bad text leaves the fields as they
        // were.
        EXPECT_EQ(nmea.ConvertLatitude("24.123456"), "2407.40736");
        EXPECT_EQ(nmea.ConvertLatitude(text), "0") << text;
        EXPECT_EQ(nmea.LatitudeDegree, 24) << text;
        EXPECT_EQ(nmea.LatitudeMinutes, 7) << text;
        EXPECT_DOUBLE_EQ(nmea.LatitudeSeconds, 24.44) << text;
    }
}

TEST(NmeaWriter, ConvertSpeedToKnots)
{
    // Speeds are km/h divided by 1.852 and rounded half-even to six decimals, with trailing zeros
    // dropped. Example: 12.5 / 1.852 = 6.749460… gives "6.74946", and 0.0000009 / 1.852 ≈ 4.9e-7
    // rounds to "0".
    struct Case {
        const char* kmh;
        const char* knots;
    } cases[] = {
        {"12.5", "6.74946"},
        {"1.852", "1"},
        {"0", "0"},
        {"0.0", "0"},
        {"abc", "0"},
        {"", "0"},
        {"100", "53.99568"},
        {"7.2", "3.887689"},
        {"-1.852", "-1"},
        {"0.000001", "0.000001"},
        {"0.0000009", "0"},
        {"0.00001", "0.000005"},
        {"1852000", "1000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TNMEA::ConvertSpeedToKnots(c.kmh), c.knots) << c.kmh;
}

// The date is day, month and year and the time is hours, minutes and seconds. Milliseconds are
// dropped, not rounded: 23:59:59.600 gives "235959".
TEST(NmeaWriter, DateAndTimeTexts)
{
    struct Case {
        TDateTime value;
        const char* date;
        const char* time;
    } cases[] = {
        {encodeDateTime(2009, 7, 5, 8, 3, 9), "050709", "080309"},
        {encodeDateTime(2000, 1, 2, 23, 59, 59, 600), "020100", "235959"},
        {encodeDateTime(2010, 12, 31, 0, 0, 0), "311210", "000000"},
        {encodeDateTime(2012, 10, 10, 10, 10, 10), "101012", "101010"},
        {encodeDateTime(1999, 3, 4, 5, 6, 7), "04031999", "050607"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TNMEA::FormatNmeaDate(c.value), c.date);
        EXPECT_EQ(TNMEA::FormatNmeaTime(c.value), c.time);
        TNMEA nmea;
        // Setting the time through the property must give the same texts as the static formatters,
        // and must return the value unchanged.
        nmea.setGPSDateTime(c.value);
        EXPECT_EQ(nmea.dateText(), c.date);
        EXPECT_EQ(nmea.timeText(), c.time);
        EXPECT_EQ(nmea.GPSDateTime(), c.value);
    }
}

TEST(NmeaWriter, Checksum)
{
    struct Case {
        std::string body;
        const char* sum;
    } cases[] = {
        {"", "00"},
        {"\x05", "05"},
        {"\xAB", "AB"},
        {"GPGSA,A,3,,,,,,,,,,,,,0.0,0.0,0.0", "32"},
        {"GPRMC,080309,A,530,S,12130,E,6.74946,0.000000,050709,,", "00"},
    };
    // The sum is two uppercase hex digits: an empty body gives "00", and a one-byte body gives
    // that byte's value.
    for (const auto& c : cases)
        EXPECT_EQ(TNMEA::NmeaChecksum(c.body), c.sum) << c.body;
}

namespace {

// One input point for feed, as the texts the setters take.
struct NmeaPoint {
    const char* lon;
    const char* lat;
    const char* alt;
    TDateTime time;
    const char* speed;
    const char* ns;
    const char* we;
};

// Sets every property of one point and then appends its sentences, so each call to AppendSentences
// sees the values of that point only.
void feed(TNMEA& nmea, const std::vector<NmeaPoint>& points)
{
    for (const auto& p : points) {
        nmea.setLongitude(p.lon);
        nmea.setLatitude(p.lat);
        // An empty altitude leaves the GGA altitude field empty, as in the second and third
        // sentences of kText.
        nmea.Altitude = p.alt;
        nmea.setGPSDateTime(p.time);
        nmea.setSpeed(p.speed);
        nmea.NS = p.ns;
        nmea.WE = p.we;
        nmea.AppendSentences();
    }
}

// A function, not a namespace-scope table: encodeDateTime relies on a constant of its own module
// that is set during static initialisation.
std::vector<NmeaPoint> points()
{
    // The third point has a latitude that is not a number and a time with milliseconds. Its
    // latitude becomes "0" and its longitude "000".
    return {
        {"121.5", "24.123456", "12.5", encodeDateTime(2009, 7, 5, 8, 3, 9), "12.5", "N", "E"},
        {"121.5", "5.5", "", encodeDateTime(2009, 7, 5, 8, 3, 9), "12.5", "S", "E"},
        {"0", "abc", "", encodeDateTime(2000, 1, 2, 23, 59, 59, 600), "0", "S", "E"},
    };
}

// Every line is "$", the body, "*", the checksum of the body and CR LF. Three points give nine
// lines, in RMC, GGA, GSA order.
const char* const kText = "$GPRMC,080309,A,2407.40736,N,12130,E,6.74946,0.000000,050709,,*32\r\n"
                          "$GPGGA,080309,2407.40736,N,12130,E,1,00,0.0,12.5,M,0.0,M,,*5E\r\n"
                          "$GPGSA,A,3,,,,,,,,,,,,,0.0,0.0,0.0*32\r\n"
                          "$GPRMC,080309,A,530,S,12130,E,6.74946,0.000000,050709,,*00\r\n"
                          "$GPGGA,080309,530,S,12130,E,1,00,0.0,,M,0.0,M,,*74\r\n"
                          "$GPGSA,A,3,,,,,,,,,,,,,0.0,0.0,0.0*32\r\n"
                          "$GPRMC,235959,A,0,S,000,E,0,0.000000,020100,,*1C\r\n"
                          "$GPGGA,235959,0,S,000,E,1,00,0.0,,M,0.0,M,,*70\r\n"
                          "$GPGSA,A,3,,,,,,,,,,,,,0.0,0.0,0.0*32\r\n";

} // namespace

TEST(NmeaWriter, Sentences)
{
    TNMEA nmea;
    feed(nmea, points());
    EXPECT_EQ(nmea.count(), 9u);
    EXPECT_EQ(nmea.text(), kText);
    std::ostringstream saved;
    nmea.saveToStream(saved);
    EXPECT_EQ(saved.str(), kText);

    writers_test::TempDir dir;
    nmea.SaveToFile(dir.file("a.nmea"));
    EXPECT_EQ(writers_test::readFile(dir.file("a.nmea")), kText);

    // streamTo is called before any point is fed, and finish after the last, so sentences go to
    // the stream as they are made.
    TNMEA streamed;
    std::ostringstream os;
    streamed.streamTo(os);
    feed(streamed, points());
    streamed.finish();
    EXPECT_EQ(os.str(), kText);
    EXPECT_EQ(streamed.count(), 9u);
}

// A writer with no sentences still creates the file, with zero bytes.
TEST(NmeaWriter, EmptyListSavesAnEmptyFile)
{
    TNMEA nmea;
    writers_test::TempDir dir;
    nmea.SaveToFile(dir.file("e.nmea"));
    EXPECT_EQ(writers_test::readFile(dir.file("e.nmea")), "");
    EXPECT_EQ(nmea.count(), 0u);
}

TEST(NmeaWriter, SaveErrorNamesTheFile)
{
    TNMEA nmea;
    writers_test::TempDir dir;
    // The folder "missing" does not exist, so creating the file fails with the system's reason in
    // the message.
    const std::string name = dir.file("missing/x.nmea");
    try {
        nmea.SaveToFile(name);
        ADD_FAILURE() << "no error";
    } catch (const FileCreateError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot create file \"" + name + "\". No such file or directory");
    }
}

TEST(NmeaWriter, LongSentencesAreCutTo255Characters)
{
    TNMEA nmea;
    // Assigning NS keeps only its first 255 characters.
    nmea.NS = std::string(300, 'N');
    EXPECT_EQ(nmea.NS.size(), 255u);
    nmea.AppendSentences();
    const std::string text(nmea.text());
    const std::string first = text.substr(0, text.find("\r\n"));
    // The body "GPRMC,,A,,NNN...,,,,0.000000,,," is cut to 255 characters, then "$" before it
    // and the checksum after it make the line longer than 255, so it is cut again.
    EXPECT_EQ(first.size(), 255u);
    // "$GPRMC,,A,," is 11 characters, so 244 N fill the line to 255.
    EXPECT_EQ(first, "$GPRMC,,A,," + std::string(244, 'N'));
}

TEST(NmeaWriter, PropertiesKeepTheirTexts)
{
    TNMEA nmea;
    // The setters keep the texts given and also store their NMEA conversions, read back through
    // nmeaLatitude, nmeaLongitude and knotsText.
    nmea.setLatitude("24.123456");
    nmea.setLongitude("121.5");
    nmea.setSpeed("12.5");
    EXPECT_EQ(nmea.Latitude(), "24.123456");
    EXPECT_EQ(nmea.nmeaLatitude(), "2407.40736");
    EXPECT_EQ(nmea.Longitude(), "121.5");
    EXPECT_EQ(nmea.nmeaLongitude(), "12130");
    EXPECT_EQ(nmea.Speed(), "12.5");
    EXPECT_EQ(nmea.knotsText(), "6.74946");
    EXPECT_EQ(nmea.LatitudeDegree, 24);
    EXPECT_EQ(nmea.LongitudeDegree, 121);
}

// The converters write their number texts without the general formatter; they must give what
// the conversion steps give with the writers' plain number text (floatToPlainStr).
TEST(NmeaWriter, ConvertersAgreeWithTheNumberTextOnManyValues)
{
    const double f = 1.0 / 1000000; // 10 to the power of -6
    // Reference coordinate text: whole degrees, then minutes rounded half-even to six decimals. A
    // zero is put in front of minutes from 0 up to, but not including, 10.
    auto coordinate = [f](double v) {
        const double deg = std::trunc(v);
        const double m = (v - deg) * 60;
        const double mr = roundHalfEven(m / f) * f;
        return floatToPlainStr(deg) + (mr >= 0 && mr < 10 ? "0" : "") + floatToPlainStr(mr);
    };
    auto knots = [f](double v) {
        // Reference speed text: zero gives "0" at once, any other value is knots rounded half-even
        // to six decimals.
        return v == 0 ? std::string("0") : floatToPlainStr(roundHalfEven(v / 1.852 / f) * f);
    };
    // A fixed seed makes each run test the same 200000 values.
    std::mt19937_64 rng(20240611);
    std::uniform_real_distribution<double> degrees(-180, 180);
    std::uniform_int_distribution<int> decimals(0, 12);
    std::uniform_real_distribution<double> exponent(-9, 12);
    TNMEA nmea;
    for (int i = 0; i < 200000; ++i) {
        double v = degrees(rng);
        // One value in four is instead a power of ten from 1e-9 to 1e12, to reach tiny fractions
        // and huge degrees. Half of those (i % 8 == 1) are negative.
        if (i % 4 == 1)
            v = std::pow(10.0, exponent(rng)) * (i % 8 == 1 ? -1 : 1);
        char text[64];
        // The text has 0 to 12 decimals. The reference is computed from strtod of that same text,
        // so both sides start from one double.
        std::snprintf(text, sizeof text, "%.*f", decimals(rng), v);
        const double parsed = std::strtod(text, nullptr);
        // ASSERT stops at the first mismatch instead of reporting thousands.
        ASSERT_EQ(nmea.ConvertLatitude(text), coordinate(parsed)) << text;
        ASSERT_EQ(TNMEA::ConvertSpeedToKnots(text), knots(parsed)) << text;
    }
}

TEST(NmeaWriter, ParseNumber)
{
    // Leading and trailing blanks, a sign, a lone dot at either end and exponents are accepted.
    // Commas, inner blanks, infinities, NaN, hex floats, double signs and out-of-range values are
    // rejected.
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"1", true, 1},    {"-1.5", true, -1.5}, {"+2", true, 2},     {" 3 ", true, 3},
        {".5", true, 0.5}, {"5.", true, 5},      {"1E3", true, 1000}, {"1e-2", true, 0.01},
        {"", false, 0},    {" ", false, 0},      {"-", false, 0},     {"1,5", false, 0},
        {"1 2", false, 0}, {"inf", false, 0},    {"NaN", false, 0},   {"0x1p3", false, 0},
        {"+-1", false, 0}, {"1e999", false, 0},
    };
    for (const auto& c : cases) {
        // v starts at -1 and is compared only when parsing succeeds, so nothing is assumed about v
        // after a failure.
        double v = -1;
        EXPECT_EQ(TNMEA::parseNumber(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}
