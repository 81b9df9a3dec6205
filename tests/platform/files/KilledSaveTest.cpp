// A save killed part-way: what it wrote never stays beside its target once the next save of that
// target has begun, and what a save still running (or anybody else) keeps there is left alone.
#include "OutputFile.h"
#include "PrivateFolder.h"
#include "ReplacedFile.h"
#include "ZipArchive.h"

#include "FileAttributes.h"
#include "FileCallHooks.h"
#include "TestFiles.h"
#include "UnnamedFiles.h"
#include "WriterTestSupport.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace corvanta;
using namespace corvanta::test;
using writers_test::readFile;
using writers_test::TempDir;

namespace {

// Runs `save` in a child process and kills it: at the moment it calls `stop` (the child then
// waits to be killed), or where it kills itself. True when it died by SIGKILL.
bool killedWhileSaving(const std::function<void(const std::function<void()>& stop)>& save)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return false;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        save([&] {
            [[maybe_unused]] const ssize_t n = ::write(ready[1], "x", 1);
            for (;;)
                ::pause();
        });
        ::_exit(0); // the save ended without being killed
    }
    ::close(ready[1]);
    char byte;
    if (::read(ready[0], &byte, 1) == 1) // else the child is gone already
        ::kill(child, SIGKILL);
    ::close(ready[0]);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) &&
           WTERMSIG(status) == SIGKILL;
}

std::vector<std::string> besides(const std::string& folder, const std::string& target)
{
    std::vector<std::string> names = entriesOf(folder);
    std::erase(names, target);
    return names;
}

} // namespace

TEST(KilledSave, WhatItWroteIsGoneOnceTheNextSaveOfItsTargetBegins)
{
    const std::string big(8 << 20, 'x');
    struct Case {
        const char* what;
        // The target, a folder for anything else it needs, and what stops it to be killed.
        std::function<void(const std::string&, const std::string&, const std::function<void()>&)>
            save;
        // Until the next save: killed after a name was given (at once where the file system has
        // no unnamed files).
        bool leavesSomething;
    } cases[] = {
        {"while the new file is written",
         [&](const std::string& target, const std::string&, const std::function<void()>& stop) {
             OutputFile file(target);
             file.stream() << big;
             stop();
         },
         false},
        {"between naming the new file and the rename",
         [](const std::string& target, const std::string&, const std::function<void()>&) {
             FileCallHooks hooks;
             hooks.beforeNextRename([] { ::raise(SIGKILL); });
             writeWholeFile(target, "new content");
         },
         true},
        {"while photographs are staged beside the archive",
         [&](const std::string& target, const std::string&, const std::function<void()>& stop) {
             const ReplacedFile archive(target);
             const PrivateFolder staging(archive);
             std::ofstream(staging.file("photo.jpg")) << big;
             stop();
         },
         true},
        {"while the archive is zipped",
         [&](const std::string& target, const std::string& spare, const std::function<void()>&) {
             const std::string document = spare + "/doc.kml";
             std::ofstream(document) << big;
             FileCallHooks hooks;
             hooks.beforeNextRename([] { ::raise(SIGKILL); });
             writeZipArchive(target, {{document, "doc.kml"}});
         },
         true},
    };
    for (bool unnamedFiles : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (unnamedFiles ? "" : ", no unnamed files"));
            std::optional<WithoutUnnamedFiles> fileSystem;
            if (!unnamedFiles)
                fileSystem.emplace();
            TempDir dir, elsewhere;
            const std::string target = dir.file("trip.kmz");
            std::ofstream(target) << "old content";
            ASSERT_TRUE(killedWhileSaving([&](const std::function<void()>& stop) {
                c.save(target, elsewhere.path(), stop);
            }));
            EXPECT_EQ(readFile(target), "old content");
            const std::vector<std::string> left = besides(dir.path(), "trip.kmz");
            EXPECT_EQ(left.empty(), unnamedFiles && !c.leavesSomething)
                << testing::PrintToString(left);

            writeWholeFile(target, "the next save");
            EXPECT_EQ(readFile(target), "the next save");
            EXPECT_EQ(besides(dir.path(), "trip.kmz"), std::vector<std::string>{});
        }
    }
}

TEST(KilledSave, ASaveStillRunningKeepsItsFiles)
{
    TempDir dir;
    const std::string target = dir.file("trip.kmz");
    std::ofstream(target) << "old content";
    // A save of the same target that is running meanwhile, in this process and in another one.
    const ReplacedFile running(target);
    const PrivateFolder staging(running);
    std::ofstream(staging.file("photo.jpg")) << "staged";
    const std::vector<std::string> withStaging = entriesOf(dir.path());
    writeWholeFile(target, "saved meanwhile here");
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            writeWholeFile(target, "saved meanwhile by another copy");
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(entriesOf(dir.path()), withStaging);
    EXPECT_EQ(readFile(staging.file("photo.jpg")), "staged");
    EXPECT_EQ(readFile(target), "saved meanwhile by another copy");
}

TEST(KilledSave, WhatOnlyLooksLikeWhatItLeftStays)
{
    TempDir dir;
    const std::string target = dir.file("trip.kmz");
    std::ofstream(target) << "old content";
    // Names like those of a killed save's files, but none is one.
    for (const char* name : {
             ".trip.kmz.backup",    // not the random part of a temporary name
             ".trip.kmz.Ab3dE5f",   // one character short
             ".trip.kmz.Ab3dE5f-h", // a character no temporary name holds
             ".trip.kmzAb3dE5fGh",  // no dot
             ".trip.kml.Ab3dE5fG",  // another file's
         })
        std::ofstream(dir.file(name)) << "the user's";
    // A temporary name, yet two names of one file: the other one is somebody's.
    std::ofstream(dir.file("mine.txt")) << "the user's";
    ASSERT_EQ(::link(dir.file("mine.txt").c_str(), dir.file(".trip.kmz.Zz9yX8wV").c_str()), 0);
    // A private folder's name, but a save's private folders hold files only.
    for (const char* name : {".trip.kmz.Pp0oO9iI", ".trip.kmz.Ll8kK7jJ"}) {
        ASSERT_EQ(::mkdir(dir.file(name).c_str(), 0700), 0);
        std::ofstream(dir.file(name) + "/notes.txt") << "the user's";
    }
    ASSERT_EQ(::mkdir(dir.file(".trip.kmz.Pp0oO9iI/more").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("notes.txt", dir.file(".trip.kmz.Ll8kK7jJ/link").c_str()), 0);
    if (mayActAsOtherUsers()) { // another user's: not this user's to clear
        std::ofstream(dir.file(".trip.kmz.Qq1rR2sS")) << "another user's save";
        ASSERT_EQ(::chown(dir.file(".trip.kmz.Qq1rR2sS").c_str(), 4242, 4242), 0);
    }
    const std::vector<std::string> kept = entriesOf(dir.path());
    // And one that is: it shows the next save did look.
    std::ofstream(dir.file(".trip.kmz.Rr5tT6yY")) << "a killed save's";

    writeWholeFile(target, "the next save");
    EXPECT_EQ(entriesOf(dir.path()), kept);
    EXPECT_EQ(readFile(dir.file(".trip.kmz.Pp0oO9iI/notes.txt")), "the user's");
    EXPECT_EQ(readFile(dir.file(".trip.kmz.Ll8kK7jJ/notes.txt")), "the user's");
}

TEST(KilledSave, WritingIntoAnotherUsersFileLeavesItsWholeNewContentBesideIt)
{
    if (!mayActAsOtherUsers())
        GTEST_SKIP() << "acting as two users needs the administrator (CI runs as root)";
    constexpr uid_t kNobody = 65534, kOwner = 4242;
    constexpr gid_t kGroup = 4242; // hers, and the saver's
    constexpr size_t kMiB = 1 << 20;
    const std::string oldContent(6 * kMiB, 'o');
    std::string photo(6 * kMiB, '\0');
    for (size_t i = 0; i < photo.size(); ++i)
        photo[i] = static_cast<char>((i * 2654435761u) >> 13);
    TempDir sources;
    std::ofstream(sources.file("photo.jpg")) << photo;
    ASSERT_EQ(::chmod(sources.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(sources.file("photo.jpg").c_str(), 0644), 0);
    // Each way to save, and whether what it kept is its whole new content.
    struct Way {
        const char* what;
        std::function<void(const std::string& target)> save;
        std::function<bool(const std::string& kept)> isWhole;
    } ways[] = {
        {"written",
         [&](const std::string& target) { writeWholeFile(target, std::string(6 * kMiB, 'n')); },
         [](const std::string& kept) { return kept == std::string(6 * kMiB, 'n'); }},
        {"archived", // the photograph stored as it is
         [&](const std::string& target) {
             writeZipArchive(target, {{sources.file("photo.jpg"), "photo.jpg"}});
         },
         [&](const std::string& kept) {
             return kept.size() > photo.size() && kept.find(photo) != std::string::npos;
         }},
    };
    // Where it is killed: at the third 1 MiB write into her file, or after the last one, before
    // the file's final sync.
    for (const int killedAtWrite : {3, 0}) {
        for (bool unnamedFiles : {true, false}) {
            for (const Way& way : ways) {
                SCOPED_TRACE(std::string(way.what) +
                             (killedAtWrite ? ", at the third write" : ", after the last write") +
                             (unnamedFiles ? "" : ", no unnamed files"));
                std::optional<WithoutUnnamedFiles> fileSystem;
                if (!unnamedFiles)
                    fileSystem.emplace();
                TempDir dir;
                ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
                const std::string target = dir.file("shared.kmz");
                std::ofstream(target) << oldContent;
                ASSERT_EQ(::chown(target.c_str(), kOwner, kGroup), 0);
                ASSERT_EQ(::chmod(target.c_str(), 0664), 0);
                const std::string real = std::filesystem::canonical(target).string();

                ASSERT_TRUE(killedWhileSaving([&](const std::function<void()>&) {
                    if (!becomeUser(kNobody, kGroup))
                        return;
                    FileCallHooks hooks;
                    int writes = 0;
                    hooks.beforeEach([&](const std::string& call) {
                        if (killedAtWrite ? call == "write " + real && ++writes == killedAtWrite
                                          : call == "fsync " + real)
                            ::raise(SIGKILL);
                    });
                    way.save(target);
                }));
                const std::string kept = readFile(dir.file("shared.kmz.unsaved"));
                EXPECT_TRUE(way.isWhole(kept)) << kept.size() << " bytes kept";
                const std::string file = readFile(target);
                if (killedAtWrite)
                    EXPECT_TRUE(file.substr(0, 2 * kMiB) == kept.substr(0, 2 * kMiB) &&
                                file.substr(2 * kMiB) == oldContent.substr(2 * kMiB));
                else
                    EXPECT_TRUE(file == kept);

                // Her file is saved again; what the killed save kept stays, and the save's own
                // name beside it (".unsaved-2") goes once the file holds it all.
                EXPECT_EQ(asUser(kNobody, kGroup, [&] { way.save(target); }), "");
                EXPECT_TRUE(way.isWhole(readFile(target)));
                EXPECT_TRUE(readFile(dir.file("shared.kmz.unsaved")) == kept);
                EXPECT_EQ(entriesOf(dir.path()),
                          (std::vector<std::string>{"shared.kmz", "shared.kmz.unsaved"}));
            }
        }
    }
}
