// Exports of a million-record view, each beside its floor: the same number of bytes written in
// 64 KiB pieces through a plain buffered stream and synced as the replacing export syncs them,
// measured in pairs with it (see Paired.h).
#include "BenchData.h"
#include "DataModuleTervin.h"
#include "Paired.h"
#include "SyncedFloor.h"

#include <algorithm>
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

// The floor: bytes of nothing, in 64 KiB pieces, into a file of the same folder, synced.
void writeFloor(uintmax_t bytes)
{
    static const std::string piece(1 << 16, 'x');
    const std::string name = outFolder() + "/floor.txt";
    {
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        for (uintmax_t done = 0; done < bytes; done += piece.size())
            out.write(piece.data(), static_cast<std::streamsize>(
                                        std::min<uintmax_t>(piece.size(), bytes - done)));
    }
    bench::syncFileAndFolder(name);
}

void BM_ExportToFile(benchmark::State& state)
{
    TdmTervin& dm = loaded();
    const int type = static_cast<int>(state.range(0));
    const std::string base = outFolder() + "/out";
    dm.ExportToFile(type, base); // the size the floor writes
    const auto bytes = std::filesystem::file_size(base + kExtensions[type]);
    bench::runPaired(
        state, [&] { dm.ExportToFile(type, base); }, [&] { writeFloor(bytes); });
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

BENCHMARK(BM_ExportToFile)
    ->DenseRange(1, 5)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(6);
BENCHMARK(BM_ExportToKMZ)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
