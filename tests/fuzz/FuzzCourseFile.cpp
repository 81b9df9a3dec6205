// The golf course file: any bytes load or fail cleanly, and a loaded course saved and loaded
// again saves to the same text. A course file names no separator: the reader guesses it from the
// first two lines, so cells that hold another candidate as consistently as the commas (";" in
// both of the first two rows, say) make the saved file read back with that one. Only the round
// trips the guess can give are checked.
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
    const size_t end1 = saved.find("\r\n");
    const size_t end2 = end1 == std::string::npos ? end1 : saved.find("\r\n", end1 + 2);
    if (end2 == std::string::npos ||
        detectSeparator(saved.substr(0, end1), saved.substr(end1 + 2, end2 - end1 - 2)) != ',')
        return 0;
    const std::string file =
        writeScratch("saved.csv", reinterpret_cast<const uint8_t*>(saved.data()), saved.size());
    CourseGrid again;
    NewGolfGrid(again);
    again.saveFixedCells = false;
    check(LoadGolfFile(again, file));
    check(gridCsvText(again) == saved);
    return 0;
}
