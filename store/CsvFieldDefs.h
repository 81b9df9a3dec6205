#pragma once
// The field definition string of the CSV data set: "NAME:<type letter><length>" items, one per
// field and column, e.g. "GPS_DATETIME:@,EW:$1,ALTITUDE:%".
#include <string>
#include <string_view>
#include <vector>

namespace corvanta {

enum class CsvFieldType { String, WideString, Integer, Float, Boolean, DateTime, Date, Time };

// How a column's text is read and written.
enum class CsvColumnKind { Text, WideText, Number, DateTimeText, DateText, TimeText, HexTime };

struct CsvFieldDefinition {
    std::string name;
    char letter = '$'; // the type letter
    CsvFieldType type = CsvFieldType::String;
    CsvColumnKind kind = CsvColumnKind::Text;
    int size = 0;       // text and wide text only
    int recordSize = 0; // what the field counts towards the 2048-character record
};

constexpr int kCsvRecordCapacity = 2048;
constexpr int kCsvDefaultTextLength = 80;

// Where a definition string comes from.
enum class CsvDefsSource {
    // Given by the program. Its names are written into the header line, so a name that line
    // cannot give back is refused: one holding a line break, a double quote or the separator,
    // one starting or ending with a blank or a tab, and one equal to another but for case.
    Given,
    // A file's header line, whose part i is column i: split at the separator only. It is written
    // back as the line it was, so its names may hold the line breaks it held in quotes.
    HeaderLine,
    // A file's header line that is itself a definition string, written back as it was.
    ExtendedHeaderLine,
};

// Reads a definition string, split at separator when it holds one (always for a header line),
// else at ",". Throws the named data set errors (fileName in front) for an unknown type letter or
// an empty or refused name, ERangeError for more than 120 items, and a plain std::runtime_error
// when the record sizes pass 2048.
std::vector<CsvFieldDefinition> ParseCsvFieldDefs(std::string_view defs, char separator,
                                                  const std::string& fileName,
                                                  CsvDefsSource source = CsvDefsSource::Given);

int CsvRecordSize(const std::vector<CsvFieldDefinition>& defs);

// Splits at separator with no quoting; every part kept, empty ones included.
std::vector<std::string_view> SplitPlain(std::string_view text, char separator);

} // namespace corvanta
