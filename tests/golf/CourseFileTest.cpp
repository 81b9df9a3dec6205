/*
 * Tests for the course file as CSV: WriteGridCSV writes the grid as 128 lines of 128 fields, and
 * LoadGolfFile reads comma or semicolon files back without changing the grid's size. As the
 * expectations show, file line n (counting from 0) fills grid row n + 2 and field n (counting from
 * 1) fills column n, while column 0 keeps its row labels. Each fixture test works in its own
 * temporary folder. passesWithinBounds runs a read in a forked child under memory and processor
 * limits, so a reader that runs away fails the test instead of stalling it. The club list and
 * separator detection are tested here too.
 */
#include "CourseFile.h"
#include "ClubList.h"
#include "FileErrors.h"
#include "GolfTestGrid.h"

#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace corvanta::golf;
using namespace corvanta::golf::test;

namespace {

// QTemporaryDir removes its folder and everything written into it when each test's fixture is
// destroyed.
class CourseFileTest : public ::testing::Test {
protected:
    // Only resolves the name inside the test's folder: the file need not exist, which the
    // missing-file checks rely on.
    std::string path(const std::string& name) const {
        return m_dir.filePath(QString::fromStdString(name)).toStdString();
    }
    std::string write(const std::string& name, const std::string& bytes) const {
        writeWholeFile(path(name), bytes);
        return path(name);
    }
    // Joins the fields with sep and ends the line with CR LF, as the writer does; for example
    // {"a", "b"} with ';' gives "a;b\r\n".
    static std::string line(const std::vector<std::string>& fields, char sep = ',') {
        std::string text;
        for (size_t i = 0; i < fields.size(); ++i)
            text += (i ? std::string(1, sep) : std::string()) + fields[i];
        return text + "\r\n";
    }
    QTemporaryDir m_dir;
};

// The line the writer gives for an empty row: 128 quoted empty fields, which is 2 + 127 × 3 = 383
// characters before the CR LF.
std::string emptyLine() {
    std::string text = "\"\"";
    for (int i = 1; i < 128; ++i)
        text += ",\"\"";
    return text + "\r\n";
}

} // namespace

TEST_F(CourseFileTest, EmptyCourseIs128LinesOfEmptyFields) {
    std::string expected;
    for (int i = 0; i < 128; ++i)
        expected += emptyLine();
    const std::string file = path("empty.csv");
    WriteGridCSV(emptyCourse(), file);
    EXPECT_EQ(readWholeFile(file), expected);
}

// Plain text is written bare. A comma, a quote or a line break makes the field quoted, with quotes
// doubled and CR LF stored as byte 0x0B. The literals are split after \x0b so that the following
// 'b' is not read as part of the hex escape.
TEST_F(CourseFileTest, FieldsAreQuotedAndSurviveTheRoundTrip) {
    struct Case {
        std::string text;
        std::string field;
    } cases[] = {
        {"121.5", "121.5"},
        {"121,5", "\"121,5\""},
        {"a\"b", "\"a\"\"b\""},
        {"a,\"b", "\"a,\"\"b\""},
        {"a\r\nb", "\"a\x0b"
                   "b\""},
        // A quote and a line break together: the break is encoded, never written raw.
        {"a\"\r\nb", "\"a\"\"\x0b"
                     "b\""},
        {"", "\"\""},
    };
    CourseGrid grid = emptyCourse();
    // Case i goes to column i + 1 of row 2, which is the file's first line.
    for (size_t i = 0; i < std::size(cases); ++i)
        grid.setCell(static_cast<int>(i) + 1, 2, cases[i].text);
    const std::string file = path("fields.csv");
    WriteGridCSV(grid, file);
    const std::string text = readWholeFile(file);
    const std::string first = text.substr(0, text.find("\r\n"));
    std::string expectedStart;
    for (const Case& c : cases)
        expectedStart += c.field + ",";
    EXPECT_EQ(first.substr(0, expectedStart.size()), expectedStart);
    // Exactly 128 line feeds: the encoded breaks add no lines of their own.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 128);

    CourseGrid back = emptyCourse();
    // Reading back turns 0x0B into CR LF again and undoes the quoting, so each cell equals its
    // original text.
    ASSERT_TRUE(LoadGolfFile(back, file));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(back.cell(static_cast<int>(i) + 1, 2), cases[i].text) << i;
    EXPECT_EQ(back.rowCount(), GridRows);
    EXPECT_EQ(back.columnCount(), GridColumns);
}

TEST_F(CourseFileTest, SemicolonFileIsReadAndSavedBackWithCommas) {
    std::string text = line({"121.5", "E", "25.03", "N"}, ';');
    // A semicolon inside quotes stays part of the field, and a quoted empty field reads as empty.
    text += line({"\"1;5\"", "W", "\"\"", "S"}, ';');
    const std::string file = write("semi.csv", text);
    CourseGrid grid = emptyCourse();
    ASSERT_TRUE(LoadGolfFile(grid, file));
    EXPECT_EQ(grid.cell(1, 2), "121.5");
    EXPECT_EQ(grid.cell(4, 2), "N");
    EXPECT_EQ(grid.cell(1, 3), "1;5");
    EXPECT_EQ(grid.cell(3, 3), "");
    EXPECT_EQ(grid.cell(4, 3), "S");

    WriteGridCSV(grid, file);
    const std::string saved = readWholeFile(file);
    // The first four fields of an empty line, "","","","", take 4 × 2 + 3 = 11 characters. Cutting
    // them off leaves ",""" and the other 124 empty fields, so the saved line has commas
    // throughout.
    EXPECT_EQ(saved.substr(0, saved.find("\r\n") + 2), "121.5,E,25.03,N" + emptyLine().substr(11));
}

TEST_F(CourseFileTest, LimitsLinesAndFieldsToTheCourse) {
    std::string text;
    for (int r = 0; r < 200; ++r) {
        std::vector<std::string> fields;
        for (int f = 1; f <= 130; ++f)
            fields.push_back(std::to_string(r) + "." + std::to_string(f));
        text += line(fields);
    }
    const std::string file = write("big.csv", text);
    CourseGrid grid = emptyCourse();
    ASSERT_TRUE(LoadGolfFile(grid, file));
    EXPECT_EQ(grid.rowCount(), GridRows);
    EXPECT_EQ(grid.columnCount(), GridColumns);
    EXPECT_EQ(grid.cell(1, 2), "0.1");
    EXPECT_EQ(grid.cell(128, 129), "127.128");
    EXPECT_EQ(grid.cell(129, 2), "");
    EXPECT_EQ(grid.cell(0, 129), "127"); // the row labels stay
}

TEST_F(CourseFileTest, ShortFilesKeepUnreachedCellsAndEmptyLaterRows) {
    CourseGrid grid = emptyCourse();
    setPoint(grid, 1, 0, "old", "old", "old", "old");
    setPoint(grid, 1, 1, "old", "old", "old", "old");
    setPoint(grid, 1, 5, "old", "old", "old", "old");
    // Two lines: the first ends early, the second ends with a separator.
    const std::string file = write("short.csv", "1,E\r\n2,W,\r\n");
    ASSERT_TRUE(LoadGolfFile(grid, file));
    EXPECT_EQ(grid.cell(1, 2), "1");
    EXPECT_EQ(grid.cell(2, 2), "E");
    EXPECT_EQ(grid.cell(3, 2), "old");
    EXPECT_EQ(grid.cell(2, 3), "W");
    // The trailing separator does not overwrite the third cell with an empty field.
    EXPECT_EQ(grid.cell(3, 3), "old");
    // Rows after the last line read are emptied, not kept.
    EXPECT_EQ(grid.cell(1, 7), ""); // after the file's last line
    EXPECT_EQ(grid.cell(0, 7), "5");
    EXPECT_EQ(grid.rowCount(), GridRows);
}

TEST_F(CourseFileTest, UnreadableFileLeavesTheGridAsItWas) {
    CourseGrid grid = emptyCourse();
    setPoint(grid, 1, 0, "1", "E", "2", "N");
    const std::string before = gridCsvText(grid);
    // A missing file and a folder both return false before anything in the grid is touched.
    EXPECT_FALSE(LoadGolfFile(grid, path("missing.csv")));
    EXPECT_FALSE(LoadGolfFile(grid, m_dir.path().toStdString())); // a folder
    EXPECT_EQ(gridCsvText(grid), before);
    // ReadGridCSV and WriteGridCSV report the same failures by throwing FileError instead.
    EXPECT_THROW(ReadGridCSV(grid, path("missing.csv"), 128), FileError);
    EXPECT_THROW(WriteGridCSV(grid, path("no/such/folder.csv")), FileError);
}

// Runs a check in a child process within 512 MB more address space than the test already uses
// (left out under the sanitizers, which reserve far more) and two minutes of processor time, which
// only a runaway read reaches however busy the machine is; true when it passed.
bool passesWithinBounds(const std::function<bool()>& check) {
    // The child runs the check under its own limits, so the parent and the later tests keep their
    // normal limits.
    const pid_t child = fork();
    if (child == 0) {
#ifndef CORVANTA_SANITIZED
        // The first field of /proc/self/statm is the process's total size in pages. The limit is
        // that size, counted as 4096-byte pages, plus 512 << 20 = 536870912 bytes.
        long pages = 0;
        std::FILE* statm = std::fopen("/proc/self/statm", "r");
        if (!statm || std::fscanf(statm, "%ld", &pages) != 1)
            std::_Exit(2);
        std::fclose(statm);
        const rlim_t bytes = static_cast<rlim_t>(pages) * 4096 + (512u << 20);
        const rlimit limit{bytes, bytes};
        setrlimit(RLIMIT_AS, &limit);
#endif
        // Past 120 seconds of processor time the kernel sends SIGXCPU, which ends the child by a
        // signal.
        const rlimit cpu{120, 120};
        setrlimit(RLIMIT_CPU, &cpu);
        // _Exit skips atexit handlers and stream flushing, so the forked child does not repeat the
        // parent's buffered output or cleanup.
        std::_Exit(check() ? 0 : 1);
    }
    int status = 0;
    // Only a normal exit with code 0 passes; a child ended by a signal, such as the CPU limit,
    // fails.
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(CourseFileTest, ReadingKeepsToTheCourseSizeWhateverTheFileHolds) {
    // The course is 128 lines of 128 fields: a file of endless separators or line breaks costs
    // no more to open than that.
    struct Case {
        const char* name;
        std::string bytes;
        const char* cell12;
    } cases[] = {
        {"separators", "1" + std::string(1 << 18, ',') + "\r\n2,3\r\n", "1"},
        {"line breaks", "7,8\r\n" + std::string(30 << 20, '\n'), "7"},
        {"quotes", "\"" + std::string(1 << 18, ',') + "\r\n\"a\",b\r\n", ""},
    };
    for (const auto& c : cases) {
        const std::string file = write(std::string(c.name) + ".csv", c.bytes);
        // The lambda captures by reference. It runs only in the child, whose memory is a copy of
        // the parent's.
        EXPECT_TRUE(passesWithinBounds([&] {
            CourseGrid grid = emptyCourse();
            return LoadGolfFile(grid, file) && grid.cell(1, 2) == c.cell12 &&
                   grid.columnCount() == GridColumns && grid.rowCount() == GridRows;
        })) << c.name;
    }
    CourseGrid grid = emptyCourse();
    ASSERT_TRUE(LoadGolfFile(grid, path("separators.csv")));
    EXPECT_EQ(grid.cell(2, 2), "");
    EXPECT_EQ(grid.cell(1, 3), "2");
    EXPECT_EQ(grid.cell(2, 3), "3");
}

TEST_F(CourseFileTest, OnlyRegularFilesAreRead) {
    // A FIFO would block the window for good; a device or a folder reads as unreadable. The club
    // list, a club's data file and a course file alike.
    const std::string fifo = path("fifo.csv");
    // A real FIFO in the test folder, removed with it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& name : {fifo, std::string("/dev/zero"), m_dir.path().toStdString()}) {
        EXPECT_TRUE(passesWithinBounds([&] {
            CourseGrid grid = emptyCourse();
            // Counts how many of the two club readers refuse the name with FileError; both must,
            // and LoadGolfFile must return false.
            int refused = 0;
            for (const auto& read : {std::function<void()>([&] { loadClubList(name); }),
                                     std::function<void()>([&] { loadClubFile(name); })}) {
                try {
                    read();
                } catch (const FileError&) {
                    ++refused;
                }
            }
            return !LoadGolfFile(grid, name) && refused == 2;
        })) << name;
    }
}

TEST_F(CourseFileTest, ClubListIsBoundedWithoutDroppingClubsPast127) {
    std::string list;
    for (size_t i = 1; i <= MaxClubs + 300; ++i)
        list += "Club " + std::to_string(i) + (i % 2 ? "\r\n" : "\n");
    const std::vector<std::string> clubs = loadClubList(write("List.clubs", list));
    ASSERT_EQ(clubs.size(), MaxClubs);
    EXPECT_EQ(clubs.front(), "Club 1");
    // Club 128 is present, so the list is not cut at 127 entries.
    EXPECT_EQ(clubs[127], "Club 128");
    EXPECT_EQ(clubs.back(), "Club " + std::to_string(MaxClubs));
    // A lone CR also ends a line: a\r gives "a", the second \r gives "", b\n gives "b", \r gives
    // "", and c is read without a line ending.
    EXPECT_EQ(loadClubList(write("short.clubs", "a\r\rb\n\rc")),
              (std::vector<std::string>{"a", "", "b", "", "c"}));
}

// The expected results show a comma beating a semicolon on a tie, and 0 when no candidate occurs.
TEST(DetectSeparator, ThreePasses) {
    struct Case {
        const char* line1;
        const char* line2;
        char separator;
    } cases[] = {
        {"1;2;3", "4;5;6", ';'},    {"a,b;c", "d,e;f", ','}, // a tie goes to the earlier candidate
        {"\"a,b\";c", "d;e", ';'},  // quoted separators do not count in pass one
        {"a,,b;;;;c", "d,,e", ','}, // pass two: equal totals of every occurrence
        {"1,2,3", "", ','},         // a single line: pass three
        {"1|2|3|4", "5,6", '|'},    // pass three takes the larger count
        {"abc", "def", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(detectSeparator(c.line1, c.line2), c.separator) << c.line1 << " / " << c.line2;
}

TEST_F(CourseFileTest, SingleLineFileIsSplitAtItsSeparator) {
    // No line ending at all: the last line is still split into fields.
    const std::string file = write("one.csv", "121.5,E,25.03,N");
    CourseGrid grid = emptyCourse();
    ASSERT_TRUE(LoadGolfFile(grid, file));
    EXPECT_EQ(grid.cell(3, 2), "25.03");
    EXPECT_EQ(grid.cell(4, 2), "N");
}
