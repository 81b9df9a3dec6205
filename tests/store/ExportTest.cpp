/*
 * Exports small tracks through the five file types and checks what lands on disk: the exact
 * log-copy and CSV lines, which records each type keeps for a RecordInterval, quoting that
 * survives a reload, and how a failed or refused write leaves the folder. Each test loads a log
 * into a TdmTervin, filters it, then calls ExportToFile with a type from 1 to 5 and a base name;
 * the type picks the extension (.tlg, .csv, .gpx, .nmea, .kml). Outside tools read back the GPX,
 * NMEA and KML files.
 */
#include "DataModuleTervin.h"
#include "FaultInjection.h"
#include "OutputFile.h"
#include "StoreTestUtil.h"
#include "TestFiles.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

using namespace corvanta;
using corvanta::test::countOf;
using corvanta::test::readFile;
using corvanta::test::run;
using corvanta::test::TempFolder;

namespace {

// Twelve records a second apart, journey 3 of mode 1; record k (1-based) has altitude k.
std::string twelveRecords(const std::string& photoOnFourth = "")
{
    std::string bytes;
    for (int k = 1; k <= 12; ++k) {
        char line[160];
        // Fields run time, longitude, E/W, latitude, N/S, altitude, speed, mode, journey, path,
        // file name, reserved; only record 4 may carry a photograph name.
        std::snprintf(line, sizeof line,
                      "2010/03/12 14:05:%02d,121.500000,E,33.900000,S,%d,12.5,1,3,,%s,\r\n", k, k,
                      k == 4 ? photoOnFourth.c_str() : "");
        bytes += line;
    }
    return bytes;
}

struct ExportFixture {
    explicit ExportFixture(const std::string& log)
    {
        dm.RecordInterval = 1;
        dm.LoadTlg(dir.write("gps_log.tlg", log));
        dm.FilterMode = 0;
        // The exports read the filtered view, so the filter runs here, before any test exports.
        dm.LogFiltering();
    }
    // The altitudes of the records an exported log copy holds, read back through the loader.
    std::vector<int> exportedAltitudes(int type)
    {
        dm.ExportToFile(type, dir.file("out"));
        TdmTervin back;
        // The CSV goes back through LoadTlg too, so a CSV line must still parse as a log line;
        // because each altitude equals its position, the altitudes name the surviving records.
        back.LoadTlg(dir.file(type == 1 ? "out.tlg" : "out.csv"));
        std::vector<int> alts;
        for (int i = 0; i < back.CDSTervin.recordCount(); ++i)
            alts.push_back(back.CDSTervin.at(i).altitude());
        return alts;
    }
    TempFolder dir;
    TdmTervin dm;
};

} // namespace

TEST(ExportToFile, LogCopyAndCsvLines)
{
    ExportFixture f("2010/03/12 14:05:33,121.500000,W,33.900000,S,25,52.190,1,7,,,\r\n"
                    "2010/03/12 14:05:34,,E,,N,,,1,7,/p,a.jpg,\r\n");
    // Type 1 appends .tlg to the base name, writes numbers without trailing zeros (121.500000
    // becomes 121.5, 52.190 becomes 52.19) and leaves empty fields empty.
    f.dm.ExportToFile(1, f.dir.file("copy"));
    EXPECT_EQ(readFile(f.dir.file("copy.tlg")),
              "2010/03/12 14:05:33,121.5,W,33.9,S,25,52.19,1,7,,,\r\n"
              "2010/03/12 14:05:34,,E,,N,,,1,7,/p,a.jpg,\r\n");
    // A name already ending in .csv yields copy.csv, not copy.csv.csv; each CSV line keeps only
    // the first seven fields, time through speed.
    f.dm.ExportToFile(2, f.dir.file("copy.csv"));
    EXPECT_EQ(readFile(f.dir.file("copy.csv")), "2010/03/12 14:05:33,121.5,W,33.9,S,25,52.19\r\n"
                                                "2010/03/12 14:05:34,,E,,N,,\r\n");
}

TEST(ExportToFile, SelectionRules)
{
    struct Case {
        int type;
        int32_t interval;
        std::string photo;
        std::vector<int> kept; // altitudes = positions
    } cases[] = {
        {1, 5, "", {1, 5, 10}},
        {2, 5, "", {1, 5, 10}},
        {1, 1, "", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {1, 0, "", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {1, 5, "   ", {1, 5, 10}},
        {1, 5, "x", {1, 4, 5, 10}},
    };
    // Interval 5 keeps positions 1, 5 and 10: the first record and each position divisible by 5.
    // Intervals 1 and 0 both keep all twelve. A photograph name keeps record 4 as well, but a name
    // of only blanks does not.
    for (const auto& c : cases) {
        ExportFixture f(twelveRecords(c.photo));
        f.dm.RecordInterval = c.interval;
        EXPECT_EQ(f.exportedAltitudes(c.type), c.kept)
            << c.type << " " << c.interval << " '" << c.photo << "'";
    }
    // KML keeps the last record as well.
    ExportFixture kml(twelveRecords());
    kml.dm.RecordInterval = 5;
    kml.dm.ExportToFile(5, kml.dir.file("out"));
    const std::string doc = readFile(kml.dir.file("out.kml"));
    // Four points: 1, 5, 10 and the last, 12, whose altitude makes 121.5,-33.9,12; southern
    // latitude is written negative.
    EXPECT_EQ(countOf(doc, "-33.9,"), 4u) << doc;
    EXPECT_NE(doc.find("121.5,-33.9,12"), std::string::npos) << "the last record closes the path";
}

TEST(ExportToFile, LogCopyQuotesTextsThatWouldNotReadBack)
{
    // A folder with a comma, a name with a quote and blanks around it, a reserved text on two
    // lines.
    const std::string log =
        "2010/03/12 14:05:33,1,E,2,N,3,4,1,7,\"/ph,otos\",\" a\"\"b.jpg \",\"r\r\ns\"\r\n";
    ExportFixture f(log);
    f.dm.ExportToFile(1, f.dir.file("copy"));
    TdmTervin back;
    back.LoadTlg(f.dir.file("copy.tlg"));
    ASSERT_EQ(back.CDSTervin.recordCount(), 1);
    const TrackRecord& a = f.dm.CDSTervin.at(0);
    const TrackRecord& b = back.CDSTervin.at(0);
    // Every field must read back the same, which needs the copy to quote the comma in the folder,
    // the doubled quote and outer blanks in the name, and the CR LF in the reserved text.
    for (TrackField field : {GPS_DATETIME, LONGITUDE, EW, LATITUDE, NS, ALTITUDE, SPEED, MODE,
                             JOURNEY_INDEX, PATH, FILENAME, RESERVED})
        EXPECT_EQ(b.displayText(field), a.displayText(field)) << kTrackFieldNames[field];
    EXPECT_EQ(b.fileName(), " a\"b.jpg ");
}

TEST(ExportToFile, FailureLeavesNoPartialFileAndRestoresTheView)
{
    ExportFixture f(twelveRecords());
    // Record 6 is made current so the checks after each export can see the cursor was put back.
    f.dm.CDSTervin.moveTo(6);
    const std::string target = f.dir.write("keep.tlg", "precious");
    // The mode is set explicitly so the check below can tell a kept mode from a fresh file's.
    chmod(target.c_str(), 0640);
    // Replacing keeps the existing file's permissions.
    f.dm.ExportToFile(1, f.dir.file("keep"));
    struct stat st {};
    stat(target.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(f.dm.CDSTervin.recNo(), 6);
    EXPECT_FALSE(f.dm.CDSTervin.controlsDisabled());

    try {
        // Type 3 is GPX, so the message names x.gpx.
        f.dm.ExportToFile(3, f.dir.file("no/such/folder/x"));
        FAIL() << "a missing folder must fail";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("Cannot create file \"" +
                                             f.dir.file("no/such/folder/x.gpx") + "\""),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(f.dm.CDSTervin.recNo(), 6);
    EXPECT_FALSE(f.dm.CDSTervin.controlsDisabled());
    // Nothing but the log and the replaced copy stand in the folder.
    size_t files = 0;
    // Only two entries means the failed export left neither a partial nor a temporary file.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(f.dir.path()))
        ++files;
    EXPECT_EQ(files, 2u) << "gps_log.tlg and keep.tlg";
}

TEST(ExportToFile, ATargetThatMayNotBeReplacedOrAFailedWriteKeepsWhatStoodThere)
{
    struct Fault {
        const char* what;
        std::function<void(const std::string& target)> make;
        bool sizeLimit;
        const char* reason;
    };
    // Each fault prepares the target: an existing file under a size limit, a read-only file, a
    // FIFO, and a link to an absent file; reason is the text the error must end with.
    const Fault faults[] = {
        {"a size limit stops the write part-way",
         [](const std::string& t) { std::ofstream(t) << "precious"; }, true, "File too large"},
        {"a read-only file",
         [](const std::string& t) {
             std::ofstream(t) << "precious";
             ::chmod(t.c_str(), 0444);
         },
         false, "Permission denied"},
        {"a named pipe", [](const std::string& t) { ::mkfifo(t.c_str(), 0600); }, false,
         "It is a named pipe, not a regular file"},
        {"a dangling link", [](const std::string& t) { ::symlink("nothing-here", t.c_str()); },
         false, "It is a link to a file that does not exist (No such file or directory)"},
    };
    const char* const extensions[] = {".tlg", ".csv", ".gpx", ".nmea", ".kml"};
    for (const Fault& fault : faults) {
        for (int type = 1; type <= 5; ++type) {
            SCOPED_TRACE(std::string(fault.what) + ", " + extensions[type - 1]);
            ExportFixture f(twelveRecords());
            f.dm.CDSTervin.moveTo(6);
            const std::string target = f.dir.file(std::string("out") + extensions[type - 1]);
            fault.make(target);
            // The target entry and the whole folder listing are captured so any replacement,
            // deletion or leftover shows as a difference.
            const auto made = corvanta::test::entryAt(target);
            const auto before = corvanta::test::entriesOf(f.dir.path());
            try {
                std::optional<corvanta::test::FileSizeLimit> limit;
                // The limit lives only inside the try block, so it is gone before the checks after
                // the catch.
                if (fault.sizeLimit)
                    limit.emplace(200);
                f.dm.ExportToFile(type, f.dir.file("out"));
                ADD_FAILURE() << "no error";
            } catch (const FileCreateError& e) {
                EXPECT_EQ(std::string(e.what()),
                          "Cannot create file \"" + target + "\". " + fault.reason);
            }
            EXPECT_EQ(corvanta::test::entryAt(target), made) << "what stood there is left whole";
            EXPECT_EQ(corvanta::test::entriesOf(f.dir.path()), before)
                << "no temporary file is left";
            EXPECT_EQ(f.dm.CDSTervin.recNo(), 6);
            EXPECT_FALSE(f.dm.CDSTervin.controlsDisabled());
        }
    }
}

TEST(ExportToFile, RealClientsReadTheFiles)
{
    ExportFixture f(twelveRecords());
    for (int type : {3, 4, 5})
        f.dm.ExportToFile(type, f.dir.file("out"));
    for (const char* ext : {".gpx", ".kml"})
        EXPECT_EQ(run("xmllint --noout '" + f.dir.file(std::string("out") + ext) + "'"), "") << ext;

    struct Case {
        const char* format;
        const char* file;
        size_t points;
        bool times;
    } cases[] = {{"gpx", "out.gpx", 12, true},
                 {"nmea", "out.nmea", 12, true},
                 {"kml", "out.kml", 12, false}};
    for (const auto& c : cases) {
        // gpsbabel turns waypoints into track points and prints unicsv in UTC; each of the twelve
        // points must read -33.900000,121.500000, and GPX and NMEA must carry the last time,
        // 14:05:12.
        const std::string csv =
            run(std::string("gpsbabel -t -i ") + c.format + " -f '" + f.dir.file(c.file) +
                "' -x transform,wpt=trk -o unicsv,utc=0 -F -");
        // KML also counts twelve, so at interval 1 the added last record is not written twice.
        EXPECT_EQ(countOf(csv, "-33.900000,121.500000"), c.points) << c.format << "\n" << csv;
        if (c.times) {
            EXPECT_NE(csv.find("2010/03/12,14:05:12"), std::string::npos) << c.format << "\n"
                                                                          << csv;
        }
    }
}

TEST(ExportToFile, TrackFilesNeverWriteTheExponentForm)
{
    // Coordinates and a speed below 0.00001, which the grid shows as "1E-7" and the like.
    ExportFixture f("2010/03/12 14:05:33,0.0000001,W,0.0000002,S,25,0.000002,1,7,,,\r\n");
    // The KMZ export takes its folder, with trailing slash, and file name from these fields; the
    // archive's document is named from the argument.
    f.dm.RegistryKey = "\\Software\\Corvanta";
    f.dm.KmzFolder = f.dir.path() + "/";
    f.dm.KmzFileName = "out.kmz";
    f.dm.ExportToKMZ("Corvanta");
    for (int type : {3, 4, 5})
        f.dm.ExportToFile(type, f.dir.file("out"));

    // NMEA writes minutes: 0.0000002 degrees times 60 gives 0.000012, and 0.0000001 gives
    // 0.000006.
    struct Case {
        std::string text;
        std::vector<const char*> expected;
    } cases[] = {
        {readFile(f.dir.file("out.gpx")),
         {"lat=\"-0.0000002\" lon=\"-0.0000001\"", "<speed>0.000002</speed>"}},
        {readFile(f.dir.file("out.nmea")), {",000.000012,S,000.000006,W,0.000001,"}},
        {readFile(f.dir.file("out.kml")), {"-0.0000001,-0.0000002,25"}},
        {run("unzip -p '" + f.dir.file("out.kmz") + "' Corvanta.kml"),
         {"-0.0000001,-0.0000002,25"}},
    };
    // Matches a digit, E, an optional sign and a digit, as in 1E-7.
    const std::regex exponent("[0-9]E[-+]?[0-9]");
    for (const auto& c : cases) {
        EXPECT_FALSE(std::regex_search(c.text, exponent)) << c.text;
        for (const char* e : c.expected)
            EXPECT_NE(c.text.find(e), std::string::npos) << e << "\n" << c.text;
    }
}
