#include "NumberText.h"

#include "CheckedConvert.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace corvanta {
namespace {

// A finite, non-zero value as its significant digits (at most 15, no trailing zeros) and the
// decimal exponent of the first one: value = 0.d1d2d3... * 10^(exponent + 1).
struct Digits {
    bool negative = false;
    char digits[24];
    size_t count = 0;
    int exponent = 0;
};

// Log values are nearly all decimals of at most six places: when v is exactly the double of
// k / 10^6, that text is the only six-place decimal of v (its spacing is finer than 10^-6 below
// 10^9), hence the shortest one and the 15-digit rounding too, and it is never in the exponent
// range. It is written straight from the whole and fraction parts of k.
// Returns the length written to out (at least 24 bytes), 0 for any other value.
std::size_t sixPlaceText(double value, char* out)
{
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 0.00001 && magnitude < 1e9))
        return 0;
    // Nearest whole number, halves to even, by the 1.5 * 2^52 addition (exact below 2^51):
    // the library's nearbyint saves and restores the floating-point state on every call.
    const double k = (value * 1e6 + 0x1.8p52) - 0x1.8p52;
    if (k / 1e6 != value)
        return 0;
    const auto units = truncOr<unsigned long long>(std::fabs(k), 0);
    char* o = out;
    if (value < 0)
        *o++ = '-';
    o = std::to_chars(o, o + 12, units / 1000000).ptr;
    unsigned fraction = static_cast<unsigned>(units % 1000000);
    if (fraction != 0) {
        int places = 6;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --places;
        }
        *o++ = '.';
        for (int i = places - 1; i >= 0; --i) {
            o[i] = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        o += places;
    }
    return static_cast<std::size_t>(o - out);
}

Digits significantDigits(double value)
{
    Digits d;
    // The shortest round-trip digits are the 15-digit rounding whenever they number 15 or fewer
    // (a double's spacing is finer than the 15-digit grid); otherwise round to 15 digits.
    char buf[40];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf - 1, value, std::chars_format::scientific);
    *end = 0;
    if (ec != std::errc() || std::strchr(buf, 'e') - buf - (value < 0) - 1 > 15)
        std::snprintf(buf, sizeof buf, "%.14e", value);

    const char* p = buf;
    d.negative = *p == '-';
    if (d.negative)
        ++p;
    for (; *p && *p != 'e'; ++p)
        if (*p != '.')
            d.digits[d.count++] = *p;
    d.exponent = std::atoi(p + 1);
    while (d.count > 1 && d.digits[d.count - 1] == '0')
        --d.count;
    return d;
}

// The digits without an exponent: zeros after the point or before it as the exponent asks.
std::string plainText(const Digits& d)
{
    std::string out;
    out.reserve(d.count + static_cast<size_t>(std::abs(d.exponent)) + 3);
    if (d.negative)
        out += '-';
    if (d.exponent < 0) {
        out += "0.";
        out.append(static_cast<size_t>(-d.exponent - 1), '0');
        out.append(d.digits, d.count);
        return out;
    }
    const size_t intLen = static_cast<size_t>(d.exponent) + 1;
    for (size_t i = 0; i < std::max(d.count, intLen); ++i) {
        if (i == intLen)
            out += '.';
        out += i < d.count ? d.digits[i] : '0';
    }
    return out;
}

const char* specialText(double value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    if (value == 0)
        return "0";
    return nullptr;
}

// The short way when it applies, else the general text.
void appendNumber(std::string& out, double value, std::string (*general)(double))
{
    char buf[32];
    if (const std::size_t n = sixPlaceText(value, buf))
        out.append(buf, n);
    else
        out += general(value);
}

} // namespace

void appendFloatToStr(std::string& out, double value)
{
    appendNumber(out, value, floatToStr);
}

void appendFloatToPlainStr(std::string& out, double value)
{
    appendNumber(out, value, floatToPlainStr);
}

std::string floatToStr(double value)
{
    char buf[32];
    if (const std::size_t n = sixPlaceText(value, buf))
        return std::string(buf, n);
    if (const char* special = specialText(value))
        return special;
    const Digits d = significantDigits(value);
    if (d.exponent >= -5 && d.exponent < 15)
        return plainText(d);
    std::string out;
    if (d.negative)
        out += '-';
    out += d.digits[0];
    if (d.count > 1) {
        out += '.';
        out.append(d.digits + 1, d.count - 1);
    }
    out += 'E';
    char exponent[8];
    out.append(exponent, std::to_chars(exponent, exponent + sizeof exponent, d.exponent).ptr);
    return out;
}

std::string floatToPlainStr(double value)
{
    char buf[32];
    if (const std::size_t n = sixPlaceText(value, buf))
        return std::string(buf, n);
    if (const char* special = specialText(value))
        return special;
    return plainText(significantDigits(value));
}

double roundHalfEven(double value)
{
    // The default floating-point environment rounds to nearest, ties to even.
    return std::nearbyint(value);
}

} // namespace corvanta
