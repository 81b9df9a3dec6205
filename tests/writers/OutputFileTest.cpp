/*
 * Checks on POSIX how files are written through OutputFile, writeWholeFile and commitReplacement.
 * Overwrite writes the target in place. Replace writes a temporary file in the target's folder and
 * renames it over the target only at commit, so leaving without a commit keeps the old content.
 * The tests also cover permissions, links, relative names, syncing to disk and the FileCreateError
 * messages for unusable targets. After a Replace, the folder listing must show no temporary file.
 */
#include "OutputFile.h"

#include "CurrentFolder.h"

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

// Returns the permission bits, including setuid, setgid and sticky, without the file type. A
// failing stat is reported as a test failure.
unsigned modeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Lists hidden entries too, because temporary names start with a dot. "." and ".." are left out so
// the listing can be compared with the expected names.
QStringList entriesOf(const std::string& folder)
{
    return QDir(QString::fromStdString(folder))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// 250 letters and ".txt" make a 254-character name.
TEST(OutputFile, BothModesWriteTheBytes)
{
    // The longest name a file system allows leaves no room to add to it for a temporary name.
    for (const std::string& leaf : {std::string("out.txt"), std::string(250, 'n') + ".txt"}) {
        for (auto mode : {OutputFile::Mode::Overwrite, OutputFile::Mode::Replace}) {
            TempDir dir;
            const std::string name = dir.file(leaf);
            // The old content is longer than nothing, so Overwrite must truncate it; the bytes
            // written hold CR LF and a NUL so nothing is cut or translated, and 200000 more bytes
            // go past any single buffer.
            std::ofstream(name) << "an older and longer content";
            const std::string bytes = std::string("a\r\nb\0c", 6) + std::string(200000, 'x');
            writeWholeFile(name, bytes, mode);
            EXPECT_EQ(readFile(name), bytes);
            EXPECT_EQ(entriesOf(dir.path()), QStringList{QString::fromStdString(leaf)})
                << "no temporary file is left";
        }
    }
}

TEST(OutputFile, ReplaceKeepsPermissionsAndGivesNewFilesTheDefault)
{
    TempDir dir;
    const std::string existing = dir.file("existing.gpx");
    std::ofstream(existing) << "old";
    ASSERT_EQ(::chmod(existing.c_str(), 0640), 0);
    writeWholeFile(existing, "new", OutputFile::Mode::Replace);
    EXPECT_EQ(readFile(existing), "new");
    EXPECT_EQ(modeOf(existing), 0640u);

    // With umask 022 a new file gets 0666 with the 022 bits cleared, which is 0644. The old mask
    // is restored right after, so other tests are not affected.
    const mode_t old = ::umask(022);
    const std::string fresh = dir.file("fresh.gpx");
    writeWholeFile(fresh, "x", OutputFile::Mode::Replace);
    ::umask(old);
    EXPECT_EQ(modeOf(fresh), 0644u);
}

// The inner block ends with the OutputFile destroyed before commit, as when an exception leaves an
// export half done.
TEST(OutputFile, ReplaceWithoutCommitLeavesTheTargetWhole)
{
    TempDir dir;
    const std::string name = dir.file("keep.kml");
    std::ofstream(name) << "previous export";
    {
        OutputFile file(name, OutputFile::Mode::Replace);
        file.stream() << "half of a new export";
        // an error happens here: no commit
    }
    EXPECT_EQ(readFile(name), "previous export");
    // Only the target is left, so the abandoned temporary file was removed.
    EXPECT_EQ(entriesOf(dir.path()), QStringList{"keep.kml"});
}

TEST(OutputFile, ErrorsNameTheTarget)
{
    TempDir dir;
    struct Case {
        std::string name;
        OutputFile::Mode mode;
        std::string message;
    } cases[] = {
        {dir.file("missing/a.gpx"), OutputFile::Mode::Overwrite,
         "Cannot create file \"" + dir.file("missing/a.gpx") + "\". No such file or directory"},
        {dir.file("missing/a.gpx"), OutputFile::Mode::Replace,
         "Cannot create file \"" + dir.file("missing/a.gpx") + "\". No such file or directory"},
        {dir.path(), OutputFile::Mode::Replace,
         "Cannot create file \"" + dir.path() + "\". Is a directory"},
    };
    for (const auto& c : cases) {
        try {
            writeWholeFile(c.name, "x", c.mode);
            ADD_FAILURE() << "no error for " << c.name;
        } catch (const FileCreateError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
            // fileName gives the name exactly as it was passed.
            EXPECT_EQ(e.fileName(), c.name);
        }
    }
}

TEST(OutputFile, WriteErrorsSurfaceAtCommit)
{
    // /dev/full accepts the open and fails every write with "No space left on device".
    OutputFile file("/dev/full", OutputFile::Mode::Overwrite);
    // 300000 bytes are more than the stream buffers, yet the error is reported at commit, not
    // while writing.
    file.stream() << std::string(300000, 'x');
    try {
        file.commit();
        ADD_FAILURE() << "no error";
    } catch (const FileCreateError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot create file \"/dev/full\". No space left on device");
    }
}

TEST(OutputFile, RelativeNamesAreTakenFromTheCurrentFolder)
{
    TempDir dir;
    // The current folder is saved and set back, so the tests that follow see the folder they had.
    const std::string before = CurrentFolder::get();
    CurrentFolder::set(dir.path());
    {
        OutputFile file("relative.nmea", OutputFile::Mode::Replace);
        // A relative name is joined to the current folder with "/".
        EXPECT_EQ(file.fileName(), dir.file("relative.nmea"));
        file.stream() << "x";
        file.commit();
    }
    CurrentFolder::set(before);
    EXPECT_EQ(readFile(dir.file("relative.nmea")), "x");
}

TEST(OutputFile, ReplaceThroughALinkReplacesTheFileItNames)
{
    // Replace through a symbolic link writes the file the link names and keeps the link itself.
    TempDir dir;
    const std::string real = dir.file("real.gpx");
    const std::string link = dir.file("link.gpx");
    std::ofstream(real) << "old";
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    writeWholeFile(link, "new", OutputFile::Mode::Replace);
    struct stat st {};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    EXPECT_EQ(readFile(real), "new");
    // The listing shows only the link and the real file, so no temporary file is left.
    EXPECT_EQ(entriesOf(dir.path()), (QStringList{"link.gpx", "real.gpx"}));
}

TEST(OutputFile, SyncToDiskWritesTheSameBytes)
{
    TempDir dir;
    // FileCallHooks records the fsync and rename calls made while it is alive.
    FileCallHooks hooks;
    // The third argument turns on syncing to disk.
    OutputFile file(dir.file("synced.nmea"), OutputFile::Mode::Replace, true);
    file.stream() << "$GPGSA\r\n";
    file.commit();
    EXPECT_EQ(readFile(dir.file("synced.nmea")), "$GPGSA\r\n");
    // The file reaches the disk under its temporary name, and the folder after the rename.
    const std::string folder = std::filesystem::canonical(dir.path()).string();
    const std::vector<std::string> calls = hooks.calls();
    ASSERT_EQ(calls.size(), 3u) << testing::PrintToString(calls);
    // calls[0] is "fsync", the folder, "/", and a temporary name that starts with ".synced.nmea.".
    EXPECT_EQ(calls[0].rfind("fsync " + folder + "/.synced.nmea.", 0), 0u) << calls[0];
    // substr skips "fsync " (6 characters), the folder and the "/", which leaves the temporary
    // leaf name. The rename names both files relative to the folder.
    EXPECT_EQ(calls[1], "rename " + calls[0].substr(6 + folder.size() + 1) + " synced.nmea");
    EXPECT_EQ(calls[2], "fsync " + folder);
}

TEST(OutputFile, ReplaceRefusesWhatIsNotARegularFileItMayWrite)
{
    // Replace must refuse targets it may not write, or that are not regular files, before anything
    // is renamed: a read-only file, a named pipe, a dangling link, a link to a folder, and a
    // character device.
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
    // Making a device node needs privileges, so the device case is added only when mknod succeeds.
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
        // Each target is tried twice: once through writeWholeFile, and once with a temporary file
        // made outside OutputFile that is handed to commitReplacement.
        for (bool throughCommit : {false, true}) {
            try {
                if (throughCommit) {
                    const std::string temporary = dir.file(".made-by-a-library");
                    std::ofstream(temporary) << "new";
                    commitReplacement(temporary, c.name);
                } else {
                    writeWholeFile(c.name, "new", OutputFile::Mode::Replace);
                }
                ADD_FAILURE() << "no error for " << c.name;
            } catch (const FileCreateError& e) {
                EXPECT_EQ(std::string(e.what()),
                          "Cannot create file \"" + c.name + "\". " + c.reason);
            }
            // The listing is unchanged after each attempt, so the temporary file made for
            // commitReplacement is removed as well.
            EXPECT_EQ(entriesOf(dir.path()), before) << "nothing replaced, no temporary file left";
        }
    }
    // The read-only file keeps its content and the pipe is still a pipe.
    EXPECT_EQ(readFile(readOnly), "kept");
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(OutputFile, CommitReplacementKeepsModeAndWritesThroughLinks)
{
    TempDir dir;
    const std::string real = dir.file("real.kmz");
    const std::string link = dir.file("link.kmz");
    std::ofstream(real) << "old archive";
    ASSERT_EQ(::chmod(real.c_str(), 0604), 0);
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    const std::string temporary = dir.file(".archive.tmp");
    std::ofstream(temporary) << "new archive";
    // commitReplacement takes a finished temporary file and puts it in place of the file the link
    // names. The link stays, the real file gets the new bytes and keeps its mode 0604, and the
    // temporary name is gone.
    commitReplacement(temporary, link);
    EXPECT_EQ(readFile(real), "new archive");
    EXPECT_EQ(modeOf(real), 0604u);
    struct stat st {};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(entriesOf(dir.path()), (QStringList{"link.kmz", "real.kmz"}));
}
