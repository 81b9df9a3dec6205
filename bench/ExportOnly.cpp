// Loads the benchmark log and exports it once: export_only <type 1-5 | kmz> <output base>.
// Its peak memory less load_only's is what the export costs. It prints the time of the load and
// the view, and of the export step alone; the whole process is timed from outside.
#include "BenchData.h"
#include "DataModuleTervin.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: export_only <1-5|kmz> <output base>\n");
        return 2;
    }
    setenv("CORVANTA_CONFIG_DIR", "/tmp/corvanta_export_bench_config", 1);
    const auto loading = std::chrono::steady_clock::now();
    corvanta::TdmTervin dm;
    dm.LoadTlg(corvanta::bench::benchLogFile());
    dm.FilterMode = 0;
    dm.LogFiltering();
    dm.RecordInterval = 1;
    const std::string what = argv[1];
    const auto start = std::chrono::steady_clock::now();
    if (what == "kmz") {
        dm.RegistryKey = "\\Software\\CorvantaBench";
        dm.KmzFileName = std::string(argv[2]) + ".kmz";
        dm.ExportToKMZ("Corvanta");
    } else {
        dm.ExportToFile(std::atoi(argv[1]), argv[2]);
    }
    const auto end = std::chrono::steady_clock::now();
    using Ms = std::chrono::duration<double, std::milli>;
    const Ms loaded = start - loading, exported = end - start;
    std::printf("loaded and viewed in %.1f ms\n", loaded.count());
    std::printf("exported %d records in %.1f ms\n", dm.CDSTervin.recordCount(), exported.count());
    return 0;
}
