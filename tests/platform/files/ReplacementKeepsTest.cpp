// A file replaced by a save keeps what the user did not change: its owner and group, its mode,
// its access list and its extended attributes, whoever saves it and whichever way.
#include "HeldFile.h"
#include "OutputFile.h"
#include "SaveMark.h"
#include "ZipArchive.h"

#include "ExfatCard.h"
#include "ExfatStandIn.h"
#include "FaultInjection.h"
#include "FileAttributes.h"
#include "TestFiles.h"
#include "WriterTestSupport.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace corvanta;
using namespace corvanta::test;
using writers_test::readFile;
using writers_test::TempDir;

namespace {

constexpr uid_t kNobody = 65534;
constexpr uid_t kOwner = 4242; // a user of her own, neither the test's nor nobody's

struct Way {
    const char* name;
    std::function<void(const std::string& target)> save;
};

// Every save by name goes one of two ways: a writer streams into the new file, or a library
// makes it whole in a private folder (the archive).
std::vector<Way> waysToSave(const std::string& sourceFolder)
{
    const std::string source = sourceFolder + "/doc.kml";
    std::ofstream(source) << "<kml/>";
    ::chmod(sourceFolder.c_str(), 0755);
    ::chmod(source.c_str(), 0644);
    return {
        {"written", [](const std::string& target) { writeWholeFile(target, "new content"); }},
        {"archived",
         [source](const std::string& target) {
             writeZipArchive(target, {{source, "doc.kml"}});
         }},
    };
}

} // namespace

TEST(ReplacementKeeps, TheAccessListAndExtendedAttributes)
{
    TempDir dir, sources;
    if (const std::string why = attributesUnsupportedIn(dir.path()); !why.empty())
        GTEST_SKIP() << "the temporary folder's file system keeps no " << why;
    const std::string sharedWithNobody =
        aclValue({{'u', 6}, {'u', 6, kNobody}, {'g', 0}, {'m', 6}, {'o', 0}});
    struct Case {
        const char* what;
        mode_t mode;
        std::map<std::string, std::string> attributes;
        bool folderHandsDownAList; // a default access list on the folder
    } cases[] = {
        {"a user attribute", 0644, {{"user.xdg.tags", "golf,holiday"}}, false},
        // Shown as mode 0660, yet the owning group may not read it.
        {"shared with one user by its access list", 0600, {{kAccessList, sharedWithNobody}}, false},
        {"both",
         0600,
         {{kAccessList, sharedWithNobody}, {"user.rating", std::string("\x05\0", 2)}},
         false},
        // A new file would take the folder's list; the file replaced has none.
        {"private in a folder that hands down a list", 0600, {}, true},
    };
    const std::string defaultList =
        aclValue({{'u', 7}, {'u', 6, kNobody}, {'g', 5}, {'m', 7}, {'o', 5}});
    for (const Case& c : cases) {
        for (const Way& way : waysToSave(sources.path())) {
            SCOPED_TRACE(std::string(c.what) + ", " + way.name);
            TempDir folder;
            const std::string target = folder.file("trip.kmz");
            std::ofstream(target) << "old content";
            ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
            for (const auto& [name, value] : c.attributes) {
                ASSERT_TRUE(setAttribute(target, name.c_str(), value)) << std::strerror(errno);
            }
            if (c.folderHandsDownAList) {
                ASSERT_TRUE(setAttribute(folder.path(), kDefaultAccessList, defaultList));
            }
            const FileState before = stateOf(target);

            way.save(target);
            EXPECT_NE(readFile(target), "old content");
            EXPECT_EQ(stateOf(target), before);
            EXPECT_EQ(entriesOf(folder.path()), std::vector<std::string>{"trip.kmz"});
        }
    }
}

TEST(ReplacementKeeps, AnotherUserWhoMayWriteItLeavesItItsOwner)
{
    if (!mayActAsOtherUsers())
        GTEST_SKIP() << "acting as two users needs the administrator (CI runs as root)";
    TempDir dir, sources;
    if (const std::string why = attributesUnsupportedIn(dir.path()); !why.empty())
        GTEST_SKIP() << "the temporary folder's file system keeps no " << why;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0); // a folder both may write in
    const std::string target = dir.file("shared.kmz");
    // Her file, private but for nobody, who may write it through the access list.
    for (const Way& way : waysToSave(sources.path())) {
        SCOPED_TRACE(way.name);
        std::ofstream(target, std::ios::trunc) << "her content";
        ASSERT_EQ(::chown(target.c_str(), kOwner, kOwner), 0);
        ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
        ASSERT_TRUE(
            setAttribute(target, kAccessList,
                         aclValue({{'u', 6}, {'u', 6, kNobody}, {'g', 0}, {'m', 6}, {'o', 0}})));
        const FileState before = stateOf(target);

        EXPECT_EQ(asUser(kNobody, kNobody, [&] { way.save(target); }), "");
        EXPECT_NE(readFile(target), "her content");
        EXPECT_EQ(stateOf(target), before);
        EXPECT_EQ(asUser(kOwner, kOwner,
                         [&] {
                             const int fd = ::open(target.c_str(), O_RDWR);
                             if (fd < 0)
                                 throw std::runtime_error(std::strerror(errno));
                             ::close(fd);
                         }),
                  "")
            << "she can no longer open her own file";
        EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"shared.kmz"});
    }

    // Written into her file, the content stops part-way (at a size limit): the message says so,
    // and the content, complete, waits beside it.
    // Again: the content kept the first time stays, and the new one takes the next name, however
    // many are taken.
    const std::string longer(200000, 'n'), longest(300000, 'm'), last(250000, 'l');
    const auto saveCutShort = [&](const std::string& content) {
        return asUser(kNobody, kNobody, [&] {
            OutputFile file(target);
            file.stream() << content;
            const FileSizeLimit limit(100000);
            file.commit();
        });
    };
    const auto takeThirdToNinth = [&] {
        for (int n = 3; n <= 9; ++n)
            std::ofstream(dir.file("shared.kmz.unsaved-" + std::to_string(n))) << "the user's";
    };
    struct Case {
        const std::string& content;
        std::function<void()> before;
        const char* kept;
    } cases[] = {
        {longer, nullptr, "shared.kmz.unsaved"},
        {longest, nullptr, "shared.kmz.unsaved-2"},
        {last, takeThirdToNinth, "shared.kmz.unsaved-10"},
    };
    for (const Case& c : cases) {
        if (c.before)
            c.before();
        EXPECT_EQ(saveCutShort(c.content),
                  "Cannot create file \"" + target +
                      "\". File too large; it may now be incomplete, and its new content is kept "
                      "in \"" +
                      c.kept + "\" beside it");
        EXPECT_TRUE(readFile(dir.file(c.kept)) == c.content) << c.kept;
        // The user's copy now: it carries nothing that names it a save's leftover.
        EXPECT_EQ(attributeOf(dir.file(c.kept), kSaveMarkAttribute), std::nullopt) << c.kept;
    }
    EXPECT_TRUE(readFile(dir.file("shared.kmz.unsaved")) == longer);
    EXPECT_EQ(readFile(dir.file("shared.kmz.unsaved-9")), "the user's");
}

TEST(ReplacementKeeps, AnotherUsersFileWhoseNewContentCanHaveNoNameBesideItIsLeftWhole)
{
    if (!mayActAsOtherUsers())
        GTEST_SKIP() << "acting as two users needs the administrator (CI runs as root)";
    TempDir dir, sources;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    // Her file, which nobody may write through its group, of a name that leaves no room for
    // ".unsaved" within the 255 bytes a name may have.
    const std::string name = std::string(248, 'n') + ".kmz";
    const std::string target = dir.file(name);
    for (const Way& way : waysToSave(sources.path())) {
        SCOPED_TRACE(way.name);
        std::ofstream(target, std::ios::trunc) << "her content";
        ASSERT_EQ(::chown(target.c_str(), kOwner, kNobody), 0);
        ASSERT_EQ(::chmod(target.c_str(), 0664), 0);
        const FileState before = stateOf(target);

        EXPECT_EQ(asUser(kNobody, kNobody, [&] { way.save(target); }),
                  "Cannot create file \"" + target +
                      "\". Its new content cannot be kept beside it as \"" + name +
                      ".unsaved\" while it is written into it (File name too long)");
        EXPECT_EQ(readFile(target), "her content");
        EXPECT_EQ(stateOf(target), before);
        EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{name});
    }
}

TEST(ReplacementKeeps, AnAttributeThatCannotBeKeptRefusesTheSave)
{
    if (!mayActAsOtherUsers())
        GTEST_SKIP() << "setting a capability and saving as another user need the administrator";
    TempDir dir, sources;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const std::string target = dir.file("tool.kmz");
    // File capabilities (version 2: permitted CAP_NET_BIND_SERVICE): only the administrator may
    // give them to a file, so a user's new file cannot keep them.
    const uint32_t capability[5] = {0x02000000, 1u << 10, 0, 0, 0};
    for (const Way& way : waysToSave(sources.path())) {
        SCOPED_TRACE(way.name);
        std::ofstream(target, std::ios::trunc) << "old content";
        ASSERT_EQ(::chown(target.c_str(), kNobody, kNobody), 0);
        if (!setAttribute(
                target, "security.capability",
                std::string(reinterpret_cast<const char*>(capability), sizeof capability)))
            GTEST_SKIP() << "file capabilities cannot be set here: " << std::strerror(errno);
        const FileState before = stateOf(target);

        EXPECT_EQ(asUser(kNobody, kNobody, [&] { way.save(target); }),
                  "Cannot create file \"" + target +
                      "\". Its extended attribute security.capability (Operation not permitted) "
                      "cannot be kept");
        EXPECT_EQ(readFile(target), "old content");
        EXPECT_EQ(stateOf(target), before);
        EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"tool.kmz"});
    }
}

TEST(ReplacementKeeps, AFileReadThenReplacedIsRefusedRatherThanTakenFromItsOwner)
{
    if (!mayActAsOtherUsers())
        GTEST_SKIP() << "acting as two users needs the administrator (CI runs as root)";
    TempDir dir;
    if (const std::string why = attributesUnsupportedIn(dir.path()); !why.empty())
        GTEST_SKIP() << "the temporary folder's file system keeps no " << why;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    // Her photograph, which nobody may read and write through the access list. A file read and
    // then replaced (as a photograph taking the GPS fields is) cannot be written into: a new
    // file takes its place, and nobody may not give it to her.
    const std::string photo = dir.file("photo.jpg");
    std::ofstream(photo) << "her photograph";
    ASSERT_EQ(::chown(photo.c_str(), kOwner, kOwner), 0);
    ASSERT_EQ(::chmod(photo.c_str(), 0600), 0);
    ASSERT_TRUE(setAttribute(
        photo, kAccessList, aclValue({{'u', 6}, {'u', 6, kNobody}, {'g', 0}, {'m', 6}, {'o', 0}})));
    const FileState before = stateOf(photo);
    const auto replaceAs = [&](uid_t user) {
        return asUser(user, user, [&] {
            HeldFile held(photo);
            if (!held.read())
                throw std::runtime_error("cannot read it");
            OutputFile out(held, true);
            out.stream() << "with GPS fields";
            out.commit();
        });
    };

    EXPECT_EQ(replaceAs(kNobody),
              "Cannot create file \"" + photo +
                  "\". It belongs to another user or group, which the file replacing it could "
                  "not keep");
    EXPECT_EQ(readFile(photo), "her photograph");
    EXPECT_EQ(stateOf(photo), before);
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"photo.jpg"});

    // Her own replacement keeps everything.
    EXPECT_EQ(replaceAs(kOwner), "");
    EXPECT_EQ(readFile(photo), "with GPS fields");
    EXPECT_EQ(stateOf(photo), before);
}

// On exFAT the room a file grows by cannot be taken beforehand, and nothing can have two names.
TEST(ReplacementKeeps, AnotherProgramsFileUnderTheKeptNameIsNeverReplaced)
{
    // Where a rename cannot refuse to replace (exFAT), the new content's name beside the file is
    // first claimed by an empty file of the save's own. Another program that puts a file of its
    // own at that name meanwhile keeps it, and the content takes the next name.
    if (!mayActAsOtherUsers())
        GTEST_SKIP() << "acting as two users needs the administrator (CI runs as root)";
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const std::string target = dir.file("shared.kmz");
    std::ofstream(target) << "her content";
    ASSERT_EQ(::chown(target.c_str(), kOwner, kOwner), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0664), 0);
    const std::string kept = dir.file("shared.kmz.unsaved");

    const std::string message = asUser(kNobody, kOwner, [&] {
        const LikeExfat standIn(uint64_t{1} << 30);
        OutputFile file(target);
        file.stream() << "the new content";
        afterNextNewName([&] {
            std::ofstream(dir.file("theirs")) << "another program's";
            ::rename(dir.file("theirs").c_str(), kept.c_str());
        });
        file.commit();
    });
    EXPECT_EQ(message, "");
    EXPECT_EQ(readFile(target), "the new content");
    EXPECT_EQ(readFile(kept), "another program's");
    EXPECT_EQ(entriesOf(dir.path()),
              (std::vector<std::string>{"shared.kmz", "shared.kmz.unsaved"}));
}

TEST(ReplacementKeeps, AnotherUsersFileOnExfatIsLeftWholeOrItsNewContentKept)
{
    if (!mayActAsOtherUsers())
        GTEST_SKIP() << "acting as two users needs the administrator (CI runs as root)";
    constexpr gid_t kGroup = kOwner; // hers, and the saver's
    constexpr uint64_t kMiB = 1 << 20;
    const std::string oldContent(2 * kMiB, 'o'), newContent(3 * kMiB, 'n');
    // Every file on the card is hers, 0664, in a folder her group may write in.
    ExfatCard card("uid=" + std::to_string(kOwner) + ",gid=" + std::to_string(kGroup) +
                   ",fmask=0113,dmask=0002,allow_other");
    if (card.unavailable().empty()) { // the folder it is mounted in is private to the test
        ASSERT_EQ(::chmod(std::filesystem::path(card.path()).parent_path().c_str(), 0755), 0);
    }
    struct Case {
        const char* what;
        bool roomToGrow;
        std::optional<rlim_t> sizeLimit;
        std::string expected;
    } cases[] = {
        {"room for the new content, not for the file to grow", false, std::nullopt,
         "No space left on device"},
        {"a write error part-way", true, 2 * kMiB + kMiB / 2,
         "File too large; it may now be incomplete, and its new content is kept in "
         "\"shared.kmz.unsaved\" beside it"},
        {"room enough", true, std::nullopt, ""},
    };
    for (const bool onTheCard : {true, false}) {
        if (onTheCard && !card.unavailable().empty()) {
            std::cout << "[ NOTE     ] on the stand-in only: " << card.unavailable() << "\n";
            continue;
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (onTheCard ? ", on a card" : ", on a stand-in"));
            TempDir dir;
            const std::string folder = onTheCard ? card.path() : dir.path();
            const std::string target = folder + "/shared.kmz";
            std::ofstream(target) << oldContent;
            ASSERT_EQ(::chown(target.c_str(), kOwner, kGroup), 0);
            ASSERT_EQ(::chmod(target.c_str(), 0664), 0);
            ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
            std::vector<std::string> others;
            std::optional<LikeExfat> standIn;
            if (!onTheCard) {
                standIn.emplace(c.roomToGrow ? 1024 * kMiB : kMiB / 2);
            } else if (!c.roomToGrow) {
                // Room for the new content and half of what the file grows by.
                struct statvfs fs {};
                ASSERT_EQ(::statvfs(folder.c_str(), &fs), 0);
                const uint64_t free = fs.f_bavail * fs.f_frsize;
                ASSERT_GT(free, newContent.size() + kMiB / 2);
                std::ofstream(card.file("filler"))
                    << std::string(free - newContent.size() - kMiB / 2, 'f');
                others = {"filler"};
            }
            const std::vector<std::string> entriesBefore = entriesOf(folder);
            const FileState before = stateOf(target);

            const std::string message = asUser(kNobody, kGroup, [&] {
                OutputFile file(target);
                file.stream() << newContent;
                std::optional<FileSizeLimit> limit;
                if (c.sizeLimit)
                    limit.emplace(*c.sizeLimit);
                file.commit();
            });
            standIn.reset();
            EXPECT_EQ(message, c.expected.empty()
                                   ? ""
                                   : "Cannot create file \"" + target + "\". " + c.expected);
            EXPECT_EQ(stateOf(target), before);
            std::vector<std::string> entries = entriesBefore;
            if (c.sizeLimit) {
                entries.push_back("shared.kmz.unsaved");
                EXPECT_TRUE(readFile(folder + "/shared.kmz.unsaved") == newContent);
            } else {
                EXPECT_TRUE(readFile(target) == (c.roomToGrow ? newContent : oldContent));
            }
            EXPECT_EQ(entriesOf(folder), entries);
            for (const std::string& name : entriesOf(folder))
                if (name != "filler" && !name.starts_with("."))
                    ::unlink((folder + "/" + name).c_str());
            for (const std::string& name : others)
                ::unlink((folder + "/" + name).c_str());
        }
    }
}
