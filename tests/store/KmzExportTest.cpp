/*
 * Runs TdmTervin's ExportToKMZ end to end: KmzFixture writes and loads a track log whose records
 * may name photographs and sets the export's folder, archive name and interval. Each test then
 * exports and inspects the archive with unzip and zipinfo, reading the KML back through
 * document(). Cases cover which records become placemarks, time-zone shifts, how photographs are
 * named, encoded and zipped, photographs that cannot be read, archive targets that are links,
 * FIFOs or folders, the JvThread2 run with its finish handler, and leftovers from a killed export.
 * Tests that move CurrentFolder or TMPDIR restore them before checking.
 */
#include "CurrentFolder.h"
#include "DataModuleTervin.h"
#include "FaultInjection.h"
#include "StoreTestUtil.h"
#include "class_KMZ.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FileCallHooks.h"

using namespace corvanta;
using corvanta::test::countOf;
using corvanta::test::FileCallHooks;
using corvanta::test::readFile;
using corvanta::test::run;
using corvanta::test::TempFolder;

namespace {

struct KmzFixture {
    // Records k = 1..count at 14:05:k, altitude k; photos maps a position to a FILENAME, in
    // the PATH photoFolder (the fixture's folder when not given) or the one folders gives it.
    KmzFixture(int count, const std::map<int, std::string>& photos = {},
               const char* photoFolder = nullptr, const std::map<int, std::string>& folders = {})
    {
        std::string bytes;
        for (int k = 1; k <= count; ++k) {
            const auto it = photos.find(k);
            std::string name;
            // Quotes in a name are doubled because FILENAME is written inside quotes.
            for (char c : it == photos.end() ? std::string() : it->second)
                name += c == '"' ? std::string("\"\"") : std::string(1, c);
            const auto folder = folders.find(k);
            char line[400];
            // Record k sits at second k with altitude k, 121.5 W and 33.9 N, mode 1 and journey
            // index 3. The folder goes into PATH unquoted, so it must hold no comma, and counts
            // above 59 would make invalid seconds.
            std::snprintf(line, sizeof line,
                          "2010/03/12 14:05:%02d,121.5,W,33.9,N,%d,12.5,1,3,%s,\"%s\",\r\n", k, k,
                          folder != folders.end() ? folder->second.c_str()
                          : photoFolder           ? photoFolder
                                                  : dir.path().c_str(),
                          name.c_str());
            bytes += line;
        }
        dm.LoadTlg(dir.write("gps_log.tlg", bytes));
        dm.FilterMode = 0;
        dm.LogFiltering();
        // The export stores RecordInterval under this key, as the first test reads back.
        dm.RegistryKey = "\\Software\\Corvanta";
        dm.RecordInterval = 1;
        // archive() expects the archive at KmzFolder plus KmzFileName, hence the trailing slash.
        dm.KmzFolder = dir.path() + "/";
        dm.KmzFileName = "trip.kmz";
    }
    std::string archive() const { return dir.file("trip.kmz"); }
    // unzip -p prints one entry; every test passes Corvanta to ExportToKMZ, so the document is
    // Corvanta.kml.
    std::string document() { return run("unzip -p '" + archive() + "' Corvanta.kml"); }
    TempFolder dir;
    TdmTervin dm;
};

} // namespace

TEST(KmzExport, SelectionSequenceAndProgress)
{
    struct Case {
        int count;
        int32_t interval;
        std::map<int, std::string> photos;
        size_t placemarks; // point placemarks: Start, the intermediates and Stop
    } cases[] = {
        {12, 5, {}, 4}, // 1, 5, 10 and the last
        {12, 1, {}, 12},
        {12, 0, {}, 12},             // an interval of 0 keeps every record
        {12, 5, {{3, "a.j"}}, 4},    // three characters name no photograph
        {12, 5, {{3, "ab.jpg"}}, 5}, // kept for its (missing) photograph
        {12, 5, {{3, "    "}}, 5},   // four blanks count
        {1, 5, {}, 2},               // first and last: Start and Stop
    };
    // With interval n the kept records are 1, n, 2n and so on, plus the last, plus any record
    // naming a photograph of four or more characters.
    for (const auto& c : cases) {
        KmzFixture f(c.count, c.photos);
        f.dm.RecordInterval = c.interval;
        f.dm.KmzProgress = 1;
        f.dm.ExportToKMZ("Corvanta");
        const std::string doc = f.document();
        EXPECT_EQ(countOf(doc, "<Point>"), c.placemarks) << c.count << "/" << c.interval << "\n"
                                                         << doc;
        // KmzProgress ends at count + 1, so 13 for 12 records.
        EXPECT_EQ(f.dm.KmzProgress, c.count + 1);
        EXPECT_EQ(f.dm.LastKmzArchive, f.archive());
        // Afterwards the dataset is back at recNo 0 with its controls enabled, and RecordInterval,
        // raised to 1 when below it, is saved in the registry.
        EXPECT_EQ(f.dm.CDSTervin.recNo(), 0);
        EXPECT_FALSE(f.dm.CDSTervin.controlsDisabled());
        EXPECT_EQ(f.dm.RecordInterval, c.interval < 1 ? 1 : c.interval);
        Registry reg(RegistryRoot::LocalMachine);
        ASSERT_TRUE(reg.openKey("\\Software\\Corvanta", false));
        EXPECT_EQ(reg.readInteger("RecordInterval"), f.dm.RecordInterval);
    }
}

TEST(KmzExport, TimesSignsAndLandmarks)
{
    KmzFixture f(2);
    f.dm.TimeZoneDifferent = 15; // crosses midnight backwards
    f.dm.ExportToKMZ("Corvanta");
    std::string doc = f.document();
    // 14:05:01 less 15 hours is 23:05:01 the day before, and the W longitude is written as -121.5.
    EXPECT_NE(doc.find("2010-03-11T23:05:01Z"), std::string::npos) << doc;
    EXPECT_NE(doc.find("-121.5,33.9,1"), std::string::npos) << doc;
    EXPECT_NE(doc.find("<LineString>"), std::string::npos) << "a journey view has a path";

    f.dm.TimeZoneDifferent = -5;
    f.dm.FilterMode = -1; // treated as a landmark document whatever the records are
    f.dm.ExportToKMZ("Corvanta");
    doc = f.document();
    // A difference of -5 moves 14:05:01 forward to 19:05:01 the same day.
    EXPECT_NE(doc.find("2010-03-12T19:05:01Z"), std::string::npos) << doc;
    EXPECT_EQ(doc.find("<LineString>"), std::string::npos) << doc;
}

TEST(KmzExport, PhotographsAreZippedAtTheRootAndNothingIsLeftBehind)
{
    TempFolder photos;
    // Record 2's name holds a space, a quote and angle brackets; record 3's reaches outside the
    // folder through .. and must not enter the archive.
    KmzFixture f(3, {{2, "DSC 1\"<x>.JPG"}, {3, "../gps_log.tlg"}});
    f.dir.write("DSC 1\"<x>.JPG", std::string(2000, 'j'));
    // An older archive stands where the new one goes and is replaced by a valid one.
    f.dir.write("trip.kmz", "an older archive");
    f.dm.ExportToKMZ("Corvanta");

    EXPECT_NE(run("unzip -tq '" + f.archive() + "'").find("No errors detected"), std::string::npos);
    const std::string listing = run("unzip -v '" + f.archive() + "'");
    EXPECT_NE(listing.find("Stored"), std::string::npos) << listing;
    // Deflated on every core beforehand, so the entry carries no level flag ("Defl:N").
    EXPECT_NE(listing.find("Defl:"), std::string::npos) << listing;
    EXPECT_NE(listing.find(" DSC 1\"<x>.JPG\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find(" Corvanta.kml\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("2 files"), std::string::npos)
        << "no file outside the photo's name: " << listing;
    // xmllint reads the document from standard input and prints nothing when it is well-formed.
    EXPECT_EQ(run("unzip -p '" + f.archive() + "' Corvanta.kml | xmllint --noout -"), "");
    const std::string doc = f.document();
    // The link percent-encodes the space, quote and angle brackets of the photograph's name.
    EXPECT_NE(doc.find("DSC%201%22%3Cx%3E.JPG"), std::string::npos) << doc;

    // The user's folder holds no staging folder or document afterwards.
    for (const auto& e : std::filesystem::directory_iterator(f.dir.path()))
        EXPECT_TRUE(e.path().filename() == "gps_log.tlg" || e.path().filename() == "trip.kmz" ||
                    e.path().extension() == ".reg" || e.path().filename() == "DSC 1\"<x>.JPG")
            << e.path();
}

TEST(KmzExport, AFailedRunOpensNothing)
{
    int argc = 1;
    char name[] = "store_tests";
    char* argv[] = {name};
    // Qt needs argc and argv to stay valid while the application object lives, hence the locals
    // declared before it.
    QCoreApplication app(argc, argv);

    KmzFixture f(3);
    std::vector<std::string> opened, errors;
    // Both hooks record instead of acting, so nothing is launched and errors are collected.
    f.dm.openWithAssociatedProgram = [&](const std::string& file) { opened.push_back(file); };
    f.dm.JvThread2.onError = [&](const std::string& message) { errors.push_back(message); };

    // After waitFor, a good run has opened exactly the new archive and reported no error.
    ASSERT_TRUE(f.dm.JvThread2.execute());
    f.dm.JvThread2.waitFor();
    EXPECT_EQ(opened, std::vector<std::string>{f.archive()});
    EXPECT_TRUE(errors.empty());

    // A missing folder makes the second run fail.
    f.dm.KmzFolder = f.dir.file("missing") + "/";
    ASSERT_TRUE(f.dm.JvThread2.execute());
    EXPECT_FALSE(f.dm.JvThread2.execute()) << "one run at a time";
    f.dm.JvThread2.waitFor();
    EXPECT_EQ(opened.size(), 1u) << "an older archive is not opened as if it were new";
    ASSERT_EQ(errors.size(), 1u);
    // The error names the archive, and the controls are enabled again after the failure.
    EXPECT_NE(errors[0].find("trip.kmz"), std::string::npos) << errors[0];
    EXPECT_FALSE(f.dm.CDSTervin.controlsDisabled());
}

TEST(KmzExport, TheDocumentIsTheFirstEntryAndNoPhotographReplacesIt)
{
    // Photographs named before and like the document: a viewer opens the first .kml it lists.
    KmzFixture f(3, {{1, "Corvanta.kml"}, {2, "A.jpg"}, {3, "0.kml"}});
    for (const char* name : {"Corvanta.kml", "A.jpg", "0.kml"})
        f.dir.write(name, std::string("photo ") + name);
    f.dm.ExportToKMZ("Corvanta");

    EXPECT_EQ(run("zipinfo -1 '" + f.archive() + "' | head -1"), "Corvanta.kml\n");
    const std::string listing = run("zipinfo -1 '" + f.archive() + "' | sort");
    // The photograph named Corvanta.kml gets no entry. The document starts with its XML
    // declaration and holds no photo text, so no photograph overwrote it.
    EXPECT_EQ(listing, "0.kml\nA.jpg\nCorvanta.kml\n");
    const std::string doc = f.document();
    EXPECT_EQ(doc.rfind("<?xml", 0), 0u) << doc;
    EXPECT_EQ(doc.find("photo "), std::string::npos) << doc;
}

TEST(KmzExport, APhotographLeftOutOfTheArchiveIsNotLinkedAndIsNamed)
{
    // locked.jpg is named on two records but is reported once; the photograph named like the
    // document is left out too.
    KmzFixture f(5, {{1, "good.jpg"}, {2, "locked.jpg"}, {3, "locked.jpg"}, {4, "Corvanta.kml"}});
    f.dir.write("good.jpg", "photo good");
    f.dir.write("locked.jpg", "photo locked");
    f.dir.write("Corvanta.kml", "photo named like the document");
    ASSERT_EQ(::chmod(f.dir.file("locked.jpg").c_str(), 0), 0);
    {
        const test::WithoutAccessOverride asAnyUser;
        f.dm.ExportToKMZ("Corvanta");
    }
    ASSERT_EQ(f.dm.LastKmzArchive, f.archive());
    // Only good.jpg is zipped beside the document, so only one placemark links an image and the
    // camera icon appears once.
    EXPECT_EQ(run("zipinfo -1 '" + f.archive() + "'"), "Corvanta.kml\ngood.jpg\n");
    const std::string doc = f.document();
    EXPECT_EQ(countOf(doc, "<img src="), 1u) << doc;
    EXPECT_NE(doc.find("<img src='good.jpg'"), std::string::npos) << doc;
    EXPECT_EQ(countOf(doc, std::string(TKMZ::kCameraIcon)), 1u) << doc;
    ASSERT_EQ(f.dm.KmzPhotosLeftOut.size(), 2u) << "each photograph once";
    EXPECT_EQ(f.dm.KmzPhotosLeftOut[0].path, f.dir.file("locked.jpg"));
    // reason carries the system's error text for the failed read.
    EXPECT_EQ(f.dm.KmzPhotosLeftOut[0].reason, "Permission denied");
    EXPECT_EQ(f.dm.KmzPhotosLeftOut[1].path, f.dir.file("Corvanta.kml"));

    // The finish handler tells of them before it opens the archive.
    std::vector<std::string> calls;
    f.dm.reportKmzPhotosLeftOut = [&](const std::string& archive, const auto& photos) {
        calls.push_back("report " + archive + " " + std::to_string(photos.size()));
    };
    f.dm.openWithAssociatedProgram = [&](const std::string& archive) {
        calls.push_back("open " + archive);
    };
    // JvThread2Finish is called directly, without the thread, to run the handler on this export's
    // results.
    f.dm.JvThread2Finish();
    EXPECT_EQ(calls,
              (std::vector<std::string>{"report " + f.archive() + " 2", "open " + f.archive()}));

    // A run whose photographs are all read tells nothing.
    ::chmod(f.dir.file("locked.jpg").c_str(), 0644);
    // A photograph that does not exist is not reported. With locked.jpg readable again and the
    // clashing file removed, the list is empty and records 1 to 3 link their images.
    std::filesystem::remove(f.dir.file("Corvanta.kml"));
    f.dm.ExportToKMZ("Corvanta");
    EXPECT_TRUE(f.dm.KmzPhotosLeftOut.empty());
    EXPECT_EQ(countOf(f.document(), "<img src="), 3u);
    calls.clear();
    f.dm.JvThread2Finish();
    EXPECT_EQ(calls, std::vector<std::string>{"open " + f.archive()});

    // A photograph in a folder that may not be searched is as unreadable.
    KmzFixture g(2, {{1, "a.jpg"}}, "locked");
    std::filesystem::create_directory(g.dir.file("locked"));
    g.dir.write("locked/a.jpg", "photo a");
    // Mode 0600 removes the folder's search bit, so a.jpg inside cannot be opened although the
    // folder can still be listed.
    ASSERT_EQ(::chmod(g.dir.file("locked").c_str(), 0600), 0);
    const std::string folder = CurrentFolder::get();
    // PATH locked is relative, so it resolves against CurrentFolder, which is set to the fixture's
    // folder for the export.
    CurrentFolder::set(g.dir.path());
    {
        const test::WithoutAccessOverride asAnyUser;
        g.dm.ExportToKMZ("Corvanta");
    }
    // The current folder and the search bit are put back before the checks, so the folder's
    // contents can be reached again.
    CurrentFolder::set(folder);
    ::chmod(g.dir.file("locked").c_str(), 0700);
    EXPECT_EQ(run("zipinfo -1 '" + g.archive() + "'"), "Corvanta.kml\n");
    EXPECT_EQ(countOf(g.document(), "<img src="), 0u);
    ASSERT_EQ(g.dm.KmzPhotosLeftOut.size(), 1u);
    EXPECT_EQ(g.dm.KmzPhotosLeftOut[0].path, g.dir.file("locked/a.jpg"));
    EXPECT_EQ(g.dm.KmzPhotosLeftOut[0].reason, "Permission denied");
}

TEST(KmzExport, ArchiveTargetsFollowTheRulesOfTheFileExports)
{
    enum Kind { NewFile, ReadOnlyFile, LinkToFile, DanglingLink, Fifo, Folder };
    struct Case {
        Kind kind;
        bool written;
        const char* reason; // in the error, after the archive's name
    } cases[] = {
        {NewFile, true, ""},
        {LinkToFile, true, ""},
        {ReadOnlyFile, false, "Permission denied"},
        {DanglingLink, false, "link"},
        {Fifo, false, ""},
        {Folder, false, "Is a directory"},
    };
    for (const auto& c : cases) {
        KmzFixture f(3);
        const std::string elsewhere = f.dir.file("elsewhere.kmz");
        // Each case puts something at the archive's name before the export.
        switch (c.kind) {
        case NewFile:
            break;
        case ReadOnlyFile:
            f.dir.write("trip.kmz", "old");
            ::chmod(f.archive().c_str(), 0444);
            break;
        case LinkToFile:
            f.dir.write("elsewhere.kmz", "old");
            ::chmod(elsewhere.c_str(), 0640);
            // trip.kmz becomes a symbolic link to elsewhere.kmz, an existing file of mode 0640.
            ASSERT_EQ(::symlink(elsewhere.c_str(), f.archive().c_str()), 0);
            break;
        case DanglingLink:
            ASSERT_EQ(::symlink(elsewhere.c_str(), f.archive().c_str()), 0);
            break;
        case Fifo:
            ASSERT_EQ(::mkfifo(f.archive().c_str(), 0644), 0);
            break;
        case Folder:
            ASSERT_EQ(::mkdir(f.archive().c_str(), 0755), 0);
            break;
        }
        // A refused target throws a message that starts with Cannot create file and the archive's
        // name and holds the case's reason; an empty reason checks only the prefix.
        try {
            f.dm.ExportToKMZ("Corvanta");
            EXPECT_TRUE(c.written) << c.kind;
        } catch (const std::exception& e) {
            EXPECT_FALSE(c.written) << c.kind << ": " << e.what();
            const std::string expected = "Cannot create file \"" + f.archive() + "\". ";
            EXPECT_EQ(std::string(e.what()).rfind(expected, 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        struct stat st {};
        // lstat examines the name itself, not a link's target, so something must still stand there
        // in every case.
        ASSERT_EQ(::lstat(f.archive().c_str(), &st), 0) << c.kind;
        // Writing through a link replaces its target with a valid archive that keeps mode 0640,
        // and the link stays a link.
        if (c.kind == LinkToFile) {
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
            EXPECT_NE(run("unzip -tq '" + elsewhere + "'").find("No errors detected"),
                      std::string::npos);
            ASSERT_EQ(::stat(elsewhere.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0640u) << "the replaced file keeps its mode";
        } else if (c.kind == ReadOnlyFile) {
            EXPECT_EQ(readFile(f.archive()), "old");
        } else if (c.kind == Fifo) {
            EXPECT_TRUE(S_ISFIFO(st.st_mode));
        }
        // Any entry whose name starts with a dot counts, and none may remain after any case,
        // failed or not.
        size_t hidden = 0;
        for (const auto& e : std::filesystem::directory_iterator(f.dir.path()))
            hidden += e.path().filename().string()[0] == '.';
        EXPECT_EQ(hidden, 0u) << "no work folder is left behind";
    }
}

TEST(KmzExport, NeedsNoRoomInTheTemporaryFolder)
{
    KmzFixture f(3, {{2, "a.jpg"}});
    f.dir.write("a.jpg", "a photograph");
    // TMPDIR points at a folder that does not exist until it is restored, so the export must
    // succeed with no usable temporary folder.
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    setenv("TMPDIR", f.dir.file("no such folder").c_str(), 1);
    EXPECT_NO_THROW(f.dm.ExportToKMZ("Corvanta"));
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_EQ(run("zipinfo -1 '" + f.archive() + "'"), "Corvanta.kml\na.jpg\n");
}

TEST(KmzExport, AKilledExportLeavesNothingOnceTheNextBegins)
{
    KmzFixture f(3, {{2, "a.jpg"}});
    f.dir.write("a.jpg", std::string(100000, 'j'));
    // The archive's private folders: its staging folder and the one it is zipped in.
    const auto hidden = [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(f.dir.path()))
            if (e.path().filename().string().rfind(".trip.kmz.", 0) == 0)
                names.push_back(e.path().filename().string());
        return names;
    };
    // The export runs in a forked child, so it can be killed midway while the test goes on.
    const pid_t child = ::fork();
    if (child == 0) {
        // Killed at the first rename once the photograph is staged: the archive's own, in the
        // folder it is zipped in.
        FileCallHooks hooks;
        // Before each rename the hook re-arms itself while no .trip.kmz. folder exists; once one
        // does, it raises SIGKILL, which cannot be caught, so no cleanup runs.
        std::function<void()> killOnceStaged = [&] {
            if (!hidden().empty())
                ::raise(SIGKILL);
            hooks.beforeNextRename(killOnceStaged);
        };
        hooks.beforeNextRename(killOnceStaged);
        f.dm.ExportToKMZ("Corvanta");
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child must die by SIGKILL; a normal exit means the hook never fired.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the export was not killed";
    // No archive exists, yet the private folders remain, so the next export has leftovers to
    // clear.
    EXPECT_FALSE(std::filesystem::exists(f.archive()));
    EXPECT_FALSE(hidden().empty()) << "killed before it staged anything";

    // The next export removes every .trip.kmz. folder, the dead run's included, and writes the
    // archive as usual.
    f.dm.ExportToKMZ("Corvanta");
    EXPECT_EQ(hidden(), std::vector<std::string>{});
    EXPECT_EQ(run("zipinfo -1 '" + f.archive() + "'"), "Corvanta.kml\na.jpg\n");
}

TEST(KmzExport, RelativePhotoFoldersAreTakenFromTheCurrentFolder)
{
    // The process's working folder is not the program's current folder.
    KmzFixture f(3, {{1, "a.jpg"}, {2, "b.jpg"}}, "pics");
    std::filesystem::create_directory(f.dir.file("pics"));
    f.dir.write("pics/a.jpg", "photo a");
    f.dir.write("b.jpg", "photo b beside, not in pics");
    const std::string folder = CurrentFolder::get();
    CurrentFolder::set(f.dir.path());
    f.dm.ExportToKMZ("Corvanta");
    CurrentFolder::set(folder);
    EXPECT_EQ(run("zipinfo -1 '" + f.archive() + "'"), "Corvanta.kml\na.jpg\n");
    EXPECT_EQ(run("unzip -p '" + f.archive() + "' a.jpg"), "photo a");
}

TEST(KmzExport, EachPhotographKeepsItsOwnEntryWhateverItsName)
{
    // Cameras reuse names: pictures of one name from other folders, or differing only in case
    // (one file on a viewer that unpacks onto a folder ignoring case), are different photographs.
    // A later one is numbered, never onto a name another photograph of the export has; the same
    // file linked twice shares its entry.
    struct Photo {
        int record;
        const char* folder;
        const char* name;
        const char* entry; // where its placemark's link must lead
    };
    // Card A's name stays plain. Card B's would take -2, but record 5 owns IMG_0001-2.JPG, so it
    // takes -3. Card C's lower-case name clashes when case is ignored and, with -2 and -3 taken,
    // gets -4; card D's gets -5. Records 3 and 7 repeat files and reuse their entries.
    // corvanta.KML clashes with the document and takes -2, and a name with no extension gets the
    // number at its end.
    const Photo photos[] = {
        {1, "cardA", "IMG_0001.JPG", "IMG_0001.JPG"},
        {2, "cardB", "IMG_0001.JPG", "IMG_0001-3.JPG"}, // -2 is a later photograph's own name
        {3, "cardA", "IMG_0001.JPG", "IMG_0001.JPG"},   // the first again
        {4, "cardC", "img_0001.jpg", "img_0001-4.jpg"},
        {5, "cardC", "IMG_0001-2.JPG", "IMG_0001-2.JPG"},
        {6, "cardD", "IMG_0001.JPG", "IMG_0001-5.JPG"},
        {7, "cardB", "IMG_0001.JPG", "IMG_0001-3.JPG"}, // card B's again
        {8, "cardA", "corvanta.KML", "corvanta-2.KML"}, // the document's name but for case
        {9, "cardA", "noext", "noext"},
        {10, "cardB", "noext", "noext-2"},
    };
    std::map<int, std::string> names, folders;
    for (const Photo& p : photos) {
        names[p.record] = p.name;
        folders[p.record] = p.folder; // taken from the current folder
    }
    KmzFixture f(10, names, nullptr, folders);
    const std::string current = CurrentFolder::get();
    // The card folders are relative, so CurrentFolder is set to the fixture's folder for the
    // export and restored after it.
    CurrentFolder::set(f.dir.path());
    for (const Photo& p : photos) {
        std::filesystem::create_directories(f.dir.file(p.folder));
        f.dir.write(std::string(p.folder) + "/" + p.name,
                    std::string("picture from ") + p.folder + "/" + p.name);
    }
    f.dm.ExportToKMZ("Corvanta");
    CurrentFolder::set(current);
    ASSERT_EQ(f.dm.LastKmzArchive, f.archive());
    EXPECT_TRUE(f.dm.KmzPhotosLeftOut.empty());
    // LC_ALL=C makes sort compare bytes, so upper-case names sort before lower-case ones.
    EXPECT_EQ(run("zipinfo -1 '" + f.archive() + "' | LC_ALL=C sort"),
              "Corvanta.kml\nIMG_0001-2.JPG\nIMG_0001-3.JPG\nIMG_0001-5.JPG\nIMG_0001.JPG\n"
              "corvanta-2.KML\nimg_0001-4.jpg\nnoext\nnoext-2\n");

    // Each placemark, in the order of the records, links the entry holding its own picture.
    const std::string doc = f.document();
    std::vector<std::string> links;
    for (size_t at = doc.find("<img src='"); at != std::string::npos;
         at = doc.find("<img src='", at + 1)) {
        // 10 is the length of <img src=', so each link runs from there to the next quote.
        const size_t begin = at + 10;
        links.push_back(doc.substr(begin, doc.find('\'', begin) - begin));
    }
    // There must be one link per record, in record order, each being the percent-encoded entry
    // name, with that entry holding its own source file's bytes.
    ASSERT_EQ(links.size(), std::size(photos)) << doc;
    for (size_t i = 0; i < links.size(); ++i) {
        const Photo& p = photos[i];
        SCOPED_TRACE(std::string(p.folder) + "/" + p.name);
        EXPECT_EQ(links[i], TKMZ::percentEncodeName(p.entry));
        EXPECT_EQ(run("unzip -p '" + f.archive() + "' '" + p.entry + "'"),
                  std::string("picture from ") + p.folder + "/" + p.name);
    }
}
