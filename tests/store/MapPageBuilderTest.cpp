// The map page build over the view: page, photo copies, chart points, gauge, and what a failed
// build leaves behind.
#include "CheckedConvert.h"
#include "CurrentFolder.h"
#include "DataModuleTervin.h"
#include "OutputFile.h"
#include "StoreTestUtil.h"
#include "class_MAP.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace corvanta;
using corvanta::test::countOf;
using corvanta::test::readFile;
using corvanta::test::run;
using corvanta::test::TempFolder;

namespace fs = std::filesystem;

namespace {

// FakeSeries keeps chart points in memory instead of drawing them. `updating` counts BeginUpdate
// calls not yet matched by EndUpdate, so a test can check that a build leaves it at 0. `repaints`
// counts Repaint calls.
struct FakeSeries : ChartSeriesTarget {
    void BeginUpdate() override { ++updating; }
    void Clear() override { points.clear(); }
    void Reserve(size_t count) override { points.reserve(count); }
    // A point that arrives while `updating` is 0 fails the running test, yet it is still stored,
    // so the later point counts stay meaningful.
    void AddXY(TDateTime x, int32_t y) override
    {
        EXPECT_GT(updating, 0) << "a point added outside update mode";
        points.emplace_back(x, y);
    }
    void EndUpdate() override { --updating; }
    void Repaint() override { ++repaints; }
    std::vector<std::pair<TDateTime, int32_t>> points;
    int updating = 0;
    int repaints = 0;
};

// FakeWindow stands in for the map window. It hands out the two fake series, records the gauge
// range and the last progress value, and counts ProcessMessages calls. It reports a fixed browser
// size of 439 by 207.
struct FakeWindow : MapTarget {
    std::string AppPath() const override { return appPath; }
    ChartSeriesTarget& SeriesSpeed() override { return speed; }
    ChartSeriesTarget& SeriesAltitude() override { return altitude; }
    void SetGaugeRange(int minimum, int maximum) override
    {
        gaugeMin = minimum;
        gaugeMax = maximum;
    }
    void SetGaugeProgress(int progress) override { gauge = progress; }
    // Each folder the build asks to empty is recorded and made the current folder before anything
    // is removed, so a test can see that emptying moves the current folder. Only regular files go;
    // subfolders, links and other entries stay.
    void DeleteAllFilesWithinDirectory(const std::string& folder) override
    {
        emptied.push_back(folder);
        CurrentFolder::set(folder);
        // With removalFails set, the folder is still recorded and made current, but every entry
        // stays.
        if (removalFails)
            return;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.is_regular_file())
                fs::remove(e.path());
    }
    int BrowserWidth() const override { return 439; }
    int BrowserHeight() const override { return 207; }
    void ProcessMessages() override { ++messages; }

    std::string appPath;
    FakeSeries speed, altitude;
    int gaugeMin = -1, gaugeMax = -1, gauge = -1, messages = 0;
    std::vector<std::string> emptied;
    bool removalFails = false; // the files stay, as in a folder whose entries cannot go
};

// Builds one log line dated 2009/05/12 at 14:mm:ss from a second count; for example, second 65
// gives "14:01:05". The fields are longitude, E/W, latitude, N/S, altitude, speed, a fixed "1,1",
// then the photograph's folder and file name, ending in CRLF.
std::string logLine(int second, const std::string& lon, const std::string& ew,
                    const std::string& lat, const std::string& ns, const std::string& alt,
                    const std::string& speed, const std::string& path = "",
                    const std::string& file = "")
{
    // snprintf truncates a line longer than the buffer instead of overrunning it.
    char line[600];
    std::snprintf(line, sizeof line, "2009/05/12 14:%02d:%02d,%s,%s,%s,%s,%s,%s,1,1,%s,%s,\r\n",
                  second / 60, second % 60, lon.c_str(), ew.c_str(), lat.c_str(), ns.c_str(),
                  alt.c_str(), speed.c_str(), path.c_str(), file.c_str());
    return line;
}

// Records one second apart at one position with speed 12.5 and no photograph; each record's
// altitude equals its index.
std::string plainRecords(int count)
{
    std::string log;
    for (int k = 0; k < count; ++k)
        log += logLine(k, "121.5", "E", "25.03", "N", std::to_string(k), "12.5");
    return log;
}

// Makes a work folder and gives it to the window as the application path, where the page, the
// script and TempPhoto land. It wires the window into the data module, loads the log and applies
// filter mode 0, so the view holds every record.
struct MapFixture {
    explicit MapFixture(const std::string& log)
    {
        fs::create_directory(dir.file("work"));
        window.appPath = dir.file("work");
        dm.mapTarget = &window;
        dm.LoadTlg(dir.write("gps_log.tlg", log));
        dm.FilterMode = 0;
        dm.LogFiltering();
    }
    // The page that MakeGoogleMap writes into the work folder.
    std::string page() const { return readFile(dir.file("work/gmap.html")); }
    std::string photoFolder() const { return dir.file("work/TempPhoto"); }
    // Names are sorted so comparisons do not depend on directory order. directory_iterator throws
    // if TempPhoto does not exist.
    std::vector<std::string> photoCopies() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(photoFolder()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Members are built in this order and destroyed in reverse, so the data module goes before the
    // window it points to, and the folder goes last.
    TempFolder dir;
    FakeWindow window;
    TdmTervin dm;
};

} // namespace

// A single record is start, photograph and end at once, so its point appears three times. W and S
// make both coordinates negative, and the copy takes the record's position, 1.jpg.
TEST(MakeGoogleMap, OneRecordIsStartPhotoAndEnd)
{
    TempFolder photos;
    const std::string photo = photos.write("IMG_0001.JPG", "jpeg bytes");
    MapFixture f(logLine(5, "151.2", "W", "33.86", "S", "", "2.5", photos.path(), "IMG_0001.JPG"));
    f.dm.MakeGoogleMap();

    const std::string page = f.page();
    // This page is ten lines longer than the 95-line page without photographs; each photograph
    // marker adds ten lines, as in CopiesPhotographsByRecordPosition.
    EXPECT_EQ(countOf(page, "\r\n"), 54u + 10u + 41u);
    EXPECT_EQ(countOf(page, "new GPoint(-151.2,-33.86);"), 3u); // Start, photo 1, End
    EXPECT_NE(page.find("var marker1 = new GMarker(point,PhotoIcon1);"), std::string::npos);
    EXPECT_NE(page.find("var html1='End <br>DateTime: 2009/05/12 14:00:05"), std::string::npos);
    EXPECT_EQ(f.photoCopies(), std::vector<std::string>{"1.jpg"});
    EXPECT_EQ(readFile(f.photoFolder() + "/1.jpg"), "jpeg bytes");
    ASSERT_EQ(f.window.speed.points.size(), 1u);
    // Speed 2.5 charts as 2 and an empty altitude as 0, the same rules ChartValues checks.
    EXPECT_EQ(f.window.speed.points[0].second, 2);
    EXPECT_EQ(f.window.altitude.points[0].second, 0);
    // A point's x value is the record's GPS date-time.
    EXPECT_DOUBLE_EQ(f.window.speed.points[0].first, f.dm.CDSTervin.at(0).gpsDateTime());
}

TEST(MakeGoogleMap, ManyRecordsWithoutPhotographs)
{
    // A stale copy and a subfolder already sit in TempPhoto, and the cursor starts at record 10,
    // so the test can see where the build leaves it.
    MapFixture f(plainRecords(250));
    fs::create_directory(f.photoFolder());
    std::FILE* old = std::fopen((f.photoFolder() + "/7.jpg").c_str(), "w");
    std::fclose(old);
    fs::create_directory(f.photoFolder() + "/kept");
    f.dm.CDSTervin.moveTo(10);

    f.dm.MakeGoogleMap();

    EXPECT_EQ(countOf(f.page(), "\r\n"), 95u);
    // The photo folder is emptied exactly once per build.
    EXPECT_EQ(f.window.emptied, std::vector<std::string>{f.photoFolder()});
    // The fake emptying removes only regular files, so the subfolder survives and the stale 7.jpg
    // does not.
    EXPECT_EQ(f.photoCopies(), std::vector<std::string>{"kept"}); // the old copy is gone
    for (const FakeSeries* s : {&f.window.speed, &f.window.altitude}) {
        EXPECT_EQ(s->points.size(), 250u);
        EXPECT_EQ(s->updating, 0);
        EXPECT_EQ(s->repaints, 1);
    }
    EXPECT_EQ(f.window.altitude.points[249].second, 249);
    // The gauge runs from 0 to the record count and ends at the count: 0..250 and 250.
    EXPECT_EQ(f.window.gaugeMin, 0);
    EXPECT_EQ(f.window.gaugeMax, 250);
    EXPECT_EQ(f.window.gauge, 250);
    // The build walks every record and does not move the cursor back to record 10.
    EXPECT_EQ(f.dm.CDSTervin.recNo(), 249); // left on the last record
    EXPECT_FALSE(f.dm.CDSTervin.controlsDisabled());
    // The map div is the browser's 439 by 207 less 20 pixels each way.
    EXPECT_NE(f.page().find("<div id=\"map\" style=\"width: 419px; height: 187px\"></div>"),
              std::string::npos);
    EXPECT_NE(readFile(f.dir.file("work/PolylineEncoder.js")).find("function PolylineEncoder()"),
              std::string::npos);
}

// "" with "abcd" joins to "/abcd", five characters, so it gets a marker, while "ab" with "c" gives
// "ab/c", four characters, and gets none. The last two names are UTF-8 with two bytes per
// character. Three such characters give a marker-less seven-byte reference, so the limit counts
// characters, not bytes.
TEST(MakeGoogleMap, WhichRecordsCarryAPhotograph)
{
    // The joined reference PATH "/" FILENAME must be longer than four characters.
    struct Case {
        const char* path;
        const char* file;
        bool marker;
    };
    const Case cases[] = {
        {"", "", false},
        {"", "abc", false},
        {"", "abcd", true},
        {"ab", "c", false},
        {"ab", "cd", true},
        {"", "\xc3\xa4\xc3\xb6\xc3\xbc", false},
        {"", "\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + "|" + c.file);
        MapFixture f(logLine(0, "121.5", "E", "25.03", "N", "1", "1") +
                     logLine(1, "121.6", "E", "25.04", "N", "1", "1", c.path, c.file));
        f.dm.MakeGoogleMap();
        // The photograph sits on the second record, so its icon is PhotoIcon2: the number follows
        // the record's position.
        EXPECT_EQ(countOf(f.page(), "new GMarker(point,PhotoIcon2)"), c.marker ? 1u : 0u);
        EXPECT_TRUE(f.photoCopies().empty()); // none of these files exists
    }
}

// Records 1 to 8; record 5 names a real JPEG, 6 a missing file, 7 a named pipe and 8 a PNG.
TEST(MakeGoogleMap, CopiesPhotographsByRecordPosition)
{
    TempFolder photos;
    photos.write("IMG_0001.JPG", "first");
    photos.write("b.png", "second");
    // Opening a FIFO for reading blocks until a writer appears, so the build must skip it instead
    // of copying it.
    ASSERT_EQ(::mkfifo(photos.file("pipe.jpg").c_str(), 0600), 0);
    std::string log;
    for (int k = 1; k <= 8; ++k) {
        const char* file = k == 5   ? "IMG_0001.JPG"
                           : k == 6 ? "missing.jpg"
                           : k == 7 ? "pipe.jpg"
                           : k == 8 ? "b.png"
                                    : "";
        log += logLine(k, "121." + std::to_string(k), "E", "25.03", "N", "1", "1",
                       *file ? photos.path() : "", file);
    }
    MapFixture f(log);
    f.dm.MakeGoogleMap(); // the FIFO is not opened: the build does not hang on it

    // Only existing regular files are copied. The PNG is still named 8.jpg, because each copy is
    // named by position with a .jpg suffix.
    EXPECT_EQ(f.photoCopies(), (std::vector<std::string>{"5.jpg", "8.jpg"}));
    EXPECT_EQ(readFile(f.photoFolder() + "/5.jpg"), "first");
    EXPECT_EQ(readFile(f.photoFolder() + "/8.jpg"), "second");
    const std::string page = f.page();
    // All four records get a ten-line marker, including the missing file and the pipe.
    EXPECT_EQ(countOf(page, "\r\n"), 95u + 4 * 10u); // a marker also where the copy failed
    for (int k = 5; k <= 8; ++k) {
        SCOPED_TRACE(k);
        const std::string n = std::to_string(k);
        EXPECT_NE(page.find("var point = new GPoint(121." + n + ",25.03);\r\nvar marker" + n +
                            " = new GMarker(point,PhotoIcon" + n + ");"),
                  std::string::npos);
        // The image source is the file URL of the expected copy, written even where no copy was
        // made.
        EXPECT_NE(page.find("<img src=\"" + TGMap::FileUrl(f.photoFolder() + "/" + n + ".jpg") +
                            "\" height=240"),
                  std::string::npos);
    }
}

// TempPhoto is replaced by a link to another folder, a link to a file, or a plain file. Emptying
// must never delete through the link. A link is replaced by a real folder that receives the copy.
// A plain file is left as it is and receives no copy, yet the page still gets its marker.
TEST(MakeGoogleMap, NothingOutsideItsOwnPhotoFolderIsDeleted)
{
    struct Case {
        const char* what;
        std::function<void(const std::string& photoFolder, const std::string& elsewhere)> make;
        bool copied; // the photograph reaches a real photo folder
    };
    const Case cases[] = {
        {"a link to another folder",
         [](const std::string& p, const std::string& e) { fs::create_directory_symlink(e, p); },
         true},
        {"a link to a file",
         [](const std::string& p, const std::string& e) { fs::create_symlink(e + "/keep.txt", p); },
         true},
        {"a file", [](const std::string& p, const std::string&) { std::ofstream(p) << "mine"; },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder elsewhere;
        elsewhere.write("keep.txt", "keep");
        elsewhere.write("1.jpg", "someone else's");
        TempFolder photos;
        photos.write("IMG.JPG", "photo");
        MapFixture f(logLine(0, "121.5", "E", "25.03", "N", "1", "1", photos.path(), "IMG.JPG"));
        c.make(f.photoFolder(), elsewhere.path());
        // Used only in the plain-file case, where that file's content must come through unchanged.
        const std::string before = readFile(f.photoFolder());

        f.dm.MakeGoogleMap();

        EXPECT_EQ(readFile(elsewhere.file("keep.txt")), "keep");
        EXPECT_EQ(readFile(elsewhere.file("1.jpg")), "someone else's");
        EXPECT_NE(f.page().find("PhotoIcon1"), std::string::npos);
        // symlink_status looks at the entry itself rather than its target, so a link left in place
        // would show as a symlink, not a directory.
        const auto status = fs::symlink_status(f.photoFolder());
        if (c.copied) {
            EXPECT_EQ(status.type(), fs::file_type::directory);
            EXPECT_EQ(readFile(f.photoFolder() + "/1.jpg"), "photo");
        } else {
            EXPECT_EQ(status.type(), fs::file_type::regular);
            EXPECT_EQ(readFile(f.photoFolder()), before);
        }
    }
}

TEST(MakeGoogleMap, EverythingButAFolderLeavesThePhotoFolderUnfollowed)
{
    // What the window's emptying leaves where a copy goes, or beside it: it goes, and whatever a
    // link names stays as it was.
    struct Case {
        const char* what;
        const char* name;
        std::function<void(const std::string& entry, const std::string& elsewhere)> make;
        bool emptyingFails = false; // the window's emptying leaves even regular files
    };
    const Case cases[] = {
        {"a link to no file", "1.jpg",
         [](const std::string& c, const std::string& e) { fs::create_symlink(e + "/new.jpg", c); }},
        {"a link to a file elsewhere", "1.jpg",
         [](const std::string& c, const std::string& e) {
             fs::create_symlink(e + "/keep.jpg", c);
         }},
        {"a link to a folder elsewhere", "1.jpg",
         [](const std::string& c, const std::string& e) { fs::create_directory_symlink(e, c); }},
        {"a named pipe", "1.jpg",
         [](const std::string& c, const std::string&) { ASSERT_EQ(::mkfifo(c.c_str(), 0600), 0); }},
        {"a socket", "1.jpg",
         [](const std::string& c, const std::string&) {
             // Binding a Unix socket creates a socket file at the path, and closing the descriptor
             // leaves that file in place. sun_path is short and zero-filled, so the path must fit
             // with room for its terminating zero.
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             ASSERT_LT(c.size(), sizeof address.sun_path);
             c.copy(address.sun_path, c.size());
             ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
             ::close(fd);
         }},
        {"an old copy the emptying could not remove", "1.jpg",
         [](const std::string& c, const std::string&) { std::ofstream(c) << "old"; }, true},
        {"a hidden link to no file", ".hidden",
         [](const std::string& c, const std::string& e) { fs::create_symlink(e + "/new.jpg", c); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder elsewhere;
        elsewhere.write("keep.jpg", "someone else's");
        TempFolder photos;
        photos.write("IMG.JPG", "photo");
        MapFixture f(logLine(0, "121.5", "E", "25.03", "N", "1", "1", photos.path(), "IMG.JPG"));
        fs::create_directory(f.photoFolder());
        fs::create_directory(f.photoFolder() + "/kept");
        c.make(f.photoFolder() + "/" + c.name, elsewhere.path());
        f.window.removalFails = c.emptyingFails;

        // The second build meets its own regular copy from the first build at 1.jpg and must
        // replace it the same way.
        for (int build = 1; build <= 2; ++build) {
            f.dm.MakeGoogleMap();
            EXPECT_EQ(f.photoCopies(), (std::vector<std::string>{"1.jpg", "kept"})) << build;
            EXPECT_EQ(fs::symlink_status(f.photoFolder() + "/1.jpg").type(),
                      fs::file_type::regular);
            EXPECT_EQ(readFile(f.photoFolder() + "/1.jpg"), "photo");
        }
        EXPECT_EQ(readFile(elsewhere.file("keep.jpg")), "someone else's");
        // new.jpg would exist had a copy been written through the dangling link.
        EXPECT_FALSE(fs::exists(elsewhere.file("new.jpg")));
    }
}

// A folder with content at the copy's path makes the build throw FileCreateError with this
// message, and the folder and its content stay.
TEST(MakeGoogleMap, AFolderWhereACopyGoesStaysAndIsReported)
{
    TempFolder photos;
    photos.write("IMG.JPG", "photo");
    MapFixture f(logLine(0, "121.5", "E", "25.03", "N", "1", "1", photos.path(), "IMG.JPG"));
    const std::string copy = f.photoFolder() + "/1.jpg";
    fs::create_directories(copy);
    std::ofstream(copy + "/inside.jpg") << "inside";
    try {
        f.dm.MakeGoogleMap();
        ADD_FAILURE() << "no error";
    } catch (const FileCreateError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot create file \"" + copy + "\". A folder of that name stands in its place");
    }
    EXPECT_EQ(readFile(copy + "/inside.jpg"), "inside");
}

// Both folders hold same-named files with different content, so the copied bytes show which folder
// a relative photograph path was resolved from.
TEST(MakeGoogleMap, RelativePhotographFoldersFromTheCurrentFolder)
{
    // The log was opened from `opened`; the program was started in `started`.
    TempFolder opened, started;
    fs::create_directory(opened.file("pics"));
    opened.write("pics/IMG.JPG", "from pics");
    opened.write("same.jpg", "from the log's folder");
    started.write("same.jpg", "from the start folder");
    fs::create_directory(started.file("pics"));
    started.write("pics/IMG.JPG", "from the start folder");
    MapFixture f(logLine(0, "121.5", "E", "25.03", "N", "1", "1", "pics", "IMG.JPG") +
                 logLine(1, "121.6", "E", "25.04", "N", "1", "1", ".", "same.jpg"));
    // Because TempPhoto exists, the build empties it, and the fake moves the current folder there.
    // The copies still come from `opened`, so relative paths resolve against the folder that was
    // current before the emptying.
    fs::create_directory(f.photoFolder()); // emptied first, which moves the current folder
    CurrentFolder::set(opened.path());
    // The process's working directory is moved to `started` so it differs from CurrentFolder, then
    // restored afterwards.
    const std::string processFolder = fs::current_path().string();
    ASSERT_EQ(::chdir(started.path().c_str()), 0);

    f.dm.MakeGoogleMap();

    // Restored so later tests do not run from a temporary folder that is about to be deleted.
    ASSERT_EQ(::chdir(processFolder.c_str()), 0);
    EXPECT_EQ(readFile(f.photoFolder() + "/1.jpg"), "from pics");
    EXPECT_EQ(readFile(f.photoFolder() + "/2.jpg"), "from the log's folder");
}

// Speeds round to whole numbers with ties to even: 2.5 gives 2 and 3.5 gives 4, while 0.49 gives
// 0. An empty speed or altitude charts as 0, a negative altitude stays, and a speed beyond int32
// charts as kOutOfRangeNumber.
TEST(MakeGoogleMap, ChartValues)
{
    struct Case {
        const char* speed;
        const char* altitude;
        int32_t speedPoint, altitudePoint;
    };
    const Case cases[] = {
        {"2.5", "7", 2, 7},
        {"3.5", "", 4, 0},
        {"", "-12", 0, -12},
        {"0.49", "0", 0, 0},
        {"1e300", "3", kOutOfRangeNumber, 3}, // no undefined conversion of a huge speed
    };
    std::string log;
    for (size_t i = 0; i < std::size(cases); ++i)
        log += logLine(static_cast<int>(i), "1", "E", "2", "N", cases[i].altitude, cases[i].speed);
    MapFixture f(log);
    f.dm.MakeGoogleMap();
    ASSERT_EQ(f.window.speed.points.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].speed);
        EXPECT_EQ(f.window.speed.points[i].second, cases[i].speedPoint);
        EXPECT_EQ(f.window.altitude.points[i].second, cases[i].altitudePoint);
        // Both series share one x value per record.
        EXPECT_EQ(f.window.speed.points[i].first, f.window.altitude.points[i].first);
    }
}

// The application path names a folder that does not exist, so writing the page fails. The series
// must still leave update mode and repaint once, and the record controls come back on.
TEST(MakeGoogleMap, AFailedPageLeavesTheWindowUsable)
{
    MapFixture f(plainRecords(3));
    f.window.appPath = f.dir.file("no such folder");
    EXPECT_THROW(f.dm.MakeGoogleMap(), FileCreateError);
    for (const FakeSeries* s : {&f.window.speed, &f.window.altitude}) {
        EXPECT_EQ(s->updating, 0);
        EXPECT_EQ(s->repaints, 1);
    }
    EXPECT_FALSE(f.dm.CDSTervin.controlsDisabled());
}

// The file name contains a space, and the third record is W/S, so escaping and negative values go
// through an HTML parser.
TEST(MakeGoogleMap, PageReadByAnHtmlParser)
{
    TempFolder photos;
    photos.write("a b.jpg", "x");
    MapFixture f(logLine(1, "121.5", "E", "25.03", "N", "1", "1") +
                 logLine(2, "121.6", "E", "25.04", "N", "1", "1", photos.path(), "a b.jpg") +
                 logLine(3, "121.7", "W", "25.05", "S", "1", "1"));
    f.dm.MakeGoogleMap();
    // XMLLINT_PROGRAM is a build-time string; when it is empty, the program is looked up by name.
    const std::string xmllint = *XMLLINT_PROGRAM ? XMLLINT_PROGRAM : "xmllint";
    // The echo appends xmllint's exit status, which must be 0, and nothing else may be printed.
    EXPECT_EQ(run(xmllint + " --html --noout '" + f.dir.file("work/gmap.html") + "'; echo rc=$?"),
              "rc=0\n");
}

TEST(MakeGoogleMap, TinyCoordinatesAreWrittenWithoutAnExponent)
{
    // The grid shows these as "1E-7"; a script reads that as a number too, but other readers
    // of the page do not, so the page keeps plain decimals as every other export does.
    MapFixture f(logLine(0, "0.0000001", "W", "0.00000025", "S", "1", "0") +
                 logLine(1, "121.5", "E", "0.000001", "N", "1", "0"));
    f.dm.MakeGoogleMap();
    const std::string page = f.page();
    EXPECT_NE(page.find("new GPoint(-0.0000001,-0.00000025);"), std::string::npos);
    EXPECT_NE(page.find("new GPoint(121.5,0.000001);"), std::string::npos);
    // No exponent form appears anywhere on the page.
    EXPECT_EQ(page.find("E-"), std::string::npos);
}
