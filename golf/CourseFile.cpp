/*
 * Turns a course grid into separator-delimited text and back. gridCsvText passes each cell through
 * csvField, with commas between cells and CR LF after every row; ReadGridCSV picks a separator
 * from the first two lines and splits each line into cells through readLine and putField.
 * LoadGolfFile wraps the read, turns any exception into false and restores the grid's size and row
 * labels.
 */
#include "CourseFile.h"

#include "CsvText.h"
#include "FileErrors.h"
#include "TextLines.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace corvanta::golf {
namespace {

constexpr char Separator = ',';
constexpr std::array<char, 10> SeparatorCandidates = {',', ';', '#', '\t', '|',
                                                      '@', '*', '-', '+',  '&'};

std::string csvField(const std::string& text) {
    std::string field = DoubleQuotes(text);
    bool quoted = false;
    // A field with quotes but no separator is wrapped in quotes; one holding a separator is left
    // to EncodeCellLineBreaks below.
    if (field.find(Separator) == std::string::npos && field.find('"') != std::string::npos) {
        field = '"' + field + '"';
        quoted = true;
    }
    // Written as a pair of quotes, an empty last field still gets its cell written on reading
    // back, since readLine skips only a bare empty remainder.
    if (field.empty())
        field = "\"\"";
    if (field.find(Separator) != std::string::npos || CellLineCount(field) > 1) {
        // An already quoted field keeps its quotes; its line breaks are encoded all the same,
        // since a raw line break would split the row when the file is read back.
        field = quoted ? EncodeCellLineBreaks(field.substr(1, field.size() - 2))
                       : EncodeCellLineBreaks(field);
    }
    return field;
}

// The candidate counted equally and above zero on both lines, the highest count winning and the
// earlier candidate on a tie; 0 when none agrees. "a;b;c" over "d;e;f" gives ';' with 2 each.
template <typename Count>
char findSeparator(const std::string& l1, const std::string& l2, Count count) {
    char found = 0;
    int best = 0;
    for (const char c : SeparatorCandidates) {
        const int a = count(l1, c);
        if (a == count(l2, c) && a > best) {
            found = c;
            best = a;
        }
    }
    return found;
}

// Writes a field into the row's next column; past the column limit (when there is one) the
// field is dropped, so that a line of a million separators costs no million columns.
void putField(CourseGrid& grid, int& column, int row, int columnLimit, std::string_view text) {
    if (columnLimit <= 0 || column < columnLimit) {
        if (column >= grid.columnCount())
            grid.setColumnCount(column + 1);
        grid.setCell(column, row, DecodeCellLineBreaks(UndoubleQuotes(std::string(text))));
    }
    // The column advances even for a dropped field, which is what lets full() in readLine stop.
    ++column;
}

// One pass over the line: the rest of it is the text from pos on, never copied.
void readLine(CourseGrid& grid, std::string_view line, int row, char sep, int columnLimit) {
    // When the file lacks the fixed cells, its fields start at column 1, past the row labels.
    int column = grid.saveFixedCells ? 0 : FixedColumns;
    const auto full = [&] { return columnLimit > 0 && column >= columnLimit; };
    size_t pos = 0;
    if (sep != 0) {
        for (size_t next = line.find(sep, pos); next != std::string_view::npos && !full();
             next = line.find(sep, pos)) {
            // A quoted field may hold separators: it ends at the closing quote ClosingQuotePos
            // reports, and reading resumes after the next separator past it; with no closing quote
            // the field is written empty.
            if (line[pos] == '"') {
                ++pos;
                const int close = ClosingQuotePos(line.substr(pos), '"');
                std::string_view field;
                if (close > 0) {
                    field = line.substr(pos, static_cast<size_t>(close) - 1);
                    pos += static_cast<size_t>(close);
                }
                putField(grid, column, row, columnLimit, field);
                const size_t after = line.find(sep, pos);
                if (after != std::string_view::npos)
                    pos = after + 1;
            } else {
                putField(grid, column, row, columnLimit, line.substr(pos, next - pos));
                pos = next + 1;
            }
        }
    }
    // The text after the last separator is the last field, one quote stripped at each end; an
    // empty remainder, as after a trailing separator, writes no cell.
    std::string_view rest = line.substr(pos);
    if (!rest.empty() && !full()) {
        if (rest.front() == '"')
            rest.remove_prefix(1);
        if (!rest.empty() && rest.back() == '"')
            rest.remove_suffix(1);
        putField(grid, column, row, columnLimit, rest);
    }
}

} // namespace

std::string gridCsvText(const CourseGrid& grid) {
    const int firstRow = grid.saveFixedCells ? 0 : FixedRows;
    const int firstColumn = grid.saveFixedCells ? 0 : FixedColumns;
    std::string text;
    for (int r = firstRow; r < grid.rowCount(); ++r) {
        for (int c = firstColumn; c < grid.columnCount(); ++c) {
            if (c > firstColumn)
                text += Separator;
            text += csvField(grid.cell(c, r));
        }
        text += "\r\n";
    }
    return text;
}

void WriteGridCSV(const CourseGrid& grid, const std::string& fileName) {
    writeWholeFile(fileName, gridCsvText(grid));
}

char detectSeparator(const std::string& line1, const std::string& line2) {
    if (const char c = findSeparator(line1, line2, CountOddQuoteRuns))
        return c;
    if (const char c = findSeparator(line1, line2, CountCharOccurrences))
        return c;
    // Last resort when the lines agree on no candidate: the highest count in either line, so a
    // single line such as "a;b" against an empty one still gives ';'.
    char found = 0;
    int best = 0;
    for (const char c : SeparatorCandidates) {
        const int a = CountCharOccurrences(line1, c);
        const int b = CountCharOccurrences(line2, c);
        if (a > best || b > best) {
            found = c;
            best = std::max(a, b);
        }
    }
    return found;
}

void ReadGridCSV(CourseGrid& grid, const std::string& fileName, int lineLimit, int columnLimit) {
    const std::vector<std::string> lines =
        readTextLines(fileName, lineLimit > 0 ? static_cast<size_t>(lineLimit) : 0);
    // A one-line file is matched against an empty second line; separator 0 makes readLine store
    // each line whole.
    const char sep =
        lines.empty() ? 0 : detectSeparator(lines[0], lines.size() > 1 ? lines[1] : "");
    const int firstRow = grid.saveFixedCells ? 0 : FixedRows;
    int taken = 0;
    for (const std::string& line : lines) {
        if (lineLimit > 0 && taken >= lineLimit)
            break;
        const int row = firstRow + taken;
        // Rows grow 1000 at a time rather than per line; the final setRowCount trims the surplus
        // and any rows past the last line read.
        if (row >= grid.rowCount())
            grid.setRowCount(row + 1000);
        readLine(grid, line, row, sep, columnLimit);
        ++taken;
    }
    grid.setRowCount(firstRow + taken);
}

bool LoadGolfFile(CourseGrid& grid, const std::string& fileName) {
    try {
        // Fields past the last column would be dropped below; they are not kept meanwhile.
        ReadGridCSV(grid, fileName, CourseFileLines, GridColumns);
    } catch (const std::exception&) {
        return false;
    }
    // For a grid laid out by NewGolfGrid, 128 lines fill rows 2 .. 129, exactly GridRows; a
    // shorter file leaves fewer rows, regrown here empty.
    if (grid.rowCount() != GridRows)
        grid.setRowCount(GridRows);
    if (grid.columnCount() != GridColumns)
        grid.setColumnCount(GridColumns);
    // Rows regrown above have lost their labels, so all are rewritten.
    for (int r = FixedRows; r < GridRows; ++r)
        grid.setCell(0, r, rowLabelText(r));
    return true;
}

} // namespace corvanta::golf
