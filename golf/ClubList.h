#pragma once
// The club list "List.clubs" and the club files Clubs/<number>.bin beside it.
#include <cstdint>
#include <string>
#include <vector>

namespace corvanta::golf {

inline constexpr const char* ClubListFileName = "List.clubs";

// Far more names than a logger could hold (it numbers clubs with a signed byte): a bound only on
// what a damaged or foreign file can cost. Names past the 127th are kept, as they always were.
inline constexpr size_t MaxClubs = 4096;

// One club per line, empty lines included, up to MaxClubs; a line break at the end adds no
// club. Throws FileError when the file cannot be read.
std::vector<std::string> loadClubList(const std::string& fileName);
// The club file of the club at this position of the list (0 for the first line).
std::string clubFilePath(const std::string& appPath, int position);
std::vector<uint8_t> loadClubFile(const std::string& fileName);

} // namespace corvanta::golf
