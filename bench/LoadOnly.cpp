// Loads the benchmark log once, for a peak-memory reading with /usr/bin/time -v.
//   load_only          LoadTlg of the log
//   load_only floor    its floor (bench::floorLoad)
#include "BenchData.h"
#include "DataModuleTervin.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    const std::string file = corvanta::bench::benchLogFile();
    if (argc > 1 && std::strcmp(argv[1], "floor") == 0) {
        const auto rows = corvanta::bench::floorLoad(file);
        std::printf("floor: %zu records\n", rows.size());
        return 0;
    }
    corvanta::TdmTervin dm;
    dm.LoadTlg(file);
    std::printf("loaded: %d records\n", dm.CDSTervin.recordCount());
    return 0;
}
