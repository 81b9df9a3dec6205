/*
 * Tests writeZipArchive by running the system's unzip and zipinfo tools through a shell and
 * reading their output as text. It checks which entries are stored and which are deflated, that a
 * failure leaves an earlier archive intact, and that a target found once through a link is the one
 * replaced. It also checks that a stream deflated beforehand by ParallelDeflateBuf goes into the
 * archive unchanged.
 */
#include "ZipArchive.h"

#include "ParallelDeflate.h"
#include "ReplacedFile.h"

#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>

#include <unistd.h>

using namespace corvanta;

namespace {

// Collects everything the command prints on standard output; if popen fails, pipe is null, the
// loop never runs and the result is empty, and pclose runs only for a non-null pipe.
std::string run(const std::string& command)
{
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    char buf[256];
    while (pipe && fgets(buf, sizeof buf, pipe.get()))
        out += buf;
    return out;
}

std::string write(const QTemporaryDir& dir, const std::string& name, const std::string& bytes)
{
    const std::string f = dir.path().toStdString() + "/" + name;
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // path is returned.
    std::ofstream(f, std::ios::binary) << bytes;
    return f;
}

} // namespace

TEST(ZipArchive, StoresPicturesDeflatesTheRestAtTheRoot)
{
    QTemporaryDir dir;
    const std::string doc = write(dir, "Corvanta.kml", std::string(5000, 'k'));
    const std::string pic = write(dir, "a b.JPG", std::string(3000, 'p'));
    const std::string archive = dir.path().toStdString() + "/out.kmz";
    // A file already at the target name; the count of two files below shows it was replaced, not
    // added to.
    write(dir, "out.kmz", "an older archive that must be replaced, not added to");
    writeZipArchive(archive, {{doc, "Corvanta.kml"}, {pic, "a b.JPG"}});

    // rfind from position 0 checks that the output begins with the phrase.
    EXPECT_EQ(run("unzip -tq '" + archive + "'").rfind("No errors detected", 0), 0u);
    // unzip -v: the method column says Stored or Defl:X for each entry.
    const std::string listing = run("unzip -v '" + archive + "'");
    EXPECT_NE(listing.find("Defl:X"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Stored"), std::string::npos) << listing;
    EXPECT_NE(listing.find(" a b.JPG"), std::string::npos) << listing;
    EXPECT_NE(listing.find("2 files"), std::string::npos) << listing;
}

TEST(ZipArchive, FailureLeavesTheExistingArchive)
{
    QTemporaryDir dir;
    const std::string archive = write(dir, "keep.kmz", "old");
    // A missing input file must throw, and the existing archive must keep its bytes.
    EXPECT_THROW(writeZipArchive(archive, {{dir.path().toStdString() + "/missing", "x"}}),
                 ZipError);
    std::ifstream in(archive);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "old");
    const std::string doc = write(dir, "doc.kml", "<kml/>");
    // A target whose folder does not exist throws as well.
    EXPECT_THROW(
        writeZipArchive(dir.path().toStdString() + "/no/such/dir/a.kmz", {{doc, "doc.kml"}}),
        ZipError);
}

TEST(ZipArchive, AnArchiveFoundOnceIsReplacedWhereItWasFound)
{
    // The export finds the archive before it walks the track; a link re-pointed meanwhile, or a
    // name too long for the library's own work file beside it, changes nothing.
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::string doc = write(dir, "doc.kml", "<kml/>");
    // 250 characters plus .kmz make 254, so a work file named after it with anything added can
    // exceed the usual 255-byte limit on a name.
    const std::string longName = std::string(250, 'k') + ".kmz";
    for (const std::string& leaf : {std::string("a.kmz"), longName}) {
        SCOPED_TRACE(leaf.size());
        const std::string real = write(dir, leaf, "old a");
        const std::string other = write(dir, "b.kmz", "old b");
        const std::string link = folder + "/link.kmz";
        // Removes the link left by the previous pass, so that symlink can create it again.
        std::remove(link.c_str());
        ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
        // ReplacedFile is built while the link points at real; the link is then re-pointed at
        // other before the archive is written.
        const ReplacedFile target(link);
        ASSERT_EQ(std::remove(link.c_str()), 0);
        ASSERT_EQ(::symlink(other.c_str(), link.c_str()), 0);
        writeZipArchive(target, {{doc, "doc.kml"}});
        EXPECT_EQ(run("zipinfo -1 '" + real + "'"), "doc.kml\n");
        EXPECT_EQ(run("cat '" + other + "'"), "old b");
    }
    // LC_ALL=C makes ls sort by bytes, which fixes the order of the expected list.
    EXPECT_EQ(run("LC_ALL=C ls -A '" + folder + "'"),
              "a.kmz\nb.kmz\ndoc.kml\n" + longName + "\nlink.kmz\n")
        << "no work folder is left";
}

TEST(ZipArchive, StoredExtensions)
{
    // Matching ignores case and looks only at the extension of the last path component, so a bare
    // jpg, a.jpg.txt and dir.jpg/file do not match.
    for (const char* name : {"a.jpg", "a.JPEG", "x.Png", "y.gif", "z.dvr-ms"})
        EXPECT_TRUE(isStoredExtension(name)) << name;
    for (const char* name : {"a.kml", "jpg", "a.jpg.txt", "dir.jpg/file"})
        EXPECT_FALSE(isStoredExtension(name)) << name;
}

TEST(ZipArchive, TakesATextDeflatedBeforehandAsItIs)
{
    QTemporaryDir dir;
    std::string text;
    // Grows the text past three blocks so the deflater has several blocks to work on; the
    // expression varies the number on each line.
    for (int i = 0; text.size() < 3 * ParallelDeflateBuf::kBlock; ++i)
        text += "<Placemark><name>" + std::to_string(i * 7919 % 100003) + "</name></Placemark>\r\n";
    ParallelDeflateBuf buffer(9, 3);
    std::ostream(&buffer) << text;
    auto deflated = std::make_shared<DeflatedData>(buffer.finish());
    const std::string pic = write(dir, "p.jpg", "picture");
    const std::string archive = dir.path().toStdString() + "/out.kmz";
    // An empty source path with a DeflatedData: the entry's bytes come from the shared stream, not
    // from a file.
    writeZipArchive(archive, {{"", "doc.kml", deflated}, {pic, "p.jpg"}});

    EXPECT_EQ(run("unzip -tq '" + archive + "'").rfind("No errors detected", 0), 0u);
    EXPECT_TRUE(run("unzip -p '" + archive + "' doc.kml") == text);
    EXPECT_EQ(run("zipinfo -1 '" + archive + "'"), "doc.kml\np.jpg\n");
    const std::string listing = run("unzip -v '" + archive + "'");
    // Finding the compressed size in the listing shows the stream was copied as it was.
    EXPECT_NE(listing.find(" " + std::to_string(deflated->compressedSize) + " "), std::string::npos)
        << "the stream goes in unchanged, not inflated and deflated again: " << listing;
}
