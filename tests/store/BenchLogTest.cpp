// The benchmark log generator writes what the loader reads, in the logger's own layout, and a
// unicsv twin of the same records for the other tools.
#include "DataModuleTervin.h"
#include "StoreTestUtil.h"

#include <gtest/gtest.h>
#include <regex>
#include <sstream>

using namespace corvanta;
using corvanta::test::readFile;
using corvanta::test::run;
using corvanta::test::TempFolder;

namespace {

// Splits on CRLF, and a final CRLF adds no empty line: "a\r\nb\r\n" gives "a" and "b", then start
// reaches 6, the size, and the loop stops. Empty text gives no lines.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t start = 0, end; start < text.size(); start = end + 2) {
        end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

// Runs the generator with args, writing name.tlg and its twin name.csv into dir. Any output from
// the script fails the test. Returns the log's path.
std::string generate(const TempFolder& dir, const std::string& name, const std::string& args)
{
    const std::string log = dir.file(name + ".tlg");
    const std::string out =
        run("python3 '" CORVANTA_SOURCE_DIR "/scripts/make-bench-log.py' " + args + " -o '" + log +
            "' --unicsv-out '" + dir.file(name + ".csv") + "'");
    EXPECT_EQ(out, "") << args;
    return log;
}

} // namespace

TEST(BenchLog, LayoutTheLoaderReadsAndItsUnicsvTwin)
{
    TempFolder dir;
    const int n = 20000;
    const std::string log =
        generate(dir, "a", "-n 20000 --seed 2 --journey-len 3000 --center=-33.9,-70.6");
    const std::string bytes = readFile(log);
    EXPECT_EQ(bytes, readFile(generate(
                         dir, "b", "-n 20000 --seed 2 --journey-len 3000 --center=-33.9,-70.6")))
        << "the same options give the same bytes";

    const std::vector<std::string> lines = linesOf(bytes);
    const std::vector<std::string> twin = linesOf(readFile(dir.file("a.csv")));
    ASSERT_EQ(lines.size(), size_t(n));
    // The twin puts a header row before its one row per record.
    ASSERT_EQ(twin.size(), size_t(n + 1));
    EXPECT_EQ(twin[0], "utc_d,utc_t,lat,lon,alt,speed");

    const std::regex record(
        R"((\d{4}/\d\d/\d\d) (\d\d:\d\d:\d\d),(\d+\.\d{6}),W,(\d+\.\d{6}),S,(-?\d+),)"
        R"((\d+\.\d\d),(-1|[1-4]),(\d+),(.*),(.*),)");
    int photos = 0, landmarks = 0, journeys = 0;
    std::string lastTime;
    for (int i = 0; i < n; ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, record)) << lines[i];
        const std::string time = m[1].str() + " " + m[2].str();
        // The empty starting value sorts before any time, and the zero-padded fixed-width fields
        // make string order the same as time order.
        EXPECT_LT(lastTime, time) << "times are unique and rising: " << lines[i];
        lastTime = time;
        const int journey = std::stoi(m[8]);
        // Journey numbers start from 0 and rise by at most one per record.
        EXPECT_TRUE(journey == journeys || journey == journeys + 1) << lines[i];
        journeys = journey;
        if (m[7] == "-1")
            ++landmarks;
        else
            EXPECT_EQ(std::stoi(m[7]), (journey - 1) % 4 + 1) << "modes take turns: " << lines[i];
        if (!m[10].str().empty()) {
            ++photos;
            EXPECT_TRUE(std::regex_match(m[10].str(), std::regex(R"(IMG_\d{4}\.JPG)"))) << lines[i];
            // In a photo record, group 9 holds a backslash-separated path.
            EXPECT_NE(m[9].str().find('\\'), std::string::npos) << lines[i];
        }
        EXPECT_LT(std::stod(m[6]), 130.0) << lines[i];
        std::ostringstream expected;
        // The log writes both coordinates unsigned, marked W and S. The twin negates them and puts
        // the second one first.
        expected << m[1] << "," << m[2] << ",-" << m[4] << ",-" << m[3] << "," << m[5] << ",";
        // rfind at position 0 is a prefix test: the twin's row must begin with these fields.
        EXPECT_EQ(twin[i + 1].rfind(expected.str(), 0), 0u) << twin[i + 1] << "\n" << lines[i];
    }
    EXPECT_GE(journeys, 4);
    EXPECT_GE(landmarks, 3);
    EXPECT_GT(photos, 5) << "about one record in a thousand names a photograph";
    EXPECT_LT(photos, 50);

    // Reads the log back with the loader. Every record must carry each of the listed fields.
    TdmTervin dm;
    dm.LoadTlg(log);
    ASSERT_EQ(dm.CDSTervin.recordCount(), n);
    for (int i = 0; i < n; ++i)
        for (TrackField f :
             {GPS_DATETIME, LONGITUDE, LATITUDE, ALTITUDE, SPEED, MODE, JOURNEY_INDEX})
            ASSERT_FALSE(dm.CDSTervin.at(i).isNull(f)) << i << " " << kTrackFieldNames[f];
}
