#pragma once
// Date-times as the log and every export count them: days since 1899-12-30 00:00, the time of
// day as the fraction. One module encodes, decodes and formats them so that no text depends on
// the C or Qt locale.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvanta {

using TDateTime = double;

constexpr double kSecondsPerDay = 86400.0;
constexpr double kMSecsPerDay = 86400000.0;

struct DateTimeParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, msec = 0;
};

bool isValidDate(int year, int month, int day);
// Empty when the date or time is impossible.
std::optional<TDateTime> tryEncodeDateTime(int year, int month, int day, int hour = 0,
                                           int minute = 0, int second = 0, int msec = 0);
// Throws std::invalid_argument on an impossible date or time.
TDateTime encodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                         int msec = 0);
// Rounded to the millisecond. The date of a negative value is its whole days truncated toward
// zero and its time the absolute fraction: -0.25 is 1899-12-30 06:00, -1.25 is 1899-12-29 06:00.
// A value outside the years 1 to 9999 (or NaN) decodes as 1899-12-30 00:00.
DateTimeParts decodeDateTime(TDateTime value);
// The value moved by a number of hours as date arithmetic does, across midnight and
// 1899-12-30 alike (a plain sum would move a negative value's time of day backwards).
TDateTime addHours(TDateTime value, double hours);

// Pattern letters: yyyy yy mm m dd d hh h nn n ss s zzz; "mm" right after an hour reads as
// minutes; a text in double or single quotes is copied as it stands; every other character too.
std::string formatDateTime(std::string_view pattern, TDateTime value);

// "yyyy/mm/dd hh:nn:ss", the log's own layout.
std::string formatLogDateTime(TDateTime value);
// "yyyy-mm-ddThh:nn:ssZ", as the GPX points and the KMZ placemarks carry it.
std::string formatIsoDateTime(TDateTime value);
// The same two texts appended to out, for loops over a million records.
void appendLogDateTime(std::string& out, TDateTime value);
void appendIsoDateTime(std::string& out, TDateTime value);

} // namespace corvanta
