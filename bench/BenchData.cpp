/*
 * Gives benchmarks their data: one shared data module loaded once from the bench log, a fresh
 * module on each call, and temporary output folders. floorLoad reads the same log with plain 8 KiB
 * reads, splits each line at commas into a TrackRecord, and after 256 lines reserves the whole
 * list from their average length.
 */
#include "BenchData.h"

#include "DataModuleTervin.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvanta::bench {

TdmTervin& benchView()
{
    // Made on the first call only, under C++'s thread-safe static initialisation, and shared by
    // every later call. Unlike loadBenchLog, it also sets RecordInterval to 1.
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
    // An existing folder is not an error; the path lies under the system's temporary folder.
    std::filesystem::create_directories(folder);
    return folder.string();
}

std::string benchLogFile()
{
    const char* f = std::getenv("CORVANTA_BENCH_TLG");
    // An unset or empty variable falls back to the default path.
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

int digits(const char* p, int n)
{
    // No check is made: each of the n characters is taken as a digit.
    int v = 0;
    for (int i = 0; i < n; ++i)
        v = v * 10 + (p[i] - '0');
    return v;
}

// "yyyy/mm/dd hh:nn:ss" as days since 1899-12-30 with the time as the fraction.
double dateTime(std::string_view t)
{
    int y = digits(t.data(), 4);
    const int m = digits(t.data() + 5, 2), d = digits(t.data() + 8, 2);
    // Counting January and February with the previous year puts the leap day at a year's end, so
    // whole 400-year cycles of 146097 days can be summed directly.
    y -= m <= 2;
    const int era = y / 400, yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int days = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 693900;
    // The time is milliseconds over the 86400000 in a day, so 12:00:00 gives 0.5.
    const double time = (digits(t.data() + 11, 2) * 3600000.0 + digits(t.data() + 14, 2) * 60000.0 +
                         digits(t.data() + 17, 2) * 1000.0) /
                        86400000.0;
    return days + time;
}

template <typename T> bool number(std::string_view t, T& v)
{
    // Empty text is rejected. Only the leading number must parse, so trailing characters are
    // ignored.
    return !t.empty() && std::from_chars(t.data(), t.data() + t.size(), v).ec == std::errc();
}

void parseLine(std::string_view line, TrackRecord& r)
{
    std::string_view f[TrackFieldCount];
    int field = 0;
    size_t start = 0;
    // At most TrackFieldCount - 1 commas split the line, and the last field keeps the rest, commas
    // included. Fields not reached stay empty and their setters are skipped, except EW and NS,
    // which are always set.
    for (size_t i = 0; i < line.size() && field < TrackFieldCount - 1; ++i) {
        if (line[i] == ',') {
            f[field++] = line.substr(start, i - start);
            start = i + 1;
        }
    }
    f[field] = line.substr(start);
    // Only a 19-character date-time is parsed, because dateTime reads at fixed offsets.
    if (f[GPS_DATETIME].size() == 19)
        r.setGpsDateTime(dateTime(f[GPS_DATETIME]));
    double d;
    int32_t n;
    if (number(f[LONGITUDE], d))
        r.setLongitude(d);
    r.setEw(f[EW]);
    if (number(f[LATITUDE], d))
        r.setLatitude(d);
    r.setNs(f[NS]);
    if (number(f[ALTITUDE], n))
        r.setAltitude(n);
    if (number(f[SPEED], d))
        r.setSpeed(d);
    if (number(f[MODE], n))
        r.setMode(n);
    if (number(f[JOURNEY_INDEX], n))
        r.setJourneyIndex(n);
    if (!f[PATH].empty())
        r.setPath(f[PATH]);
    if (!f[FILENAME].empty())
        r.setFileName(f[FILENAME]);
    if (!f[RESERVED].empty())
        r.setReserved(f[RESERVED]);
}

// As the loader sizes its list: from the first 256 lines, backed by huge pages where it can be.
void reserveLikeTheLoader(std::vector<TrackRecord>& rows, uint64_t consumed, uint64_t fileSize)
{
    // Bytes per line over the first 256 lines predict the total. For example, 256 lines in 25600
    // bytes of a 100000000-byte file give 1000000 rows, and 1020016 are reserved.
    const double expected = static_cast<double>(fileSize) /
                            (static_cast<double>(consumed) / static_cast<double>(rows.size()));
    rows.reserve(static_cast<size_t>(expected * 1.02 + 16));
    constexpr uintptr_t kHuge = uintptr_t{2} << 20;
    // The huge-page advice covers only whole 2 MiB blocks: the start is rounded up and the end, at
    // 95% of the expected rows, is rounded down. Nothing is advised when no whole block fits.
    const auto begin = (reinterpret_cast<uintptr_t>(rows.data()) + kHuge - 1) & ~(kHuge - 1);
    const auto end =
        reinterpret_cast<uintptr_t>(rows.data() + static_cast<size_t>(expected * 0.95)) &
        ~(kHuge - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

} // namespace

std::vector<TrackRecord> floorLoad(const std::string& fileName)
{
    const int fd = ::open(fileName.c_str(), O_RDONLY);
    if (fd < 0)
        throw std::runtime_error("Cannot open " + fileName);
    struct stat st {};
    ::fstat(fd, &st);
    std::vector<TrackRecord> rows;
    char buffer[8192];
    std::string carry; // a line that crosses a block's end
    uint64_t consumed = 0;
    const auto keep = [&](std::string_view line) {
        if (line.empty())
            return;
        parseLine(line, rows.emplace_back());
        if (rows.size() == 256)
            reserveLikeTheLoader(rows, consumed, static_cast<uint64_t>(st.st_size));
    };
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
        const char* p = buffer;
        const char* const end = buffer + n;
        while (p < end) {
            const char* eol =
                static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
            if (!eol) {
                carry.append(p, end);
                break;
            }
            // consumed counts bytes through the newline and only feeds the size estimate.
            consumed += static_cast<uint64_t>(eol + 1 - p);
            std::string_view line(p, static_cast<size_t>(eol - p));
            // A line begun in the previous block is finished with the head of this block before it
            // is parsed.
            if (!carry.empty()) {
                carry.append(line);
                line = carry;
            }
            // The trailing carriage return of a CRLF line is dropped.
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            keep(line);
            carry.clear();
            p = eol + 1;
        }
    }
    ::close(fd);
    // A last line with no newline is still parsed; an empty carry is skipped by keep.
    keep(carry);
    return rows;
}

} // namespace corvanta::bench
