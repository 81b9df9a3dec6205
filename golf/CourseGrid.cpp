/*
 * Stores the course as a row-major table of cell texts with a list of merged areas, and lays out
 * the hole headers, column headers and row labels of a new course. cell and setCell absorb
 * out-of-range positions, and a column's index modulo 4 decides its header, editor kind and
 * direction items.
 */
#include "CourseGrid.h"

#include <algorithm>

namespace corvanta::golf {

// Columns are set first: setColumnCount resizes only existing rows, while setRowCount creates new
// rows with the current column count.
CourseGrid::CourseGrid() {
    setColumnCount(GridColumns);
    setRowCount(GridRows);
}

void CourseGrid::setColumnCount(int columns) {
    m_columns = std::max(columns, 0);
    for (auto& row : m_cells)
        row.resize(static_cast<size_t>(m_columns));
}

void CourseGrid::setRowCount(int rows) {
    m_rows = std::max(rows, 0);
    m_cells.resize(static_cast<size_t>(m_rows), std::vector<std::string>(m_columns));
}

const std::string& CourseGrid::cell(int column, int row) const {
    // A shared empty string, so a reference can be returned for any out-of-range cell.
    static const std::string empty;
    if (column < 0 || row < 0 || column >= m_columns || row >= m_rows)
        return empty;
    return m_cells[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

void CourseGrid::setCell(int column, int row, std::string text) {
    if (column < 0 || row < 0 || column >= m_columns || row >= m_rows)
        return;
    m_cells[static_cast<size_t>(row)][static_cast<size_t>(column)] = std::move(text);
}

void CourseGrid::clear() {
    // Sizes and merges stay.
    for (auto& row : m_cells)
        std::fill(row.begin(), row.end(), std::string());
}

void CourseGrid::merge(int column, int row, int columns, int rows) {
    const CellMerge m{column, row, columns, rows};
    // The same area given twice is kept once.
    if (std::find(m_merges.begin(), m_merges.end(), m) == m_merges.end())
        m_merges.push_back(m);
}

std::string holeHeaderText(int hole) {
    return "<P align=\"center\"> Hole " + std::to_string(hole) + " </P>";
}

std::string columnHeaderText(int column) {
    switch (column % 4) {
    case 1:
        return "<P align=\"center\"> Longitude </P>";
    case 3:
        return "<P align=\"center\"> Latitude </P>";
    default:
        return "<P align=\"center\"> Direction </P>";
    }
}

std::string rowLabelText(int row) {
    return row == 2 ? "Green" : std::to_string(row - 2);
}

void NewGolfGrid(CourseGrid& grid) {
    grid.saveFixedCells = false;
    grid.setColumnCount(GridColumns);
    grid.setRowCount(GridRows);
    // c = 4 * hole - 3 gives columns 1, 5, .., 125 for holes 1 .. 32; hole 33 would start at 129,
    // the column count, which ends the loop.
    for (int hole = 1, c = 1; c < grid.columnCount(); ++hole, c = 4 * hole - 3) {
        grid.merge(c, 0, 4, 1);
        grid.setCell(c, 0, holeHeaderText(hole));
        for (int i = 0; i < 4; ++i)
            grid.setCell(c + i, 1, columnHeaderText(c + i));
    }
    for (int r = 2; r < GridRows; ++r)
        grid.setCell(0, r, rowLabelText(r));
}

CellEditorKind editorKindFor(int column) {
    return column % 4 == 2 || column % 4 == 0 ? CellEditorKind::DirectionList
                                              : CellEditorKind::Number;
}

std::vector<std::string> directionItemsFor(int column) {
    if (column % 4 == 2)
        return {"E", "W", ""};
    if (column % 4 == 0)
        return {"N", "S", ""};
    return {};
}

std::string trimCell(const std::string& text) {
    // Compared as unsigned, so bytes from 0x80 up, as in UTF-8 text, are never trimmed.
    const auto isBlank = [](char ch) { return static_cast<unsigned char>(ch) <= 0x20; };
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

} // namespace corvanta::golf
