#include "BenchData.h"

#include "DataModuleTervin.h"

#include <charconv>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <unistd.h>

namespace corvanta::bench {

TdmTervin& benchView()
{
    static std::unique_ptr<TdmTervin> dm = [] {
        auto d = std::make_unique<TdmTervin>();
        d->LoadTlg(benchLogFile());
        d->FilterMode = 0;
        d->LogFiltering();
        d->RecordInterval = 1;
        return d;
    }();
    return *dm;
}

std::string benchOutFolder(const std::string& name)
{
    const auto folder = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(folder);
    return folder.string();
}

std::string benchLogFile()
{
    const char* f = std::getenv("CORVANTA_BENCH_TLG");
    return f && *f ? f : "/tmp/big.tlg";
}

std::unique_ptr<TdmTervin> loadBenchLog()
{
    auto dm = std::make_unique<TdmTervin>();
    dm->LoadTlg(benchLogFile());
    dm->FilterMode = 0;
    dm->LogFiltering();
    return dm;
}

namespace {

double parseLine(std::string_view line)
{
    // Fields 1, 3, 5, 6, 7, 8 are numbers (longitude, latitude, altitude, speed, mode, journey).
    double sum = 0;
    size_t start = 0;
    for (int field = 0; start <= line.size(); ++field) {
        size_t end = line.find(',', start);
        if (end == std::string_view::npos)
            end = line.size();
        if (field == 1 || field == 3 || field == 6) {
            double v = 0;
            std::from_chars(line.data() + start, line.data() + end, v);
            sum += v;
        } else if (field == 5 || field == 7 || field == 8) {
            int v = 0;
            std::from_chars(line.data() + start, line.data() + end, v);
            sum += v;
        }
        start = end + 1;
    }
    return sum;
}

} // namespace

double floorReadAndParse(const std::string& fileName, size_t& lines)
{
    const int fd = ::open(fileName.c_str(), O_RDONLY);
    if (fd < 0)
        throw std::runtime_error("Cannot open " + fileName);
    char buffer[8192];
    std::string line;
    double sum = 0;
    lines = 0;
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            const char c = buffer[i];
            if (c == '\n' || c == '\r') {
                if (!line.empty()) {
                    sum += parseLine(line);
                    ++lines;
                    line.clear();
                }
            } else {
                line += c;
            }
        }
    }
    ::close(fd);
    if (!line.empty()) {
        sum += parseLine(line);
        ++lines;
    }
    return sum;
}

} // namespace corvanta::bench
