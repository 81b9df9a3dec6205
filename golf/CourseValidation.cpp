/*
 * Checks the course grid hole by hole, four columns to a point, before an image is built from it.
 * Each row's point is read trimmed. A point that is not empty must have a valid cell of every
 * kind. It must also sit below a non-empty point, unless it is in the first data row. The first
 * failure returns its cell, and a grid without any point fails without one.
 */
#include "CourseValidation.h"

#include "CoordinateText.h"

namespace corvanta::golf {
namespace {

bool inRange(const std::string& text, double limit) {
    // Unparsable text becomes 1000, which is rejected outright and also lies outside both limits.
    const double value = parseCoordinate(text).value_or(1000.0);
    return value != 1000.0 && value >= -limit && value <= limit;
}

} // namespace

bool IsValidCell(uint16_t kind, const std::string& text) {
    switch (kind) {
    case 1:
        return inRange(text, 180.0);
    case 2:
        return text == "E" || text == "e" || text == "W" || text == "w";
    case 3:
        return inRange(text, 90.0);
    case 4:
        return text == "N" || text == "n" || text == "S" || text == "s";
    default:
        return false;
    }
}

bool IsCellRecordEmpty(const RCellRecord& record) {
    for (const auto& entry : record.cells)
        if (!entry.text.empty())
            return false;
    return true;
}

RCellRecord readCellRecord(const CourseGrid& grid, int firstColumn, int row) {
    RCellRecord record;
    for (int i = 0; i < 4; ++i)
        record.cells[static_cast<size_t>(i)] = {trimCell(grid.cell(firstColumn + i, row)),
                                                firstColumn + i, row};
    // A point counts as empty only when all four trimmed cells are empty. One filled cell makes it
    // a point that must be complete.
    record.empty = IsCellRecordEmpty(record);
    return record;
}

ValidationResult ValidateGolfGrid(const CourseGrid& grid) {
    int points = 0;
    for (int c = 1; c < grid.columnCount() - 1; c += 4) {
        RCellRecord above;
        for (int r = 2; r < grid.rowCount(); ++r) {
            const RCellRecord current = readCellRecord(grid, c, r);
            if (!current.empty) {
                ++points;
                // Kinds are checked in column order, so the reported cell is the leftmost bad one.
                for (uint16_t kind = 1; kind <= 4; ++kind) {
                    const RCellEntry& entry = current.cells[kind - 1u];
                    if (!IsValidCell(kind, entry.text))
                        return {false, CellPos{entry.column, entry.row}};
                }
                // A point below an empty row is a gap, and the fault goes to its longitude cell.
                // Row 2 has no data row above it to check.
                if (r > 2 && above.empty)
                    return {false, CellPos{current.cells[0].column, current.cells[0].row}};
            }
            above = current;
        }
    }
    // A grid with no points is invalid but has no fault cell to show.
    return {points > 0, std::nullopt};
}

} // namespace corvanta::golf
