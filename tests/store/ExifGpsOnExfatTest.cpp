// The GPS write on a real exFAT memory card: a file system that cannot exchange two names. The
// card is an image formatted by mkfs.exfat, attached to a loop device and mounted with
// exfat-fuse, which needs root and /dev/fuse; where the machine does not allow it, the test says
// SKIPPED and why.
#include "ExifGps.h"
#include "FileCallHooks.h"
#include "OutputFile.h"
#include "PhotoTestUtil.h"
#include "StoreTestUtil.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace corvanta;
using namespace corvanta::test;

namespace {

// The command's exit status, with what it printed.
int runCommand(const std::string& command, std::string& output)
{
    output.clear();
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    return ::pclose(pipe);
}

std::string shellQuoted(const std::string& text)
{
    return "'" + text + "'";
}

// An exFAT card mounted in a temporary folder for the test's lifetime; unavailable() says why
// not when it could not be mounted.
class ExfatCard {
public:
    ExfatCard()
    {
        std::string out;
        if (runCommand("for p in mkfs.exfat mount.exfat-fuse losetup umount; do command -v $p "
                       ">/dev/null || { echo $p; exit 1; }; done",
                       out) != 0) {
            m_unavailable = "a program is not installed (exfatprogs, exfat-fuse): " + out;
            return;
        }
        if (::getuid() != 0 || ::access("/dev/fuse", R_OK | W_OK) != 0) {
            m_unavailable = "mounting a loop device with FUSE needs root and /dev/fuse";
            return;
        }
        const std::string image = m_dir.file("card.img");
        if (::truncate(m_dir.write("card.img", "").c_str(), 16 << 20) != 0 ||
            runCommand("mkfs.exfat " + shellQuoted(image), out) != 0) {
            m_unavailable = "the card image cannot be formatted: " + out;
            return;
        }
        if (runCommand("losetup -f --show " + shellQuoted(image), out) != 0) {
            m_unavailable = "no loop device can be attached: " + out;
            return;
        }
        m_device = out.substr(0, out.find('\n'));
        ::mkdir(path().c_str(), 0755);
        if (runCommand("mount.exfat-fuse " + shellQuoted(m_device) + " " + shellQuoted(path()),
                       out) != 0) {
            m_unavailable = "the card cannot be mounted: " + out;
            return;
        }
        m_mounted = true;
    }
    ~ExfatCard()
    {
        std::string out;
        if (m_mounted && runCommand("umount " + shellQuoted(path()), out) != 0)
            ADD_FAILURE() << "the card stays mounted at " << path() << ": " << out;
        if (!m_device.empty())
            runCommand("losetup -d " + shellQuoted(m_device), out);
    }
    ExfatCard(const ExfatCard&) = delete;
    ExfatCard& operator=(const ExfatCard&) = delete;

    const std::string& unavailable() const { return m_unavailable; }
    std::string path() const { return m_dir.file("card"); }
    std::string file(const std::string& name) const { return path() + "/" + name; }

private:
    TempFolder m_dir;
    std::string m_device, m_unavailable;
    bool m_mounted = false;
};

} // namespace

TEST(ExifGpsOnExfat, APhotographOnTheCardTakesTheGpsFields)
{
    ExfatCard card;
    if (!card.unavailable().empty())
        GTEST_SKIP() << card.unavailable();

    // It is the file system the test is about: one that cannot exchange two names.
    std::ofstream(card.file("a")) << "a";
    std::ofstream(card.file("b")) << "b";
    ASSERT_NE(::renameat2(AT_FDCWD, card.file("a").c_str(), AT_FDCWD, card.file("b").c_str(),
                          RENAME_EXCHANGE),
              0);
    EXPECT_EQ(errno, EINVAL);

    const std::string photo = card.file("DSC_0001.JPG");
    makeJpeg(photo, {"Exif.Image.Model Ascii TestCam 9",
                     "Exif.Photo.DateTimeOriginal Ascii 2009:05:12 08:00:10"});
    const std::string picture = scanData(photo);
    ASSERT_TRUE(writeJpegGps(photo, northEast()));
    EXPECT_EQ(exivValue(photo, "Exif.GPSInfo.GPSLatitudeRef"), "N");
    EXPECT_EQ(exivValue(photo, "Exif.GPSInfo.GPSLongitude"),
              "121000000/1000000 30000000/1000000 0/1000000");
    EXPECT_EQ(exivValue(photo, "Exif.Image.Model"), "TestCam 9");
    EXPECT_TRUE(scanData(photo) == picture) << "the picture changed";

    // Another program's save is kept, and nothing of ours is left on the card: one written in
    // place before the check, and one renamed over the photograph while the check reads it
    // through (the file the check holds open keeps its old content there).
    enum Moment { BeforeTheCheck, WhileTheCheckReads };
    for (const Moment moment : {BeforeTheCheck, WhileTheCheckReads}) {
        SCOPED_TRACE(moment == BeforeTheCheck ? "before the check" : "while the check reads");
        makeJpeg(photo, {"Exif.Image.Model Ascii TestCam 9"});
        const std::string other = readFile(photo) + "saved by another program";
        FileCallHooks hooks;
        const std::function<void()> renamedOver = [&] {
            std::ofstream(card.file("saved.tmp")) << other;
            ASSERT_EQ(::rename(card.file("saved.tmp").c_str(), photo.c_str()), 0);
        };
        try {
            writeJpegGps(photo, northEast(), [&] {
                if (moment == BeforeTheCheck)
                    std::ofstream(photo) << other;
                else
                    hooks.afterNextRead(renamedOver);
            });
            ADD_FAILURE() << "the other program's save was replaced";
        } catch (const PhotoWriteError& e) {
            EXPECT_NE(e.reason().find("Another program changed it"), std::string::npos) << e.what();
        }
        EXPECT_TRUE(readFile(photo) == other);
        std::string listing;
        ASSERT_EQ(runCommand("ls -A " + shellQuoted(card.path()), listing), 0);
        EXPECT_EQ(listing, "DSC_0001.JPG\na\nb\n");
    }
}
