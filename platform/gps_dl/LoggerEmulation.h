#pragma once
// The logger as this library sees it: a folder named by CORVANTA_LOGGER_DIR holding the logger's
// memory ("memory.tlg", the track log as the logger keeps it: UTC times, km/h, metres) and its
// size in records ("capacity", one whole number; 100000 when absent).
#include <cstdint>
#include <optional>
#include <string>

namespace gps_dl {

constexpr const char* kLoggerDirVariable = "CORVANTA_LOGGER_DIR";
constexpr const char* kMemoryFile = "memory.tlg";
constexpr const char* kCapacityFile = "capacity";
constexpr const char* kLogFile = "gps_log.tlg";
constexpr int64_t kDefaultCapacity = 100000;

// The logger's folder, or nothing when no logger is connected.
std::optional<std::string> loggerFolder();

// One memory line as the download delivers it: the time moved by offsetHours, speed and
// altitude converted to the unit. A line whose fields cannot be read passes unchanged.
std::string convertLine(const std::string& line, int32_t unit, double offsetHours);

// Memory use in percent, 0 to 100, from the records held and the capacity.
int32_t memoryUsePercent(int64_t records, int64_t capacity);

} // namespace gps_dl
