#pragma once
// The one reading of a coordinate text, shared by the course check and the course image, so
// that what the check accepts is exactly what the image stores.
#include <optional>
#include <string>

namespace corvanta::golf {

// A decimal number with "." as separator and an optional exponent, whatever the locale; no
// hexadecimal, infinity or NaN, no blanks. Empty when the text is not such a number or it does
// not fit a double.
std::optional<double> parseCoordinate(const std::string& text);

} // namespace corvanta::golf
