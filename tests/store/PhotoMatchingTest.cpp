// Linking photographs to records of the view by their capture time, and the run over every
// photograph of the thumbnail list.
#include "DataModuleTervin.h"
#include "ExifDateTime.h"
#include "OutputFile.h"
#include "PhotoTestUtil.h"
#include "StoreTestUtil.h"

#include <QCoreApplication>
#include <atomic>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using namespace corvanta;
using namespace corvanta::test;

namespace {

// Defaults give each record a latitude, mode 2 and no photograph, so a case names only the time
// where nothing else matters. The mode becomes the log field after speed.
struct LogRecord {
    const char* time; // "hh:nn:ss" on 2009/05/12
    const char* latitude = "25.5";
    int mode = 2;
    const char* fileName = "";
};

// The thumbnail list of a window: file names and a selection; the image reader is the real one
// unless a test hooks into it.
class FakePhotos : public PhotoSource {
public:
    // An index outside the list gives an empty name.
    int ThumbnailCount() const override { return static_cast<int>(files.size()); }
    std::string ThumbnailFileName(int index) const override
    {
        return index >= 0 && index < ThumbnailCount() ? files[static_cast<size_t>(index)] : "";
    }
    int SelectedThumbnail() const override { return selected; }
    // Each load is recorded, and onLoad receives the zero-based count of this load before the real
    // reader runs, so a hook can throw or cancel before that photograph is read.
    PhotoExif LoadJpegFile(const std::string& fileName) override
    {
        loaded.push_back(fileName);
        if (onLoad)
            onLoad(static_cast<int>(loaded.size()) - 1);
        return PhotoSource::LoadJpegFile(fileName);
    }
    // Begin and end notifications are stored in order; a hook can add its own events between them.
    void mappingBegins() override { events.push_back("begins"); }
    void mappingEnded() override { events.push_back("ended"); }

    std::vector<std::string> files, loaded, events;
    int selected = -1;
    std::function<void(int)> onLoad;
};

class PhotoMatching : public ::testing::Test {
protected:
    // Replaces the view with one log line per record at 2009/05/12. The photograph's folder is
    // written only when a file name is given. Filter mode 0 keeps every record, and the fake
    // thumbnail list is attached.
    void load(const std::vector<LogRecord>& records)
    {
        std::string log;
        for (const LogRecord& r : records)
            log += std::string("2009/05/12 ") + r.time + ",121.5," + "E," + r.latitude +
                   ",N,10,5," + std::to_string(r.mode) + ",1," + (*r.fileName ? dir.path() : "") +
                   "," + r.fileName + ",\r\n";
        dm.LoadTlg(dir.write("gps_log.tlg", log));
        dm.FilterMode = 0;
        dm.LogFiltering();
        dm.Photos = &photos;
    }
    // A JPEG taken at "hh:nn:ss" on 2009/05/12 (empty: without a capture time).
    std::string photo(const std::string& name, const std::string& time)
    {
        // Without a time, the JPEG carries only a camera model and no capture time.
        const std::string file = dir.file(name);
        if (time.empty())
            makeJpeg(file, {"Exif.Image.Model Ascii TestCam"});
        else
            makeJpeg(file, {"Exif.Photo.DateTimeOriginal Ascii 2009:05:12 " + time});
        // Every photograph made this way is appended to the thumbnail list, so loop cases clear
        // the list first.
        photos.files.push_back(file);
        return file;
    }
    // Parsed with the colon-separated date format used in EXIF fields.
    static TDateTime at(const std::string& time) { return colonDateTime("2009:05:12 " + time); }
    // The time of the record that names the photograph, empty when none does.
    std::string linkedTime(const std::string& file)
    {
        // A record names the photograph when its file name equals the file's name and its folder
        // is the fixture folder. substr(11) drops "2009/05/12 " and leaves hh:nn:ss.
        const std::string name = std::filesystem::path(file).filename().string();
        for (int i = 0; i < dm.CDSTervin.recordCount(); ++i) {
            const TrackRecord& r = dm.CDSTervin.at(i);
            if (r.fileName() == name && r.path() == dir.path())
                return formatLogDateTime(r.gpsDateTime()).substr(11);
        }
        return {};
    }
    // Degrees plus minutes/60 plus seconds/3600; for example, 24, 7 and 24.44 give 24.123456.
    static double writtenLatitude(const std::string& file)
    {
        const PhotoExif exif = readJpegExif(file);
        return exif.GPSLatitude[0] + exif.GPSLatitude[1] / 60 + exif.GPSLatitude[2] / 3600;
    }

    TempFolder dir;
    TdmTervin dm;
    FakePhotos photos;
};

} // namespace

// A tie goes to the later record. A photograph within a second under an hour of its nearest record
// is linked: 10:59:59 and 09:00:01 both match 10:00:00. A gap of a full hour, like 11:00:00,
// leaves it unlinked.
TEST_F(PhotoMatching, NearestRecordInTime)
{
    struct Case {
        std::vector<LogRecord> records;
        const char* photoTime;
        const char* linkedTo; // empty: unlinked and unchanged
    } cases[] = {
        {{{"10:00:29", "24.1"}, {"10:59:00", "24.2"}}, "10:00:30", "10:00:29"}, // one second before
        {{{"10:00:00", "24.1"}, {"10:00:10", "24.2"}}, "10:00:05", "10:00:10"}, // a tie: the later
        {{{"10:00:00", "24.1"}, {"10:00:07", "24.2"}}, "10:00:07", "10:00:07"}, // the very second
        {{{"09:00:00", "24.1"}, {"11:31:00", "24.2"}}, "10:30:30", ""}, // 90 and 60 whole minutes
        {{{"10:00:00", "24.1"}}, "10:59:59", "10:00:00"},               // after the last record
        {{{"10:00:00", "24.1"}}, "11:00:00", ""},
        {{{"10:00:00", "24.1"}}, "09:00:01", "10:00:00"}, // before the first
    };
    for (const Case& c : cases) {
        // Each case reloads the view and rebuilds p.jpg as the only thumbnail.
        load(c.records);
        photos.files.clear();
        const std::string file = photo("p.jpg", c.photoTime);
        const std::string before = readFile(file);
        dm.AddPicturePath(file, at(c.photoTime));
        EXPECT_EQ(linkedTime(file), c.linkedTo) << c.photoTime;
        if (*c.linkedTo) {
            // After a link, the cursor stands on the linked record, and the GPS latitude written
            // to the file matches it.
            EXPECT_EQ(dm.CDSTervin.current().fileName(), "p.jpg");
            EXPECT_NEAR(writtenLatitude(file), dm.CDSTervin.current().latitude(), 1e-8);
        } else {
            // An unlinked photograph is not rewritten at all.
            EXPECT_TRUE(readFile(file) == before) << c.photoTime;
        }
        // None of these cases adds a record.
        EXPECT_EQ(dm.CDSTervin.recordCount(), static_cast<int>(c.records.size()));
    }
}

TEST_F(PhotoMatching, PhotographAtALinkedRecordGetsACopyRecord)
{
    // The nearest record already names old.jpg, so a copy record is inserted at index 1. It
    // carries the photograph's time, the original record's position and the new name.
    load({{"10:00:00", "24.123456", 2, "old.jpg"}, {"12:00:00", "30"}});
    const std::string first = photo("first.jpg", "10:20:00");
    dm.AddPicturePath(first, at("10:20:00"));

    ASSERT_EQ(dm.CDSTervin.recordCount(), 3);
    const TrackRecord& copy = dm.CDSTervin.at(1);
    EXPECT_EQ(formatLogDateTime(copy.gpsDateTime()), "2009/05/12 10:20:00");
    EXPECT_EQ(copy.displayText(LATITUDE), "24.123456");
    EXPECT_EQ(copy.fileName(), "first.jpg");
    EXPECT_EQ(dm.CDSTervin.at(0).fileName(), "old.jpg");
    // Written as degree, minute and second rationals over 1000000; 24.123456 becomes 24, 7 and
    // 24.44.
    EXPECT_EQ(exivValue(first, "Exif.GPSInfo.GPSLatitude"),
              "24000000/1000000 7000000/1000000 24440000/1000000");

    // A second photograph of that second takes the copy record's link; the first keeps its GPS.
    const std::string second = photo("second.jpg", "10:20:00");
    // The copy record already exists for this second, so no record is added and its link moves to
    // the second photograph.
    dm.AddPicturePath(second, at("10:20:00"));
    EXPECT_EQ(dm.CDSTervin.recordCount(), 3);
    EXPECT_EQ(linkedTime(second), "10:20:00");
    EXPECT_EQ(linkedTime(first), "");
    EXPECT_NEAR(writtenLatitude(first), 24.123456, 1e-6);

    // The hour's limit holds for copy records too.
    const std::string far = photo("far.jpg", "08:59:00");
    const std::string before = readFile(far);
    dm.AddPicturePath(far, at("08:59:00"));
    EXPECT_EQ(dm.CDSTervin.recordCount(), 3);
    EXPECT_TRUE(readFile(far) == before);
}

// The linked record has no latitude, so building the copy record fails with ConvertError before
// any record is added or the file is written.
TEST_F(PhotoMatching, CopyOfARecordWithoutPositionFails)
{
    load({{"10:00:00", "", 2, "old.jpg"}});
    const std::string file = photo("p.jpg", "10:00:30");
    const std::string before = readFile(file);
    EXPECT_THROW(dm.AddPicturePath(file, at("10:00:30")), ConvertError);
    EXPECT_EQ(dm.CDSTervin.recordCount(), 1);
    EXPECT_TRUE(readFile(file) == before);
}

TEST_F(PhotoMatching, PhotographAlreadyNamedIsPassedOverInsideTheRange)
{
    // The record's name differs from the photograph's only in letter case, and the file is still
    // passed over as already named.
    load({{"10:00:00", "24.1", 2, "PHOTO.JPG"}, {"10:10:00", "24.2"}});
    const std::string file = photo("photo.jpg", "10:05:00");
    // Index 0 is the only thumbnail.
    photos.selected = 0;
    const std::string before = readFile(file);
    dm.PhotoGPSMappingSingle();
    EXPECT_TRUE(readFile(file) == before);
    EXPECT_EQ(linkedTime(file), "");

    // The same photograph, taken after the view's last record, is handed on.
    makeJpeg(file, {"Exif.Photo.DateTimeOriginal Ascii 2009:05:12 10:15:00"});
    dm.PhotoGPSMappingSingle();
    EXPECT_EQ(linkedTime(file), "10:10:00");
}

TEST_F(PhotoMatching, RunOverEveryPhotograph)
{
    load({{"10:00:00", "24.1"}, {"10:01:00", "24.2"}, {"10:02:00", "24.3"}});
    const std::string a = photo("a.jpg", "10:00:01");
    const std::string noTime = photo("b.jpg", "");
    const std::string c = photo("c.jpg", "10:02:05");
    const std::string png = dir.file("d.png");
    // An empty output from ImageMagick's convert is taken as success.
    ASSERT_TRUE(run("convert -size 8x8 xc:green '" + png + "'").empty());
    photos.files.push_back(png);
    const std::string pngBefore = readFile(png);

    dm.MappingRunning = true;
    EXPECT_EQ(dm.PhotoGPSMapping(), 0);
    EXPECT_EQ(linkedTime(a), "10:00:00");
    EXPECT_EQ(linkedTime(c), "10:02:00");
    // A capture time of blanks reads as 0, far outside the view: the photograph stays unlinked.
    EXPECT_EQ(linkedTime(noTime), "");
    EXPECT_TRUE(readFile(png) == pngBefore);
    // All four thumbnails are loaded, the PNG and the photograph without a time included, and
    // progress reaches 4.
    EXPECT_EQ(photos.loaded.size(), 4u);
    EXPECT_EQ(dm.PhotoProgress, 4);
    // The run clears MappingRunning itself when it finishes, and the controls come back on.
    EXPECT_FALSE(dm.MappingRunning);
    EXPECT_FALSE(dm.CDSTervin.controlsDisabled());
}

TEST_F(PhotoMatching, RunEndsEarly)
{
    struct Case {
        const char* name;
        bool throws; // else a cancel while the third photograph is handled
    } cases[] = {{"cancel", false}, {"an error", true}};
    for (const Case& c : cases) {
        std::vector<LogRecord> records;
        static const char* const times[] = {"10:00:00", "10:01:00", "10:02:00", "10:03:00",
                                            "10:04:00", "10:05:00", "10:06:00", "10:07:00",
                                            "10:08:00", "10:09:00"};
        for (const char* t : times)
            records.push_back({t});
        load(records);
        photos.files.clear();
        photos.loaded.clear();
        for (int i = 0; i < 10; ++i)
            photo("p" + std::to_string(i) + ".jpg", times[i]);
        // Load index 2 is the third photograph. The run stops after it either way: a cancel still
        // lets that photograph link, while an error does not.
        photos.onLoad = [&](int index) {
            if (index == 2 && c.throws)
                throw std::runtime_error("locked");
            if (index == 2)
                dm.MappingRunning = false;
        };
        dm.MappingRunning = true;
        if (c.throws)
            EXPECT_THROW(dm.PhotoGPSMapping(), std::runtime_error);
        else
            dm.PhotoGPSMapping();
        EXPECT_EQ(photos.loaded.size(), 3u) << c.name;
        EXPECT_EQ(linkedTime(photos.files[1]), "10:01:00") << c.name;
        EXPECT_EQ(linkedTime(photos.files[2]), c.throws ? "" : "10:02:00") << c.name;
        EXPECT_EQ(linkedTime(photos.files[3]), "") << c.name;
        EXPECT_FALSE(dm.MappingRunning) << c.name;
        EXPECT_FALSE(dm.CDSTervin.controlsDisabled()) << c.name;
        // The hook captures this iteration's case by reference, so it is removed before the case
        // goes out of scope.
        photos.onLoad = nullptr;
    }
}

TEST_F(PhotoMatching, ACaptureDateOutsideTheCalendarNamesThePhotograph)
{
    load({{"10:00:00"}, {"10:01:00"}});
    const std::string file = dir.file("impossible.jpg");
    // Month 13, day 40 cannot convert to a date.
    makeJpeg(file, {"Exif.Photo.DateTimeOriginal Ascii 2008:13:40 10:00:00"});
    photos.files = {file};
    photos.selected = 0;
    const std::pair<const char*, std::function<void()>> runs[] = {
        {"selected photograph", [&] { dm.PhotoGPSMappingSingle(); }},
        {"every photograph",
         [&] {
             dm.MappingRunning = true;
             dm.PhotoGPSMapping();
         }},
    };
    // Both the single-photograph path and the full run let ConvertError through, with the file
    // name and the raw field in the message.
    for (const auto& [what, match] : runs) {
        try {
            match();
            ADD_FAILURE() << what << ": no error";
        } catch (const ConvertError& e) {
            EXPECT_EQ(std::string(e.what()),
                      file + ": '2008:13:40 10:00:00' is not a valid date and time")
                << what;
        }
    }
}

TEST_F(PhotoMatching, ALongNameIsLinkedWholeOrNotAtAll)
{
    load({{"07:40:00", "24.1"}, {"07:42:00", "24.2"}});
    // pic.jpg's full name is 255 characters long, pic.jpg.jpg's 259: the one must never be
    // taken for the other.
    const std::string folder = dir.file(std::string(247 - dir.path().size() - 1, 'f'));
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string pic = folder + "/pic.jpg", picJpg = folder + "/pic.jpg.jpg";
    ASSERT_EQ(pic.size(), 255u);
    makeJpeg(pic, {"Exif.Photo.DateTimeOriginal Ascii 2009:05:12 07:40:00"});
    makeJpeg(picJpg, {"Exif.Photo.DateTimeOriginal Ascii 2009:05:12 07:42:00"});
    dm.AddPicturePath(pic, at("07:40:00"));
    dm.AddPicturePath(picJpg, at("07:42:00"));
    EXPECT_NEAR(writtenLatitude(pic), 24.1, 1e-8);
    EXPECT_NEAR(writtenLatitude(picJpg), 24.2, 1e-8);
    for (int i = 0; i < 2; ++i) {
        // Records keep the folder and the file name apart.
        EXPECT_EQ(dm.CDSTervin.at(i).path(), folder);
        EXPECT_EQ(dm.CDSTervin.at(i).fileName(), i == 0 ? "pic.jpg" : "pic.jpg.jpg");
    }

    // A folder longer than a record holds: an error naming the photograph, nothing written or
    // linked, whichever way it would have been linked.
    const std::string deep = dir.file(std::string(200, 'd'));
    const std::string deeper = deep + "/" + std::string(100, 'e');
    ASSERT_EQ(::mkdir(deep.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(deeper.c_str(), 0755), 0);
    const std::string far = deeper + "/p.jpg";
    makeJpeg(far, {"Exif.Photo.DateTimeOriginal Ascii 2009:05:12 07:41:00"});
    const std::string before = readFile(far);
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"at its very second", [&] { dm.AddPicturePath(far, at("07:42:00")); }},
        {"at the nearest record", [&] { dm.AddPicturePath(far, at("07:41:00")); }},
        {"by hand", [&] { dm.AddPicturePathManually(far); }},
    };
    // Each way of linking must fail with the same message, and leave the file and both existing
    // links untouched.
    for (const auto& [way, link] : ways) {
        SCOPED_TRACE(way);
        try {
            link();
            ADD_FAILURE() << "linked";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Cannot link the photograph \"" + far +
                          "\". Its folder's name is longer than the 256 characters a record holds");
        }
        EXPECT_TRUE(readFile(far) == before);
        EXPECT_EQ(dm.CDSTervin.recordCount(), 2);
        EXPECT_EQ(dm.CDSTervin.at(0).fileName(), "pic.jpg");
        EXPECT_EQ(dm.CDSTervin.at(1).fileName(), "pic.jpg.jpg");
    }
}

// Six ways of linking meet two failures. Each combination must raise PhotoWriteError naming the
// file, leave the file's bytes unchanged, link nothing and add no copy record.
TEST_F(PhotoMatching, APhotographWhoseWriteFailsIsNotLinked)
{
    // Every way a photograph comes to be linked, each with the photograph's capture time.
    const struct {
        const char* what;
        const char* time;
        std::function<void(const std::string&)> link;
    } ways[] = {
        {"at its very second", "10:00:00",
         [&](const std::string& f) { dm.AddPicturePath(f, at("10:00:00")); }},
        {"at the nearest record", "10:00:40",
         [&](const std::string& f) { dm.AddPicturePath(f, at("10:00:40")); }},
        {"as a copy record", "10:02:50",
         [&](const std::string& f) { dm.AddPicturePath(f, at("10:02:50")); }},
        {"by hand", "10:00:40",
         [&](const std::string& f) {
             dm.CDSTervin.moveTo(1);
             dm.AddPicturePathManually(f);
         }},
        {"as the selected photograph", "10:00:40",
         [&](const std::string&) { dm.PhotoGPSMappingSingle(); }},
        {"in the run over every photograph", "10:00:40",
         [&](const std::string&) {
             dm.MappingRunning = true;
             dm.PhotoGPSMapping();
         }},
    };
    // A failure inside the metadata library, and one of the file system.
    const std::pair<const char*, std::function<void(const std::string&, const std::string&)>>
        failures[] = {
            {"no room for the GPS fields",
             [](const std::string& f, const std::string& time) {
                 // The JPEG has no room for GPS fields, so the metadata library fails while
                 // writing.
                 makeJpegWithoutRoomForGps(
                     f, {"Exif.Photo.DateTimeOriginal Ascii 2009:05:12 " + time});
             }},
            {"read-only",
             [](const std::string& f, const std::string& time) {
                 makeJpeg(f, {"Exif.Photo.DateTimeOriginal Ascii 2009:05:12 " + time});
                 ASSERT_EQ(::chmod(f.c_str(), 0444), 0);
             }},
        };
    for (const auto& [failure, make] : failures) {
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(failure) + ", " + way.what);
            // Each combination starts from a fresh view: 10:00:00 names prev.jpg, 10:01:00 is free
            // and 10:03:00 names old.jpg.
            load({{"10:00:00", "24.1", 2, "prev.jpg"},
                  {"10:01:00", "24.2"},
                  {"10:03:00", "24.3", 2, "old.jpg"}});
            const std::string file = dir.file("p.jpg");
            ::unlink(file.c_str());
            make(file, way.time);
            photos.files = {file};
            photos.selected = 0;
            const std::string before = readFile(file);
            try {
                way.link(file);
                ADD_FAILURE() << "no error";
            } catch (const PhotoWriteError& e) {
                EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
            }
            EXPECT_TRUE(readFile(file) == before);
            EXPECT_EQ(linkedTime(file), "");
            EXPECT_EQ(dm.CDSTervin.recordCount(), 3);
            EXPECT_EQ(dm.CDSTervin.at(0).fileName(), "prev.jpg");
            EXPECT_EQ(dm.CDSTervin.at(2).fileName(), "old.jpg");
        }
    }
}

TEST_F(PhotoMatching, WorkerRunsTheBodyBetweenBeginAndFinish)
{
    int argc = 1;
    char name[] = "store_tests";
    char* argv[] = {name};
    // An application object exists before the worker thread is started.
    QCoreApplication app(argc, argv);

    load({{"10:00:00"}});
    const std::string file = photo("a.jpg", "10:00:00");
    std::vector<std::string> errors;
    dm.JvThread1.onError = [&](const std::string& message) { errors.push_back(message); };
    photos.onLoad = [&](int) { photos.events.push_back("loads"); };
    dm.MappingRunning = true;
    // execute starts the run on the worker thread, and waitFor blocks until it ends.
    ASSERT_TRUE(dm.JvThread1.execute());
    dm.JvThread1.waitFor();
    // The begin notification comes before any load, and the end notification comes after the last
    // one.
    EXPECT_EQ(photos.events, (std::vector<std::string>{"begins", "loads", "ended"}));
    EXPECT_EQ(linkedTime(file), "10:00:00");
    EXPECT_TRUE(errors.empty());

    // An error inside the worker goes to onError as its message. The end notification is still
    // sent, and MappingRunning is cleared.
    photos.onLoad = [](int) { throw std::runtime_error("locked"); };
    dm.MappingRunning = true;
    ASSERT_TRUE(dm.JvThread1.execute());
    dm.JvThread1.waitFor();
    EXPECT_EQ(errors, std::vector<std::string>{"locked"});
    EXPECT_EQ(photos.events.back(), "ended");
    EXPECT_FALSE(dm.MappingRunning);
}

TEST_F(PhotoMatching, LinksAreRemovedFromTheViewOnly)
{
    // b.jpg sits on a mode-4 record. c.jpg links to the 10:02:00 record, and d.jpg, at that same
    // second, gets a copy record.
    load({{"10:00:00", "24.1", 2, "a.jpg"},
          {"10:01:00", "24.2", 4, "b.jpg"},
          {"10:02:00", "24.3", 2}});
    const std::string file = photo("c.jpg", "10:02:30");
    dm.AddPicturePath(file, at("10:02:30"));
    dm.AddPicturePath(photo("d.jpg", "10:02:30"), at("10:02:30")); // a copy record
    ASSERT_EQ(dm.CDSTervin.recordCount(), 4);
    // Filter mode 1 with value 2 keeps only mode-2 records, so the view has 3 of the 4 and hides
    // b.jpg.
    dm.FilterMode = 1;
    dm.FilterModeValue = 2;
    dm.LogFiltering();
    dm.CDSTervin.moveTo(1);

    // DeleteAllMapping clears the links of the visible records only. The cursor stays put, the
    // copy record stays, and the GPS already written to c.jpg stays.
    dm.DeleteAllMapping();
    EXPECT_EQ(dm.CDSTervin.recNo(), 1);
    for (int i = 0; i < dm.CDSTervin.recordCount(); ++i)
        EXPECT_TRUE(dm.CDSTervin.at(i).fileName().empty() && dm.CDSTervin.at(i).path().empty());
    EXPECT_EQ(dm.CDSTervin.recordCount(), 3); // the copy record stays
    EXPECT_NEAR(writtenLatitude(file), 24.3, 1e-8);
    dm.FilterMode = 0;
    dm.LogFiltering();
    // With the full view back, the hidden record at index 1 still names b.jpg.
    EXPECT_EQ(dm.CDSTervin.at(1).fileName(), "b.jpg");

    dm.CDSTervin.moveTo(1);
    // DeleteSingleMapping clears only the current record's link.
    dm.DeleteSingleMapping();
    EXPECT_TRUE(dm.CDSTervin.at(1).fileName().empty());
    EXPECT_FALSE(dm.CDSTervin.controlsDisabled());
}

TEST_F(PhotoMatching, ManualLinkAndFindingTheRecordOfAPhotograph)
{
    load({{"10:00:00", "24.1", 2, "old.jpg"}, {"10:01:00", "24.123456"}, {"10:02:00"}});
    // A manual link ignores the 23:00 capture time and takes the record under the cursor.
    const std::string file = photo("m.jpg", "23:00:00");
    dm.CDSTervin.moveTo(1);
    dm.AddPicturePathManually(file);
    EXPECT_EQ(linkedTime(file), "10:01:00");
    EXPECT_EQ(exivValue(file, "Exif.GPSInfo.GPSLatitude"),
              "24000000/1000000 7000000/1000000 24440000/1000000");
    EXPECT_EQ(exivValue(file, "Exif.GPSInfo.GPSLongitude"),
              "121000000/1000000 30000000/1000000 0/1000000");
    EXPECT_EQ(exivValue(file, "Exif.GPSInfo.GPSLongitudeRef"), "E");

    // FindPictureInDB moves the cursor to the record nearest the given time: 10:02:01 still lands
    // on 10:02:00.
    dm.FindPictureInDB(at("10:02:00"));
    EXPECT_EQ(dm.CDSTervin.recNo(), 2);
    dm.FindPictureInDB(at("10:02:01"));
    EXPECT_EQ(dm.CDSTervin.recNo(), 2);
    dm.FindPictureInDB(at("10:00:00"));
    EXPECT_EQ(dm.CDSTervin.recNo(), 0);
}

TEST(PhotoMatchingShutdown, TheDataModuleStopsItsRunBeforeItGoes)
{
    int argc = 1;
    char name[] = "store_tests";
    char* argv[] = {name};
    QCoreApplication app(argc, argv);

    TempFolder dir;
    auto dm = std::make_unique<TdmTervin>();
    dm->LoadTlg(dir.write("gps_log.tlg", "2009/05/12 10:00:00,121.5,E,25.5,N,10,5,2,1,,,\r\n"));
    FakePhotos photos;
    const std::string file = dir.file("p.jpg");
    makeJpeg(file, {"Exif.Photo.DateTimeOriginal Ascii 2009:05:12 10:00:00"});
    // The same file fifty times, so the run would take many loads to finish.
    photos.files.assign(50, file);
    // The first photograph is held until the data module is on its way out, so the run is still
    // going however the threads are scheduled.
    std::atomic<int> loads{0};
    TdmTervin* going = dm.get();
    // The first load spins until MappingRunning turns false, which only the data module's shutdown
    // does here. Fewer than fifty loads therefore show that the shutdown stopped the run.
    photos.onLoad = [&loads, going](int) {
        if (loads++ == 0)
            while (going->MappingRunning)
                std::this_thread::yield();
    };
    dm->Photos = &photos;
    dm->MappingRunning = true;
    ASSERT_TRUE(dm->JvThread1.execute());
    dm.reset(); // the worker still walks the table it is given
    EXPECT_LT(photos.loaded.size(), photos.files.size());
}
