/*
 * Converts the logger's memory lines for the download. convertLine finds the first seven comma
 * fields and moves the time in field 0 through a day count: daysFromCivil there, civilFromDays
 * back. For units 1 and 2 it also turns field 5 into feet and field 6 into miles or nautical miles
 * per hour. Any step that cannot read its field returns the line as it came.
 */
#include "LoggerEmulation.h"

#include "../CheckedConvert.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace gps_dl {

using corvanta::checkedTrunc;
namespace {

constexpr double kKmPerMile = 1.609344;
constexpr double kNauticalPerMile = 0.8684; // the factor the program's distances use
constexpr double kMetresPerFoot = 0.3048;
// A shift of more than ten thousand years leaves the calendar from any logged time.
constexpr int64_t kLongestShift = 10000LL * 366 * 86400;

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // Counts years from March, so a leap day ends its year; 146097 is the day count of 400
    // Gregorian years. Worked: 1970-01-01 gives y 1969, era 4, yoe 369, doy 306, doe 135080, and
    // 584388 + 135080 - 719468 = 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d)
{
    // The inverse of daysFromCivil, again with March-based years, and with eras that round down
    // for days before year 0.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp + (mp < 10 ? 3 : -9);
    y = yoe + era * 400 + (m <= 2);
}

bool readDigits(std::string_view text, size_t pos, size_t count, int64_t& value)
{
    value = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// "yyyy/mm/dd hh:nn:ss" moved by offsetSeconds; empty when the text is not such a time.
std::string shiftTime(std::string_view text, int64_t offsetSeconds)
{
    if (text.size() != 19 || text[4] != '/' || text[7] != '/' || text[10] != ' ' ||
        text[13] != ':' || text[16] != ':')
        return {};
    int64_t y, mo, d, h, mi, s;
    if (!readDigits(text, 0, 4, y) || !readDigits(text, 5, 2, mo) || !readDigits(text, 8, 2, d) ||
        !readDigits(text, 11, 2, h) || !readDigits(text, 14, 2, mi) || !readDigits(text, 17, 2, s))
        return {};
    // Only ranges are checked: a day past the month's end, such as 02/30, carries into the next
    // month through the day count.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59)
        return {};
    int64_t total = (daysFromCivil(y, mo, d) * 24 + h) * 3600 + mi * 60 + s + offsetSeconds;
    // Floors the day for times before 1970: total -1 gives day -1 and secs 86399, that is
    // 1969/12/31 23:59:59.
    int64_t days = total >= 0 ? total / 86400 : -((-total + 86399) / 86400);
    int64_t secs = total - days * 86400;
    civilFromDays(days, y, mo, d);
    // The text has room for four year digits only; beyond them empty is returned and convertLine
    // keeps the line.
    if (y < 0 || y > 9999)
        return {};
    char out[96];
    std::snprintf(out, sizeof out, "%04lld/%02lld/%02lld %02lld:%02lld:%02lld",
                  static_cast<long long>(y), static_cast<long long>(mo), static_cast<long long>(d),
                  static_cast<long long>(secs / 3600), static_cast<long long>(secs / 60 % 60),
                  static_cast<long long>(secs % 60));
    return out;
}

bool parseNumber(std::string_view text, double& value)
{
    if (text.empty())
        return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

std::string fixed2(double value)
{
    std::array<char, 64> buf{};
    const auto result =
        std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, 2);
    return std::string(buf.data(), result.ptr);
}

} // namespace

std::optional<std::string> loggerFolder()
{
    const char* dir = std::getenv(kLoggerDirVariable);
    if (!dir || !*dir)
        return std::nullopt;
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec))
        return std::nullopt;
    return std::string(dir);
}

std::string convertLine(const std::string& line, int32_t unit, double offsetHours)
{
    // The fields touched are the first seven; the rest of the line (photo names) passes as is.
    std::array<size_t, 8> start{};
    size_t fields = 1;
    for (size_t i = 0; i < line.size() && fields < start.size(); ++i) {
        if (line[i] == '"')
            return line;
        if (line[i] == ',')
            start[fields++] = i + 1;
    }
    if (fields < start.size())
        return line;
    auto field = [&](size_t i) {
        return std::string_view(line).substr(start[i], start[i + 1] - 1 - start[i]);
    };

    // Hours become whole seconds, rounded. Bounding the shift by kLongestShift keeps shiftTime's
    // sum inside int64.
    const std::optional<int64_t> offset = checkedTrunc<int64_t>(std::round(offsetHours * 3600.0));
    if (!offset || *offset > kLongestShift || *offset < -kLongestShift)
        return line;
    const std::string time = shiftTime(field(0), *offset);
    if (time.empty())
        return line;
    std::string altitude(field(5));
    std::string speed(field(6));
    // Other units keep the logger's metres and km/h, and a field that does not parse keeps its
    // text. For unit 1, altitude 100 gives 328 feet and speed 36 gives 22.37.
    if (unit == 1 || unit == 2) {
        double metres = 0, kmh = 0;
        if (parseNumber(altitude, metres))
            if (const auto feet = checkedTrunc<long long>(std::round(metres / kMetresPerFoot)))
                altitude = std::to_string(*feet);
        if (parseNumber(speed, kmh))
            speed = fixed2(unit == 1 ? kmh / kKmPerMile : kmh / kKmPerMile * kNauticalPerMile);
    }
    // Between the new time and the altitude comes the line's own text from the comma after field 0
    // to the comma before field 5. After the speed comes everything from the comma after field 6.
    std::string out = time;
    out.append(line, start[0] + field(0).size(), start[5] - start[0] - field(0).size());
    out += altitude;
    out += ',';
    out += speed;
    out.append(line, start[7] - 1, std::string::npos);
    return out;
}

int32_t memoryUsePercent(int64_t records, int64_t capacity)
{
    // Truncates: 250 of 100000 gives 0 and 50000 gives 50; records at or over capacity give 100.
    if (capacity <= 0 || records <= 0)
        return 0;
    if (records >= capacity)
        return 100;
    return static_cast<int32_t>(records * 100 / capacity);
}

} // namespace gps_dl
