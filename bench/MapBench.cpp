// The map page build over a million-record view without photographs, beside the GPX export of
// the same view: the build must be no slower, and must let the window handle its events often.
#include "BenchData.h"
#include "DataModuleTervin.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <memory>

using namespace corvanta;

namespace {

using Clock = std::chrono::steady_clock;

struct Series : ChartSeriesTarget {
    void BeginUpdate() override {}
    void Clear() override { std::vector<std::pair<double, double>>().swap(points); }
    void Reserve(size_t count) override { points.reserve(count); }
    void AddXY(TDateTime x, int32_t y) override { points.emplace_back(x, y); }
    void EndUpdate() override {}
    void Repaint() override {}
    std::vector<std::pair<double, double>> points;
};

// A window that does nothing but time the gaps between its chances to handle events.
struct Window : MapTarget {
    std::string AppPath() const override { return folder; }
    ChartSeriesTarget& SeriesSpeed() override { return speed; }
    ChartSeriesTarget& SeriesAltitude() override { return altitude; }
    void SetGaugeRange(int, int) override {}
    void SetGaugeProgress(int p) override { progress = p; }
    void DeleteAllFilesWithinDirectory(const std::string&) override {}
    int BrowserWidth() const override { return 772; }
    int BrowserHeight() const override { return 600; }
    void ProcessMessages() override
    {
        const auto now = Clock::now();
        if (now - last > longestGap) {
            longestGap = now - last;
            gapAt = progress;
        }
        last = now;
        ++calls;
    }
    std::string folder;
    Series speed, altitude;
    Clock::time_point last;
    Clock::duration longestGap{};
    long calls = 0;
    int progress = 0, gapAt = 0;
};

std::string outFolder()
{
    static const std::string folder = bench::benchOutFolder("corvanta_map_bench");
    return folder;
}

TdmTervin& loaded()
{
    return bench::benchView();
}

void BM_MakeGoogleMap(benchmark::State& state)
{
    TdmTervin& dm = loaded();
    Window window;
    window.folder = outFolder();
    dm.mapTarget = &window;
    for (auto _ : state) {
        window.last = Clock::now();
        dm.MakeGoogleMap();
        window.ProcessMessages(); // the gap up to the end of the build counts too
    }
    dm.mapTarget = nullptr;
    state.counters["records"] = dm.CDSTervin.recordCount();
    state.counters["longest_gap_ms"] =
        std::chrono::duration<double, std::milli>(window.longestGap).count();
    state.counters["gap_at"] = window.gapAt;
    state.counters["messages_per_run"] =
        static_cast<double>(window.calls) / static_cast<double>(state.iterations());
}

void BM_ExportGpxOfTheSameView(benchmark::State& state)
{
    TdmTervin& dm = loaded();
    for (auto _ : state)
        dm.ExportToFile(3, outFolder() + "/gmap");
}

} // namespace

BENCHMARK(BM_MakeGoogleMap)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportGpxOfTheSameView)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
