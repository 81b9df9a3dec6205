#pragma once
// The course as cell texts: 129 columns by 130 rows, rows 0 and 1 and column 0 being the fixed
// headers and labels. Hole h owns columns 4h-3 .. 4h (longitude, its direction, latitude, its
// direction); row 2 is the green, rows 3 .. 129 are points 1 .. 127.
#include <string>
#include <vector>

namespace corvanta::golf {

inline constexpr int GridColumns = 129;
inline constexpr int GridRows = 130;
inline constexpr int FixedRows = 2;
inline constexpr int FixedColumns = 1;
inline constexpr int HoleCount = 32;
inline constexpr int PointsPerHole = 128; // the green and points 1 .. 127

struct CellMerge {
    int column, row, columns, rows;
    bool operator==(const CellMerge&) const = default;
};

class CourseGrid {
public:
    CourseGrid();

    int columnCount() const { return m_columns; }
    int rowCount() const { return m_rows; }
    // Shrinking drops the cells outside; growing adds empty ones.
    void setColumnCount(int columns);
    void setRowCount(int rows);

    // Cells outside the grid read as empty; writing outside is ignored.
    const std::string& cell(int column, int row) const;
    void setCell(int column, int row, std::string text);
    // Every cell, the fixed ones included.
    void clear();

    void merge(int column, int row, int columns, int rows);
    const std::vector<CellMerge>& merges() const { return m_merges; }

    // Whether a course file holds the fixed rows and column too; course files never do.
    bool saveFixedCells = true;

private:
    int m_columns = 0;
    int m_rows = 0;
    std::vector<std::vector<std::string>> m_cells; // [row][column]
    std::vector<CellMerge> m_merges;
};

// The header texts of the course grid.
std::string holeHeaderText(int hole);
std::string columnHeaderText(int column); // by the column's place in its hole
std::string rowLabelText(int row);        // "Green", "1" .. "127"

// Lays out an empty grid: size, hole headers, column headers and row labels. Clears nothing.
void NewGolfGrid(CourseGrid& grid);

// Editors of the course grid: direction columns pick from a fixed list.
enum class CellEditorKind { Number, DirectionList };
CellEditorKind editorKindFor(int column);
// The items offered for a direction column ("E", "W", "" or "N", "S", ""); empty for others.
std::vector<std::string> directionItemsFor(int column);

// Text without every character up to U+0020 at either end, as cell texts are compared.
std::string trimCell(const std::string& text);

} // namespace corvanta::golf
