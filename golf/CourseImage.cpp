/*
 * Turns the course grid into the byte image the logger receives and writes it to a file. Each hole
 * takes four columns. Each point's longitude and latitude cells, with their direction cells,
 * become two signed numbers. Each number is packed as a float's little-endian bytes by way of a
 * hex string. The club's bytes follow the course.
 */
#include "CourseImage.h"

#include "CoordinateText.h"
#include "CurrentFolder.h"
#include "FileErrors.h"

#include <bit>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace corvanta::golf {
namespace {

// Lower-case letters sign the number as their upper-case forms do, since the check accepts them.
double signedCoordinate(const std::string& text, const std::string& direction, char positive,
                        char negative) {
    const std::optional<double> value = parseCoordinate(text);
    if (!value)
        throw std::invalid_argument("'" + text + "' is not a valid floating point value");
    // Only a one-character direction counts. An empty or longer direction leaves d at 0, and the
    // number keeps its own sign.
    const char d = direction.size() == 1 ? static_cast<char>(std::toupper(direction[0])) : 0;
    // The direction overrides any sign typed with the number: "-12.5" with "E" gives 12.5, and
    // "12.5" with "w" gives -12.5.
    if (d == positive)
        return std::fabs(*value);
    if (d == negative)
        return -std::fabs(*value);
    return *value;
}

void appendBytes(std::vector<uint8_t>& image, const std::string& hex) {
    // Reads two hex digits per byte; a trailing odd digit is dropped.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        image.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
}

} // namespace

std::string SingleToHex(float value) {
    char text[9];
    // bit_cast copies the float's bits unchanged, so 1.0f gives 3F800000. The nine-character
    // buffer leaves room for the terminator.
    std::snprintf(text, sizeof text, "%08X", std::bit_cast<uint32_t>(value));
    return text;
}

std::string SwapHexBytes(const std::string& hex) {
    // 3F800000 becomes 0000803F, which is the little-endian byte order of the same value.
    return hex.substr(6, 2) + hex.substr(4, 2) + hex.substr(2, 2) + hex.substr(0, 2);
}

std::vector<uint8_t> courseImage(const CourseGrid& grid, const std::vector<uint8_t>& club) {
    std::string hex;
    hex.reserve(CourseImageBytes * 2);
    for (int c = 1; c < grid.columnCount(); c += 4) {
        for (int r = FixedRows; r < GridRows; ++r) {
            const std::string longitude = trimCell(grid.cell(c, r));
            // An empty longitude marks the whole point empty, whatever its other three cells hold.
            // The point takes its 8 bytes as 0xFF.
            if (longitude.empty()) {
                hex += "FFFFFFFFFFFFFFFF";
                continue;
            }
            const double lon = signedCoordinate(longitude, trimCell(grid.cell(c + 1, r)), 'E', 'W');
            const double lat = signedCoordinate(trimCell(grid.cell(c + 2, r)),
                                                trimCell(grid.cell(c + 3, r)), 'N', 'S');
            // Narrowing to float means the stored coordinates keep only single precision.
            hex += SwapHexBytes(SingleToHex(static_cast<float>(lon)));
            hex += SwapHexBytes(SingleToHex(static_cast<float>(lat)));
        }
    }
    std::vector<uint8_t> image;
    image.reserve(hex.size() / 2 + club.size());
    appendBytes(image, hex);
    image.insert(image.end(), club.begin(), club.end());
    return image;
}

std::string BuildGolfImage(const CourseGrid& grid, const std::vector<uint8_t>& club) {
    const std::vector<uint8_t> image = courseImage(grid, club);
    const std::string path = CurrentFolder::resolve(ImageFileName);
    // The string is built from the byte range, so it carries every byte unchanged, zeros included.
    writeWholeFile(path, std::string(image.begin(), image.end()));
    return path;
}

} // namespace corvanta::golf
