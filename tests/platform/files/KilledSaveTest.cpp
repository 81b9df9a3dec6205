// A save killed part-way: what it wrote never stays beside its target once the next save of that
// target has begun, and what a save still running (or anybody else) keeps there is left alone.
#include "FolderSaveLock.h"
#include "HeldFile.h"
#include "OutputFile.h"
#include "PrivateFolder.h"
#include "ReplacedFile.h"
#include "SaveMark.h"
#include "ZipArchive.h"

#include "FileAttributes.h"
#include "FileCallHooks.h"
#include "NoExtendedAttributes.h"
#include "TestFiles.h"
#include "UnnamedFiles.h"
#include "WriterTestSupport.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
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

// Runs `save` in a child process that holds no save lock on `folder`: another program holds the
// folder alone when the save begins, and the save goes on without waiting for it. When the save
// calls `pause`, the other program lets the folder go and `meanwhile` runs here; then the save
// goes on. True when `save` paused once and then ended without an error.
bool pausedWhileSaving(const std::string& folder,
                       const std::function<void(const std::function<void()>& pause)>& save,
                       const std::function<void()>& meanwhile)
{
    const int other = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int paused[2], resume[2];
    if (other < 0 || ::flock(other, LOCK_EX) != 0 || ::pipe(paused) != 0 || ::pipe(resume) != 0)
        return false;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(other); // the lock stays with the other program's descriptor
        ::close(paused[0]);
        ::close(resume[1]);
        FolderSaveLock::setPatience(std::chrono::milliseconds(0));
        try {
            save([&] {
                char byte = 'p';
                if (::write(paused[1], &byte, 1) != 1 || ::read(resume[0], &byte, 1) != 1)
                    ::_exit(2);
            });
        } catch (const std::exception& e) {
            std::fprintf(stderr, "the paused save failed: %s\n", e.what());
            ::_exit(1);
        }
        ::_exit(0);
    }
    ::close(paused[1]);
    ::close(resume[0]);
    char byte;
    const bool didPause = ::read(paused[0], &byte, 1) == 1;
    ::close(other);
    if (didPause) {
        meanwhile();
        [[maybe_unused]] const ssize_t n = ::write(resume[1], "r", 1);
    }
    ::close(paused[0]);
    ::close(resume[1]);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && didPause && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// The kinds of file system a save meets: with or without unnamed files, with or without extended
// attributes, while it lives.
struct FileSystemKind {
    bool unnamedFiles, attributes;
    std::optional<WithoutUnnamedFiles> noUnnamed;
    std::optional<WithoutExtendedAttributes> noAttributes;
    FileSystemKind(bool unnamed, bool withAttributes)
        : unnamedFiles(unnamed)
        , attributes(withAttributes)
    {
        if (!unnamed)
            noUnnamed.emplace();
        if (!withAttributes)
            noAttributes.emplace();
    }
    std::string name() const
    {
        return std::string(unnamedFiles ? "" : ", no unnamed files") +
               (attributes ? "" : ", no extended attributes");
    }
};

const std::pair<bool, bool> kFileSystems[] = {
    {true, true}, {false, true}, {true, false}, {false, false}};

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
    for (const auto& [unnamedFiles, attributes] : kFileSystems) {
        for (const Case& c : cases) {
            const FileSystemKind fileSystem(unnamedFiles, attributes);
            SCOPED_TRACE(c.what + fileSystem.name());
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
    // What a killed save leaves, and the mark it carries: the next save removes it, which shows
    // that save did look.
    ASSERT_TRUE(killedWhileSaving([&](const std::function<void()>&) {
        FileCallHooks hooks;
        hooks.beforeNextRename([] { ::raise(SIGKILL); });
        writeWholeFile(target, "killed");
    }));
    const std::vector<std::string> leftover = besides(dir.path(), "trip.kmz");
    ASSERT_EQ(leftover.size(), 1u);
    const std::string killedName = leftover.front();
    const std::optional<std::string> mark = attributeOf(dir.file(killedName), kSaveMarkAttribute);
    ASSERT_TRUE(mark.has_value()) << killedName;
    // Somebody else's entries under such a name, marked as a save's (copied with their
    // attributes, say), but none is a killed save's.
    const auto lookAlike = [&](const char* random) {
        std::string name = killedName;
        return dir.file(name.replace(name.size() - 22, 8, random));
    };
    const auto marked = [&](const std::string& path) {
        ASSERT_TRUE(setAttribute(path, kSaveMarkAttribute, *mark)) << path;
    };
    // The user's own copies, under names that only look like a save's.
    for (const char* name : {".trip.kmz.20240115", ".trip.kmz.backup01", ".trip.kmz.Ab3dE5fG"})
        std::ofstream(dir.file(name)) << "the user's";
    ASSERT_EQ(::mkdir(dir.file(".trip.kmz.original").c_str(), 0700), 0);
    std::ofstream(dir.file(".trip.kmz.original/DSC0001.JPG")) << "a photograph";
    // A save's name without its mark.
    std::ofstream(lookAlike("Nn4mM3bB")) << "the user's";
    // Marked, yet two names of one file: the other one is somebody's.
    std::ofstream(dir.file("mine.txt")) << "the user's";
    marked(dir.file("mine.txt"));
    ASSERT_EQ(::link(dir.file("mine.txt").c_str(), lookAlike("Zz9yX8wV").c_str()), 0);
    // Marked folders, but a save's private folders hold files only.
    for (const char* random : {"Pp0oO9iI", "Ll8kK7jJ"}) {
        ASSERT_EQ(::mkdir(lookAlike(random).c_str(), 0700), 0);
        marked(lookAlike(random));
        std::ofstream(lookAlike(random) + "/notes.txt") << "the user's";
    }
    ASSERT_EQ(::mkdir((lookAlike("Pp0oO9iI") + "/more").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("notes.txt", (lookAlike("Ll8kK7jJ") + "/link").c_str()), 0);
    if (mayActAsOtherUsers()) { // another user's: not this user's to clear
        std::ofstream(lookAlike("Qq1rR2sS")) << "another user's save";
        marked(lookAlike("Qq1rR2sS"));
        ASSERT_EQ(::chown(lookAlike("Qq1rR2sS").c_str(), 4242, 4242), 0);
    }
    std::vector<std::string> kept = entriesOf(dir.path());
    std::erase(kept, killedName);

    writeWholeFile(target, "the next save");
    EXPECT_EQ(entriesOf(dir.path()), kept);
    EXPECT_EQ(readFile(dir.file(".trip.kmz.original/DSC0001.JPG")), "a photograph");
    EXPECT_EQ(readFile(lookAlike("Pp0oO9iI") + "/notes.txt"), "the user's");
    EXPECT_EQ(readFile(lookAlike("Ll8kK7jJ") + "/notes.txt"), "the user's");
    // The finished file carries nothing of the save that made it.
    EXPECT_EQ(attributeOf(target, kSaveMarkAttribute), std::nullopt);
}

TEST(KilledSave, WhatASavePausedAtAnyStepUsesSurvivesAnotherSavesCleanUp)
{
    const std::string big(1 << 20, 'x');
    struct Case {
        const char* what;
        // The target, a folder for anything else it needs, and where it pauses.
        std::function<void(const std::string&, const std::string&, const std::function<void()>&)>
            save;
        const char* saved; // the target's content afterwards; a zip archive when null
        // Made under a name before it can be held: only a mark set once it is held tells it from
        // a killed save's, and a file system without marks leaves the folder's lock to guard it.
        bool beforeItIsHeld;
    } cases[] = {
        {"right after its new file gets a name",
         [](const std::string& target, const std::string&, const std::function<void()>& pause) {
             afterNextNewName(pause);
             writeWholeFile(target, "its save");
         },
         "its save", true},
        {"while its new file is written",
         [&](const std::string& target, const std::string&, const std::function<void()>& pause) {
             OutputFile file(target);
             file.stream() << big;
             pause();
             file.stream() << "its save";
             file.commit();
         },
         nullptr, false},
        {"between naming its new file and the rename",
         [](const std::string& target, const std::string&, const std::function<void()>& pause) {
             FileCallHooks hooks;
             hooks.beforeNextRename(pause);
             writeWholeFile(target, "its save");
         },
         "its save", false},
        {"right after its private folder is made",
         [](const std::string& target, const std::string&, const std::function<void()>& pause) {
             const ReplacedFile archive(target);
             afterNextNewName(pause);
             const PrivateFolder staging(archive);
             std::ofstream(staging.file("new")) << "its save";
             archive.commit(staging.fd(), "new", false);
         },
         "its save", true},
        {"while photographs are staged in its private folder",
         [](const std::string& target, const std::string&, const std::function<void()>& pause) {
             const ReplacedFile archive(target);
             const PrivateFolder staging(archive);
             std::ofstream(staging.file("photo.jpg")) << "its save";
             pause();
             if (readFile(staging.file("photo.jpg")) != "its save")
                 throw std::runtime_error("the staged photograph is gone");
             archive.commit(staging.fd(), "photo.jpg", false);
         },
         "its save", false},
        {"while the archive is zipped",
         [](const std::string& target, const std::string& spare,
            const std::function<void()>& pause) {
             const std::string document = spare + "/doc.kml";
             std::ofstream(document) << "<kml/>";
             FileCallHooks hooks;
             hooks.beforeNextRename(pause);
             writeZipArchive(target, {{document, "doc.kml"}});
         },
         nullptr, false},
        {"before a photograph's new version takes its place",
         [](const std::string& target, const std::string&, const std::function<void()>& pause) {
             HeldFile photo(target);
             if (!photo.read())
                 throw std::runtime_error("the photograph cannot be read");
             OutputFile file(photo, false);
             file.stream() << "its save";
             FileCallHooks hooks;
             hooks.beforeNextRename(pause);
             file.commit();
         },
         "its save", false},
    };
    for (const auto& [unnamedFiles, attributes] : kFileSystems) {
        for (const Case& c : cases) {
            const FileSystemKind fileSystem(unnamedFiles, attributes);
            SCOPED_TRACE(c.what + fileSystem.name());
            // Without unnamed files and marks, what nobody holds yet is not told from a killed
            // save's leftover: only the folder's save lock keeps the clean-up away.
            if (c.beforeItIsHeld && (unnamedFiles || !attributes))
                continue;
            TempDir dir, elsewhere;
            const std::string target = dir.file("trip.kmz");
            std::ofstream(target) << "old content";
            // Another save of the target begins meanwhile: its clean-up runs, it writes nothing.
            const auto anotherSave = [&] {
                const std::vector<std::string> during = besides(dir.path(), "trip.kmz");
                const ReplacedFile another(target);
                EXPECT_EQ(besides(dir.path(), "trip.kmz"), during);
            };
            const auto itsSave = [&](const std::function<void()>& pause) {
                c.save(target, elsewhere.path(), pause);
            };
            EXPECT_TRUE(pausedWhileSaving(dir.path(), itsSave, anotherSave));
            if (c.saved)
                EXPECT_EQ(readFile(target), c.saved);
            else
                EXPECT_NE(readFile(target), "old content");
            EXPECT_EQ(besides(dir.path(), "trip.kmz"), std::vector<std::string>{});
        }
    }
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
