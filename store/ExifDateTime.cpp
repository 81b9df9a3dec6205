/*
 * Reads the two date-time texts of photographs. exifCaptureTime takes a 19-character "YYYY:MM:DD
 * HH:MM:SS" capture time, counting characters rather than bytes, and returns 0 for anything it
 * cannot read. colonDateTime takes a looser colon-separated date with an optional time, and throws
 * ConvertError instead. Both finish through the date encoders, and colonDateTime also fails when
 * tryEncodeDateTime gives no value.
 */
#include "ExifDateTime.h"

#include <optional>
#include <string>
#include <vector>

namespace corvanta {
namespace {

// Where each character starts: a valid UTF-8 sequence is one character, so is a byte that
// starts none (Windows-1252 texts from older cameras).
std::vector<size_t> characterStarts(std::string_view text)
{
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size();) {
        starts.push_back(i);
        const auto c = static_cast<unsigned char>(text[i]);
        // The byte length comes from the lead byte: 110xxxxx gives two, 1110xxxx three and
        // 11110xxx four. Any other byte, including a stray continuation byte, is one byte long.
        const size_t length = c < 0x80         ? 1
                              : (c >> 5) == 6  ? 2
                              : (c >> 4) == 14 ? 3
                              : (c >> 3) == 30 ? 4
                                               : 1;
        bool valid = i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k)
            valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        // A lead byte without enough 10xxxxxx bytes after it counts as a one-byte character, and
        // the scan goes on at the next byte.
        i += valid ? length : 1;
    }
    return starts;
}

// Gives -1 for any character that is not a digit in base; only bases 10 and 16 are used.
int digitValue(char c, int base)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Leading blanks, an optional sign, then decimal digits, or hexadecimal ones after "$", "x" or
// "0x"; nothing may follow.
std::optional<long> wholeNumber(std::string_view part)
{
    size_t i = 0;
    // Only spaces are skipped, and only in front. So " 7" is 7, but "7 " gives no number.
    while (i < part.size() && part[i] == ' ')
        ++i;
    bool negative = false;
    if (i < part.size() && (part[i] == '+' || part[i] == '-'))
        negative = part[i++] == '-';
    int base = 10;
    if (i < part.size() && (part[i] == '$' || part[i] == 'x' || part[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < part.size() && part[i] == '0' &&
               (part[i + 1] == 'x' || part[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // An empty part, or a sign or hex prefix with no digits after it, gives no number.
    if (i == part.size())
        return std::nullopt;
    long value = 0;
    for (; i < part.size(); ++i) {
        const int d = digitValue(part[i], base);
        if (d < 0)
            return std::nullopt;
        // The parts exifCaptureTime passes hold at most four characters, so the value stays at
        // most four digits long.
        value = value * base + d;
    }
    return negative ? -value : value;
}

// Accepts one to four decimal digits with no sign or blank. For example "2024" is 2024, while
// "12345" and "1a" give nothing.
std::optional<int> digitsOnly(std::string_view text)
{
    if (text.empty() || text.size() > 4)
        return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Keeps every part, empty ones included, so ":" gives two empty parts.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

} // namespace

TDateTime exifCaptureTime(std::string_view text)
{
    const std::vector<size_t> starts = characterStarts(text);
    // Exactly 19 characters are required; any other count, an empty text included, gives 0.
    if (starts.size() != 19)
        return 0;
    // first is a 1-based character position, and the part runs to the start of character first +
    // count, or to the text's end. For example part(18, 2) covers characters 18 and 19.
    auto part = [&](size_t first, size_t count) {
        const size_t from = starts[first - 1];
        const size_t to =
            first - 1 + count < starts.size() ? starts[first - 1 + count] : text.size();
        return wholeNumber(text.substr(from, to - from));
    };
    // Characters 5, 8, 11, 14 and 17 are skipped and never checked, so "2024-05-06T07:08:09" reads
    // like the colon form.
    const std::optional<long> numbers[] = {part(1, 4),  part(6, 2),  part(9, 2),
                                           part(12, 2), part(15, 2), part(18, 2)};
    for (const auto& n : numbers) {
        // A field reading -1 also makes the result 0. Any other value goes to encodeDateTime
        // unchanged.
        if (!n || *n == -1)
            return 0;
    }
    return encodeDateTime(static_cast<int>(*numbers[0]), static_cast<int>(*numbers[1]),
                          static_cast<int>(*numbers[2]), static_cast<int>(*numbers[3]),
                          static_cast<int>(*numbers[4]), static_cast<int>(*numbers[5]));
}

TDateTime colonDateTime(std::string_view text)
{
    // fail always throws; its TDateTime return type only lets it stand in return statements.
    auto fail = [&]() -> TDateTime {
        throw ConvertError("'" + std::string(text) + "' is not a valid date and time");
    };
    std::string_view trimmed = text;
    while (!trimmed.empty() && trimmed.front() == ' ')
        trimmed.remove_prefix(1);
    while (!trimmed.empty() && trimmed.back() == ' ')
        trimmed.remove_suffix(1);
    // The date ends at the first blank, and the time starts after any further blanks. For example
    // "2024:5:6  7:08" gives date 2024, 5, 6 and time 7, 8, with seconds left 0.
    const size_t blank = trimmed.find(' ');
    const auto date = split(trimmed.substr(0, blank), ':');
    std::vector<std::string_view> time;
    if (blank != std::string_view::npos) {
        std::string_view rest = trimmed.substr(blank);
        while (!rest.empty() && rest.front() == ' ')
            rest.remove_prefix(1);
        time = split(rest, ':');
    }
    // The date needs three parts, and the time, when present, needs two or three.
    if (date.size() != 3 || (!time.empty() && time.size() != 2 && time.size() != 3))
        return fail();
    int numbers[6] = {0, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < date.size() + time.size(); ++i) {
        const auto n = digitsOnly(i < 3 ? date[i] : time[i - 3]);
        // The year may have up to four digits, but every other part must be at most 99. Month, day
        // and time ranges are left to tryEncodeDateTime.
        if (!n || (i > 0 && *n > 99))
            return fail();
        numbers[i] = *n;
    }
    const auto value =
        tryEncodeDateTime(numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]);
    return value ? *value : fail();
}

} // namespace corvanta
