#include "DateTime.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace corvanta {
namespace {

constexpr bool isLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

constexpr int daysInMonth(int year, int month)
{
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Days from 0001-01-01 to the given date (proleptic Gregorian), as the class library counts.
constexpr int64_t dayNumber(int year, int month, int day)
{
    int64_t y = year - 1;
    int64_t n = y * 365 + y / 4 - y / 100 + y / 400;
    for (int m = 1; m < month; ++m)
        n += daysInMonth(year, m);
    return n + day - 1;
}

constexpr int64_t kDelta = dayNumber(1899, 12, 30);

void appendNumber(std::string& out, int64_t value, int width)
{
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (value < 0)
        out += '-';
    for (int i = static_cast<int>(digits.size()); i < width; ++i)
        out += '0';
    out += digits;
}

bool matchesAt(std::string_view text, size_t pos, std::string_view token)
{
    if (pos + token.size() > text.size())
        return false;
    for (size_t i = 0; i < token.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[pos + i])) != token[i])
            return false;
    return true;
}

} // namespace

bool isValidDate(int year, int month, int day)
{
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= daysInMonth(year, month);
}

std::optional<TDateTime> tryEncodeDateTime(int year, int month, int day, int hour, int minute,
                                           int second, int msec)
{
    if (!isValidDate(year, month, day) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59 || msec < 0 || msec > 999)
        return std::nullopt;
    const double date = static_cast<double>(dayNumber(year, month, day) - kDelta);
    const double time = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / kMSecsPerDay;
    // Before 1899-12-30 the time of day still counts forwards from the date's midnight.
    return date < 0 ? date - time : date + time;
}

TDateTime encodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    if (auto v = tryEncodeDateTime(year, month, day, hour, minute, second, msec))
        return *v;
    throw std::invalid_argument("Invalid argument to date encode");
}

DateTimeParts decodeDateTime(TDateTime value)
{
    double whole = std::trunc(value);
    int64_t ms = std::llround(std::fabs(value - whole) * kMSecsPerDay);
    if (ms >= 86400000) {
        ms -= 86400000;
        whole += value < 0 ? -1 : 1;
    }
    int64_t n = static_cast<int64_t>(whole) + kDelta; // days since 0001-01-01
    DateTimeParts p;
    // 400-year cycles keep the search short for any date.
    int64_t cycles = n / 146097;
    n -= cycles * 146097;
    int year = static_cast<int>(cycles * 400) + 1;
    while (true) {
        int len = isLeapYear(year) ? 366 : 365;
        if (n < len)
            break;
        n -= len;
        ++year;
    }
    int month = 1;
    while (n >= daysInMonth(year, month)) {
        n -= daysInMonth(year, month);
        ++month;
    }
    p.year = year;
    p.month = month;
    p.day = static_cast<int>(n) + 1;
    p.hour = static_cast<int>(ms / 3600000);
    p.minute = static_cast<int>(ms / 60000 % 60);
    p.second = static_cast<int>(ms / 1000 % 60);
    p.msec = static_cast<int>(ms % 1000);
    return p;
}

std::string formatDateTime(std::string_view pattern, TDateTime value)
{
    const DateTimeParts p = decodeDateTime(value);
    std::string out;
    bool afterHour = false;
    size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (c == '"' || c == '\'') {
            size_t end = pattern.find(c, i + 1);
            if (end == std::string_view::npos)
                end = pattern.size();
            out.append(pattern.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        if (matchesAt(pattern, i, "yyyy")) {
            appendNumber(out, p.year, 4);
            i += 4;
        } else if (matchesAt(pattern, i, "yy")) {
            appendNumber(out, p.year % 100, 2);
            i += 2;
        } else if (matchesAt(pattern, i, "zzz")) {
            appendNumber(out, p.msec, 3);
            i += 3;
        } else if (matchesAt(pattern, i, "mm") || matchesAt(pattern, i, "m")) {
            const int len = matchesAt(pattern, i, "mm") ? 2 : 1;
            appendNumber(out, afterHour ? p.minute : p.month, len);
            afterHour = false;
            i += static_cast<size_t>(len);
        } else if (matchesAt(pattern, i, "dd") || matchesAt(pattern, i, "d")) {
            const int len = matchesAt(pattern, i, "dd") ? 2 : 1;
            appendNumber(out, p.day, len);
            i += static_cast<size_t>(len);
        } else if (matchesAt(pattern, i, "hh") || matchesAt(pattern, i, "h")) {
            const int len = matchesAt(pattern, i, "hh") ? 2 : 1;
            appendNumber(out, p.hour, len);
            afterHour = true;
            i += static_cast<size_t>(len);
            continue;
        } else if (matchesAt(pattern, i, "nn") || matchesAt(pattern, i, "n")) {
            const int len = matchesAt(pattern, i, "nn") ? 2 : 1;
            appendNumber(out, p.minute, len);
            i += static_cast<size_t>(len);
        } else if (matchesAt(pattern, i, "ss") || matchesAt(pattern, i, "s")) {
            const int len = matchesAt(pattern, i, "ss") ? 2 : 1;
            appendNumber(out, p.second, len);
            i += static_cast<size_t>(len);
        } else {
            out += c;
            ++i;
            continue;
        }
    }
    return out;
}

std::string formatLogDateTime(TDateTime value)
{
    const DateTimeParts p = decodeDateTime(value);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour,
                  p.minute, p.second);
    return buf;
}

} // namespace corvanta
