#pragma once
// Text routines of the track log reader: a field's text to its value. None of them fails on
// bad text: a text that does not convert gives no value.
#include "DateTime.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace corvanta {

// The class library's conversion error ("'%s' is not a valid floating point value").
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The data set's own errors; the named ones carry "file: " in front of the message.
class EDatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EJvCsvDataSetError : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};
// A duplicate key refused by a post.
class EJvCsvKeyError : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};
// Too many columns in a line or in the field definitions.
class ERangeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// An existing file that cannot be opened.
class EFOpenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

constexpr size_t kCsvReadBlock = 8192;
constexpr size_t kMaxCsvLine = 16382; // characters; one more fails
constexpr int kMaxCsvColumns = 120;
constexpr size_t kCsvTextCapacity = 2048; // characters a text field's value holds at most

// The named form of a data set error: "file: message".
[[noreturn]] void throwNamedCsvError(const std::string& fileName, const std::string& message);

// "JvCsvData - Internal Limit of MAXCOLUMNS (120) reached. CSV Data has too many columns"
[[noreturn]] void throwTooManyColumns();

// Names compare without case (ASCII letters).
bool SameTextNoCase(std::string_view a, std::string_view b);

// The text without its trailing CR and LF characters.
inline std::string_view WithoutLineEnds(std::string_view text)
{
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// "CSV string is too long: <first 40 characters>..."
[[noreturn]] void throwLineTooLong(std::string_view line);

// The lines of a text as the file reader finds them: CR, LF or CR LF outside double quotes end a
// line (with backslash escapes a backslash inside quotes escapes the next character); each line
// without its trailing CR and LF. A line end at the end of the text starts no further line.
std::vector<std::string> SplitCsvText(std::string_view text, bool backslash);

// How many double quotes close what a line leaves open for the file reader: 0 when its quotes
// are balanced, 2 when a backslash escape is pending inside them, else 1.
int QuotesLeftOpen(std::string_view line, bool backslash);

// Makes a row's text a line that the file reader reads back as it is: a double quote it leaves
// open is closed, so that it does not join the lines after it. A text that would then pass the
// line limit fails with "CSV string is too long" and is left as it was.
void CloseCsvLine(std::string& text, bool backslash);

// Field starts of one line: field 0 at 0, field i after the i-th separator outside quotes.
struct CsvFieldStarts {
    std::array<uint16_t, kMaxCsvColumns + 1> start;
    int count = 0;
};

// Finds the field starts of a line (at most kMaxCsvLine characters). Inside double quotes, two
// double quotes stand for one and, with backslash escapes, a backslash escapes the next
// character. Throws ERangeError at the 120th separator outside quotes.
// Inline: the track log's load calls both for every line with a fixed separator.
inline void SplitCsvLine(std::string_view line, char separator, bool backslash,
                         CsvFieldStarts& fields);

// The trimmed text of field i of a split line; empty when the line has fewer fields.
inline std::string_view CsvFieldText(std::string_view line, const CsvFieldStarts& fields, int i);

// Blanks and tabs off both ends.
inline std::string_view trimBlanks(std::string_view text)
{
    size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t'))
        ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t'))
        --e;
    return text.substr(b, e - b);
}

// Drops the enclosing double quotes; inside, two double quotes stand for one. With backslash
// escapes instead a backslash escapes the next character, "\n", "\r", "\s" and "\t" standing for
// LF, CR, a blank and a tab. A text without enclosing quotes is returned as it is.
std::string DequoteText(std::string_view text, bool backslash = false);

// Keeps only signs, digits, "E", "e" and the decimal separator, then reads what is left as a
// complete number. separator ' ' means ".".
bool TryFilteredTextToFloat(std::string_view text, double& value, char separator = '.');
double FilteredTextToFloatDef(std::string_view text, double defaultValue, char separator = '.');
double FilteredTextToFloat(std::string_view text, char separator = '.'); // throws EConvertError

// Optional sign, then decimal digits, or hexadecimal digits after "$", "x", "X", "0x" or "0X";
// the value must fit a signed 32-bit integer.
std::optional<int32_t> TryStrToInt(std::string_view text);

// "yyyy/mm/dd hh:nn:ss" with "-" also allowed between the parts and the time parts optional
// from the end; 0 when the text fails.
TDateTime ParseCsvDateTime(std::string_view text);
TDateTime ParseCsvDate(std::string_view text); // 0 when the text fails
TDateTime ParseCsvTime(std::string_view text); // -1 when the text fails
TDateTime HexTimeToDateTime(std::string_view text, int32_t correction);

// Field values as the data set writes them.
std::string CsvFloatToStr(double value, char decimalSeparator); // up to 15 significant digits
std::string FormatCsvDate(TDateTime value);                     // "yyyy-mm-dd"
std::string FormatCsvTime(TDateTime value);                     // "hh:nn:ss"
std::string FormatCsvDateTime(TDateTime value);                 // "yyyy-mm-dd hh:nn:ss"
// Eight hexadecimal digits of the whole seconds since 1970-01-01 00:00:00 less correction;
// nothing when they do not fit a signed 32-bit number.
std::optional<std::string> DateTimeToHexTime(TDateTime value, int32_t correction);

inline void SplitCsvLine(std::string_view line, char separator, bool backslash,
                         CsvFieldStarts& fields)
{
    fields.start[0] = 0;
    fields.count = 1;
    bool inQuotes = false, escaped = false;
    const size_t n = line.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = line[i];
        if (escaped) {
            escaped = false;
            continue;
        }
        if (inQuotes &&
            ((backslash && c == '\\') || (c == '"' && i + 1 < n && line[i + 1] == '"'))) {
            escaped = true;
            continue;
        }
        if (c == '"') {
            inQuotes = !inQuotes;
        } else if (c == separator && !inQuotes) {
            if (fields.count == kMaxCsvColumns)
                throwTooManyColumns();
            fields.start[static_cast<size_t>(fields.count++)] = static_cast<uint16_t>(i + 1);
        }
    }
}

inline std::string_view CsvFieldText(std::string_view line, const CsvFieldStarts& fields, int i)
{
    if (i >= fields.count)
        return {};
    const size_t b = std::min<size_t>(fields.start[static_cast<size_t>(i)], line.size());
    const size_t e =
        i + 1 < fields.count
            ? std::min<size_t>(fields.start[static_cast<size_t>(i) + 1] - 1u, line.size())
            : line.size();
    return trimBlanks(line.substr(b, e - std::min(b, e)));
}

} // namespace corvanta
