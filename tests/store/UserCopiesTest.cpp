// A user's own copies beside a file, under names that only look like what a save makes there
// (".data.csv.20240115", a folder ".trip.kmz.original" of photographs), stay when the file is
// saved again, by every kind of writer.
#include "CourseFile.h"
#include "CourseGrid.h"
#include "DataModuleTervin.h"
#include "JvCsvData.h"
#include "Registry.h"
#include "StoreTestUtil.h"

#include "TestFiles.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

using namespace corvanta;
using namespace corvanta::test;

namespace {

// A data module with one track record that names the photograph "DSC0001.JPG" in `folder`.
void loadTrack(TdmTervin& dm, const TempFolder& folder)
{
    dm.LoadTlg(folder.write("gps_log.tlg", "2010/03/12 14:05:01,121.5,W,33.9,N,1,12.5,1,3," +
                                               folder.path() + ",\"DSC0001.JPG\",\r\n"));
    folder.write("DSC0001.JPG", "a photograph");
    dm.FilterMode = 0;
    dm.LogFiltering();
    dm.RegistryKey = "\\Software\\Corvanta";
    dm.RecordInterval = 1;
}

} // namespace

TEST(UserCopies, StayWhenTheirFileIsSavedAgain)
{
    struct Case {
        const char* writer;
        const char* target;
        const char* copy; // a file, or a folder holding a photograph when `folder` is set
        bool folder;
        std::function<void(const TempFolder&)> save;
    } cases[] = {
        {"settings", "HKEY_LOCAL_MACHINE.reg", ".HKEY_LOCAL_MACHINE.reg.20240115", false,
         [](const TempFolder&) {
             Registry settings(RegistryRoot::LocalMachine);
             settings.openKey("\\Software\\Corvanta", true);
             settings.writeInteger("RecordInterval", 5);
             settings.closeKey();
         }},
        {"GPX export", "track.gpx", ".track.gpx.original", false,
         [](const TempFolder& dir) {
             TdmTervin dm;
             loadTrack(dm, dir);
             dm.ExportToFile(3, dir.file("track"));
         }},
        {"KML export", "track.kml", ".track.kml.backup01", false,
         [](const TempFolder& dir) {
             TdmTervin dm;
             loadTrack(dm, dir);
             dm.ExportToFile(5, dir.file("track"));
         }},
        {"golf course file", "course.gcf", ".course.gcf.20231231", false,
         [](const TempFolder& dir) {
             golf::CourseGrid grid;
             golf::NewGolfGrid(grid);
             golf::WriteGridCSV(grid, dir.file("course.gcf"));
         }},
        {"KMZ export with photographs", "trip.kmz", ".trip.kmz.original", true,
         [](const TempFolder& dir) {
             TdmTervin dm;
             loadTrack(dm, dir);
             dm.KmzFolder = dir.path() + "/";
             dm.KmzFileName = "trip.kmz";
             dm.ExportToKMZ("Corvanta");
         }},
        {"CSV data set closed with backups", "data.csv", ".data.csv.20240115", false,
         [](const TempFolder& dir) {
             TJvCsvDataSet ds;
             ds.SetCsvFieldDef("N:%");
             ds.AutoBackupCount = 3;
             ds.OpenCsvFile(dir.file("data.csv"));
             ds.First();
             ds.Edit();
             ds.SetFieldData("N", CsvValue(int32_t{2}));
             ds.Post();
             ds.Close();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writer);
        const TempFolder dir;
        if (std::string(c.target) == "data.csv") // a data set saves only a file it opened
            dir.write(c.target, "N\r\n1\r\n");
        const std::string copy = dir.file(c.copy);
        if (c.folder) {
            ASSERT_TRUE(std::filesystem::create_directory(copy));
            dir.write(std::string(c.copy) + "/DSC0001.JPG", "the user's photograph");
        } else {
            dir.write(c.copy, "the user's copy");
        }
        for (int save = 1; save <= 2; ++save) // the first save of a file, and a later one
            c.save(dir);
        EXPECT_FALSE(readFile(dir.file(c.target)).empty());
        if (c.folder)
            EXPECT_EQ(readFile(copy + "/DSC0001.JPG"), "the user's photograph");
        else
            EXPECT_EQ(readFile(copy), "the user's copy");
    }
}
