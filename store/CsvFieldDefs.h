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

// Reads a definition string, split at separator when it holds one (or separatorOnly), else at
// ",". Throws the named data set errors (fileName in front) for an unknown type letter or an
// empty name, ERangeError for more than 120 items, and a plain std::runtime_error when the record
// sizes pass 2048.
std::vector<CsvFieldDefinition> ParseCsvFieldDefs(std::string_view defs, char separator,
                                                  const std::string& fileName,
                                                  bool separatorOnly = false);

int CsvRecordSize(const std::vector<CsvFieldDefinition>& defs);

// Splits at separator with no quoting; every part kept, empty ones included.
std::vector<std::string_view> SplitPlain(std::string_view text, char separator);

} // namespace corvanta
