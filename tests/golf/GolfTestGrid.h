/*
 * Helpers for course tests: setPoint writes one point's longitude, east/west, latitude and
 * north/south into four side-by-side cells of a CourseGrid, and emptyCourse returns a grid
 * prepared by NewGolfGrid.
 */
#pragma once
// Builds small courses for the golf tests.
#include "CourseGrid.h"

#include <string>

namespace corvanta::golf::test {

// Each hole takes four columns starting at column 1, so hole 1 uses columns 1 to 4 and hole 32
// uses 125 to 128.
inline int pointColumn(int hole) {
    return 4 * hole - 3;
}
inline int pointRow(int point) {
    return point + 2;
} // point 0 is the green

inline void setPoint(CourseGrid& grid, int hole, int point, const std::string& lon,
                     const std::string& ew, const std::string& lat, const std::string& ns) {
    const int c = pointColumn(hole);
    const int r = pointRow(point);
    grid.setCell(c, r, lon);
    grid.setCell(c + 1, r, ew);
    grid.setCell(c + 2, r, lat);
    grid.setCell(c + 3, r, ns);
}

inline CourseGrid emptyCourse() {
    CourseGrid grid;
    NewGolfGrid(grid);
    return grid;
}

} // namespace corvanta::golf::test
