/*
 * Reads the club list as at most MaxClubs lines, names a club's file by its list position, and
 * returns a club file's bytes.
 */
#include "ClubList.h"

#include "FileErrors.h"
#include "TextLines.h"

namespace corvanta::golf {

std::vector<std::string> loadClubList(const std::string& fileName) {
    return readTextLines(fileName, MaxClubs);
}

std::string clubFilePath(const std::string& appPath, int position) {
    // Position 0 gives Clubs/1.bin.
    return appPath + "/Clubs/" + std::to_string(position + 1) + ".bin";
}

std::vector<uint8_t> loadClubFile(const std::string& fileName) {
    const std::string bytes = readWholeFile(fileName);
    return {bytes.begin(), bytes.end()};
}

} // namespace corvanta::golf
