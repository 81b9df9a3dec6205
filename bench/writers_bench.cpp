// The writers alone on 1,000,000 points: the texts of every point are made beforehand and each
// document is streamed into a file through OutputFile (temporary file, renamed over the target),
// so the figures are the writers' cost plus the file's (an export adds the reading of the view
// and the number formatting). Each is shown next to a floor: the same number of bytes written
// in 64 KB pieces through a plain buffered std::ofstream, synced as the writer's replacement of
// the file it wrote before is. Files go to $TMPDIR (else /tmp).
#include "class_GPX.h"
#include "class_KML.h"
#include "class_KMZ.h"
#include "class_NMEA.h"

#include "DateTime.h"
#include "OutputFile.h"
#include "SyncedFloor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace corvanta;

namespace {

constexpr int kPoints = 1000000;

struct Point {
    std::string lat, lon, alt, time, speed, desc, startName;
    double dateTime;
};

const std::vector<Point>& points() {
    static const std::vector<Point> all = [] {
        std::vector<Point> v;
        v.reserve(kPoints);
        const double start = encodeDateTime(2009, 7, 5, 8, 3, 9);
        char buf[64];
        for (int i = 0; i < kPoints; ++i) {
            Point p;
            std::snprintf(buf, sizeof buf, "%.6f", 24.0 + i * 1.234567e-6);
            p.lat = buf;
            std::snprintf(buf, sizeof buf, "%.6f", 121.0 + i * 2.345678e-6);
            p.lon = buf;
            std::snprintf(buf, sizeof buf, "%.1f", 10 + (i % 1000) * 0.1);
            p.alt = buf;
            p.dateTime = start + i / 86400.0;
            p.time = formatDateTime("yyyy-mm-dd'T'hh:nn:ss'Z'", p.dateTime);
            p.speed = std::to_string(i % 120);
            p.desc = "Speed: " + p.speed + " Altitude: " + p.alt;
            v.push_back(std::move(p));
        }
        return v;
    }();
    return all;
}

std::string outputFile(const char* name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/corvanta_writers_bench_" + name;
}

std::size_t g_bytes[4];
const char* const kNames[4] = {"out.gpx", "out.kml", "out.nmea", "out.kmz.kml"};

template <class Run> void runWriter(benchmark::State& state, int slot, Run run) {
    points();
    const std::string name = outputFile(kNames[slot]);
    for (auto _ : state) {
        OutputFile file(name);
        run(file.stream());
        file.commit();
        g_bytes[slot] = static_cast<std::size_t>(std::filesystem::file_size(name));
    }
    std::remove(name.c_str());
    state.counters["MB"] = static_cast<double>(g_bytes[slot]) / 1e6;
}

void BM_GpxWriter(benchmark::State& state) {
    runWriter(state, 0, [](std::ostream& out) {
        TGPX gpx("track");
        gpx.streamTo(out);
        for (const Point& p : points()) {
            gpx.trkLatitude = p.lat;
            gpx.trkLongitude = p.lon;
            gpx.trkAltitude = p.alt;
            gpx.trkTime = p.time;
            gpx.trkSpeed = p.speed;
            gpx.trkDesc = p.desc;
            gpx.AddTrackPoint();
        }
        gpx.finish();
    });
}

void BM_KmlWriter(benchmark::State& state) {
    runWriter(state, 1, [](std::ostream& out) {
        TKML kml("export.kml");
        kml.streamTo(out);
        const auto& all = points();
        for (std::size_t i = 0; i < all.size(); ++i) {
            kml.Latitude = all[i].lat;
            kml.Longitude = all[i].lon;
            kml.Altitude = all[i].alt;
            kml.LastRecord = i + 1 == all.size();
            kml.AddPoint();
        }
        kml.finish();
    });
}

void BM_NmeaWriter(benchmark::State& state) {
    runWriter(state, 2, [](std::ostream& out) {
        TNMEA nmea;
        nmea.streamTo(out);
        for (const Point& p : points()) {
            nmea.setLongitude(p.lon);
            nmea.setLatitude(p.lat);
            nmea.Altitude = p.alt;
            nmea.setGPSDateTime(p.dateTime);
            nmea.setSpeed(p.speed);
            nmea.NS = "N";
            nmea.WE = "E";
            nmea.AppendSentences();
        }
        nmea.finish();
    });
}

void BM_KmzDocument(benchmark::State& state) {
    runWriter(state, 3, [](std::ostream& out) {
        TKMZ kmz("Corvanta");
        kmz.streamTo(out);
        const auto& all = points();
        for (std::size_t i = 0; i < all.size(); ++i) {
            kmz.SeqNo = std::to_string(i + 1);
            kmz.StartName = "2009/07/05 08:03:09";
            kmz.Name = all[i].desc;
            kmz.withPic = i % 1000 == 0; // about 0.1 % of records name a photograph
            kmz.PicName = kmz.withPic ? "IMG_0001.JPG" : "";
            kmz.Latitude = all[i].lat;
            kmz.Longitude = all[i].lon;
            kmz.Altitude = all[i].alt;
            kmz.TimeStamp = all[i].time;
            kmz.Stop = i + 1 == all.size();
            kmz.AddPlacemark();
        }
        kmz.finish();
    });
}

// The same number of bytes as the writer in `slot` last wrote, through a plain buffered stream.
void BM_Floor(benchmark::State& state) {
    const std::size_t bytes = g_bytes[state.range(0)];
    const std::string piece(1 << 16, 'x');
    const std::string name = outputFile("floor");
    for (auto _ : state) {
        {
            std::ofstream out(name, std::ios::binary | std::ios::trunc);
            for (std::size_t done = 0; done < bytes; done += piece.size())
                out.write(piece.data(),
                          static_cast<std::streamsize>(std::min(piece.size(), bytes - done)));
        }
        bench::syncFileAndFolder(name);
    }
    std::remove(name.c_str());
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

} // namespace

BENCHMARK(BM_GpxWriter)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Floor)->Name("BM_Floor/gpx")->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_KmlWriter)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Floor)->Name("BM_Floor/kml")->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NmeaWriter)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Floor)->Name("BM_Floor/nmea")->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_KmzDocument)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Floor)->Name("BM_Floor/kmz")->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
