// The short road for the logger's own lines must give exactly what the general reader gives:
// every value bit for bit, every null mark, every text, also when a date is carried over from
// the line before; and the lines it reads in place are the lines the copying reader gives.
#include "TrackLineReader.h"
#include "JvCsvData.h"
#include "JvCsvStream.h"
#include "StoreTestUtil.h"

#include <bit>
#include <cstdint>
#include <gtest/gtest.h>

using namespace corvanta;

namespace {

uint64_t bitsOf(double v)
{
    return std::bit_cast<uint64_t>(v);
}

void expectSameRecord(const TrackRecord& a, const TrackRecord& b, const std::string& line)
{
    for (int f = 0; f < TrackFieldCount; ++f)
        EXPECT_EQ(a.isNull(TrackField(f)), b.isNull(TrackField(f)))
            << kTrackFieldNames[f] << " of " << line;
    EXPECT_EQ(bitsOf(a.gpsDateTime()), bitsOf(b.gpsDateTime())) << line;
    EXPECT_EQ(bitsOf(a.longitude()), bitsOf(b.longitude())) << line;
    EXPECT_EQ(bitsOf(a.latitude()), bitsOf(b.latitude())) << line;
    EXPECT_EQ(bitsOf(a.speed()), bitsOf(b.speed())) << line;
    EXPECT_EQ(a.altitude(), b.altitude()) << line;
    EXPECT_EQ(a.mode(), b.mode()) << line;
    EXPECT_EQ(a.journeyIndex(), b.journeyIndex()) << line;
    EXPECT_EQ(a.ew(), b.ew()) << line;
    EXPECT_EQ(a.ns(), b.ns()) << line;
    EXPECT_EQ(a.path(), b.path()) << line;
    EXPECT_EQ(a.fileName(), b.fileName()) << line;
    EXPECT_EQ(a.reserved(), b.reserved()) << line;
}

// Read in this order by one reader, so that each line also meets the date of the line before.
const char* const kLines[] = {
    "2009/05/12 08:00:00,121.600118,E,24.996418,N,64,0.00,1,1,,,",
    "2009/05/12 08:00:01,121.600119,E,24.996439,N,62,12.50,1,1,,,",
    "2009/05/12 23:59:59,-0.5,W,-0,S,-12,+7.25,-1,+3,C:\\Photos,IMG_0001.JPG,r",
    "2009/05/12 24:00:00,1,E,1,N,1,1,1,1,,,", // hour out of range: no time
    "2009/05/12 08:60:00,1,E,1,N,1,1,1,1,,,", // minute out of range
    "2009/05/12 08:00:0x,1,E,1,N,1,1,1,1,,,", // not a digit: the general reading
    "2009/05/12 08-01-02,1,E,1,N,1,1,1,1,,,", // "-" between the time parts
    "2009/05/12T08:00:00,1,E,1,N,1,1,1,1,,,", // not a blank between date and time
    "2009/05/12 8:00:00,1,E,1,N,1,1,1,1,,,",  // shorter
    "2009/05/12,1,E,1,N,1,1,1,1,,,",          // date alone
    "2009-05-13 00:00:00,1,E,1,N,1,1,1,1,,,", // a new date, "-" separators
    "2009-05-13 12:34:56,1,E,1,N,1,1,1,1,,,",
    "2009/02/29 10:00:00,1,E,1,N,1,1,1,1,,,", // no such day
    "2009/02/29 10:00:01,1,E,1,N,1,1,1,1,,,",
    "2008/02/29 10:00:00,1,E,1,N,1,1,1,1,,,", // a leap day
    "1899/12/30 00:00:00,1,E,1,N,1,1,1,1,,,", // before the range
    "1900/01/01 00:00:00,1,E,1,N,1,1,1,1,,,", // a value of 2 and less is no time
    "1899/12/31 12:00:00,1,E,1,N,1,1,1,1,,,",
    "4000/01/01 00:00:00,1,E,1,N,1,1,1,1,,,",
    " 2009/05/12 08:00:00 , 121.5 ,\tE\t,24.25,N , 35 ,52.19,1,7,,,",
    "2009/05/12 08:00:00,1E5,E,1.5e-3,N,1.0,-.5,1,7,,,", // exponents, a bare fraction
    "2009/05/12 08:00:00,1234567890123456,E,123456789012345,N,1,1,1,1,,,", // 16 and 15 digits
    "2009/05/12 08:00:00,12.,E,.,N,1,1,1,1,,,",
    "2009/05/12 08:00:00,1,E,1,N,$1F,0x10,x7,0X2,,,", // hexadecimal integers
    "2009/05/12 08:00:00,1,E,1,N,2147483647,1,-2147483648,2147483648,,,",
    "2009/05/12 08:00:00,1,E,1,N,1234567890,1,0012,-0,,,",
    "2009/05/12 08:00:00,-,E,+,N,-,+,a,1 2,,,",
    "2009/05/12 08:00:00,1,East,1,\xC3\xA9t\xC3\xA9,1,1,1,1,,,", // first character only
    "2009/05/12 08:00:00,1,\xFF,1,\xE2\x82,1,1,1,1,,,",          // not UTF-8
    "2009/05/12 08:00:00,1,E,1,N",                               // fewer fields
    "2009/05/12 08:00:00,1,E,1,N,1,1,1,1,,,,extra",              // more fields
    "2009/05/12 08:00:00,1,E,1,N,1,1,1,1,\"a,b\",\"x\"\"y\",",   // quoted texts
    ",,,,,,,,,,,",
    "   ",
    "x",
};

} // namespace

TEST(TrackLineReader, GivesTheGeneralReadersRecord)
{
    TrackLineReader reader;
    int shortRoad = 0;
    for (const char* text : kLines) {
        const std::string line = text;
        TrackRecord fast;
        if (reader.read(line, fast)) {
            ++shortRoad;
            expectSameRecord(fast, TJvCsvDataSet::ParseLine(line), line);
        } else {
            expectSameRecord(fast, TrackRecord(), line); // untouched
        }
    }
    EXPECT_GT(shortRoad, 25) << "the logger's own lines take the short road";
}

TEST(TrackLineReader, LongTextsAreCutByCharacters)
{
    TrackLineReader reader;
    const std::string path(300, 'p'), name = std::string(255, 'n') + "\xC3\xA9\xC3\xA9";
    const std::string line = "2009/05/12 08:00:00,1,E,1,N,1,1,1,1," + path + "," + name + ",";
    TrackRecord fast;
    ASSERT_TRUE(reader.read(line, fast));
    expectSameRecord(fast, TJvCsvDataSet::ParseLine(line), line);
    EXPECT_EQ(fast.path().size(), 256u);
}

// Lines taken from the read buffer are the lines the copying reader gives, line ends across
// the buffer's refills and quoted line ends included.
TEST(TrackLineReader, LinesInTheBufferAreTheCopiedLines)
{
    std::string bytes;
    const char* const ends[] = {"\r\n", "\n", "\r", "\r\n\r\n", "\n\r"};
    for (int i = 0; bytes.size() < 3 * kCsvReadBlock; ++i) {
        bytes += std::string(static_cast<size_t>(i * 7 % 97), 'a' + static_cast<char>(i % 26));
        if (i % 11 == 0)
            bytes += "\"quoted\r\nend\",x";
        if (i % 13 == 0)
            bytes += "\"open";
        bytes += ends[i % 5];
    }
    bytes += "\r";
    for (size_t cut : {bytes.size(), bytes.size() - 1, kCsvReadBlock + 1, kCsvReadBlock}) {
        corvanta::test::TempFolder dir;
        const std::string file = dir.write("lines.csv", bytes.substr(0, cut));
        TJvCsvStream copying, viewing;
        ASSERT_TRUE(copying.OpenForReading(file));
        ASSERT_TRUE(viewing.OpenForReading(file));
        std::string copied, scratch;
        std::string_view viewed;
        int lines = 0;
        for (bool more = true; more; ++lines) {
            more = copying.ReadLine(copied);
            ASSERT_EQ(viewing.ReadLineView(viewed, scratch), more) << "line " << lines;
            if (more) {
                ASSERT_EQ(viewed, copied) << "line " << lines;
            }
            ASSERT_EQ(viewing.BytesConsumed(), copying.BytesConsumed()) << "line " << lines;
        }
        EXPECT_GT(lines, 100);
    }
}
