#include "CoordinateText.h"

#include <charconv>
#include <cmath>

namespace corvanta::golf {

std::optional<double> parseCoordinate(const std::string& text) {
    // from_chars alone would accept "inf", "nan" and refuse a leading "+".
    for (const char ch : text) {
        const bool allowed = (ch >= '0' && ch <= '9') || ch == '.' || ch == '-' || ch == '+' ||
                             ch == 'e' || ch == 'E';
        if (!allowed)
            return std::nullopt;
    }
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+' && end - begin > 1 && begin[1] != '-')
        ++begin;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::general);
    if (ec != std::errc() || ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace corvanta::golf
