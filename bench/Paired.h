#pragma once
// A subject measured beside its floor in the same process run: one pair per iteration, the
// order alternating, so both see the same load of a shared machine. The benchmark's time is the
// subject's; beside it floor_ms is the floor's median and x_floor the median of the pairs'
// ratios (subject / floor). Register with UseManualTime().
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace corvanta::bench {

template <class Run> double secondsOf(Run&& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t h = v.size() / 2;
    return v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
}

template <class Subject, class Floor>
void runPaired(benchmark::State& state, Subject&& subject, Floor&& floor)
{
    std::vector<double> floors, ratios;
    bool floorFirst = false;
    for (auto _ : state) {
        double s, f;
        if (floorFirst) {
            f = secondsOf(floor);
            s = secondsOf(subject);
        } else {
            s = secondsOf(subject);
            f = secondsOf(floor);
        }
        floorFirst = !floorFirst;
        state.SetIterationTime(s);
        floors.push_back(f);
        ratios.push_back(s / f);
    }
    state.counters["floor_ms"] = median(floors) * 1e3;
    state.counters["x_floor"] = median(ratios);
}

} // namespace corvanta::bench
