/*
 * Turns one comma-separated log line into a TrackRecord in a single pass. read splits the line
 * eight bytes at a time and gives up on quotes or on too many fields. dateTime reuses the previous
 * line's date when only the time changes, with m_dateText and m_date carrying that date from one
 * call to the next.
 */
#include "TrackLineReader.h"

#include "ByteScan.h"
#include "JvCsvParse.h"

#include <cstdint>
#include <cstring>

namespace corvanta {
namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool readFloat(std::string_view t, double& value)
{
    return TryFilteredTextToFloat(t, value);
}

// "[sign]digits" of at most nine digits; anything else goes to the integer reader.
std::optional<int32_t> readInteger(std::string_view t)
{
    size_t i = !t.empty() && (t[0] == '-' || t[0] == '+') ? 1 : 0;
    // An empty number, a sign alone or more than nine digits goes to TryStrToInt; nine digits
    // reach at most 999,999,999, so the sum below cannot overflow int32_t.
    if (i == t.size() || t.size() - i > 9)
        return TryStrToInt(t);
    int32_t v = 0;
    for (; i < t.size(); ++i) {
        if (!isDigit(t[i]))
            return TryStrToInt(t);
        v = v * 10 + (t[i] - '0');
    }
    return t[0] == '-' ? -v : v;
}

int twoDigits(const char* p)
{
    return (p[0] - '0') * 10 + (p[1] - '0');
}

} // namespace

// The log's "yyyy/mm/dd hh:nn:ss" with the date of the line before: only the time of day is
// read, and the value made as the date-time encoder makes it. Anything else is read in full.
TDateTime TrackLineReader::dateTime(std::string_view t)
{
    // The first ten bytes must equal the cached date text byte for byte, so a new date or a
    // changed separator takes the full parse.
    const bool sameDate = t.size() == 19 && std::memcmp(t.data(), m_dateText, 10) == 0 &&
                          t[10] == ' ' && (t[13] == ':' || t[13] == '-') &&
                          (t[16] == ':' || t[16] == '-') && isDigit(t[11]) && isDigit(t[12]) &&
                          isDigit(t[14]) && isDigit(t[15]) && isDigit(t[17]) && isDigit(t[18]);
    if (sameDate) {
        const int hour = twoDigits(&t[11]), minute = twoDigits(&t[14]), second = twoDigits(&t[17]);
        // Example: 12:30:05 adds 45,005,000 ms over kMSecsPerDay to the cached date; an hour past
        // 23 or a minute or second past 59 falls through to the full parse.
        if (hour <= 23 && minute <= 59 && second <= 59)
            return m_date + (hour * 3600000.0 + minute * 60000.0 + second * 1000.0) / kMSecsPerDay;
    }
    const TDateTime value = ParseCsvDateTime(t);
    // A date of the log's own shape and range is kept for the lines that follow.
    if (t.size() == 19 && (t[4] == '/' || t[4] == '-') && (t[7] == '/' || t[7] == '-')) {
        bool digits = true;
        for (int p : {0, 1, 2, 3, 5, 6, 8, 9})
            digits = digits && isDigit(t[static_cast<size_t>(p)]);
        if (digits) {
            const int year = twoDigits(&t[0]) * 100 + twoDigits(&t[2]);
            const auto date = year >= 1900 && year <= 3999
                                  ? tryEncodeDateTime(year, twoDigits(&t[5]), twoDigits(&t[8]))
                                  : std::nullopt;
            if (date) {
                std::memcpy(m_dateText, t.data(), 10);
                m_date = *date;
            }
        }
    }
    return value;
}

bool TrackLineReader::read(std::string_view line, TrackRecord& r)
{
    if (line.size() > kMaxCsvLine)
        return false;
    std::string_view f[TrackFieldCount];
    int count = 0;
    size_t start = 0;
    for (size_t at = 0; at < line.size(); at += 8) {
        const uint64_t word = byte_scan::load(line.data() + at, line.size() - at);
        // Any double quote sends the whole line to the general parser.
        if (byte_scan::matches(word, '"'))
            return false;
        // Each turn clears the lowest set bit of the comma mask, so the commas of one word are
        // taken in order.
        for (uint64_t commas = byte_scan::matches(word, ','); commas; commas &= commas - 1) {
            // A twelfth comma would start a thirteenth field, so such a line is refused.
            if (count == TrackFieldCount - 1)
                return false;
            const size_t i = at + byte_scan::firstIndex(commas);
            f[count++] = trimBlanks(line.substr(start, i - start));
            start = i + 1;
        }
    }
    // The text after the last comma is the final field; fields the line never reaches stay empty
    // views and are read as absent.
    f[count] = trimBlanks(line.substr(start));

    double d;
    // A parsed date-time of 1 or less leaves the field null.
    if (!f[GPS_DATETIME].empty())
        if (const TDateTime v = dateTime(f[GPS_DATETIME]); v > 1)
            r.setGpsDateTime(v);
    if (readFloat(f[LONGITUDE], d))
        r.setLongitude(d);
    r.setEw(f[EW]);
    if (readFloat(f[LATITUDE], d))
        r.setLatitude(d);
    r.setNs(f[NS]);
    if (const auto v = readInteger(f[ALTITUDE]))
        r.setAltitude(*v);
    if (readFloat(f[SPEED], d))
        r.setSpeed(d);
    if (const auto v = readInteger(f[MODE]))
        r.setMode(*v);
    if (const auto v = readInteger(f[JOURNEY_INDEX]))
        r.setJourneyIndex(*v);
    if (!f[PATH].empty())
        r.setPath(f[PATH]);
    if (!f[FILENAME].empty())
        r.setFileName(f[FILENAME]);
    if (!f[RESERVED].empty())
        r.setReserved(f[RESERVED]);
    return true;
}

} // namespace corvanta
