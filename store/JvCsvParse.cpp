/*
 * Converts between CSV text and values. It splits text into logical lines while keeping line
 * breaks inside quotes, removes quoting, reads numbers, integers, dates, times and hexadecimal
 * second counts, and writes dates, times, floats and hex times back. The readers report failure
 * through a return value instead of throwing: false, nothing, 0 or -1 depending on the reader.
 * Only FilteredTextToFloat and the helpers named for errors throw. The date-time reader first
 * tries a fixed-width shape in one step and falls back to the digit-part reader.
 */
#include "JvCsvParse.h"

#include "CheckedConvert.h"
#include "NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace corvanta {
namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// -1 marks a non-hex character, which both TryStrToInt and HexTimeToDateTime treat as failure.
int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

struct DatePart {
    // digits is the most digits a part may have, and low and high are an inclusive range.
    int digits, low, high;
    const char* separators; // empty: nothing may follow
};

// Reads parts in order by the rules shared by the date and time parsers. 'first' parts are
// always read; later ones only while at least two characters remain. False when the text fails.
bool readParts(std::string_view text, const DatePart* parts, int count, int alwaysRead, int* values)
{
    size_t pos = 0;
    for (int k = 0; k < count; ++k)
        values[k] = 0;
    for (int k = 0; k < count; ++k) {
        // pos can pass the end, since each part steps over one separator, so it is clamped before
        // the subtraction to keep the unsigned count from wrapping. For "12:30" read as a time,
        // the seconds part starts at pos 6 with nothing left, so it is not read and stays 0.
        if (k >= alwaysRead && text.size() - std::min(pos, text.size()) < 2)
            break;
        int value = 0;
        // A part may have fewer digits than its maximum when the text ends, so "1:5" reads hour 1.
        // A non-digit inside the first digits fails the whole text.
        for (int n = 0; n < parts[k].digits && pos < text.size(); ++n, ++pos) {
            if (!isDigit(text[pos]))
                return false;
            value = value * 10 + (text[pos] - '0');
        }
        if (pos < text.size() && pos != text.size() - 1) {
            bool allowed = false;
            for (const char* s = parts[k].separators; *s; ++s)
                allowed = allowed || text[pos] == *s;
            if (!allowed)
                return false;
        }
        if (value < parts[k].low || value > parts[k].high)
            return false;
        values[k] = value;
        // Steps over the separator, or past the end when none followed.
        ++pos;
    }
    return true;
}

// The power of ten of the first significant digit of a digit text with an optional ".".
int decimalMagnitude(std::string_view mantissa)
{
    const size_t point = std::min(mantissa.find('.'), mantissa.size());
    const size_t first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos)
        return 0;
    // For example, "123.4" gives point 3 and first 0, so 2, and "0.005" gives point 1 and first 4,
    // so -3. A text with no non-zero digit gives 0.
    return first < point ? static_cast<int>(point - first) - 1 : -static_cast<int>(first - point);
}

// Most number texts are a plain "[sign]digits[.digits]" of at most 15 digits, which the filter
// keeps as they are. Such a mantissa and a power of ten up to 1e22 are exact doubles, so one
// division gives the correctly rounded value, the same as the general reading below.
bool plainDecimal(std::string_view text, char separator, double& value)
{
    constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    size_t i = 0;
    // text[0] is read without a check because the only caller returns early on an empty text.
    const bool negative = text[0] == '-';
    if (text[0] == '+' || text[0] == '-')
        ++i;
    uint64_t mantissa = 0;
    int digits = 0, decimals = -1;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (isDigit(c)) {
            mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
            // A 16th digit could make the mantissa inexact as a double, so such texts go to the
            // general reading.
            if (++digits > 15)
                return false;
            if (decimals >= 0)
                ++decimals;
        } else if (c == separator && decimals < 0) {
            decimals = 0;
        } else {
            return false;
        }
    }
    if (digits == 0)
        return false;
    // "-12.50" gives mantissa 1250 and 2 decimals, so 1250 / 1e2 = 12.5, then negated. "12." has 0
    // decimals and divides by 1.
    const double v = static_cast<double>(mantissa) / kPowers[decimals < 0 ? 0 : decimals];
    value = negative ? -v : v;
    return true;
}

// The log's own "yyyy/mm/dd hh:nn:ss" read in one step; nothing when the text has another shape,
// which the general reading then takes.
std::optional<TDateTime> fullDateTime(std::string_view t)
{
    if (t.size() != 19 || (t[4] != '/' && t[4] != '-') || (t[7] != '/' && t[7] != '-') ||
        t[10] != ' ' || (t[13] != ':' && t[13] != '-') || (t[16] != ':' && t[16] != '-'))
        return std::nullopt;
    int v[6];
    constexpr int kStarts[] = {0, 5, 8, 11, 14, 17};
    for (int k = 0; k < 6; ++k) {
        int value = 0;
        for (int p = kStarts[k]; p < (k == 0 ? 4 : kStarts[k] + 2); ++p) {
            if (!isDigit(t[static_cast<size_t>(p)]))
                return std::nullopt;
            value = value * 10 + (t[static_cast<size_t>(p)] - '0');
        }
        v[k] = value;
    }
    // A text of the right shape but with a part out of range gives 0, the failed value, without
    // trying the general reading.
    if (v[0] < 1900 || v[0] > 3999 || v[1] < 1 || v[1] > 12 || v[2] < 1 || v[2] > 31 || v[3] > 23 ||
        v[4] > 59 || v[5] > 59)
        return 0.0;
    // tryEncodeDateTime fails on combinations the ranges allow, such as day 31 in a 30-day month,
    // and that also gives 0.
    return tryEncodeDateTime(v[0], v[1], v[2], v[3], v[4], v[5]).value_or(0);
}

// Dates use '/' or '-', times use ':' or '-', and a date-time separates the date from the time
// with a space. An empty separator list makes the last part accept no separator.
constexpr DatePart kDateTimeParts[] = {
    {4, 1900, 3999, "/-"}, {2, 1, 12, "/-"}, {2, 1, 31, " "},
    {2, 0, 23, ":-"},      {2, 0, 59, ":-"}, {2, 0, 59, ""},
};
constexpr DatePart kDateParts[] = {{4, 1900, 3999, "/-"}, {2, 1, 12, "/-"}, {2, 1, 31, ""}};
constexpr DatePart kTimeParts[] = {{2, 0, 23, ":-"}, {2, 0, 59, ":-"}, {2, 0, 59, ""}};

} // namespace

std::string DequoteText(std::string_view text, bool backslash)
{
    // A text that is not enclosed in quotes comes back unchanged.
    if (text.size() < 2 || text.front() != '"' || text.back() != '"')
        return std::string(text);
    std::string out;
    out.reserve(text.size() - 2);
    const std::string_view inner = text.substr(1, text.size() - 2);
    for (size_t i = 0; i < inner.size(); ++i) {
        const char c = inner[i];
        // In backslash mode "\n", "\r", "\s" and "\t" become newline, carriage return, space and
        // tab, and any other escaped character stands for itself. A trailing lone backslash is
        // kept.
        if (backslash) {
            if (c == '\\' && i + 1 < inner.size()) {
                const char next = inner[++i];
                out += next == 'n'   ? '\n'
                       : next == 'r' ? '\r'
                       : next == 's' ? ' '
                       : next == 't' ? '\t'
                                     : next;
            } else {
                out += c;
            }
            continue;
        }
        out += c;
        // Without backslashes a doubled quote stands for one: the inner text a""b gives a"b.
        if (c == '"' && i + 1 < inner.size() && inner[i + 1] == '"')
            ++i;
    }
    return out;
}

void throwNamedCsvError(const std::string& fileName, const std::string& message)
{
    throw EJvCsvDataSetError(fileName + ": " + message);
}

void throwTooManyColumns()
{
    throw ERangeError("JvCsvData - Internal Limit of MAXCOLUMNS (" +
                      std::to_string(kMaxCsvColumns) + ") reached. CSV Data has too many columns");
}

// Texts of different lengths differ at once. Otherwise bytes compare after ASCII lower-casing
// through tolower.
bool SameTextNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

void throwLineTooLong(std::string_view line)
{
    // Only the first 40 characters of the line go into the message.
    throw EJvCsvDataSetError("CSV string is too long: " + std::string(line.substr(0, 40)) + "...");
}

// Line breaks outside quotes end a line, and "\r\n" counts as one break. Breaks inside quotes stay
// in the line, and a backslash in backslash mode keeps the next quote from toggling. Two breaks in
// a row yield an empty string. A final line without a break is still kept.
std::vector<std::string> SplitCsvText(std::string_view text, bool backslash)
{
    std::vector<std::string> lines;
    bool inQuotes = false, escaped = false;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (escaped) {
            escaped = false;
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (inQuotes && backslash && c == '\\') {
            escaped = true;
        } else if (!inQuotes && (c == '\r' || c == '\n')) {
            lines.emplace_back(WithoutLineEnds(text.substr(start, i - start)));
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < text.size())
        lines.emplace_back(WithoutLineEnds(text.substr(start)));
    return lines;
}

int QuotesLeftOpen(std::string_view line, bool backslash)
{
    bool inQuotes = false, escaped = false;
    for (char c : line) {
        if (escaped)
            escaped = false;
        else if (c == '"')
            inQuotes = !inQuotes;
        else if (inQuotes && backslash && c == '\\')
            escaped = true;
    }
    // 0 means all quotes are closed and 1 means a quote is left open. 2 means the line also ends
    // on a backslash escape, which would consume the first added quote, so two quotes are needed.
    return !inQuotes ? 0 : escaped ? 2 : 1;
}

void CloseCsvLine(std::string& text, bool backslash)
{
    const auto open = static_cast<size_t>(QuotesLeftOpen(text, backslash));
    // Adding the closing quotes must not take the line past kMaxCsvLine.
    if (text.size() + open > kMaxCsvLine)
        throwLineTooLong(text);
    text.append(open, '"');
}

bool TryFilteredTextToFloat(std::string_view text, double& value, char separator)
{
    if (text.empty())
        return false;
    // A space separator stands for '.'.
    if (separator == ' ')
        separator = '.';
    // A text that holds '.' but not the configured separator is read with '.': with ','
    // configured, "1.5" still reads as 1.5.
    if (text.find('.') != std::string_view::npos && text.find(separator) == std::string_view::npos)
        separator = '.';
    if (plainDecimal(text, separator, value))
        return true;

    // The kept characters, normalised for the reader: "." as separator. Two more for the zeros
    // that complete a trailing "-" or separator.
    char stackBuf[96];
    std::string heap;
    char* s = stackBuf;
    // Two spare bytes for the zeros that may be appended below. Longer texts use the heap buffer.
    if (text.size() + 2 > sizeof stackBuf) {
        heap.resize(text.size() + 2);
        s = heap.data();
    }
    size_t len = 0;
    for (char c : text) {
        // Every character other than sign, digit, exponent letter or separator is dropped. With
        // ',' as the separator, "$ 12,50" filters to "12.50" and reads as 12.5.
        if (c == separator)
            s[len++] = '.';
        else if (c == '+' || c == '-' || isDigit(c) || c == 'E' || c == 'e')
            s[len++] = c;
    }
    if (len == 0)
        return false;
    // A trailing '-' becomes "-0" and a trailing separator becomes ".0", so "-" reads as -0 and
    // "5," with ',' reads as 5.
    if (s[len - 1] == '-')
        s[len++] = '0';
    if (s[len - 1] == '.')
        s[len++] = '0';

    // Grammar check: [sign] digits/one separator (at least one of them) [E [sign] digits].
    size_t i = 0;
    bool negative = false;
    if (s[i] == '+' || s[i] == '-')
        negative = s[i++] == '-';
    const size_t mantissaStart = i;
    bool digitOrSeparator = false, separatorSeen = false;
    for (; i < len; ++i) {
        if (isDigit(s[i])) {
            digitOrSeparator = true;
        } else if (s[i] == '.' && !separatorSeen) {
            separatorSeen = digitOrSeparator = true;
        } else {
            break;
        }
    }
    if (!digitOrSeparator)
        return false;
    const size_t mantissaEnd = i;
    int exponent = 0;
    if (i < len && (s[i] == 'E' || s[i] == 'e')) {
        ++i;
        bool expNegative = false;
        if (i < len && (s[i] == '+' || s[i] == '-'))
            expNegative = s[i++] == '-';
        // Digits that would bring the exponent to 500 or more are left unread, so i stays short of
        // len and the text fails. "1e500" stops at 50 and is rejected.
        while (i < len && isDigit(s[i]) && exponent * 10 + (s[i] - '0') < 500)
            exponent = exponent * 10 + (s[i++] - '0');
        if (expNegative)
            exponent = -exponent;
    }
    if (i != len)
        return false;

    // The mantissa ("5." and "." read as 5 and 0) with the exponent, read correctly rounded.
    double v = 0;
    const std::string_view mantissa(s + mantissaStart, mantissaEnd - mantissaStart);
    std::from_chars_result r;
    std::string withExponent;
    // A lone "." is only left as the mantissa when an exponent follows, as in ".e5". It reads as 0
    // without calling from_chars.
    if (mantissa == ".") {
        r = {mantissa.data() + 1, std::errc()};
    } else if (exponent == 0) {
        r = std::from_chars(mantissa.data(), mantissa.data() + mantissa.size(), v);
    } else {
        withExponent = std::string(mantissa) + 'e' + std::to_string(exponent);
        r = std::from_chars(withExponent.data(), withExponent.data() + withExponent.size(), v);
    }
    const char* expectedEnd = withExponent.empty() ? mantissa.data() + mantissa.size()
                                                   : withExponent.data() + withExponent.size();
    if (r.ec == std::errc::result_out_of_range) {
        // Too small rounds to zero; too large does not convert.
        if (decimalMagnitude(mantissa) + exponent > 0)
            return false;
        v = 0;
    } else if (r.ec != std::errc() || r.ptr != expectedEnd) {
        return false;
    }
    if (std::isinf(v))
        return false;
    value = negative ? -v : v;
    return true;
}

double FilteredTextToFloatDef(std::string_view text, double defaultValue, char separator)
{
    double v;
    return TryFilteredTextToFloat(text, v, separator) ? v : defaultValue;
}

double FilteredTextToFloat(std::string_view text, char separator)
{
    double v;
    if (!TryFilteredTextToFloat(text, v, separator))
        throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
    return v;
}

std::optional<int32_t> TryStrToInt(std::string_view text)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    bool hex = false;
    // "$", "x", "X" and "0x" all mark hexadecimal. A sign with no digits after it, or a prefix
    // with no digits after it, fails.
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i == text.size())
        return std::nullopt;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        const int d = hex ? hexValue(text[i]) : (isDigit(text[i]) ? text[i] - '0' : -1);
        if (d < 0)
            return std::nullopt;
        value = value * (hex ? 16 : 10) + d;
        // Stopping just past 2^31 keeps the 64-bit value from overflowing and still lets
        // "-2147483648" through. "2147483648" without a sign passes here but fails the 32-bit
        // range check below.
        if (value > 2147483648LL)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX || value < INT32_MIN)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

TDateTime ParseCsvDateTime(std::string_view text)
{
    if (const auto v = fullDateTime(text))
        return *v;
    int v[6];
    // Year and month are always read. Day and time parts are read only while at least two
    // characters remain, and those not read stay 0.
    if (!readParts(text, kDateTimeParts, 6, 2, v))
        return 0;
    return tryEncodeDateTime(v[0], v[1], v[2], v[3], v[4], v[5]).value_or(0);
}

TDateTime ParseCsvDate(std::string_view text)
{
    int v[3];
    // All three parts must be read, and failure gives 0, which valueOf treats as no value.
    if (!readParts(text, kDateParts, 3, 3, v))
        return 0;
    return tryEncodeDateTime(v[0], v[1], v[2]).value_or(0);
}

TDateTime ParseCsvTime(std::string_view text)
{
    int v[3];
    // -1 is the failure value because 0 is a valid time, midnight. "12:30" gives (12 * 3600 + 30 *
    // 60) / kSecondsPerDay.
    if (!readParts(text, kTimeParts, 3, 2, v))
        return -1;
    return (v[0] * 3600.0 + v[1] * 60.0 + v[2]) / kSecondsPerDay;
}

TDateTime HexTimeToDateTime(std::string_view text, int32_t correction)
{
    int64_t seconds = 0;
    bool ok = !text.empty();
    for (char c : text) {
        const int d = hexValue(c);
        // The test comes before each shift, so more than eight significant digits fail. Leading
        // zeros keep seconds at 0 and are accepted.
        if (d < 0 || seconds > 0xFFFFFFFLL) {
            ok = false;
            break;
        }
        seconds = seconds * 16 + d;
    }
    // Eight hexadecimal digits read as a signed 32-bit number.
    const int64_t value = ok ? static_cast<int32_t>(static_cast<uint32_t>(seconds)) : 0;
    const int64_t sum = value + correction;
    // A total of zero seconds or less since the Unix epoch yields 0 rather than a time at or
    // before it.
    if (sum <= 0)
        return 0;
    return encodeDateTime(1970, 1, 1) + static_cast<double>(sum) / kSecondsPerDay;
}

std::string CsvFloatToStr(double value, char decimalSeparator)
{
    std::string text = floatToStr(value);
    // The decimal point, if any, becomes the data set's separator, so TryFilteredTextToFloat with
    // the same separator reads the text back.
    std::replace(text.begin(), text.end(), '.', decimalSeparator);
    return text;
}

std::string FormatCsvDate(TDateTime value)
{
    // The '-' separators are ones the date readers accept, so formatted dates read back.
    return formatDateTime("yyyy-mm-dd", value);
}
std::string FormatCsvTime(TDateTime value)
{
    return formatDateTime("hh:nn:ss", value);
}
std::string FormatCsvDateTime(TDateTime value)
{
    return formatDateTime("yyyy-mm-dd hh:nn:ss", value);
}

std::optional<std::string> DateTimeToHexTime(TDateTime value, int32_t correction)
{
    // The 0.0005 s added before floor keeps a time stored slightly under a whole second from
    // losing that second.
    const long double seconds = std::floor(
        (static_cast<long double>(value) - encodeDateTime(1970, 1, 1)) * kSecondsPerDay + 0.0005L);
    const auto whole = checkedTrunc<int64_t>(seconds);
    if (!whole)
        return std::nullopt;
    // The correction is subtracted, undoing the one HexTimeToDateTime adds. A result outside int32
    // gives nothing.
    const auto corrected = checkedTrunc<int32_t>(static_cast<long double>(*whole - correction));
    if (!corrected)
        return std::nullopt;
    char text[9];
    // A negative value is written in two's complement, so -1 gives "FFFFFFFF", which
    // HexTimeToDateTime reads back as -1.
    std::snprintf(text, sizeof text, "%08X", static_cast<uint32_t>(*corrected));
    return std::string(text);
}

} // namespace corvanta
