// Exports of a million-record view, each beside a floor that writes the same number of bytes
// through a plain buffered writer.
#include "BenchData.h"
#include "DataModuleTervin.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

using namespace corvanta;

namespace {

std::string outFolder()
{
    static const std::string folder = bench::benchOutFolder("corvanta_export_bench");
    return folder;
}

TdmTervin& loaded()
{
    return bench::benchView();
}

const char* const kExtensions[] = {"", ".tlg", ".csv", ".gpx", ".nmea", ".kml"};

void BM_ExportToFile(benchmark::State& state)
{
    TdmTervin& dm = loaded();
    const int type = static_cast<int>(state.range(0));
    const std::string base = outFolder() + "/out";
    for (auto _ : state)
        dm.ExportToFile(type, base);
    const auto bytes = std::filesystem::file_size(base + kExtensions[type]);
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

// The floor: the same number of bytes through a buffered stream, nothing computed.
void BM_WriteFloor(benchmark::State& state)
{
    loaded();
    const int type = static_cast<int>(state.range(0));
    const std::string base = outFolder() + "/out";
    if (!std::filesystem::exists(base + kExtensions[type]))
        loaded().ExportToFile(type, base);
    const auto bytes = std::filesystem::file_size(base + kExtensions[type]);
    const std::string line(63, 'x');
    for (auto _ : state) {
        std::ofstream out(outFolder() + "/floor.txt", std::ios::binary);
        for (uintmax_t written = 0; written < bytes; written += 64)
            out << line << '\n';
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_ExportToKMZ(benchmark::State& state)
{
    TdmTervin& dm = loaded();
    dm.RegistryKey = "\\Software\\CorvantaBench";
    dm.KmzFolder = outFolder() + "/";
    dm.KmzFileName = "out.kmz";
    for (auto _ : state)
        dm.ExportToKMZ("Corvanta");
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(outFolder() + "/out.kmz")) / 1e6;
}

} // namespace

BENCHMARK(BM_ExportToFile)->DenseRange(1, 5)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_WriteFloor)->DenseRange(1, 5)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ExportToKMZ)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
