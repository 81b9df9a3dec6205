// The CSV data set's backups are never more open than the file they copy: each takes the file's
// mode, group and access list, and their folder gives nobody more than the file's own folder.
#include "JvCsvData.h"
#include "StoreTestUtil.h"

#include "FileAttributes.h"
#include "TestFiles.h"

#include <filesystem>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace corvanta;
using namespace corvanta::test;

namespace {

// Changes the data set's one row and writes it back, which backs the file up first.
void changeAndFlush(const std::string& file)
{
    TJvCsvDataSet ds;
    ds.SetCsvFieldDef("N:%");
    ds.AutoBackupCount = 3;
    ds.OpenCsvFile(file);
    ds.First();
    ds.Edit();
    ds.SetFieldData("N", CsvValue(int32_t{2}));
    ds.Post();
    ds.FlushCsvFile();
}

// The umask of a desktop session while it lives.
class Umask {
public:
    explicit Umask(mode_t mask)
        : m_saved(::umask(mask))
    {
    }
    ~Umask() { ::umask(m_saved); }

private:
    mode_t m_saved;
};

} // namespace

TEST(CsvBackup, NeverMoreOpenThanTheFileItCopies)
{
    const Umask umask(022);
    struct Case {
        const char* what;
        mode_t folder, file;
        mode_t oldBackupFolder; // 0: none yet
        mode_t backupFolder;
    } cases[] = {
        {"private to its owner", 0755, 0600, 0, 0700},
        {"private, Backup folder made open before", 0755, 0600, 0755, 0700},
        {"shared with the group in a group folder", 0750, 0640, 0, 0750},
        {"shared with the group in an open folder", 0755, 0640, 0, 0750},
        {"open to all", 0755, 0644, 0, 0755},
        {"open to all in a folder closed to others", 0750, 0644, 0, 0750},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder top;
        const std::string folder = top.file("data");
        ASSERT_TRUE(std::filesystem::create_directory(folder));
        ASSERT_EQ(::chmod(folder.c_str(), c.folder), 0);
        const std::string file = top.write("data/data.csv", "N\r\n1\r\n");
        ASSERT_EQ(::chmod(file.c_str(), c.file), 0);
        if (c.oldBackupFolder) {
            ASSERT_TRUE(std::filesystem::create_directory(folder + "/Backup"));
            ASSERT_EQ(::chmod((folder + "/Backup").c_str(), c.oldBackupFolder), 0);
        }
        changeAndFlush(file);
        EXPECT_EQ(octal(stateOf(folder + "/Backup").mode), octal(c.backupFolder));
        EXPECT_EQ(stateOf(folder + "/Backup/data.csv.0.bak"), stateOf(file));
        EXPECT_EQ(readFile(folder + "/Backup/data.csv.0.bak"), "N\r\n1\r\n");
    }
}

TEST(CsvBackup, KeepsTheAccessListAndGroupOfTheFile)
{
    TempFolder top;
    if (const std::string why = attributesUnsupportedIn(top.path()); !why.empty())
        GTEST_SKIP() << "the temporary folder's file system keeps no " << why;
    const Umask umask(022);
    struct Case {
        const char* what;
        std::string list; // the file's access list, if any
        gid_t group;      // 0: the test's own
    } cases[] = {
        // Shown as mode 0640, yet only nobody may read it besides its owner.
        {"shared with one user",
         aclValue({{'u', 6}, {'u', 4, 65534}, {'g', 0}, {'m', 4}, {'o', 0}}), 0},
        // The folder hands a list down to new files; the file has none.
        {"private, in a folder that hands down a list", "", 0},
        {"of another group", "", 4242},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.group != 0 && !mayActAsOtherUsers())
            continue; // giving a file to a group of which one is not a member
        const std::string folder = top.file(std::string("data-") + std::to_string(&c - cases));
        ASSERT_TRUE(std::filesystem::create_directory(folder));
        const std::string file =
            top.write(folder.substr(top.path().size() + 1) + "/data.csv", "N\r\n1\r\n");
        ASSERT_EQ(::chmod(file.c_str(), c.group ? 0640 : 0600), 0);
        if (c.group) {
            ASSERT_EQ(::chown(file.c_str(), ::geteuid(), c.group), 0);
        }
        const std::string handedDown =
            aclValue({{'u', 7}, {'u', 7, 65534}, {'g', 5}, {'m', 7}, {'o', 5}});
        ASSERT_TRUE(c.list.empty() ? setAttribute(folder, kDefaultAccessList, handedDown)
                                   : setAttribute(file, kAccessList, c.list));
        changeAndFlush(file);
        EXPECT_EQ(stateOf(folder + "/Backup/data.csv.0.bak"), stateOf(file));
    }
}

TEST(CsvBackup, ABackupFolderThatCannotBeClosedStopsTheWrite)
{
    if (!mayActAsOtherUsers())
        GTEST_SKIP() << "a folder of another user needs the administrator (CI runs as root)";
    TempFolder top;
    ASSERT_EQ(::chmod(top.path().c_str(), 0777), 0); // nobody may save there
    const std::string file = top.write("data.csv", "N\r\n1\r\n");
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    ASSERT_TRUE(std::filesystem::create_directory(top.file("Backup")));
    ASSERT_EQ(::chown(top.file("Backup").c_str(), 4242, 4242), 0);
    ASSERT_EQ(::chmod(top.file("Backup").c_str(), 0777), 0);
    EXPECT_EQ(asUser(65534, 65534, [&] { changeAndFlush(file); }),
              "Cannot create file \"" + top.file("Backup/data.csv.0.bak") +
                  "\". Its folder (mode 0777) is open to users the file is closed to, and cannot "
                  "be closed to them (Operation not permitted)");
    EXPECT_EQ(readFile(file), "N\r\n1\r\n") << "nothing written without its backup";
    EXPECT_EQ(entriesOf(top.file("Backup")), std::vector<std::string>{});
}
