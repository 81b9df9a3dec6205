// The CSV data set's editing: new records, field texts, insert, post and delete under the key.
#include "JvCsvData.h"

#include "CheckedConvert.h"

#include <cmath>

namespace corvanta {
namespace {

// Turns a value into field text. A double always uses '.' here, whatever decimal separator the
// data set uses, and a bool becomes "True" or "False".
std::string asText(const CsvValue& v)
{
    if (const auto* s = std::get_if<std::string>(&v))
        return *s;
    if (const auto* i = std::get_if<int32_t>(&v))
        return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&v))
        return CsvFloatToStr(*d, '.');
    return std::get<bool>(v) ? "True" : "False";
}

// Turns a value into an integer field value. Text is trimmed of blanks before parsing. A double is
// rounded to the nearest whole number (in the default rounding mode 2.5 gives 2) and fails when it
// does not fit in 32 bits. A bool gives 1 or 0.
int32_t asInteger(const CsvValue& v)
{
    if (const auto* s = std::get_if<std::string>(&v)) {
        if (auto i = TryStrToInt(trimBlanks(*s)))
            return *i;
        throw EConvertError("'" + *s + "' is not a valid integer value");
    }
    if (const auto* d = std::get_if<double>(&v)) {
        if (auto i = checkedTrunc<int32_t>(std::nearbyint(*d)))
            return *i;
        throw EConvertError("'" + CsvFloatToStr(*d, '.') + "' is not a valid integer value");
    }
    if (const auto* b = std::get_if<bool>(&v))
        return *b ? 1 : 0;
    return std::get<int32_t>(v);
}

double asFloat(const CsvValue& v)
{
    if (const auto* s = std::get_if<std::string>(&v))
        return FilteredTextToFloat(*s);
    if (const auto* i = std::get_if<int32_t>(&v))
        return *i;
    if (const auto* b = std::get_if<bool>(&v))
        return *b ? 1 : 0;
    return std::get<double>(v);
}

// Only the six spellings below are accepted for text, so "yes" or "1" throw. Any other type is
// true when its number is not zero.
bool asBoolean(const CsvValue& v)
{
    if (const auto* s = std::get_if<std::string>(&v)) {
        if (*s == "True" || *s == "true" || *s == "TRUE")
            return true;
        if (*s == "False" || *s == "false" || *s == "FALSE")
            return false;
        throw EConvertError("'" + *s + "' is not a valid boolean value");
    }
    if (const auto* b = std::get_if<bool>(&v))
        return *b;
    return asFloat(v) != 0;
}

// A date or time text holding the separator (a blank or ":") would become two fields.
std::string quotedWhenSplit(std::string text, char separator)
{
    return text.find(separator) == std::string::npos ? text : "\"" + text + "\"";
}

} // namespace

// A row with every field empty: one separator between each pair of fields, so field i starts at i.
// With three columns and ',' this gives ",," and starts {0,1,2}. With no columns defined, ten
// fields are made.
CsvRow TJvCsvDataSet::InitRow() const
{
    CsvRow row;
    const size_t fields = m_columns.empty() ? 10 : m_columns.size();
    row.text.assign(fields - 1, m_separator);
    row.starts.resize(fields);
    for (size_t i = 0; i < fields; ++i)
        row.starts[i] = static_cast<uint16_t>(i);
    return row;
}

// A closed data set is reported before a read-only one. The name given only goes into the message.
void TJvCsvDataSet::requireEditing(const char* what) const
{
    if (!Active())
        throw EJvCsvDataSetError("Cannot perform this operation on a closed dataset");
    if (!CanModifyCsv())
        throw EJvCsvDataSetError(std::string("Cannot modify a read-only dataset (") + what + ")");
}

void TJvCsvDataSet::Edit()
{
    requireEditing("Edit");
    // A record already being edited or inserted is left as it is.
    if (m_state != CsvState::Browse)
        return;
    if (m_cursor < 0 || m_cursor >= static_cast<int>(m_rows.size()))
        named("No records");
    m_buffer = m_rows[static_cast<size_t>(m_cursor)];
    m_editRow = m_cursor;
    m_modified = false;
    m_changedBeforeEdit = m_changed;
    m_state = CsvState::Edit;
}

void TJvCsvDataSet::Insert()
{
    requireEditing("Insert");
    // A pending edit is posted or dropped first. If that post throws, the insert does not begin.
    leaveEditing();
    // The fresh buffer keeps lineNumber -1, so OnSetFieldData is not called for its fields.
    m_buffer = InitRow();
    m_appending = false;
    m_modified = false;
    m_changedBeforeEdit = m_changed;
    m_state = CsvState::Insert;
}

void TJvCsvDataSet::Append()
{
    Insert();
    m_appending = true;
}

void TJvCsvDataSet::Cancel()
{
    if (m_state == CsvState::Edit || m_state == CsvState::Insert) {
        m_state = CsvState::Browse;
        // Only the record's fields were written: the rows are as they were.
        m_changed = m_changedBeforeEdit;
    }
    // The written-field flag is cleared even outside editing, so a later move never posts.
    m_modified = false;
}

void TJvCsvDataSet::leaveEditing()
{
    if (m_state != CsvState::Edit && m_state != CsvState::Insert)
        return;
    // A key clash in PostRow throws out of here and leaves the record still being edited.
    if (m_modified)
        PostRow();
    else
        Cancel();
}

void TJvCsvDataSet::InternalAddRecord(const CsvRow* record, bool append)
{
    requireEditing("Add");
    leaveEditing();
    // Before-first (-1) adds at row 0, and after-last (-2) adds at the end.
    if (m_cursor == -1)
        m_cursor = 0;
    const int count = static_cast<int>(m_rows.size());
    if (m_cursor == -2)
        m_cursor = count;
    CsvRow row = record ? *record : InitRow();
    // A record with no text gets the template text for an empty row. Its field starts still come
    // from InitRow.
    if (row.text.empty()) {
        row = InitRow();
        row.text = m_emptyRowText;
    }
    row.changed = true;
    m_changed = true;
    if (append) {
        row.lineNumber = count;
        m_rows.push_back(std::move(row));
        // After an append the cursor is past the last row; after an insert it stays on the new
        // row.
        m_cursor = -2;
    } else {
        const int at = std::min(m_cursor, count);
        row.lineNumber = at;
        m_rows.insert(m_rows.begin() + at, std::move(row));
    }
}

void TJvCsvDataSet::PostRow()
{
    if (m_state != CsvState::Edit && m_state != CsvState::Insert)
        named("Cannot post. Not in dsEdit or dsInsert mode");
    if (CsvUniqueKeys && !m_keyColumns.empty()) {
        // The edited row still holds its old key: only the other rows count.
        const int skip = m_state == CsvState::Edit ? m_editRow : -1;
        if (findOtherRowByKey(m_buffer, skip) >= 0)
            throw EJvCsvKeyError(m_fileName + " - Key is not unique ");
    }
    m_buffer.changed = true;
    if (m_state == CsvState::Edit) {
        m_rows[static_cast<size_t>(m_editRow)] = m_buffer;
        m_cursor = m_editRow;
    } else {
        const int count = static_cast<int>(m_rows.size());
        // Five rows with the cursor on row 2 put the new row at index 2, moving the old row 2 to
        // 3, and leave the cursor on the new row. Appending always goes to the end.
        int at = m_cursor == -1 ? 0 : m_cursor == -2 ? count : m_cursor;
        if (m_appending || at > count)
            at = count;
        // The buffer is copied in, not moved, so its text stays until the next edit or insert
        // replaces it.
        m_rows.insert(m_rows.begin() + at, m_buffer);
        m_cursor = at;
    }
    m_changed = true;
    m_modified = false;
    m_state = CsvState::Browse;
}

void TJvCsvDataSet::DeleteRow()
{
    requireEditing("Delete");
    // Nothing is in the rows yet, so no row is removed.
    if (m_state == CsvState::Insert) {
        Cancel();
        return;
    }
    if (m_state == CsvState::Edit) {
        Cancel();
        m_cursor = m_editRow;
    }
    if (m_cursor < 0 || m_cursor >= static_cast<int>(m_rows.size()))
        named("No records");
    m_rows.erase(m_rows.begin() + m_cursor);
    // Removing the last of three rows moves the cursor to row 1. Removing the only row leaves -1,
    // before the first.
    if (m_cursor >= static_cast<int>(m_rows.size()))
        m_cursor = static_cast<int>(m_rows.size()) - 1;
    m_changed = true;
}

std::string TJvCsvDataSet::EnquoteText(std::string_view text) const
{
    // Backslash escapes read back only when the lines are read with them, so a line break alone
    // must not switch them on: the file does not say how it was written.
    std::string out = "\"";
    // For a"b the plain result is "a""b"; with EnquoteBackslash it is "a\"b".
    for (char c : text) {
        if (EnquoteBackslash && (c == '\\' || c == '"')) {
            out += '\\';
        } else if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
    return out;
}

std::string TJvCsvDataSet::textFor(const CsvColumn& column, const std::optional<CsvValue>& value)
{
    // A null value is written as an empty field.
    if (!value)
        return {};
    const CsvFieldDefinition& def = column.def;
    switch (def.letter) {
    case '$': {
        // The text is cut to the field's size before it is checked for quoting.
        const std::string text(leftChars(asText(*value), static_cast<size_t>(def.size)));
        // Blanks and tabs at either end are trimmed from a field unless it is quoted.
        const bool padded = !text.empty() && trimBlanks(text).size() != text.size();
        const bool quote =
            AlwaysEnquoteStrings || padded ||
            text.find_first_of(std::string{m_separator, '\r', '\n', '"'}) != std::string::npos ||
            (EnquoteBackslash && text.find('\\') != std::string::npos);
        return quote ? EnquoteText(text) : text;
    }
    case '~':
        // This type is always quoted, whatever the text holds.
        return EnquoteText(leftChars(asText(*value), static_cast<size_t>(def.size)));
    case '%':
        return std::to_string(asInteger(*value));
    case '!':
        return asBoolean(*value) ? "-1" : "0";
    case '&': {
        const std::string text = CsvFloatToStr(asFloat(*value), m_decimalSeparator);
        // The data set's decimal separator is used. When it equals the field separator, for
        // example ',' for both, 1,5 is written as "1,5" so that it stays one field.
        return AlwaysEnquoteFloats || m_separator == m_decimalSeparator ? "\"" + text + "\"" : text;
    }
    case '/':
        return quotedWhenSplit(FormatCsvDate(asFloat(*value)), m_separator);
    case '*':
        return quotedWhenSplit(FormatCsvTime(asFloat(*value)), m_separator);
    case '@':
        return quotedWhenSplit(FormatCsvDateTime(asFloat(*value)), m_separator);
    case '#':
        // A value that does not convert writes an empty field. The '-' type below adds
        // TimeZoneCorrection, while this one adds nothing.
        return DateTimeToHexTime(asFloat(*value), 0).value_or("");
    case '-':
        return DateTimeToHexTime(asFloat(*value), TimeZoneCorrection).value_or("");
    // A letter with no case here writes an empty field.
    default:
        return {};
    }
}

void TJvCsvDataSet::setRowItem(CsvRow& row, int index, std::string_view text) const
{
    if (index < 0 || index > kMaxCsvColumns)
        throwTooManyColumns();
    // Built aside: a line the file reader would refuse is refused here, and the row stays whole.
    std::string line = row.text;
    std::vector<uint16_t> starts = row.starts;
    const auto clamp = [&](size_t at) { return std::min(at, line.size()); };
    // Missing fields are added as empty ones, each starting just after the separator that opens
    // it.
    while (starts.size() <= static_cast<size_t>(index)) {
        line += m_separator;
        starts.push_back(static_cast<uint16_t>(std::min<size_t>(line.size(), UINT16_MAX)));
    }
    const size_t i = static_cast<size_t>(index);
    const size_t b = clamp(starts[i]);
    // A field ends one character before the next field's start, which is its separator; the last
    // field ends at the line's end. clamp keeps a start past the line within it.
    const size_t e = i + 1 < starts.size() ? clamp(starts[i + 1] - 1u) : line.size();
    // Example: "a,bb,c" with starts {0,2,5}. Setting field 1 to "xyz" gives b=2, e=4 and delta=1,
    // making "a,xyz,c" with starts {0,2,6}.
    const long delta = static_cast<long>(text.size()) - static_cast<long>(e - std::min(b, e));
    line.replace(b, e - std::min(b, e), text);
    CloseCsvLine(line, EnquoteBackslash);
    // Every later field moves by the change in length; earlier fields keep their starts.
    for (size_t k = i + 1; k < starts.size(); ++k)
        starts[k] = static_cast<uint16_t>(starts[k] + delta);
    row.text = std::move(line);
    row.starts = std::move(starts);
}

void TJvCsvDataSet::SetFieldData(std::string_view fieldName, const std::optional<CsvValue>& value)
{
    if (m_state != CsvState::Edit && m_state != CsvState::Insert)
        named("Dataset not in edit or insert mode");
    const CsvColumn& column = columnNamed(fieldName);
    // Columns are mapped to positions first. A column with no position is skipped without marking
    // anything written.
    ensureMapped();
    if (column.position < 0)
        return;
    const std::string text = textFor(column, value);
    setRowItem(m_buffer, column.position, text);
    // The hook runs only for a buffer taken from a row that has a line number, not for a newly
    // inserted one.
    if (OnSetFieldData && m_buffer.lineNumber >= 0)
        OnSetFieldData(*this, 0, 0, column.def.name, text);
    m_buffer.changedFields.set(static_cast<size_t>(column.position));
    m_buffer.changed = true;
    m_changed = true;
    // With this flag set, the next cursor move posts the record instead of dropping it.
    m_modified = true;
}

} // namespace corvanta
