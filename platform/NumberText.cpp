#include "NumberText.h"

#include "CheckedConvert.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>

namespace corvanta {

std::string floatToStr(double value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    if (value == 0)
        return "0";

    // Log values are nearly all decimals of at most six places: when v is exactly the double of
    // k / 10^6, that text is the only six-place decimal of v (its spacing is finer than 10^-6
    // below 10^9), hence the shortest one and the 15-digit rounding too.
    const double magnitude = std::fabs(value);
    if (magnitude >= 0.00001 && magnitude < 1e9) {
        const double k = std::nearbyint(value * 1e6);
        if (k / 1e6 == value) {
            char digits[24];
            auto r =
                std::to_chars(digits, digits + sizeof digits, truncOr<long long>(std::fabs(k), 0));
            size_t n = static_cast<size_t>(r.ptr - digits);
            char out[40];
            size_t o = 0;
            if (value < 0)
                out[o++] = '-';
            // |k| has the whole part and then six places; pad on the left to at least "0.000000".
            const size_t pad = n < 7 ? 7 - n : 0;
            const size_t total = n + pad, wholeLen = total - 6;
            auto digit = [&](size_t i) { return i < pad ? '0' : digits[i - pad]; };
            for (size_t i = 0; i < wholeLen; ++i)
                out[o++] = digit(i);
            size_t last = total;
            while (last > wholeLen && digit(last - 1) == '0')
                --last;
            if (last > wholeLen) {
                out[o++] = '.';
                for (size_t i = wholeLen; i < last; ++i)
                    out[o++] = digit(i);
            }
            return std::string(out, o);
        }
    }

    // The shortest round-trip digits are the 15-digit rounding whenever they number 15 or fewer
    // (a double's spacing is finer than the 15-digit grid); otherwise round to 15 digits.
    char buf[40];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf - 1, value, std::chars_format::scientific);
    *end = 0;
    if (ec != std::errc() || std::strchr(buf, 'e') - buf - (value < 0) - 1 > 15)
        std::snprintf(buf, sizeof buf, "%.14e", value);

    const char* p = buf;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[24];
    size_t n = 0;
    for (; *p && *p != 'e'; ++p)
        if (*p != '.')
            digits[n++] = *p;
    const int exponent = std::atoi(p + 1);
    while (n > 1 && digits[n - 1] == '0')
        --n;

    char out[48];
    size_t o = 0;
    if (negative)
        out[o++] = '-';
    if (exponent < -5 || exponent >= 15) {
        out[o++] = digits[0];
        if (n > 1) {
            out[o++] = '.';
            for (size_t i = 1; i < n; ++i)
                out[o++] = digits[i];
        }
        out[o++] = 'E';
        auto r = std::to_chars(out + o, out + sizeof out, exponent);
        return std::string(out, static_cast<size_t>(r.ptr - out));
    }
    if (exponent < 0) {
        out[o++] = '0';
        out[o++] = '.';
        for (int i = -1; i > exponent; --i)
            out[o++] = '0';
        for (size_t i = 0; i < n; ++i)
            out[o++] = digits[i];
        return std::string(out, o);
    }
    const size_t intLen = static_cast<size_t>(exponent) + 1;
    for (size_t i = 0; i < std::max(n, intLen); ++i) {
        if (i == intLen)
            out[o++] = '.';
        out[o++] = i < n ? digits[i] : '0';
    }
    return std::string(out, o);
}

double roundHalfEven(double value)
{
    // The default floating-point environment rounds to nearest, ties to even.
    return std::nearbyint(value);
}

} // namespace corvanta
