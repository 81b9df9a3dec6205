#pragma once
// The check a course passes before it becomes the logger's course image: every point that holds
// anything is complete and in range, and each hole's points run without a gap from its green.
#include "CourseGrid.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace corvanta::golf {

struct CellPos {
    int column = 0;
    int row = 0;
    bool operator==(const CellPos&) const = default;
};

// Kinds: 1 longitude, 2 longitude direction, 3 latitude, 4 latitude direction.
bool IsValidCell(uint16_t kind, const std::string& text);

struct RCellEntry {
    std::string text; // trimmed
    int column = 0;
    int row = 0;
};

struct RCellRecord {
    std::array<RCellEntry, 4> cells;
    bool empty = true;
};

bool IsCellRecordEmpty(const RCellRecord& record);
// The point of one hole (first column c) in one row, trimmed.
RCellRecord readCellRecord(const CourseGrid& grid, int firstColumn, int row);

struct ValidationResult {
    bool valid = false;
    // The first bad cell, where the focus goes; none for a course without any point.
    std::optional<CellPos> fault;
};

ValidationResult ValidateGolfGrid(const CourseGrid& grid);

} // namespace corvanta::golf
