/*
 * Checks how TJvCsvDataSet turns track-log text into TrackRecord rows, one line at a time through
 * the static ParseLine and whole files through UseTrackLogLayout then OpenCsvFile, which the
 * helper readAll wraps. Cases cover field conversion, blank and short lines, every kind of line
 * end, quoted breaks, the line-length limit and its message, names that are not regular files, and
 * cutting long text fields by character.
 */
#include "JvCsvData.h"
#include "StoreTestUtil.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace corvanta;
using corvanta::test::TempFolder;

namespace {

// A complete twelve-field line of 60 characters; later checks use its mode of 1 and journey index
// of 7 to show it was read whole.
const char* const kLine = "2008/05/21 13:45:30,121.500000,E,24.250000,N,35,52.19,1,7,,,";

// Every call writes log.tlg, so cases sharing a TempFolder reuse that name; the open must leave
// the set active even when no row is found.
std::vector<TrackRecord> readAll(const TempFolder& dir, const std::string& bytes)
{
    TJvCsvDataSet ds;
    ds.UseTrackLogLayout();
    ds.OpenCsvFile(dir.write("log.tlg", bytes));
    EXPECT_TRUE(ds.Active());
    return ds.TakeRows();
}

// Nine fields and a separator (36 characters), then 'x' padding in PATH, bring the line to exactly
// length characters; a smaller length would cut the prefix.
std::string lineOf(size_t length)
{
    std::string line = "2008/05/21 13:45:30,1,E,2,N,3,4,1,7,";
    line.resize(length, 'x');
    return line;
}

} // namespace

TEST(JvCsvData, ReadsEveryFieldOfALine)
{
    // Each field varies: blanks around the longitude, East cut to E, a quoted latitude, a speed
    // that is no float, 042 read as decimal 42, a comma inside a quoted path and a doubled quote
    // in the file name.
    const TrackRecord r = TJvCsvDataSet::ParseLine(
        "2008/05/21 13:45:30, 121.5 ,East,\"24.25\",S,-5,$C,2,042,\"C:\\a,b\",\"x\"\"y.jpg\",r");
    EXPECT_DOUBLE_EQ(r.gpsDateTime(), encodeDateTime(2008, 5, 21, 13, 45, 30));
    EXPECT_DOUBLE_EQ(r.longitude(), 121.5);
    EXPECT_EQ(r.ew(), "E");
    EXPECT_DOUBLE_EQ(r.latitude(), 24.25);
    EXPECT_EQ(r.ns(), "S");
    EXPECT_EQ(r.altitude(), -5);
    EXPECT_TRUE(r.isNull(SPEED)) << "$C is not a float";
    EXPECT_EQ(r.mode(), 2);
    EXPECT_EQ(r.journeyIndex(), 42);
    EXPECT_EQ(r.path(), "C:\\a,b");
    EXPECT_EQ(r.fileName(), "x\"y.jpg");
    EXPECT_EQ(r.reserved(), "r");
}

TEST(JvCsvData, MissingAndBlankFields)
{
    const TrackRecord blank = TJvCsvDataSet::ParseLine("   ");
    for (TrackField f : {GPS_DATETIME, LONGITUDE, EW, LATITUDE, NS, ALTITUDE, SPEED, MODE,
                         JOURNEY_INDEX, PATH, FILENAME, RESERVED})
        EXPECT_TRUE(blank.isNull(f)) << kTrackFieldNames[f];
    EXPECT_EQ(blank.path(), "");

    const TrackRecord shortLine = TJvCsvDataSet::ParseLine("2008/05/21,1,W");
    EXPECT_EQ(shortLine.ew(), "W");
    EXPECT_TRUE(shortLine.isNull(LATITUDE));
    EXPECT_TRUE(shortLine.isNull(MODE));

    // Text fields keep at most 256 characters, so 300 p's in PATH come back as 256.
    std::string path(300, 'p');
    const TrackRecord longText = TJvCsvDataSet::ParseLine(",,,,,,,,," + path);
    EXPECT_EQ(longText.path(), std::string(256, 'p'));

    // Extra fields (up to 120) are ignored; 120 separators outside quotes are too many.
    EXPECT_EQ(TJvCsvDataSet::ParseLine(std::string(kLine) + std::string(107, ',')).mode(), 1);
    // kLine holds 11 separators, so 107 more make 118, which is within the limit, while 120 bare
    // separators throw ERangeError; 200 commas inside one quoted field count as none.
    EXPECT_THROW(TJvCsvDataSet::ParseLine(std::string(120, ',')), ERangeError);
    EXPECT_NO_THROW(TJvCsvDataSet::ParseLine("\"" + std::string(200, ',') + "\""));
}

TEST(JvCsvData, LineEndsQuotesAndEmptyLines)
{
    TempFolder dir;
    struct Case {
        const char* name;
        std::string bytes;
        size_t rows;
    } cases[] = {
        {"CR LF", std::string(kLine) + "\r\n" + kLine + "\r\n", 2},
        {"LF", std::string(kLine) + "\n" + kLine, 2},
        {"CR", std::string(kLine) + "\r" + kLine + "\r", 2},
        {"mixed and empty lines", "\r\n\n" + std::string(kLine) + "\r\r\n\n" + kLine + "\n\r", 2},
        {"empty file", "", 0},
        {"quoted line break", std::string(kLine) + "\"a\r\nb\",x\r\n" + kLine, 2},
    };
    // CR LF, lone LF, lone CR and their mixtures each end a line, and empty lines add no row; a
    // break inside quotes stays in its field, so the quoted case still gives two rows.
    for (const auto& c : cases) {
        const auto rows = readAll(dir, c.bytes);
        EXPECT_EQ(rows.size(), c.rows) << c.name;
    }
    const auto quoted = readAll(dir, ",,,,,,,,,\"a\r\nb\",x\r\n");
    ASSERT_EQ(quoted.size(), 1u);
    EXPECT_EQ(quoted[0].path(), "a\r\nb");
    EXPECT_EQ(quoted[0].fileName(), "x");
}

TEST(JvCsvData, CrLfAcrossTheReadBlockIsOneLineEnd)
{
    TempFolder dir;
    // The first line ends with CR as the block's last byte; LF opens the next block.
    std::string first = std::string(kLine) + ",";
    // The added separator starts an ignored thirteenth field, so the blank padding changes no
    // checked value; the second row's journey index then shows that the line past the block
    // boundary was read intact.
    first.resize(kCsvReadBlock - 1, ' ');
    const auto rows = readAll(dir, first + "\r\n" + kLine + "\r\n");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].journeyIndex(), 7);
}

TEST(JvCsvData, LineLengthLimit)
{
    TempFolder dir;
    EXPECT_EQ(readAll(dir, lineOf(kMaxCsvLine) + "\r\n").size(), 1u);

    TJvCsvDataSet ds;
    ds.UseTrackLogLayout();
    // One character more fails even after a good line: the message shows the first 40 characters
    // and '...', the set ends inactive and no earlier row is kept.
    const std::string tooLong = lineOf(kMaxCsvLine + 1);
    try {
        ds.OpenCsvFile(dir.write("long.tlg", std::string(kLine) + "\r\n" + tooLong + "\r\n"));
        FAIL() << "a line of 16383 characters must fail";
    } catch (const EJvCsvDataSetError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "CSV string is too long: " + tooLong.substr(0, 40) + "...");
    }
    EXPECT_FALSE(ds.Active());
    EXPECT_EQ(ds.CsvRecordCount(), 0);

    // An unclosed quote joins the rest of the file to its line until it is too long.
    std::string unclosed = std::string(kLine) + "\"";
    // 400 copies of kLine with their line ends add about 24,800 characters, all joined into one
    // line by the open quote.
    for (int i = 0; i < 400; ++i)
        unclosed += "\r\n" + std::string(kLine);
    EXPECT_THROW(ds.OpenCsvFile(dir.write("quote.tlg", unclosed)), EJvCsvDataSetError);

    // The next open starts afresh.
    ds.OpenCsvFile(dir.write("ok.tlg", std::string(kLine) + "\r\n"));
    EXPECT_EQ(ds.CsvRecordCount(), 1);
}

TEST(JvCsvData, FileNames)
{
    TempFolder dir;
    TJvCsvDataSet ds;
    ds.UseTrackLogLayout();
    // A name with no file behind it opens as an empty, active set, not as an error.
    ds.OpenCsvFile(dir.file("absent.tlg"));
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(ds.CsvRecordCount(), 0);

    try {
        ds.OpenCsvFile("");
        FAIL();
    } catch (const EJvCsvDataSetError& e) {
        EXPECT_STREQ(e.what(),
                     "TableName not specified: LoadFromFile = True, so a TableName is required");
    }
    ds.OpenCsvFile(dir.file("absent.tlg"));
    EXPECT_THROW(ds.SetFileName("other"), EJvCsvDataSetError);
}

TEST(JvCsvData, NamesOfNoRegularFileReadAsNoFile)
{
    // Read, a FIFO would block the open for good and /dev/zero would never end its line.
    TempFolder dir;
    const std::string fifo = dir.file("fifo.tlg");
    // No writer ever opens the FIFO, so a read open of it would wait forever.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& name :
         {dir.path(), fifo, std::string("/dev/zero"), std::string("/dev/null")}) {
        TJvCsvDataSet ds;
        ds.UseTrackLogLayout();
        EXPECT_NO_THROW(ds.OpenCsvFile(name)) << name;
        EXPECT_TRUE(ds.Active()) << name;
        EXPECT_EQ(ds.CsvRecordCount(), 0) << name;
    }
}

// Bytes this process has read so far.
long long bytesRead()
{
    // rchar counts bytes passed through read calls, whether from cache or disk, so it measures
    // what the open reads; -1 means no rchar line was found.
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

TEST(JvCsvData, LineTooLongFailsBeforeReadingTheRest)
{
    // 64 MB without a line end: the open must stop once the line passes the limit.
    TempFolder dir;
    const std::string name = dir.write("long.tlg", std::string(100, 'x'));
    // The file grows to 67,108,864 bytes, zeros after the 100 x's: one line with no end, whose
    // message starts with 40 x's.
    ASSERT_EQ(::truncate(name.c_str(), 64 << 20), 0);
    TJvCsvDataSet ds;
    ds.UseTrackLogLayout();
    const long long before = bytesRead();
    ASSERT_GE(before, 0);
    try {
        ds.OpenCsvFile(name);
        FAIL() << "the line is too long";
    } catch (const EJvCsvDataSetError& e) {
        EXPECT_EQ(std::string(e.what()), "CSV string is too long: " + std::string(40, 'x') + "...");
    }
    // Reading under 1 MB of the 64 MB shows the open stopped near the limit.
    EXPECT_LT(bytesRead() - before, 1 << 20);
    EXPECT_FALSE(ds.Active());
}

TEST(JvCsvData, RowListGrowsWithTheRowsNotTheFileSize)
{
    TempFolder dir;
    // 4 << 20 is 4,194,304 empty lines after one real line; they add no row, and a capacity under
    // 1000 shows the list was not sized from the file.
    const auto rows = readAll(dir, std::string(kLine) + "\r\n" + std::string(4 << 20, '\n'));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_LT(rows.capacity(), 1000u);
}

TEST(JvCsvData, TextFieldsCutByCharacters)
{
    using namespace std::string_literals;
    const std::string euro = "\xE2\x82\xAC";
    std::string euros;
    // 300 three-byte characters make 900 bytes; PATH keeps 256 characters, or 768 bytes, so the
    // cut counts characters.
    for (int i = 0; i < 300; ++i)
        euros += euro;
    std::string euros256;
    for (int i = 0; i < 256; ++i)
        euros256 += euro;
    struct Case {
        const char* name;
        TrackField field;
        std::string text, kept;
    } cases[] = {
        {"two-byte character", EW, "\xC3\xA9st", "\xC3\xA9"},
        {"stray continuation bytes are one character each", NS, "\x80\x80\x80", "\x80"},
        {"a cut-off sequence is one byte", EW,
         "\xE4\xB8"
         "A",
         "\xE4"},
        {"overlong form", NS, "\xC0\xAF", "\xC0"},
        {"NUL kept", NS, "\0"s, "\0"s},
        {"NUL then more", EW, "\0W"s, "\0"s},
        {"invalid bytes in a long text", FILENAME, std::string(300, '\x80'),
         std::string(256, '\x80')},
        {"three-byte characters in a long text", PATH, euros, euros256},
    };
    for (const auto& c : cases) {
        // c.field separators place the text in that field, since each TrackField value is its
        // position in the line; EW and NS keep one character, PATH and FILENAME keep 256, and each
        // stray or cut-off byte counts as one character.
        const TrackRecord r =
            TJvCsvDataSet::ParseLine(std::string(static_cast<size_t>(c.field), ',') + c.text);
        const std::string got = c.field == EW     ? std::string(r.ew())
                                : c.field == NS   ? std::string(r.ns())
                                : c.field == PATH ? r.path()
                                                  : r.fileName();
        EXPECT_EQ(got, c.kept) << c.name;
        EXPECT_FALSE(r.isNull(c.field)) << c.name;
    }
}
