// The GPS write on a real exFAT memory card (ExfatCard.h): a file system that cannot exchange two
// names. Where the machine cannot mount one, the test says SKIPPED and why.
#include "ExfatCard.h"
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
