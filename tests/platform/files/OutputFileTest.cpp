/*
 * Checks how writeWholeFile, OutputFile and ReplacedFile replace a target: the new bytes go to a
 * dot-prefixed temporary name in the target's folder and are renamed over the target only on
 * commit. Each test works in its own TempDir and compares the folder's full listing, hidden
 * entries included, to show that no temporary name is left behind. Failures must surface as
 * FileCreateError naming the target and leave the old file whole. Links are followed to the file
 * they named when the save began, and FileCallHooks records the fsync and rename calls so their
 * order can be checked.
 */
#include "OutputFile.h"

#include "CurrentFolder.h"
#include "ReplacedFile.h"

#include "FaultInjection.h"
#include "FileCallHooks.h"
#include "WriterTestSupport.h"

#include <QDir>

#include <filesystem>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <vector>

using namespace corvanta;
using corvanta::test::FileCallHooks;
using writers_test::readFile;
using writers_test::TempDir;

namespace {

// Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type.
// EXPECT is used because ASSERT needs a function returning void; on failure the zeroed stat gives
// mode 0.
unsigned modeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Hidden is needed because temporary names start with a dot, as the check on ".synced.nmea."
// shows, and a leftover would otherwise go unseen.
QStringList entriesOf(const std::string& folder)
{
    return QDir(QString::fromStdString(folder))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

TEST(OutputFile, WritesTheBytesWhateverTheNameLength)
{
    // The longest name a file system allows leaves no room to add to it for a temporary name.
    for (const std::string& leaf : {std::string("out.txt"), std::string(250, 'n') + ".txt"}) {
        TempDir dir;
        const std::string name = dir.file(leaf);
        std::ofstream(name) << "an older and longer content";
        // The length 6 is given so the embedded NUL is kept. Together with CR LF and 200000 more
        // bytes, this shows that nothing is translated or cut short at a NUL.
        const std::string bytes = std::string("a\r\nb\0c", 6) + std::string(200000, 'x');
        writeWholeFile(name, bytes);
        EXPECT_EQ(readFile(name), bytes);
        EXPECT_EQ(entriesOf(dir.path()), QStringList{QString::fromStdString(leaf)})
            << "no temporary file is left";
    }
}

TEST(OutputFile, ReplaceKeepsPermissionsAndGivesNewFilesTheDefault)
{
    TempDir dir;
    const std::string existing = dir.file("existing.gpx");
    std::ofstream(existing) << "old";
    ASSERT_EQ(::chmod(existing.c_str(), 0640), 0);
    writeWholeFile(existing, "new");
    EXPECT_EQ(readFile(existing), "new");
    EXPECT_EQ(modeOf(existing), 0640u);

    // Under umask 022 the default mode works out to 0666 & ~022 = 0644. The old mask is restored
    // at once so later tests are unaffected.
    const mode_t old = ::umask(022);
    const std::string fresh = dir.file("fresh.gpx");
    writeWholeFile(fresh, "x");
    ::umask(old);
    EXPECT_EQ(modeOf(fresh), 0644u);
}

TEST(OutputFile, ReplaceWithoutCommitLeavesTheTargetWhole)
{
    TempDir dir;
    const std::string name = dir.file("keep.kml");
    std::ofstream(name) << "previous export";
    {
        // The file is destroyed without commit, so the temporary is discarded and the target is
        // never renamed over.
        OutputFile file(name);
        file.stream() << "half of a new export";
        // an error happens here: no commit
    }
    EXPECT_EQ(readFile(name), "previous export");
    EXPECT_EQ(entriesOf(dir.path()), QStringList{"keep.kml"});
}

TEST(OutputFile, ErrorsNameTheTarget)
{
    TempDir dir;
    struct Case {
        std::string name;
        std::string message;
    } cases[] = {
        {dir.file("missing/a.gpx"),
         "Cannot create file \"" + dir.file("missing/a.gpx") + "\". No such file or directory"},
        {dir.path(), "Cannot create file \"" + dir.path() + "\". Is a directory"},
    };
    for (const auto& c : cases) {
        try {
            writeWholeFile(c.name, "x");
            ADD_FAILURE() << "no error for " << c.name;
        } catch (const FileCreateError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
            EXPECT_EQ(e.fileName(), c.name);
        }
    }
}

TEST(OutputFile, AWriteThatFailsPartWayLeavesTheOldFile)
{
    TempDir dir;
    const std::string name = dir.file("track.gpx");
    std::ofstream(name) << "the previous export";
    {
        // The limit is below the 300000 bytes written, so the write fails with "File too large".
        // The braces end the limit before the file is read back.
        const corvanta::test::FileSizeLimit limit(100000);
        try {
            OutputFile file(name);
            file.stream() << std::string(300000, 'x');
            file.commit();
            ADD_FAILURE() << "no error";
        } catch (const FileCreateError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + name + "\". File too large");
        }
    }
    EXPECT_EQ(readFile(name), "the previous export");
    EXPECT_EQ(entriesOf(dir.path()), QStringList{"track.gpx"}) << "no temporary file is left";
}

TEST(OutputFile, RelativeNamesAreTakenFromTheCurrentFolder)
{
    TempDir dir;
    // The current folder is restored afterwards, so other tests keep their relative paths.
    const std::string before = CurrentFolder::get();
    CurrentFolder::set(dir.path());
    {
        OutputFile file("relative.nmea");
        // The relative name is turned into a full path against the current folder when the file is
        // made.
        EXPECT_EQ(file.fileName(), dir.file("relative.nmea"));
        file.stream() << "x";
        file.commit();
    }
    CurrentFolder::set(before);
    EXPECT_EQ(readFile(dir.file("relative.nmea")), "x");
}

TEST(OutputFile, ReplaceThroughALinkReplacesTheFileItNames)
{
    TempDir dir;
    const std::string real = dir.file("real.gpx");
    const std::string link = dir.file("link.gpx");
    std::ofstream(real) << "old";
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    writeWholeFile(link, "new");
    struct stat st {};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    EXPECT_EQ(readFile(real), "new");
    EXPECT_EQ(entriesOf(dir.path()), (QStringList{"link.gpx", "real.gpx"}));
}

TEST(OutputFile, AReplacedFileReachesTheDiskBeforeItIsGivenUp)
{
    // A file that replaces one of the user's, or one asked to, reaches the disk under its
    // temporary name, and the folder after the rename; a new file needs neither.
    struct Case {
        const char* what;
        bool existing;
        bool syncToDisk;
        bool synced;
    } cases[] = {
        {"replaces a file", true, false, true},
        {"new, asked to sync", false, true, true},
        {"new", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        if (c.existing)
            std::ofstream(dir.file("synced.nmea")) << "old";
        FileCallHooks hooks;
        OutputFile file(dir.file("synced.nmea"), c.syncToDisk);
        file.stream() << "$GPGSA\r\n";
        file.commit();
        EXPECT_EQ(readFile(dir.file("synced.nmea")), "$GPGSA\r\n");
        const std::string folder = std::filesystem::canonical(dir.path()).string();
        const std::vector<std::string> calls = hooks.calls();
        // A synced save gives fsync of the temporary, the rename and fsync of the folder, which is
        // 3 calls; an unsynced one gives just the rename.
        ASSERT_EQ(calls.size(), c.synced ? 3u : 1u) << testing::PrintToString(calls);
        const std::string rename = c.synced ? calls[1] : calls[0];
        // "rename " is 7 characters, so the name runs from index 7 to the next space. For "rename
        // .synced.nmea.X synced.nmea" this gives ".synced.nmea.X".
        const std::string temporary = rename.substr(7, rename.find(' ', 7) - 7);
        EXPECT_EQ(temporary.rfind(".synced.nmea.", 0), 0u) << rename;
        EXPECT_EQ(rename, "rename " + temporary + " synced.nmea");
        if (c.synced) {
            // fsync is reported with a full canonical path, and the rename with names inside the
            // folder, so the folder was canonicalised for this comparison.
            EXPECT_EQ(calls[0], "fsync " + folder + "/" + temporary);
            EXPECT_EQ(calls[2], "fsync " + folder);
        }
    }
}

TEST(OutputFile, ALinkRepointedMeanwhileDoesNotMoveTheReplacement)
{
    TempDir dir;
    const std::string a = dir.file("a.kml"), b = dir.file("b.kml"), link = dir.file("link.kml");
    std::ofstream(a) << "old a";
    std::ofstream(b) << "old b";
    ASSERT_EQ(::symlink(a.c_str(), link.c_str()), 0);
    // The link is resolved here, so repointing it before commit does not move where the new bytes
    // land.
    OutputFile file(link);
    ASSERT_EQ(::unlink(link.c_str()), 0);
    ASSERT_EQ(::symlink(b.c_str(), link.c_str()), 0);
    file.stream() << "new";
    file.commit();
    EXPECT_EQ(readFile(a), "new") << "the file found when the save began";
    EXPECT_EQ(readFile(b), "old b");
}

TEST(OutputFile, ReplaceRefusesWhatIsNotARegularFileItMayWrite)
{
    TempDir dir;
    const std::string readOnly = dir.file("readonly.gpx");
    std::ofstream(readOnly) << "kept";
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    const std::string fifo = dir.file("pipe.gpx");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string dangling = dir.file("dangling.gpx");
    ASSERT_EQ(::symlink(dir.file("nothing-here").c_str(), dangling.c_str()), 0);
    const std::string toFolder = dir.file("folder-link.gpx");
    ASSERT_EQ(::symlink(dir.path().c_str(), toFolder.c_str()), 0);
    const std::string device = dir.file("device.gpx");
    // Making a device node needs privilege, so without it the device case is simply not added.
    const bool haveDevice = ::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;

    struct Case {
        std::string name;
        std::string reason;
    };
    std::vector<Case> cases = {
        {readOnly, "Permission denied"},
        {fifo, "It is a named pipe, not a regular file"},
        {dangling, "It is a link to a file that does not exist (No such file or directory)"},
        {toFolder, "Is a directory"},
    };
    if (haveDevice) // making a device node needs the right to do so
        cases.push_back({device, "It is a device, not a regular file"});
    const QStringList before = entriesOf(dir.path());
    for (const Case& c : cases) {
        // Each target is tried both through writeWholeFile and through the ReplacedFile
        // constructor, and both must refuse with the same message.
        for (bool byALibrary : {false, true}) {
            try {
                if (byALibrary)
                    ReplacedFile target(c.name); // what a writer that makes its own file uses
                else
                    writeWholeFile(c.name, "new");
                ADD_FAILURE() << "no error for " << c.name;
            } catch (const FileCreateError& e) {
                EXPECT_EQ(std::string(e.what()),
                          "Cannot create file \"" + c.name + "\". " + c.reason);
            }
            // An unchanged listing shows that the refused target was not replaced and that no
            // temporary was created or was removed again.
            EXPECT_EQ(entriesOf(dir.path()), before) << "nothing replaced, no temporary file left";
        }
    }
    EXPECT_EQ(readFile(readOnly), "kept");
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(OutputFile, AFileMadeByALibraryKeepsModeAndWritesThroughLinks)
{
    TempDir dir;
    const std::string real = dir.file("real.kmz");
    const std::string link = dir.file("link.kmz");
    std::ofstream(real) << "old archive";
    ASSERT_EQ(::chmod(real.c_str(), 0604), 0);
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    // The new content is written under its own name in the target's folder, and commit renames it
    // onto the linked file. The checks show the mode 0604 kept and the link still a link.
    const ReplacedFile target(link);
    std::ofstream(dir.file(".archive.tmp")) << "new archive";
    target.commit(target.folder(), ".archive.tmp", false);
    EXPECT_EQ(readFile(real), "new archive");
    EXPECT_EQ(modeOf(real), 0604u);
    struct stat st {};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(entriesOf(dir.path()), (QStringList{"link.kmz", "real.kmz"}));
}
