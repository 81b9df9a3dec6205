#include "ClubList.h"

#include "CsvText.h"
#include "FileErrors.h"

namespace corvanta::golf {

std::vector<std::string> loadClubList(const std::string& fileName) {
    return splitLines(readWholeFile(fileName));
}

std::string clubFilePath(const std::string& appPath, int position) {
    return appPath + "/Clubs/" + std::to_string(position + 1) + ".bin";
}

std::vector<uint8_t> loadClubFile(const std::string& fileName) {
    const std::string bytes = readWholeFile(fileName);
    return {bytes.begin(), bytes.end()};
}

} // namespace corvanta::golf
