// Replacing a file that was read where the file system cannot exchange two names (exFAT, NTFS,
// network folders): the name is checked to hold the file as read, then renamed over.
#include "FileExchange.h"
#include "HeldFile.h"
#include "OutputFile.h"

#include "FileCallHooks.h"
#include "TestFiles.h"
#include "WriterTestSupport.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace corvanta;
using corvanta::test::entriesOf;
using corvanta::test::FileCallHooks;
using writers_test::readFile;
using writers_test::TempDir;

namespace {

const std::vector<std::string> kPhotographAlone = {"photo.jpg"};

// Reads `name` whole, writes `bytes` as its replacement and commits it while the next exchange
// of two names fails with `exchangeError`; `meanwhile` runs right before that exchange.
void replaceHeld(const std::string& name, const std::string& bytes, int exchangeError,
                 FileCallHooks& hooks, std::function<void()> meanwhile = {})
{
    HeldFile held(name);
    ASSERT_TRUE(held.isOpen()) << name;
    ASSERT_TRUE(held.read());
    OutputFile out(held, true);
    out.stream() << bytes;
    hooks.failNextExchange(exchangeError);
    if (meanwhile)
        hooks.beforeNextRename(std::move(meanwhile));
    out.commit();
}

} // namespace

TEST(FileExchange, WithoutExchangeTheCheckedFileIsRenamedOver)
{
    // The errors a file system gives when it cannot exchange two names.
    for (const int error : {EINVAL, ENOSYS, EOPNOTSUPP}) {
        SCOPED_TRACE(std::strerror(error));
        TempDir dir;
        const std::string photo = dir.file("photo.jpg");
        std::ofstream(photo) << "as the camera wrote it";
        ASSERT_EQ(::chmod(photo.c_str(), 0640), 0);
        struct stat before {};
        ASSERT_EQ(::stat(photo.c_str(), &before), 0);

        FileCallHooks hooks;
        replaceHeld(photo, "with GPS fields", error, hooks);

        EXPECT_EQ(readFile(photo), "with GPS fields");
        struct stat after {};
        ASSERT_EQ(::stat(photo.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, 0640u);
        EXPECT_NE(after.st_ino, before.st_ino) << "written in place";
        EXPECT_EQ(entriesOf(dir.path()), kPhotographAlone) << "a temporary file is left";

        // The new file reaches the disk under its own name, is renamed over the photograph after
        // the exchange failed, and the folder reaches the disk after the rename.
        const std::vector<std::string> calls = hooks.calls();
        ASSERT_EQ(calls.size(), 4u) << testing::PrintToString(calls);
        const std::string folder = std::filesystem::canonical(dir.path()).string();
        const std::string temporary = calls[0].substr(calls[0].rfind('/') + 1);
        EXPECT_EQ(calls[0], "fsync " + folder + "/" + temporary);
        EXPECT_EQ(calls[1], "exchange " + temporary + " photo.jpg");
        EXPECT_EQ(calls[2], "rename " + temporary + " photo.jpg");
        EXPECT_EQ(calls[3], "fsync " + folder);
    }
}

TEST(FileExchange, WithoutExchangeASaveByAnotherProgramIsKept)
{
    // What another program does to the photograph after it was read and before it is replaced.
    struct Case {
        const char* what;
        std::function<void(const std::string& photo)> save;
        const char* left; // the photograph's bytes afterwards; nullptr: it is gone
        // A rewrite in place that keeps the size and the time shows in the bytes alone, so only
        // before the check has read them.
        bool seenOnceRead;
    };
    const Case cases[] = {
        {"rewritten in place, same size and time",
         [](const std::string& p) {
             struct stat st {};
             ASSERT_EQ(::stat(p.c_str(), &st), 0);
             std::ofstream(p) << "AS THE CAMERA WROTE IT";
             const timespec times[] = {st.st_atim, st.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
         },
         "AS THE CAMERA WROTE IT", false},
        {"longer", [](const std::string& p) { std::ofstream(p, std::ios::app) << "+"; },
         "as the camera wrote it+", true},
        {"saved through a new file",
         [](const std::string& p) {
             std::ofstream(p + ".new") << "an editor's";
             ASSERT_EQ(::rename((p + ".new").c_str(), p.c_str()), 0);
         },
         "an editor's", true},
        {"given a second name",
         [](const std::string& p) { ASSERT_EQ(::link(p.c_str(), (p + ".link").c_str()), 0); },
         "as the camera wrote it", true},
        {"removed", [](const std::string& p) { ASSERT_EQ(::unlink(p.c_str()), 0); }, nullptr, true},
    };
    // When it lands: before the check, or while the check reads the photograph through, after
    // it has opened it.
    enum Moment { BeforeTheCheck, WhileTheCheckReads };
    for (const Case& c : cases) {
        for (const Moment moment : {BeforeTheCheck, WhileTheCheckReads}) {
            if (moment == WhileTheCheckReads && !c.seenOnceRead)
                continue;
            SCOPED_TRACE(std::string(c.what) +
                         (moment == BeforeTheCheck ? ", before the check" : ", while it reads"));
            TempDir dir;
            const std::string photo = dir.file("photo.jpg");
            std::ofstream(photo) << "as the camera wrote it";
            FileCallHooks hooks;
            bool saved = false;
            const std::function<void()> save = [&] {
                c.save(photo);
                saved = true;
            };
            try {
                replaceHeld(
                    photo, "with GPS fields", EINVAL, hooks,
                    moment == BeforeTheCheck ? save : [&] { hooks.afterNextRead(save); });
                ADD_FAILURE() << "the other program's save was replaced";
            } catch (const FileCreateError& e) {
                EXPECT_EQ(std::string(e.what()),
                          "Cannot create file \"" + photo +
                              "\". Another program changed it while it was being written; that "
                              "program's version was kept");
            }
            EXPECT_TRUE(saved) << "the other program never saved";
            if (c.left) {
                EXPECT_EQ(readFile(photo), c.left);
            } else {
                EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(photo)));
            }
            for (const std::string& entry : entriesOf(dir.path()))
                EXPECT_NE(entry.rfind(".photo.jpg.", 0), 0u) << "a temporary file is left";
        }
    }
}

TEST(FileExchange, AnyOtherFailureToExchangeLeavesTheFile)
{
    TempDir dir;
    const std::string photo = dir.file("photo.jpg");
    std::ofstream(photo) << "as the camera wrote it";
    FileCallHooks hooks;
    try {
        replaceHeld(photo, "with GPS fields", EIO, hooks);
        ADD_FAILURE() << "no error";
    } catch (const FileCreateError& e) {
        EXPECT_EQ(e.reason(), std::strerror(EIO));
    }
    EXPECT_EQ(readFile(photo), "as the camera wrote it");
    EXPECT_EQ(entriesOf(dir.path()), kPhotographAlone);
    for (const std::string& call : hooks.calls())
        EXPECT_NE(call.rfind("rename ", 0), 0u) << call;
}

TEST(FileExchange, AnotherProgramsVersionThatCannotGoBackKeepsANameOfItsOwn)
{
    TempDir dir;
    const std::string photo = dir.file("photo.jpg");
    std::ofstream(photo) << "as the camera wrote it";
    // Taken by something else: the version goes to the next free name.
    std::ofstream(photo + ".other-version") << "kept from before";
    FileCallHooks hooks;
    // The other program saves right before the exchange; the exchange that would give its version
    // back its name then fails.
    hooks.beforeNextRename([&] {
        std::ofstream(photo) << "an editor's";
        hooks.beforeNextRename([&] { hooks.failNextExchange(EIO); });
    });
    try {
        HeldFile held(photo);
        ASSERT_TRUE(held.read());
        OutputFile out(held, true);
        out.stream() << "with GPS fields";
        out.commit();
        ADD_FAILURE() << "no error";
    } catch (const OtherVersionKeptAside& e) {
        const std::string kept =
            std::filesystem::canonical(dir.path()).string() + "/photo.jpg.other-version-2";
        EXPECT_EQ(std::string(e.what()),
                  "\"" + photo +
                      "\" was replaced, but another program saved it meanwhile and that version "
                      "could not be put back (Input/output error): it is now the file \"" +
                      kept + "\"");
        EXPECT_EQ(e.keptName(), kept);
    }
    EXPECT_EQ(readFile(photo), "with GPS fields");
    EXPECT_EQ(readFile(photo + ".other-version-2"), "an editor's");
    EXPECT_EQ(readFile(photo + ".other-version"), "kept from before");

    // A later save of the photograph clears what saves left, never that version.
    OutputFile(photo).commit();
    EXPECT_EQ(entriesOf(dir.path()),
              (std::vector<std::string>{"photo.jpg", "photo.jpg.other-version",
                                        "photo.jpg.other-version-2"}));
}
