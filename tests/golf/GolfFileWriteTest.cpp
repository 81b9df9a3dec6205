// Saving a course file and the transfer image "temp.bin": a save that fails leaves the old file
// whole and no temporary file behind, and only a regular file is replaced.
#include "CourseFile.h"
#include "CourseImage.h"
#include "CurrentFolder.h"
#include "FaultInjection.h"
#include "FileErrors.h"
#include "GolfTestGrid.h"
#include "TestFiles.h"

#include <QTemporaryDir>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

using namespace corvanta;
using namespace corvanta::golf;
using namespace corvanta::golf::test;
using corvanta::test::entriesOf;
using corvanta::test::entryAt;

namespace {

// The two golf files, each saved from an empty course into a folder.
struct Writer {
    // The name the save writes inside the folder.
    const char* fileName;
    std::function<void(const std::string& folder)> save;
};

// course.csv is saved to a path that is given. BuildGolfImage instead writes temp.bin into the
// current folder, so that writer switches the current folder to the test's folder and restores it,
// even when the build throws.
const Writer kWriters[] = {
    {"course.csv",
     [](const std::string& folder) { WriteGridCSV(emptyCourse(), folder + "/course.csv"); }},
    {"temp.bin",
     [](const std::string& folder) {
         const std::string before = CurrentFolder::get();
         CurrentFolder::set(folder);
         try {
             BuildGolfImage(emptyCourse(), {});
         } catch (...) {
             CurrentFolder::set(before);
             throw;
         }
         CurrentFolder::set(before);
     }},
};

} // namespace

TEST(GolfFileWrite, ASaveThatFailsKeepsTheOldFile)
{
    // make prepares the target; sizeLimit applies a 1000-byte file size limit during the save;
    // message is the expected error text.
    struct Fault {
        const char* what;
        std::function<void(const std::string& target)> make;
        bool sizeLimit;
        const char* message; // %s: the target's name
    };
    const Fault faults[] = {
        {"a size limit stops the write part-way",
         [](const std::string& target) { std::ofstream(target) << "old"; }, true,
         "Cannot write file \"%s\". File too large"},
        {"a read-only file",
         [](const std::string& target) {
             std::ofstream(target) << "old";
             ::chmod(target.c_str(), 0444);
         },
         false, "Cannot create file \"%s\". Permission denied"},
        {"a named pipe", [](const std::string& target) { ::mkfifo(target.c_str(), 0600); }, false,
         "Cannot create file \"%s\". It is a named pipe, not a regular file"},
    };
    for (const Writer& w : kWriters) {
        for (const Fault& f : faults) {
            SCOPED_TRACE(std::string(w.fileName) + ", " + f.what);
            QTemporaryDir dir;
            const std::string folder = dir.path().toStdString();
            const std::string target = folder + "/" + w.fileName;
            f.make(target);
            const auto made = entryAt(target);
            std::string message = f.message;
            // Puts the full target path in place of "%s".
            message.replace(message.find("%s"), 2, target);
            try {
                // The limit is set inside the try block, so it ends before the checks below.
                std::optional<corvanta::test::FileSizeLimit> limit;
                if (f.sizeLimit)
                    limit.emplace(1000);
                w.save(folder);
                ADD_FAILURE() << "no error";
            } catch (const FileError& e) {
                EXPECT_EQ(std::string(e.what()), message);
            }
            // The target must be exactly as make left it, and the folder must hold only that one
            // entry.
            EXPECT_EQ(entryAt(target), made) << "the old file stays whole";
            EXPECT_EQ(entriesOf(folder), std::vector<std::string>{w.fileName})
                << "no temporary file is left";
        }
    }
}

// Saving through a symbolic link replaces the file the link points to and leaves the link itself
// in place.
TEST(GolfFileWrite, ASaveReplacesTheFileALinkNames)
{
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.fileName);
        QTemporaryDir dir;
        const std::string folder = dir.path().toStdString();
        const std::string real = folder + "/kept elsewhere";
        std::ofstream(real) << "old";
        ::chmod(real.c_str(), 0640);
        ASSERT_EQ(::symlink(real.c_str(), (folder + "/" + w.fileName).c_str()), 0);
        w.save(folder);
        struct stat st {};
        ASSERT_EQ(::lstat((folder + "/" + w.fileName).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
        ASSERT_EQ(::stat(real.c_str(), &st), 0);
        // More than 1000 bytes shows that the new content replaced the three-byte "old", and the
        // real file's 0640 mode is kept.
        EXPECT_GT(st.st_size, 1000);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
    }
}
