// Load, filter and tree of a generated million-record log, each beside its floor.
#include "BenchData.h"
#include "DataModuleTervin.h"
#include "Paired.h"

#include <benchmark/benchmark.h>
#include <memory>

using namespace corvanta;

namespace {

TdmTervin& loaded()
{
    static std::unique_ptr<TdmTervin> dm = [] {
        auto d = std::make_unique<TdmTervin>();
        d->ModeName = {"General", "Working", "Traveling", "Sport"};
        d->LoadTlg(bench::benchLogFile());
        return d;
    }();
    return *dm;
}

// The load beside its floor (bench::floorLoad), in pairs.
void BM_LoadTlg(benchmark::State& state)
{
    size_t records = 0;
    bench::runPaired(
        state,
        [] {
            TdmTervin dm;
            dm.LoadTlg(bench::benchLogFile());
            benchmark::DoNotOptimize(dm.CDSTervin.recordCount());
        },
        [&records] {
            const std::vector<TrackRecord> rows = bench::floorLoad(bench::benchLogFile());
            records = rows.size();
            benchmark::DoNotOptimize(rows.data());
        });
    state.counters["records"] = static_cast<double>(records);
}

// The first filtering after a load (view 0), with the distance cache empty as every load
// leaves it; the load itself is not timed.
void BM_LogFilteringCold(benchmark::State& state)
{
    TdmTervin dm;
    for (auto _ : state) {
        state.PauseTiming();
        dm.LoadTlg(bench::benchLogFile());
        dm.FilterMode = 0;
        state.ResumeTiming();
        dm.LogFiltering();
        benchmark::DoNotOptimize(dm.TotalDistance);
    }
    state.counters["records"] = static_cast<double>(dm.CDSTervin.recordCount());
}

// Views 0 to 3 with statistics, one filtering each per iteration; the distance cache is warm.
void BM_LogFiltering(benchmark::State& state)
{
    TdmTervin& dm = loaded();
    dm.CDSTervin.clearFilter();
    const TDateTime start = dm.CDSTervin.at(0).gpsDateTime();
    const TDateTime end = dm.CDSTervin.at(dm.CDSTervin.recordCount() - 1).gpsDateTime();
    for (auto _ : state) {
        for (int view = 0; view <= 3; ++view) {
            dm.FilterMode = view;
            dm.FilterModeValue = 1;
            dm.FilterJourneyIndex = 1;
            dm.StartDateTime = start;
            dm.EndDateTime = end;
            dm.SpeedLow = 0;
            dm.SpeedHigh = 1000;
            dm.LogFiltering();
        }
        benchmark::DoNotOptimize(dm.TotalDistance);
    }
}

// The floor of the filtering: the distance formula alone over the same consecutive point pairs
// that views 0 to 3 measure.
void BM_DistanceFormulaSamePairs(benchmark::State& state)
{
    TdmTervin& dm = loaded();
    struct Pair {
        long double lat1, lon1, lat2, lon2;
    };
    std::vector<Pair> pairs;
    const TDateTime start = dm.CDSTervin.at(0).gpsDateTime();
    for (int view = 0; view <= 3; ++view) {
        dm.CDSTervin.clearFilter();
        long double plat = kMissingNumber, plon = kMissingNumber;
        for (int i = 0; i < dm.CDSTervin.recordCount(); ++i) {
            const TrackRecord& r = dm.CDSTervin.at(i);
            const bool inView = view == 0 || view == 3 ? r.mode() > 0 || view == 3
                                : view == 1             ? r.mode() == 1
                                                        : r.mode() == 1 && r.journeyIndex() == 1;
            if (!inView || r.gpsDateTime() < start)
                continue;
            const long double lon = r.ew() == "W" ? -r.longitude() : r.longitude();
            const long double lat = r.ns() == "S" ? -r.latitude() : r.latitude();
            if (plat != kMissingNumber && (lat != plat || lon != plon))
                pairs.push_back({plat, plon, lat, lon});
            plat = lat;
            plon = lon;
        }
    }
    for (auto _ : state) {
        long double sum = 0;
        for (const Pair& p : pairs)
            sum += TdmTervin::EllipsoidDistance(0, p.lat1, p.lon1, p.lat2, p.lon2);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["pairs"] = static_cast<double>(pairs.size());
}

// The tree alone: no change handler, so the selection does not filter again.
void BM_CreateDBTree(benchmark::State& state)
{
    TdmTervin& dm = loaded();
    dm.FilterMode = 0;
    dm.LogFiltering();
    for (auto _ : state) {
        TreeNodes tree;
        dm.CreateDBTree(tree);
        benchmark::DoNotOptimize(tree.count());
    }
}

} // namespace

BENCHMARK(BM_LoadTlg)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_LogFilteringCold)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DistanceFormulaSamePairs)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_LogFiltering)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_CreateDBTree)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK_MAIN();
