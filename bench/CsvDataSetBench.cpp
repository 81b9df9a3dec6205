// The CSV data set on a million rows, each beside its floor:
//   saving all rows         vs  the same bytes written in 1 MiB pieces
//   LocateRow on one field  vs  a plain loop comparing that field's texts
#include "JvCsvData.h"
#include "Paired.h"
#include "SyncedFloor.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

using namespace corvanta;

namespace {

constexpr int kRows = 1000000;

const std::vector<std::string>& lines()
{
    static const std::vector<std::string> all = [] {
        std::vector<std::string> v{"ID,NAME,PRICE,NOTE"};
        v.reserve(kRows + 1);
        for (int i = 0; i < kRows; ++i)
            v.push_back(std::to_string(i) + ",name" + std::to_string(i) + "," +
                        std::to_string(i % 1000) + ".25,\"a note, quoted\"");
        return v;
    }();
    return all;
}

TJvCsvDataSet& dataSet()
{
    static std::unique_ptr<TJvCsvDataSet> ds = [] {
        auto d = std::make_unique<TJvCsvDataSet>();
        d->SetCsvFieldDef("ID:%,NAME:$20,PRICE:&,NOTE:$40");
        d->LoadsFromFile = false;
        d->StringsToRows(lines());
        d->Open();
        return d;
    }();
    return *ds;
}

std::string outputName()
{
    return "/tmp/corvanta-csv-bench-" + std::to_string(::getpid()) + ".csv";
}

// The save beside its floor: the saved file's own bytes, read beforehand, written in 1 MiB
// pieces and synced as a save replacing the file syncs them, the least any save can do.
// Measured in pairs (see Paired.h).
void writeInPieces(const std::string& name, const std::string& bytes)
{
    constexpr size_t kPiece = size_t{1} << 20;
    std::FILE* f = std::fopen(name.c_str(), "wb");
    bool ok = f != nullptr;
    for (size_t at = 0; ok && at < bytes.size(); at += kPiece) {
        const size_t n = std::min(kPiece, bytes.size() - at);
        ok = std::fwrite(bytes.data() + at, 1, n, f) == n;
    }
    if ((f && std::fclose(f) != 0) || !ok)
        throw std::runtime_error("write failed: " + name);
    bench::syncFileAndFolder(name);
}

void BM_SaveCsvToFile(benchmark::State& state)
{
    TJvCsvDataSet& ds = dataSet();
    const std::string name = outputName();
    const std::string floorName = name + ".floor";
    ds.SaveCsvToFile(name);
    std::string bytes;
    {
        std::ifstream in(name, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    bench::runPaired(
        state, [&] { ds.SaveCsvToFile(name); }, [&] { writeInPieces(floorName, bytes); });
    state.counters["bytes"] = static_cast<double>(bytes.size());
    std::remove(name.c_str());
    std::remove(floorName.c_str());
}

// The last row's name: every row is compared.
const std::string kWanted = "name" + std::to_string(kRows - 1);

void BM_LocateRow(benchmark::State& state)
{
    TJvCsvDataSet& ds = dataSet();
    const std::vector<CsvValue> values{kWanted};
    for (auto _ : state)
        benchmark::DoNotOptimize(ds.LocateRow("NAME", values));
}

void BM_FloorCompareFieldTexts(benchmark::State& state)
{
    const std::vector<std::string>& all = lines();
    for (auto _ : state) {
        size_t found = 0;
        for (size_t i = 1; i < all.size(); ++i) {
            const std::string_view line = all[i];
            const size_t b = line.find(',') + 1;
            const size_t e = line.find(',', b);
            if (line.substr(b, e - b) == kWanted) {
                found = i;
                break;
            }
        }
        benchmark::DoNotOptimize(found);
    }
}

} // namespace

BENCHMARK(BM_SaveCsvToFile)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_LocateRow)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_FloorCompareFieldTexts)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_MAIN();
