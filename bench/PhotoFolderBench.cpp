// Opening a folder of 500 camera-sized photographs in the photo panel: what the window's own
// thread does before it answers again (listing the folder, showing the chosen picture), and, as a
// counter, how long the thumbnails take to fill in afterwards on the thread pool.
#include "PhotoThumbnails.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>

using namespace corvanta;
namespace fs = std::filesystem;

namespace {

constexpr int kPhotos = 500;

QString folder()
{
    static const QString dir = [] {
        const fs::path d = fs::temp_directory_path() / "corvanta_photo_folder_bench";
        fs::create_directories(d);
        const fs::path base = d / "base.jpg.tmp";
        const std::string make =
            "convert -size 1600x1200 plasma:fractal -quality 85 'jpg:" + base.string() + "'";
        if (!fs::exists(base) && std::system(make.c_str()) != 0)
            throw std::runtime_error("Cannot make the benchmark photograph");
        for (int i = 0; i < kPhotos; ++i) {
            const fs::path p = d / ("IMG_" + std::to_string(1000 + i) + ".jpg");
            if (!fs::exists(p))
                fs::copy_file(base, p);
        }
        return QString::fromStdString(d.string());
    }();
    return dir;
}

void BM_OpenFolder(benchmark::State& state)
{
    QListWidget view;
    view.resize(300, 600);
    view.show();
    PhotoThumbnails thumbnails(&view);
    const QString dir = folder();
    double thumbnailsMs = 0, listMs = 0;
    for (auto _ : state) {
        QElapsedTimer all;
        all.start();
        thumbnails.fill(dir);
        thumbnails.selectThumbnail(0);
        listMs += static_cast<double>(all.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(readPictureFitted(
            QFile::encodeName(dir + "/IMG_1250.jpg").toStdString(), 300, 200, true));
        QCoreApplication::processEvents();
        state.PauseTiming();
        thumbnails.waitForThumbnails();
        thumbnailsMs += static_cast<double>(all.nsecsElapsed()) / 1e6;
        state.ResumeTiming();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["list_ms"] = listMs / n;
    state.counters["all_thumbnails_ms"] = thumbnailsMs / n;
    state.counters["listed"] = thumbnails.ThumbnailCount();
}

} // namespace

BENCHMARK(BM_OpenFolder)->Unit(benchmark::kMillisecond)->Iterations(3);
