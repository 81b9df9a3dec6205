// Both charts filled with a million points each and drawn once, and the peak memory the two
// series add to the process.
#include "ChartPanels.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cmath>
#include <fstream>
#include <string>

using namespace corvanta;

namespace {

constexpr int kPoints = 1000000;

// The process's peak resident size so far, in MB.
double peakMegabytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void fill(AreaSeries& series, int phase)
{
    series.BeginUpdate();
    series.Clear();
    series.Reserve(kPoints);
    for (int i = 0; i < kPoints; ++i)
        series.AddXY(40000.0 + i / 86400.0,
                     static_cast<int32_t>(100 + 80 * std::sin((i + phase) / 5000.0) + i % 7));
    series.EndUpdate();
    series.Repaint();
}

void BM_FillAndDrawBothCharts(benchmark::State& state)
{
    const double before = peakMegabytes();
    for (auto _ : state) {
        TrackChart speed, altitude;
        speed.applyStyle(speedChartStyle());
        altitude.applyStyle(altitudeChartStyle());
        QImage picture(772, 600, QImage::Format_RGB32);
        for (TrackChart* chart : {&speed, &altitude}) {
            chart->resize(picture.size());
            chart->show();
            fill(chart->series(), chart == &speed ? 0 : 900);
            QPainter painter(&picture);
            chart->render(&painter);
            benchmark::DoNotOptimize(chart->drawnPointCount());
        }
    }
    state.counters["peak_added_MB"] = peakMegabytes() - before;
}

} // namespace

BENCHMARK(BM_FillAndDrawBothCharts)->Unit(benchmark::kMillisecond)->Iterations(3);
