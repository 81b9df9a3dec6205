#include "CoordinateText.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace corvanta::golf {
namespace {

// Whether a decimal text that does not fit a double is too small rather than too large: the
// place of its first significant digit plus its exponent is far below zero then, far above for
// an overflow, so a rough count settles it.
bool underflows(std::string_view text) {
    const size_t e = text.find_first_of("eE");
    const std::string_view mantissa = text.substr(0, e);
    long long exponent = 0;
    if (e != std::string_view::npos) {
        size_t i = e + 1;
        const bool negative = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            ++i;
        for (; i < text.size() && exponent < 100000000; ++i)
            exponent = exponent * 10 + (text[i] - '0');
        if (negative)
            exponent = -exponent;
    }
    long long place =
        0; // digits before the point from the first non-zero one, or minus zeros after
    bool seenPoint = false, seenDigit = false;
    for (const char ch : mantissa) {
        if (ch == '.') {
            seenPoint = true;
        } else if (ch >= '1' && ch <= '9') {
            seenDigit = true;
            if (seenPoint)
                break;
            ++place;
        } else if (ch == '0') {
            if (seenDigit && !seenPoint)
                ++place;
            else if (seenPoint && !seenDigit)
                --place;
        }
    }
    return place + exponent < 0;
}

} // namespace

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
    if (ec == std::errc::result_out_of_range && ptr == end && underflows({begin, end}))
        return 0.0; // rounds to zero, as the text-to-number conversion does everywhere
    if (ec != std::errc() || ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace corvanta::golf
