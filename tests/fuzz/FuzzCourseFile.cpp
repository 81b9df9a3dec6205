// The golf course file: any bytes load or fail cleanly, and a loaded course saved and loaded
// again saves to the same text.
#include "CourseFile.h"
#include "FuzzScratch.h"

using namespace corvanta::golf;
using namespace corvanta::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CourseGrid grid;
    NewGolfGrid(grid);
    grid.saveFixedCells = false;
    if (!LoadGolfFile(grid, writeScratch("course.csv", data, size)))
        return 0;
    const std::string saved = gridCsvText(grid);
    const std::string file =
        writeScratch("saved.csv", reinterpret_cast<const uint8_t*>(saved.data()), saved.size());
    CourseGrid again;
    NewGolfGrid(again);
    again.saveFixedCells = false;
    check(LoadGolfFile(again, file));
    check(gridCsvText(again) == saved);
    return 0;
}
