/*
 * Tests the download entry points Download and Purge. They read a logger folder named by
 * CORVANTA_LOGGER_DIR and write into a work folder that is passed as a length-prefixed name. The
 * fixture creates both folders under one temporary directory for each test. Each case writes the
 * logger's memory.tlg, and sometimes a capacity file, then calls Download and reads back
 * gps_log.tlg from the work folder. The cases cover time offsets and units, the memory-use answer,
 * missing inputs, purging, empty memories, concurrent downloads, a link at the temporary name, and
 * failures that must leave the previous log in place.
 */
#include "gps_dl.h"

#include "FaultInjection.h"
#include "TestFiles.h"

#include <QTemporaryDir>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using corvanta::test::entriesOf;
using corvanta::test::readAll;

void writeAll(const std::string& path, const std::string& text)
{
    // The stream is a temporary, so it is flushed and closed before the statement ends; the next
    // Download therefore sees the whole text.
    std::ofstream(path, std::ios::binary) << text;
}

// The folder argument as the program hands it over: a length byte, then the name.
std::vector<unsigned char> shortString(const std::string& text)
{
    // The size is the text plus one leading length byte, with no terminating NUL, so the callee
    // can find the end only through that byte. For example, "/tmp/w" becomes
    // {6,'/','t','m','p','/','w'}.
    std::vector<unsigned char> out(text.size() + 1);
    // The length fits in one byte, so only names of up to 255 characters are described exactly.
    out[0] = static_cast<unsigned char>(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        out[i + 1] = static_cast<unsigned char>(text[i]);
    return out;
}

class GpsDlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_logger = m_root.path().toStdString() + "/logger";
        m_work = m_root.path().toStdString() + "/work";
        std::filesystem::create_directories(m_logger);
        std::filesystem::create_directories(m_work);
        // The tests below expect -1 once this variable is unset or names an absent folder. The
        // overwrite flag of 1 lets each test replace whatever value was set before.
        setenv("CORVANTA_LOGGER_DIR", m_logger.c_str(), 1);
    }
    // Unsetting the variable keeps a later test from inheriting a path into a temporary folder
    // that has already been deleted.
    void TearDown() override { unsetenv("CORVANTA_LOGGER_DIR"); }
    int32_t download(int32_t unit = 0, double offset = 0.0)
    {
        // The vector returned by shortString lives until the end of this full expression, so the
        // pointer stays valid for the whole call.
        return Download(0, unit, offset, shortString(m_work).data());
    }
    std::string log() const { return readAll(m_work + "/gps_log.tlg"); }

    QTemporaryDir m_root;
    std::string m_logger, m_work;
};

TEST_F(GpsDlTest, DeliversTheMemoryWithTimeOffsetAndUnit)
{
    struct Case {
        const char* memoryLine;
        int32_t unit;
        double offset;
        const char* logLine;
    };
    // Offsets carry the time across borders: 20:30 + 8 h gives 04:30 on the next day, 2010/01/01
    // 01:00 - 3.5 h gives 2009/12/31 21:30, and 2008/02/28 23:00 + 1 h gives 02/29. Units 1 and 2
    // both turn the sixth field from 100 into 328 but give different seventh fields (62.14 and
    // 53.96). Unit -1 leaves both fields as stored.
    const Case cases[] = {
        {"2009/05/12 08:00:00,121.565400,E,25.033000,N,12,36.50,1,1,,,", 0, 0.0,
         "2009/05/12 08:00:00,121.565400,E,25.033000,N,12,36.50,1,1,,,"},
        {"2009/05/12 20:30:00,1.5,W,2.5,S,12,36.50,2,3,,,", 0, 8.0,
         "2009/05/13 04:30:00,1.5,W,2.5,S,12,36.50,2,3,,,"},
        {"2010/01/01 01:00:00,1,E,2,N,0,0.00,1,1,,,", 0, -3.5,
         "2009/12/31 21:30:00,1,E,2,N,0,0.00,1,1,,,"},
        {"2008/02/28 23:00:00,1,E,2,N,0,0.00,1,1,,,", 0, 1.0,
         "2008/02/29 00:00:00,1,E,2,N,0,0.00,1,1,,,"},
        {"2009/05/12 08:00:00,1,E,2,N,100,100.00,3,4,,,", 1, 0.0,
         "2009/05/12 08:00:00,1,E,2,N,328,62.14,3,4,,,"},
        {"2009/05/12 08:00:00,1,E,2,N,100,100.00,3,4,,,", 2, 0.0,
         "2009/05/12 08:00:00,1,E,2,N,328,53.96,3,4,,,"},
        {"2009/05/12 08:00:00,1,E,2,N,100,100.00,3,4,,,", -1, 0.0,
         "2009/05/12 08:00:00,1,E,2,N,100,100.00,3,4,,,"},
        // photo names pass untouched, commas and quotes included
        {"2009/05/12 08:00:00,1,E,2,N,-5,1.00,-1,2,/photos/a,\"b,c.jpg\",", 1, 12.0,
         "2009/05/12 20:00:00,1,E,2,N,-16,0.62,-1,2,/photos/a,\"b,c.jpg\","},
        // what the logger could not time passes as it is
        {"2009/13/12 08:00:00,1,E,2,N,100,100.00,3,4,,,", 1, 1.0,
         "2009/13/12 08:00:00,1,E,2,N,100,100.00,3,4,,,"},
        {"garbage", 1, 1.0, "garbage"},
        // an offset no time survives, or no number at all, leaves the time as the logger kept it
        {"2009/05/12 08:00:00,1,E,2,N,0,0.00,1,1,,,", 0, 2.562047788e15,
         "2009/05/12 08:00:00,1,E,2,N,0,0.00,1,1,,,"},
        {"2009/05/12 08:00:00,1,E,2,N,0,0.00,1,1,,,", 0, -1e300,
         "2009/05/12 08:00:00,1,E,2,N,0,0.00,1,1,,,"},
        {"2009/05/12 08:00:00,1,E,2,N,0,0.00,1,1,,,", 0, std::nan(""),
         "2009/05/12 08:00:00,1,E,2,N,0,0.00,1,1,,,"},
        // an altitude beyond any whole number of feet keeps its text
        {"2009/05/12 08:00:00,1,E,2,N,1e300,0.00,1,1,,,", 1, 0.0,
         "2009/05/12 08:00:00,1,E,2,N,1e300,0.00,1,1,,,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memoryLine);
        // Each memory line ends in LF only, while the expected log line ends in CRLF.
        writeAll(m_logger + "/memory.tlg", std::string(c.memoryLine) + "\n");
        // ASSERT stops the loop after a failed download, so the log check never compares a file
        // left from an earlier case.
        ASSERT_GE(download(c.unit, c.offset), 0);
        EXPECT_EQ(log(), std::string(c.logLine) + "\r\n");
    }
}

TEST_F(GpsDlTest, MemoryUseFollowsRecordsAndCapacity)
{
    const std::string record = "2009/05/12 08:00:00,1,E,2,N,0,0.00,1,1,,,\r\n";
    struct Case {
        int records;
        const char* capacity; // nullptr: no capacity file
        int32_t percent;
    };
    const Case cases[] = {
        {3, "4", 75}, {5, "4", 100}, {1, "3", 33}, {1000, nullptr, 1}, {1000, "nonsense", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        std::string memory;
        for (int i = 0; i < c.records; ++i)
            memory += record;
        // The trailing blank line must count as no record and must not appear in the log, which
        // has to equal the records alone.
        writeAll(m_logger + "/memory.tlg", memory + "\r\n");
        // Removing the file each round keeps a capacity from an earlier case out of a case that
        // wants none.
        std::filesystem::remove(m_logger + "/capacity");
        if (c.capacity)
            writeAll(m_logger + "/capacity", c.capacity);
        EXPECT_EQ(download(), c.percent);
        EXPECT_EQ(log(), memory);
    }
}

TEST_F(GpsDlTest, NoLoggerOrNoFolderDownloadsNothing)
{
    writeAll(m_logger + "/memory.tlg", "2009/05/12 08:00:00,1,E,2,N,0,0.00,1,1,,,\r\n");
    writeAll(m_work + "/gps_log.tlg", "old");

    unsetenv("CORVANTA_LOGGER_DIR");
    EXPECT_EQ(download(), -1);
    setenv("CORVANTA_LOGGER_DIR", (m_logger + "/absent").c_str(), 1);
    EXPECT_EQ(download(), -1);
    EXPECT_EQ(log(), "old");

    setenv("CORVANTA_LOGGER_DIR", m_logger.c_str(), 1);
    // Both an absent work folder and a null folder pointer must fail, even though the logger
    // folder is valid.
    EXPECT_EQ(Download(0, 0, 0.0, shortString(m_work + "/absent").data()), -1);
    EXPECT_EQ(Download(0, 0, 0.0, nullptr), -1);
    EXPECT_EQ(log(), "old");
}

TEST_F(GpsDlTest, FolderIsReadByItsLengthByte)
{
    writeAll(m_logger + "/memory.tlg", "2009/05/12 08:00:00,1,E,2,N,0,0.00,1,1,,,\r\n");
    std::vector<unsigned char> folder = shortString(m_work + "/more");
    // The length byte covers only m_work, so the bytes of "/more" after it must be ignored and the
    // log must land in m_work itself.
    folder[0] = static_cast<unsigned char>(m_work.size());
    EXPECT_EQ(Download(0, 0, 0.0, folder.data()), 0);
    EXPECT_TRUE(std::filesystem::exists(m_work + "/gps_log.tlg"));
}

TEST_F(GpsDlTest, PurgeErasesTheMemoryAndAnswersWithTheMemoryUse)
{
    const std::string record = "2009/05/12 08:00:00,1,E,2,N,0,0.00,1,1,,,\r\n";
    writeAll(m_logger + "/memory.tlg", record + record + record);
    writeAll(m_logger + "/capacity", "4");
    EXPECT_EQ(download(), 75);
    EXPECT_EQ(Purge(0), 0) << "nothing is held any more";
    EXPECT_EQ(readAll(m_logger + "/memory.tlg"), "");

    unsetenv("CORVANTA_LOGGER_DIR");
    EXPECT_EQ(Purge(0), -1);
}

TEST_F(GpsDlTest, ALoggerWithoutRecordsLeavesTheLastLogAlone)
{
    const std::string target = m_work + "/gps_log.tlg";
    struct Case {
        const char* what;
        const char* memory; // nullptr: no memory file at all
        bool oldLog;
    };
    // The first three cases keep an older log that must stay exactly as it was. The last case has
    // no older log and must gain none, so the work folder stays empty.
    const Case cases[] = {
        {"an erased logger", "", true},
        {"a logger of blank lines", "\r\n\n\r\n", true},
        {"a new logger", nullptr, true},
        {"a first download from an empty logger", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(m_logger + "/memory.tlg");
        if (c.memory)
            writeAll(m_logger + "/memory.tlg", c.memory);
        if (c.oldLog)
            writeAll(target, "2009/05/12 08:00:00,1,E,2,N,0,0.00,1,1,,,\r\n");
        const auto before = corvanta::test::entryAt(target);
        EXPECT_EQ(download(), GPS_DL_NO_RECORDS);
        EXPECT_EQ(corvanta::test::entryAt(target), before) << "the last log stays as it was";
        EXPECT_EQ(entriesOf(m_work),
                  c.oldLog ? std::vector<std::string>{"gps_log.tlg"} : std::vector<std::string>{});
        std::filesystem::remove(target);
    }
}

TEST_F(GpsDlTest, TwoDownloadsIntoOneFolderEachLeaveAWholeLog)
{
    std::string memory;
    // 20000 lines make each write long enough for the two threads' downloads to overlap.
    for (int i = 0; i < 20000; ++i)
        memory += "2009/05/12 08:00:00,121.565400,E,25.033000,N,100,36.50,1,1,,,\r\n";
    writeAll(m_logger + "/memory.tlg", memory);
    // The two logs the two units give, each downloaded alone.
    std::string whole[2];
    for (int unit : {0, 1}) {
        ASSERT_GE(download(unit), 0);
        whole[unit] = log();
    }
    // The two units must give different logs; otherwise a log mixed from both downloads could not
    // be told apart from a whole one.
    ASSERT_NE(whole[0], whole[1]);

    // Two copies download into the same folder at once, each in its own unit.
    int failures[2] = {0, 0};
    int torn[2] = {0, 0};
    // Each call touches only the slots indexed by its own unit, so the two threads never write the
    // same counter.
    auto downloads = [&](int unit) {
        for (int i = 0; i < 8; ++i) {
            if (download(unit) < 0)
                ++failures[unit];
            const std::string now = log();
            if (now != whole[0] && now != whole[1])
                ++torn[unit];
        }
    };
    std::thread other(downloads, 1);
    downloads(0);
    other.join();
    EXPECT_EQ(failures[0] + failures[1], 0);
    EXPECT_EQ(torn[0] + torn[1], 0) << "a log that is neither download's";
    EXPECT_EQ(entriesOf(m_work), std::vector<std::string>{"gps_log.tlg"});
}

TEST_F(GpsDlTest, ALinkPlantedAtATemporaryNameIsNotWrittenThrough)
{
    writeAll(m_logger + "/memory.tlg", "2009/05/12 08:00:00,1,E,2,N,0,0.00,1,1,,,\r\n");
    const std::string victim = m_root.path().toStdString() + "/victim";
    writeAll(victim, "not the log's");
    // A symbolic link to a file outside the work folder sits at the name gps_log.tlg.part. The
    // download must succeed without writing through the link and must leave a regular file at the
    // log's name.
    std::filesystem::create_symlink(victim, m_work + "/gps_log.tlg.part");
    EXPECT_EQ(download(), 0);
    EXPECT_EQ(readAll(victim), "not the log's");
    EXPECT_EQ(log(), "2009/05/12 08:00:00,1,E,2,N,0,0.00,1,1,,,\r\n");
    EXPECT_FALSE(std::filesystem::is_symlink(m_work + "/gps_log.tlg"));
}

TEST_F(GpsDlTest, AFailedDownloadKeepsTheOldLog)
{
    std::string memory;
    for (int i = 0; i < 100; ++i)
        memory += "2009/05/12 08:00:00,1,E,2,N,0,0.00,1,1,,,\r\n";
    writeAll(m_logger + "/memory.tlg", memory);
    const std::string target = m_work + "/gps_log.tlg";
    struct Case {
        const char* what;
        std::function<void()> make;
        bool sizeLimit;
    };
    const Case cases[] = {
        {"a size limit stops the write part-way", [&] { writeAll(target, "old"); }, true},
        {"a read-only log",
         [&] {
             writeAll(target, "old");
             ::chmod(target.c_str(), 0444);
         },
         false},
        {"a named pipe at the log's name", [&] { ::mkfifo(target.c_str(), 0600); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        const auto made = corvanta::test::entryAt(target);
        {
            // The limit holds only inside this block, so it is lifted before the checks and the
            // next case.
            std::optional<corvanta::test::FileSizeLimit> limit;
            if (c.sizeLimit)
                limit.emplace(1000);
            EXPECT_EQ(download(), -1);
        }
        EXPECT_EQ(corvanta::test::entryAt(target), made) << "the old log stays whole";
        EXPECT_EQ(entriesOf(m_work), std::vector<std::string>{"gps_log.tlg"})
            << "no temporary file is left";
        // The log's name is cleared so that the next case's setup, such as mkfifo, does not meet
        // an existing entry.
        std::filesystem::remove(target);
    }
}

} // namespace
