#pragma once
// "PolylineEncoder.js", the script the map page loads from beside it to draw the track line.
#include <string_view>

namespace corvanta {

extern const std::string_view kPolylineEncoderScript;

} // namespace corvanta
