// The CSV data set's round trip under every separator and quoting mode: rows written back read
// again as the same rows with the same values, under the settings they were written with.
// Input: a separator choice, a flags byte, then the body.
//   flags 1: EnquoteBackslash, 2: AlwaysEnquoteStrings, 4: AlwaysEnquoteFloats,
//         8: HasHeaderRow, 16: unique key on T, 32: the body up to 0x1D is a file to open
//         (else the data set starts empty), the rest edits.
// Edits: records split at 0x1E, each an action letter and its texts split at 0x1F: a (append),
// i (insert) and e (edit) with the values of the fields in definition order; f, l, n, p move
// (first, last, next, prior); d deletes, c cancels, s posts; h appends lines as rows (the first
// a header when there is a header row), and when that fails the data set is as it was; o searches,
// the first text naming the fields and the others their values (an empty one null).
#include "FuzzCsvDataSet.h"
#include "FuzzScratch.h"

#include <cstring>

using namespace corvanta;
using namespace corvanta::fuzz;

namespace {

// One field of each type; ";" stands for the colon where ":" is the separator.
std::string definitions(char separator)
{
    std::string defs;
    for (const char* item : {"T:$12", "N:%", "F:&", "B:!", "D:@", "A:/", "M:*", "H:#", "W:~12"}) {
        if (!defs.empty())
            defs += separator;
        defs += item;
        if (separator == ':')
            defs[defs.find(':', defs.size() - std::strlen(item))] = ';';
    }
    return defs;
}

struct Settings {
    char separator;
    uint8_t flags;
};

void configure(TJvCsvDataSet& ds, const Settings& s)
{
    ds.SetCsvFieldDef(definitions(s.separator));
    ds.SetSeparator(s.separator);
    ds.EnquoteBackslash = s.flags & 1;
    ds.AlwaysEnquoteStrings = s.flags & 2;
    ds.AlwaysEnquoteFloats = s.flags & 4;
    ds.HasHeaderRow = s.flags & 8;
    if (s.flags & 16) {
        ds.CsvKeyDef = "T";
        ds.CsvUniqueKeys = true;
    }
    ds.SavesChanges = false;
}

// The record being edited or inserted, every value of it.
std::string recordOf(TJvCsvDataSet& ds)
{
    std::string all;
    for (const CsvColumn& c : ds.Columns())
        all += valueText(ds.ReadFieldValue(c.def.name)) + "\x1f";
    return all + (ds.Changed() ? "changed" : "");
}

void setFields(TJvCsvDataSet& ds, std::string_view values)
{
    size_t column = 0;
    for (std::string_view v : SplitPlain(values, '\x1f')) {
        if (column >= ds.Columns().size())
            break;
        const std::string& name = ds.Columns()[column++].def.name;
        const std::string before = recordOf(ds);
        try {
            try {
                ds.SetFieldData(name, CsvValue(std::string(v)));
            } catch (const EConvertError&) {
                ds.SetFieldData(name, std::nullopt);
            }
        } catch (const EDatabaseError&) {
            // A line grown past the limit: refused whole, no field of the record emptied.
            check(recordOf(ds) == before);
            throw;
        }
    }
}

std::vector<std::string> texts(std::string_view values)
{
    std::vector<std::string> all;
    for (std::string_view v : SplitPlain(values, '\x1f'))
        all.emplace_back(v);
    return all;
}

// What a failed call leaves as it was: the header, the columns' positions, every row's text,
// the cursor, the changed mark and the state.
std::string stateOf(const TJvCsvDataSet& ds)
{
    std::string all = ds.HeaderRow() + "\x1d";
    for (const CsvColumn& c : ds.Columns())
        all += std::to_string(c.position) + ",";
    for (int row = 0; row < ds.CsvRecordCount(); ++row)
        all += "\x1e" + ds.RowText(row);
    return all + "\x1d" + std::to_string(ds.RowNumber()) + (ds.Changed() ? " changed " : " ") +
           std::to_string(static_cast<int>(ds.State()));
}

void appendLines(TJvCsvDataSet& ds, std::string_view values)
{
    const std::string before = stateOf(ds);
    try {
        ds.AppendStringsToRows(texts(values));
    } catch (const std::runtime_error&) {
        check(stateOf(ds) == before);
        throw;
    }
}

void locate(TJvCsvDataSet& ds, std::string_view values)
{
    const std::vector<std::string> given = texts(values);
    std::vector<std::optional<CsvValue>> wanted;
    for (size_t i = 1; i < given.size(); ++i)
        wanted.push_back(given[i].empty() ? std::nullopt : std::optional<CsvValue>(given[i]));
    ds.LocateRow(given[0], wanted);
}

void apply(TJvCsvDataSet& ds, std::string_view record)
{
    if (record.empty())
        return;
    const std::string_view values = record.substr(1);
    try {
        switch (record[0]) {
        case 'a':
            ds.Append();
            setFields(ds, values);
            break;
        case 'i':
            ds.Insert();
            setFields(ds, values);
            break;
        case 'e':
            ds.Edit();
            setFields(ds, values);
            break;
        case 'f':
            ds.First();
            break;
        case 'l':
            ds.Last();
            break;
        case 'n':
            ds.Next();
            break;
        case 'p':
            ds.FetchRow(CsvGetMode::Prior, false);
            break;
        case 'd':
            ds.DeleteRow();
            break;
        case 'c':
            ds.Cancel();
            break;
        case 's':
            ds.PostRow();
            break;
        case 'h':
            appendLines(ds, values);
            break;
        case 'o':
            locate(ds, values);
            break;
        default:
            break;
        }
    } catch (const EDatabaseError&) {
        // A refused key or header, no current row, not editing: the data set stays as it was.
    } catch (const ERangeError&) {
        // Too many fields in a line given as a row.
    }
}

std::string reread(const std::string& file, const Settings& s)
{
    TJvCsvDataSet again;
    configure(again, s);
    again.OpenCsvFile(file);
    return snapshot(again);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const Settings settings{csvSeparator(data[0]), data[1]};
    const std::string_view body(reinterpret_cast<const char*>(data + 2), size - 2);

    TJvCsvDataSet ds;
    configure(ds, settings);
    std::string_view edits = body;
    if (settings.flags & 32) {
        const std::string_view file = body.substr(0, body.find('\x1d'));
        edits = body.substr(std::min(body.size(), file.size() + 1));
        try {
            ds.OpenCsvFile(writeScratch("input.csv", reinterpret_cast<const uint8_t*>(file.data()),
                                        file.size()));
        } catch (const std::runtime_error&) {
            return 0;
        }
    } else {
        ds.LoadsFromFile = false;
        ds.Open();
    }
    for (std::string_view record : SplitPlain(edits, '\x1e'))
        apply(ds, record);
    apply(ds, "s"); // a record still pending is posted, or dropped when refused
    ds.Cancel();
    const std::string before = snapshot(ds);
    const std::string copy = scratchFile("copy.csv");
    ds.SaveCsvToFile(copy);
    const std::string after = reread(copy, settings);
    if (after != before) {
        for (const std::string& part :
             {std::string("rows before writing:\n"), before, std::string("\nread back:\n"), after})
            std::fwrite(part.data(), 1, part.size(), stderr);
    }
    check(after == before);
    return 0;
}
