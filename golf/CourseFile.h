#pragma once
// Course files: the editable cells of the course grid as comma-separated text, one line per
// grid row, CR LF after every line. The reader detects the separator of each file it reads.
#include "CourseGrid.h"

#include <string>

namespace corvanta::golf {

inline constexpr int CourseFileLines = 128;

// Writes the grid to the file (created or overwritten); throws FileError when it cannot.
void WriteGridCSV(const CourseGrid& grid, const std::string& fileName);
// The text WriteGridCSV writes.
std::string gridCsvText(const CourseGrid& grid);

// Reads at most lineLimit lines (no limit when <= 0) into the grid from its first editable
// cell on; fields that would land at columnLimit or beyond are dropped (no limit when <= 0).
// Throws FileError, leaving the grid untouched, when the file cannot be read.
void ReadGridCSV(CourseGrid& grid, const std::string& fileName, int lineLimit, int columnLimit = 0);
// The separator the reader would use for these two first lines; 0 for none.
char detectSeparator(const std::string& line1, const std::string& line2);

// Reads a course file into the grid and restores the grid's 130 rows and 129 columns; rows
// after the file's last line are emptied. False, with nothing shown, when anything failed.
bool LoadGolfFile(CourseGrid& grid, const std::string& fileName);

} // namespace corvanta::golf
