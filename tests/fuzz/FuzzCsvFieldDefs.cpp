// The CSV data set's field definition string: any text gives definitions within the limits, whose
// names the header line gives back as they are, or fails with the data set's own errors; and a
// file whose header row is taken as the definitions, written back, reads again as the same
// columns and rows, and writes back the same bytes. Input: a separator choice, a flags byte (1:
// the header is an extended one), then the file; its first line is the definition string.
#include "CsvFieldDefs.h"
#include "FuzzCsvDataSet.h"
#include "FuzzScratch.h"

using namespace corvanta;
using namespace corvanta::fuzz;

namespace {

void checkGrammar(std::string_view defs, char separator)
{
    std::vector<CsvFieldDefinition> parsed;
    try {
        parsed = ParseCsvFieldDefs(defs, separator, "f.csv");
    } catch (const std::runtime_error&) {
        return; // the data set's errors, the range error and the plain record-size error
    }
    check(!parsed.empty() && parsed.size() <= static_cast<size_t>(kMaxCsvColumns));
    check(CsvRecordSize(parsed) <= kCsvRecordCapacity);
    for (size_t i = 0; i < parsed.size(); ++i) {
        const CsvFieldDefinition& d = parsed[i];
        const bool text = d.type == CsvFieldType::String || d.type == CsvFieldType::WideString;
        check(!d.name.empty() && d.recordSize >= 0 && (text ? d.size > 0 : d.size == 0));
        // The header line gives each name back, and only that name.
        check(d.name.find_first_of(std::string{'\r', '\n', '"', separator}) == std::string::npos);
        check(trimBlanks(d.name) == d.name);
        for (size_t j = 0; j < i; ++j)
            check(!SameTextNoCase(parsed[j].name, d.name));
    }
}

// Opens a file with its header as the definitions and saves it as copy; false when the open
// fails.
bool readAndSave(const std::string& file, char separator, bool extended, const std::string& copy,
                 std::string& seen)
{
    TJvCsvDataSet ds;
    ds.SetSeparator(separator);
    ds.ExtendedHeaderInfo = extended;
    try {
        ds.OpenCsvFile(file);
    } catch (const std::runtime_error&) {
        return false;
    }
    seen = snapshot(ds);
    ds.SaveCsvToFile(copy);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const char separator = csvSeparator(data[0]);
    const bool extended = data[1] & 1;
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    checkGrammar(text.substr(0, text.find_first_of("\r\n")), separator);
    checkGrammar(text, separator);

    const std::string file = writeScratch("defs.csv", data + 2, size - 2);
    const std::string copy = scratchFile("defs-copy.csv"), again = scratchFile("defs-again.csv");
    std::string first, second;
    if (!readAndSave(file, separator, extended, copy, first))
        return 0;
    const bool readAgain = readAndSave(copy, separator, extended, again, second);
    if (!readAgain || first != second || readScratch(copy) != readScratch(again)) {
        for (const std::string& part :
             {std::string("first read:\n"), first, std::string("\nwritten:\n"), readScratch(copy),
              std::string("\nread again:\n"), second, std::string("\nwritten again:\n"),
              readScratch(again)})
            std::fwrite(part.data(), 1, part.size(), stderr);
    }
    check(readAgain && first == second);
    check(readScratch(copy) == readScratch(again));
    return 0;
}
