#pragma once
// The course image the logger receives: 32 holes x 128 points x 8 bytes (longitude and latitude
// as little-endian singles, 0xFF bytes for an empty point), then the chosen club's bytes.
#include "CourseGrid.h"

#include <cstdint>
#include <string>
#include <vector>

namespace corvanta::golf {

inline constexpr int CourseImageBytes = HoleCount * PointsPerHole * 8;
inline constexpr const char* ImageFileName = "temp.bin";

// The single's bit pattern as eight hex digits, most significant first.
std::string SingleToHex(float value);
// Reverses the four byte pairs of an eight-digit hex text.
std::string SwapHexBytes(const std::string& hex);

// The image bytes; expects a grid that passed ValidateGolfGrid. Throws std::invalid_argument
// for a coordinate that is not a number.
std::vector<uint8_t> courseImage(const CourseGrid& grid, const std::vector<uint8_t>& club);
// Builds the image and writes it as "temp.bin" in the current folder; returns the file's full
// path, from which it is sent. Throws FileError when the file cannot be written.
std::string BuildGolfImage(const CourseGrid& grid, const std::vector<uint8_t>& club);

} // namespace corvanta::golf
