// Files made in a folder held open: a copy is a new file whole, or nothing at all.
#include "HeldFolder.h"
#include "FaultInjection.h"
#include "OutputFile.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>

using namespace corvanta;
namespace fs = std::filesystem;

namespace {

std::string contentOf(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

TEST(HeldFolder, ACopyIsANewFileWholeOrNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string root = dir.path().toStdString();
    const std::string photo(200000, 'p'); // more than one buffer
    std::ofstream(root + "/photo.jpg", std::ios::binary) << photo;
    ASSERT_EQ(::mkfifo((root + "/pipe.jpg").c_str(), 0600), 0);
    fs::create_directory(root + "/held");
    fs::create_directory_symlink(root + "/held", root + "/link");
    EXPECT_FALSE(HeldFolder(root + "/link").isOpen());
    const HeldFolder held(root + "/held");
    ASSERT_TRUE(held.isOpen());

    EXPECT_TRUE(held.copyIntoNewFile(root + "/photo.jpg", "1.jpg"));
    EXPECT_EQ(contentOf(root + "/held/1.jpg"), photo);

    // A source that cannot be read is no error: there is no copy (a pipe is never opened).
    for (const char* source : {"/missing.jpg", "/pipe.jpg", "/held"})
        EXPECT_FALSE(held.copyIntoNewFile(root + source, "2.jpg")) << source;
    EXPECT_FALSE(fs::exists(fs::symlink_status(root + "/held/2.jpg")));

    // A copy that cannot be written whole is an error, and the part written is gone.
    try {
        const test::FileSizeLimit limit(65536);
        held.copyIntoNewFile(root + "/photo.jpg", "3.jpg");
        ADD_FAILURE() << "a short copy was reported whole";
    } catch (const FileCreateError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot create file \"" + root + "/held/3.jpg\". File too large");
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(root + "/held/3.jpg")));
}
