#pragma once
// The one way a floating-point value becomes an integer in this program. A plain cast of a value
// outside the target's range (or of NaN) is undefined behaviour, so every conversion checks the
// range first and gives the caller's fallback instead; the statistics use -99999 for that.
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>

namespace corvanta {

// The value truncated toward zero, when it fits in Int; nothing for NaN or out of range.
template <std::integral Int> constexpr std::optional<Int> checkedTrunc(long double value)
{
    // The bounds are exact powers of two (or one less), so comparing against the next power
    // of two avoids the rounding of max() to a long double.
    constexpr long double lo = static_cast<long double>(std::numeric_limits<Int>::min());
    constexpr long double hiExclusive =
        static_cast<long double>(std::numeric_limits<Int>::max() / 2 + 1) * 2.0L;
    if (!(value > lo - 1.0L && value < hiExclusive))
        return std::nullopt;
    return static_cast<Int>(value);
}

// The value truncated toward zero, or fallback.
template <std::integral Int> constexpr Int truncOr(long double value, Int fallback)
{
    return checkedTrunc<Int>(value).value_or(fallback);
}

// The nearest whole number (halves to even, the default rounding), or fallback.
template <std::integral Int> Int roundOr(long double value, Int fallback)
{
    return checkedTrunc<Int>(std::nearbyint(value)).value_or(fallback);
}

// The statistics' rule: a 32-bit whole number, -99999 when the value does not fit.
constexpr int32_t kOutOfRangeNumber = -99999;

} // namespace corvanta
