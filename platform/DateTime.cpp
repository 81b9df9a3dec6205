#include "DateTime.h"

#include "CheckedConvert.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace corvanta {
namespace {

constexpr bool isLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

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
    const double time =
        (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / kMSecsPerDay;
    // Before 1899-12-30 the time of day still counts forwards from the date's midnight.
    return date < 0 ? date - time : date + time;
}

TDateTime encodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    if (auto v = tryEncodeDateTime(year, month, day, hour, minute, second, msec))
        return *v;
    throw std::invalid_argument("Invalid argument to date encode");
}

namespace {

// The calendar's range: 0001-01-01 00:00 to 9999-12-31 23:59:59.999.
constexpr double kFirstDay = -693593.0;
constexpr double kLastDayEnd = 2958466.0;

// A point on a straight time line (days since 1899-12-30 00:00, the fraction always forwards):
// a value before that date has its time of day as an absolute fraction, so adding to it
// directly would move the time of day the wrong way.
double toTimeLine(TDateTime value)
{
    const double whole = std::trunc(value);
    return whole + std::fabs(value - whole);
}

TDateTime fromTimeLine(double line)
{
    const double whole = std::floor(line);
    const double fraction = line - whole;
    return whole < 0 ? whole - fraction : whole + fraction;
}

} // namespace

TDateTime addHours(TDateTime value, double hours)
{
    return fromTimeLine(toTimeLine(value) + hours / 24.0);
}

DateTimeParts decodeDateTime(TDateTime value)
{
    if (!(value > kFirstDay - 1.0 && value < kLastDayEnd))
        return {};
    double whole = std::trunc(value);
    int64_t ms = truncOr<int64_t>(std::round(std::fabs(value - whole) * kMSecsPerDay), 0);
    if (ms >= 86400000) {
        // The time rounded up to the next midnight: that is the next day whatever the sign,
        // since the date part of a negative value counts its own day.
        ms -= 86400000;
        whole += 1;
    }
    int64_t n = truncOr<int64_t>(whole, 0) + kDelta; // days since 0001-01-01
    DateTimeParts p;
    // 400-year cycles of four centuries (the last one a day longer), centuries of 4-year
    // blocks (the last one a day shorter, but for the fourth century's), blocks of four years
    // (the last one leap); the clamps keep the longer last day in its own year.
    const int64_t cycles = n / 146097;
    n -= cycles * 146097;
    const int64_t centuries = std::min<int64_t>(n / 36524, 3);
    n -= centuries * 36524;
    const int64_t blocks = n / 1461;
    n -= blocks * 1461;
    const int64_t years = std::min<int64_t>(n / 365, 3);
    n -= years * 365;
    const int year = static_cast<int>(cycles * 400 + centuries * 100 + blocks * 4 + years) + 1;
    // Days of the year before each month; no month is longer than 31 days, so n / 31 is at
    // most one month short.
    static constexpr int kBefore[2][13] = {
        {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
        {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366}};
    const int* before = kBefore[isLeapYear(year) ? 1 : 0];
    int month = static_cast<int>(n / 31) + 1;
    if (n >= before[month])
        ++month;
    p.year = year;
    p.month = month;
    p.day = static_cast<int>(n) - before[month - 1] + 1;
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

namespace {

void appendDateTime(std::string& out, TDateTime value, char dateSeparator, char between, bool zulu)
{
    const DateTimeParts p = decodeDateTime(value);
    char buf[24];
    auto two = [&](int at, int v) {
        buf[at] = static_cast<char>('0' + v / 10 % 10);
        buf[at + 1] = static_cast<char>('0' + v % 10);
    };
    two(0, p.year / 100);
    two(2, p.year % 100);
    buf[4] = dateSeparator;
    two(5, p.month);
    buf[7] = dateSeparator;
    two(8, p.day);
    buf[10] = between;
    two(11, p.hour);
    buf[13] = ':';
    two(14, p.minute);
    buf[16] = ':';
    two(17, p.second);
    buf[19] = 'Z';
    out.append(buf, zulu ? 20 : 19);
}

} // namespace

void appendLogDateTime(std::string& out, TDateTime value)
{
    appendDateTime(out, value, '/', ' ', false);
}

void appendIsoDateTime(std::string& out, TDateTime value)
{
    appendDateTime(out, value, '-', 'T', true);
}

std::string formatLogDateTime(TDateTime value)
{
    std::string out;
    appendLogDateTime(out, value);
    return out;
}

std::string formatIsoDateTime(TDateTime value)
{
    std::string out;
    appendIsoDateTime(out, value);
    return out;
}

} // namespace corvanta
