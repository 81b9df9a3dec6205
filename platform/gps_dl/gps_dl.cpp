#define GPS_DL_BUILDING
#include "gps_dl.h"

#include "LoggerEmulation.h"
#include "OutputFile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

int64_t readCapacity(const fs::path& folder)
{
    std::ifstream in(folder / gps_dl::kCapacityFile);
    long long capacity = 0;
    if (in >> capacity && capacity > 0)
        return capacity;
    return gps_dl::kDefaultCapacity;
}

int32_t download(int32_t unit, double timeOffset, const unsigned char* folderText)
{
    if (!folderText || folderText[0] == 0)
        return -1;
    const auto logger = gps_dl::loggerFolder();
    if (!logger)
        return -1;
    const fs::path folder(
        std::string(reinterpret_cast<const char*>(folderText) + 1, folderText[0]));
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return -1;

    std::string memory;
    const fs::path memoryPath = fs::path(*logger) / gps_dl::kMemoryFile;
    if (fs::exists(memoryPath, ec)) {
        std::ifstream in(memoryPath, std::ios::binary);
        if (!in)
            return -1;
        std::ostringstream text;
        text << in.rdbuf();
        memory = text.str();
    }

    std::string log;
    int64_t records = 0;
    std::istringstream lines(memory);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        log += gps_dl::convertLine(line, unit, timeOffset);
        log += "\r\n";
        ++records;
    }
    if (records == 0)
        return GPS_DL_NO_RECORDS;

    // The log appears whole or not at all: written under a temporary name of its own, created
    // afresh, so that two downloads into one folder never share it and a link planted there is
    // never followed; then renamed over the old log, which only a regular file may be. Once the
    // logger is erased the log is the only copy of the track, so it reaches the disk even when
    // it is new.
    corvanta::OutputFile out((folder / gps_dl::kLogFile).string(), true);
    out.stream() << log;
    out.commit(); // throws when any write failed; the C boundary turns that into -1
    return gps_dl::memoryUsePercent(records, readCapacity(*logger));
}

int32_t purge()
{
    const auto logger = gps_dl::loggerFolder();
    if (!logger)
        return -1;
    corvanta::writeWholeFile((fs::path(*logger) / gps_dl::kMemoryFile).string(), {});
    return gps_dl::memoryUsePercent(0, readCapacity(*logger));
}

} // namespace

extern "C" int32_t Download(int32_t /*port: the emulation has one logger*/, int32_t unit,
                            double timeOffset, const unsigned char* folder)
{
    try {
        return download(unit, timeOffset, folder);
    } catch (...) {
        return -1; // nothing may cross the C boundary
    }
}

extern "C" int32_t Purge(int32_t /*port*/)
{
    try {
        return purge();
    } catch (...) {
        return -1;
    }
}
