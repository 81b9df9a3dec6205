// Loads the benchmark log once, for a peak-memory reading with /usr/bin/time -v.
//   load_only          LoadTlg of the log
//   load_only floor    the floor: read the file and parse its numbers, nothing kept
#include "BenchData.h"
#include "DataModuleTervin.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    const std::string file = corvanta::bench::benchLogFile();
    if (argc > 1 && std::strcmp(argv[1], "floor") == 0) {
        size_t lines = 0;
        const double sum = corvanta::bench::floorReadAndParse(file, lines);
        std::printf("floor: %zu lines (checksum %g)\n", lines, sum);
        return 0;
    }
    corvanta::TdmTervin dm;
    dm.LoadTlg(file);
    std::printf("loaded: %d records\n", dm.CDSTervin.recordCount());
    return 0;
}
