// Matching 1,000 small photographs against the million-record log, beside a floor that copies
// the same 1,000 files once (read and write); and the two EXIF steps of a match alone, to see
// the share of the metadata library.
#include "BenchData.h"
#include "DataModuleTervin.h"
#include "ExifGps.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

using namespace corvanta;
namespace fs = std::filesystem;

namespace {

constexpr int kPhotos = 1000;
constexpr const char* kTemplateTime = "2000:01:01 00:00:00";

std::string readAll(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeAll(const std::string& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

TdmTervin& loaded()
{
    static const std::unique_ptr<TdmTervin> dm = bench::loadBenchLog();
    return *dm;
}

class PhotoList : public PhotoSource {
public:
    int ThumbnailCount() const override { return static_cast<int>(files.size()); }
    std::string ThumbnailFileName(int i) const override { return files[static_cast<size_t>(i)]; }
    int SelectedThumbnail() const override { return -1; }
    std::vector<std::string> files;
};

// 1,000 copies of one small JPEG (ImageMagick, camera fields set with exiv2), each with its
// capture time patched in place: 7 seconds after records spread evenly over the log, so that
// each one is matched through the nearest-record search and written.
PhotoList& photos()
{
    static PhotoList list = [] {
        PhotoList l;
        const fs::path dir = fs::temp_directory_path() / "corvanta_photo_bench";
        fs::create_directories(dir / "copies");
        const std::string base = (dir / "base.jpg").string();
        const std::string make = "convert -size 160x120 gradient:red-blue -quality 85 '" + base +
                                 "' && exiv2 -M'set Exif.Image.Model Ascii BenchCam' -M'set "
                                 "Exif.Photo.DateTimeOriginal Ascii " +
                                 kTemplateTime + "' '" + base + "'";
        if (std::system(make.c_str()) != 0)
            throw std::runtime_error("Cannot make the benchmark photograph");
        const std::string bytes = readAll(base);
        const size_t at = bytes.find(kTemplateTime);
        TdmTervin& dm = loaded();
        const int records = dm.CDSTervin.recordCount();
        for (int i = 0; i < kPhotos; ++i) {
            std::string photo = bytes;
            const auto position = static_cast<int>((i + 0.5) * records / kPhotos);
            const TDateTime t = dm.CDSTervin.at(position).gpsDateTime() + 7 / kSecondsPerDay;
            photo.replace(at, 19, formatDateTime("yyyy:mm:dd hh:nn:ss", t));
            const std::string name = (dir / ("p" + std::to_string(i) + ".jpg")).string();
            writeAll(name, photo);
            l.files.push_back(name);
        }
        return l;
    }();
    return list;
}

void BM_MatchPhotographs(benchmark::State& state)
{
    TdmTervin& dm = loaded();
    PhotoList& list = photos();
    dm.Photos = &list;
    for (auto _ : state) {
        state.PauseTiming();
        dm.DeleteAllMapping(); // each run matches and writes every photograph again
        state.ResumeTiming();
        dm.MappingRunning = true;
        dm.PhotoGPSMapping();
    }
    int linked = 0;
    for (int i = 0; i < dm.CDSTervin.recordCount(); ++i)
        linked += !dm.CDSTervin.at(i).fileName().empty();
    state.counters["linked"] = linked;
    state.counters["photos"] =
        benchmark::Counter(kPhotos, benchmark::Counter::kIsIterationInvariantRate);
}

// The floor: each photograph read and written once, as a plain copy.
void BM_CopyFloor(benchmark::State& state)
{
    PhotoList& list = photos();
    const fs::path copies = fs::temp_directory_path() / "corvanta_photo_bench" / "copies";
    for (auto _ : state) {
        for (size_t i = 0; i < list.files.size(); ++i)
            writeAll((copies / std::to_string(i)).string(), readAll(list.files[i]));
    }
}

// The metadata library's part: reading each EXIF block, and writing GPS into each photograph.
void BM_ReadExifOnly(benchmark::State& state)
{
    PhotoList& list = photos();
    for (auto _ : state) {
        for (const std::string& f : list.files)
            benchmark::DoNotOptimize(readJpegExif(f));
    }
}

void BM_WriteGpsOnly(benchmark::State& state)
{
    PhotoList& list = photos();
    GpsPosition p;
    p.latitudeRef = "N";
    p.latitude = {25, 1, 58.8};
    p.longitudeRef = "E";
    p.longitude = {121, 33, 55.44};
    for (auto _ : state) {
        for (const std::string& f : list.files)
            benchmark::DoNotOptimize(writeJpegGps(f, p));
    }
}

} // namespace

BENCHMARK(BM_CopyFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchPhotographs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadExifOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteGpsOnly)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
