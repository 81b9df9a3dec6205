/*
 * Turns a field definition string into CsvFieldDefinition records. SplitPlain cuts the string into
 * items, and each item is trimmed and split at its first colon (or semicolon) into a name and an
 * optional type part. The type letter is looked up in kLetters to give the field type, the column
 * kind and the size the field counts towards the record. Names from a program-given string are
 * checked against the header line they will be written into, and the running record size is
 * checked against the capacity after every item.
 */
#include "CsvFieldDefs.h"

#include "JvCsvParse.h"

#include <algorithm>

namespace corvanta {
namespace {

// One type letter's meaning: the field type, how its column text is read, and its fixed share of
// the record.
struct LetterInfo {
    char letter;
    CsvFieldType type;
    CsvColumnKind kind;
    int recordSize; // -1: the length
};

// Searched by the first character after the colon. '#' and '-' both give hex-encoded date-times,
// and a character not listed here is refused.
constexpr LetterInfo kLetters[] = {
    {'$', CsvFieldType::String, CsvColumnKind::Text, -1},
    {'~', CsvFieldType::WideString, CsvColumnKind::WideText, -1},
    {'%', CsvFieldType::Integer, CsvColumnKind::Number, 5},
    {'&', CsvFieldType::Float, CsvColumnKind::Number, 5},
    {'!', CsvFieldType::Boolean, CsvColumnKind::Number, 1},
    {'@', CsvFieldType::DateTime, CsvColumnKind::DateTimeText, 20},
    {'/', CsvFieldType::Date, CsvColumnKind::DateText, 10},
    {'*', CsvFieldType::Time, CsvColumnKind::TimeText, 10},
    {'#', CsvFieldType::DateTime, CsvColumnKind::HexTime, 10},
    {'-', CsvFieldType::DateTime, CsvColumnKind::HexTime, 10},
};

int lengthOf(std::string_view text)
{
    // The length is read from at most the first 80 characters, and text that TryStrToInt does not
    // convert gives the default length. For example "1" from "EW:$1" gives 1, and "x" gives the
    // default.
    const auto v = TryStrToInt(text.substr(0, 80));
    // A length below 1 would make a text field that holds nothing and shrink the record sum.
    return v && *v > 0 ? *v : kCsvDefaultTextLength;
}

// Whether a given name, written into the header line, reads back as that name and no other: the
// header is read as a line, split at the separator without quoting, its parts trimmed of blanks
// and tabs and matched to the names without case.
bool headerCarries(std::string_view name, char separator,
                   const std::vector<CsvFieldDefinition>& before)
{
    // A blank or tab at either end shows as trimBlanks returning a shorter view. Such a name, or
    // one holding a line break, a quote or the separator, would read back from the header as a
    // different name.
    if (name.find_first_of(std::string{'\r', '\n', '"', separator}) != std::string_view::npos ||
        trimBlanks(name).size() != name.size())
        return false;
    // before holds the definitions already parsed from the same string, so a later name equal to
    // an earlier one but for case is refused.
    return std::none_of(before.begin(), before.end(), [&](const CsvFieldDefinition& d) {
        return SameTextNoCase(d.name, name);
    });
}

} // namespace

// Always returns at least one part: an empty text gives one empty part, and "a,,b" gives "a", ""
// and "b". The parts view text, so they are valid only while it is.
std::vector<std::string_view> SplitPlain(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(separator, from);
        parts.push_back(
            text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos)
            return parts;
        from = at + 1;
    }
}

std::vector<CsvFieldDefinition> ParseCsvFieldDefs(std::string_view defs, char separator,
                                                  const std::string& fileName, CsvDefsSource source)
{
    // A given string with no separator in it is split at commas. So with separator ';', the string
    // "A:$,B:%" still gives two items.
    const char splitAt =
        source == CsvDefsSource::HeaderLine || defs.find(separator) != std::string_view::npos
            ? separator
            : ',';
    const std::vector<std::string_view> items = SplitPlain(defs, splitAt);
    // The count is checked before any item is parsed, so an overlong string fails as a whole.
    if (items.size() > static_cast<size_t>(kMaxCsvColumns))
        throwTooManyColumns();
    std::vector<CsvFieldDefinition> result;
    int recordSize = 0;
    for (std::string_view item : items) {
        item = trimBlanks(item);
        CsvFieldDefinition def;
        size_t colon = item.find(':');
        if (colon == std::string_view::npos)
            colon = item.find(';');
        int length = kCsvDefaultTextLength;
        // An item without a colon or semicolon keeps these values: a text field of the default
        // length.
        const LetterInfo* info = &kLetters[0];
        if (colon == std::string_view::npos) {
            def.name = std::string(item);
        } else {
            def.name = std::string(item.substr(0, colon));
            const std::string_view rest = item.substr(colon + 1);
            // A type part that is empty or starts with 'A' to '}' has no type letter and is read
            // whole as a text length. A part starting with a digit, as in "NAME:20", goes to the
            // letter search instead and is refused there.
            if (rest.empty() || (rest[0] >= 'A' && rest[0] <= '}')) {
                length = lengthOf(rest); // no type letter: a text field
            } else {
                info = nullptr;
                // The search keeps the last match, and the letters in kLetters are all distinct,
                // so at most one can match.
                for (const LetterInfo& l : kLetters)
                    if (l.letter == rest[0])
                        info = &l;
                if (!info)
                    throwNamedCsvError(fileName,
                                       "Invalid field type character: " + std::string(1, rest[0]));
                length = lengthOf(rest.substr(1));
            }
        }
        // Only a given string has its names checked against the header line. Names from a file's
        // header are kept as they are.
        if (def.name.empty() ||
            (source == CsvDefsSource::Given && !headerCarries(def.name, separator, result)))
            throwNamedCsvError(fileName, "Unexpected error parsing CSV Field Definitions");
        def.letter = info->letter;
        def.type = info->type;
        def.kind = info->kind;
        // Letters with a fixed size ignore the written length and keep size 0, while text letters
        // use the length for both. For example "%12" counts 5 and "$12" counts 12.
        def.recordSize = info->recordSize < 0 ? length : info->recordSize;
        def.size = info->recordSize < 0 ? length : 0;
        recordSize += def.recordSize;
        // The check runs after each field, so parsing stops at the first field that takes the sum
        // past the capacity.
        if (recordSize > kCsvRecordCapacity)
            throw std::runtime_error(
                "Too many fields, or too many long string fields in this record. You "
                "must increase the internal record size of the CsvDataSet");
        result.push_back(std::move(def));
    }
    return result;
}

// Recomputes from finished definitions the same sum that ParseCsvFieldDefs checks while parsing.
int CsvRecordSize(const std::vector<CsvFieldDefinition>& defs)
{
    int sum = 0;
    for (const auto& d : defs)
        sum += d.recordSize;
    return sum;
}

} // namespace corvanta
