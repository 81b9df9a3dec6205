// The CSV data set's cursor and the reading of field values from the rows.
#include "JvCsvData.h"

namespace corvanta {
namespace {

std::string withoutEnclosingQuotes(const std::string& text)
{
    return text.size() >= 2 && text.front() == '"' && text.back() == '"'
               ? text.substr(1, text.size() - 2)
               : text;
}

// A text that is empty, or empty within double quotes: no value of a type other than text.
bool holdsNoValue(std::string_view text)
{
    return text.empty() || text == "\"\"";
}

bool isTextType(const CsvFieldDefinition& def)
{
    return def.type == CsvFieldType::String || def.type == CsvFieldType::WideString;
}

} // namespace

// A closed data set throws here. An open one returns the raw cursor, which is -1 before the first
// row and -2 after the last as well as a row index, so callers must not treat the result as always
// indexing m_rows.
int TJvCsvDataSet::RowNumber() const
{
    if (!Active())
        throw EJvCsvDataSetError("Cannot perform this operation on a closed dataset");
    return m_cursor;
}

void TJvCsvDataSet::SetRowNumber(int n)
{
    // An index outside the stored rows is ignored without leaving editing or moving the cursor.
    // Only a valid index leaves the edit state first and then moves.
    if (n >= 0 && n < static_cast<int>(m_rows.size())) {
        leaveEditing();
        m_cursor = n;
    }
}

void TJvCsvDataSet::BeforeFirstRow()
{
    leaveEditing();
    // -1 is what FetchRow's Next turns into row 0, so BeforeFirstRow followed by Next lands on the
    // first row.
    m_cursor = -1;
}

void TJvCsvDataSet::AfterLastRow()
{
    leaveEditing();
    // -2 is what FetchRow's Prior turns into the last row (count - 1).
    m_cursor = -2;
}

// Moves the cursor by mode and reports where it landed. Only Current keeps an edit in progress,
// because it does not move. An empty set always ends at -2 with Eof, whatever the mode. For three
// rows, Next from -1 gives 0, and Next from 2 gives -2 with Eof. Prior from -2 gives 2; from 0 it
// stays at 0 and from -1 it stays at -1, both with Bof.
CsvGetResult TJvCsvDataSet::FetchRow(CsvGetMode mode, bool report)
{
    if (mode != CsvGetMode::Current)
        leaveEditing();
    const int count = static_cast<int>(m_rows.size());
    if (count == 0) {
        m_cursor = -2;
        return CsvGetResult::Eof;
    }
    switch (mode) {
    case CsvGetMode::Current:
        if (m_cursor < 0) {
            if (report)
                named("No records");
            return CsvGetResult::Error;
        }
        return CsvGetResult::Ok;
    case CsvGetMode::Next:
        if (m_cursor == -2)
            return CsvGetResult::Eof;
        if (++m_cursor >= count) {
            m_cursor = -2;
            return CsvGetResult::Eof;
        }
        return CsvGetResult::Ok;
    case CsvGetMode::Prior:
        if (m_cursor == -1 || m_cursor == 0)
            return m_cursor = m_cursor == 0 ? 0 : -1, CsvGetResult::Bof;
        m_cursor = m_cursor == -2 ? count - 1 : m_cursor - 1;
        return CsvGetResult::Ok;
    }
    named("Invalid option to GetMode");
}

// True only when a first row exists. An empty set leaves the cursor at -2.
bool TJvCsvDataSet::First()
{
    BeforeFirstRow();
    return FetchRow(CsvGetMode::Next, false) == CsvGetResult::Ok;
}

bool TJvCsvDataSet::Next()
{
    return FetchRow(CsvGetMode::Next, false) == CsvGetResult::Ok;
}

// Prior from -2 lands on count - 1, so this is true whenever the set has rows.
bool TJvCsvDataSet::Last()
{
    AfterLastRow();
    return FetchRow(CsvGetMode::Prior, false) == CsvGetResult::Ok;
}

// Edit and Insert read the edit buffer whatever the cursor says. Browse reads the stored row only
// for a cursor inside the rows. Any other state, or a cursor at -1 or -2, gives null.
const CsvRow* TJvCsvDataSet::currentRecord() const
{
    if (m_state == CsvState::Edit || m_state == CsvState::Insert)
        return &m_buffer;
    if (m_state == CsvState::Browse && m_cursor >= 0 && m_cursor < static_cast<int>(m_rows.size()))
        return &m_rows[static_cast<size_t>(m_cursor)];
    return nullptr;
}

CsvRow* TJvCsvDataSet::currentRecord()
{
    // The non-const form reuses the const lookup. Casting the constness away is sound because this
    // object is itself non-const here.
    return const_cast<CsvRow*>(static_cast<const TJvCsvDataSet*>(this)->currentRecord());
}

// Names match without regard to ASCII case, and the first match wins. With columns "Id" and "ID",
// "id" finds index 0. An unknown name gives -1.
int TJvCsvDataSet::FieldIndex(std::string_view name) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (SameTextNoCase(m_columns[i].def.name, name))
            return static_cast<int>(i);
    return -1;
}

const CsvColumn& TJvCsvDataSet::columnNamed(std::string_view name) const
{
    const int i = FieldIndex(name);
    if (i < 0)
        named("Unable to locate CSV file information for field " + std::string(name));
    return m_columns[static_cast<size_t>(i)];
}

// CsvFieldText takes starts in a CsvFieldStarts, so the row's starts are copied into one. The
// result is a copy that stays valid after the row changes.
std::string TJvCsvDataSet::fieldText(const CsvRow& row, int position) const
{
    CsvFieldStarts starts;
    starts.count = static_cast<int>(row.starts.size());
    std::copy(row.starts.begin(), row.starts.end(), starts.start.begin());
    return std::string(CsvFieldText(row.text, starts, position));
}

std::optional<CsvValue> TJvCsvDataSet::valueOf(CsvRow& row, const CsvColumn& column,
                                               bool fromStoredRow)
{
    if (column.position < 0)
        named("Physical location of CSV field " + column.def.name + " unknown");
    std::string text = fieldText(row, column.position);
    // The hook sees only stored rows, shown by a non-negative line number and the caller's flag,
    // never the edit buffer. The flag keeps a hook that reads fields itself from re-entering. It
    // is cleared on both the normal and the exception path, so a hook that throws does not block
    // later calls.
    if (OnGetFieldData && fromStoredRow && row.lineNumber >= 0 && !m_inGetFieldHook) {
        m_inGetFieldHook = true;
        std::string given = text;
        try {
            OnGetFieldData(*this, 0, 0, column.def.name, given);
        } catch (...) {
            m_inGetFieldHook = false;
            throw;
        }
        m_inGetFieldHook = false;
        // A changed text is written back into the row, so the next read of this field, or a save,
        // sees the hook's value without calling the hook again.
        if (given != text) {
            setRowItem(row, column.position, given);
            text = given;
        }
    }
    const CsvFieldDefinition& def = column.def;
    // A quoted text is dequoted before it is cut to the smaller of the field size and the text
    // capacity. An unquoted text is only cut.
    if (def.type == CsvFieldType::String) {
        const std::string v = text.size() >= 2 && text.front() == '"' && text.back() == '"'
                                  ? DequoteText(text, EnquoteBackslash)
                                  : text;
        return std::string(leftChars(
            v, static_cast<size_t>(std::min(def.size, static_cast<int>(kCsvTextCapacity)))));
    }
    if (def.type == CsvFieldType::WideString) {
        // Always written in quotes: the first and last characters are dropped without a test.
        const std::string quoted = text.size() >= 2 ? text : std::string("\"\"");
        const std::string inner =
            DequoteText("\"" + quoted.substr(1, quoted.size() - 2) + "\"", EnquoteBackslash);
        return std::string(leftChars(inner, static_cast<size_t>(def.size)));
    }
    // This test comes after the text branches, so for text fields an empty field is an empty
    // string, while for every other type it is no value.
    if (holdsNoValue(text))
        return std::nullopt;
    if (def.kind == CsvColumnKind::DateTimeText || def.kind == CsvColumnKind::DateText ||
        def.kind == CsvColumnKind::TimeText)
        text = withoutEnclosingQuotes(text); // written so where it holds the separator
    // A text that does not parse gives no value. The exceptions are '!', where a non-number reads
    // as false, and the two hex letters, which return whatever HexTimeToDateTime gives, 0
    // included. Date and date-time parses of 1 or less count as failed. Time parses count as
    // failed only below 0, since midnight is 0.
    switch (def.letter) {
    case '%':
        if (auto v = TryStrToInt(text))
            return *v;
        return std::nullopt;
    case '&': {
        double d;
        if (TryFilteredTextToFloat(text, d, m_decimalSeparator))
            return d;
        return std::nullopt;
    }
    case '!': {
        const auto v = TryStrToInt(text);
        return v.value_or(0) != 0;
    }
    case '@': {
        const TDateTime v = ParseCsvDateTime(text);
        return v > 1 ? std::optional<CsvValue>(v) : std::nullopt;
    }
    case '/': {
        const TDateTime v = ParseCsvDate(text);
        return v > 1 ? std::optional<CsvValue>(v) : std::nullopt;
    }
    case '*': {
        const TDateTime v = ParseCsvTime(text);
        return v >= 0 ? std::optional<CsvValue>(v) : std::nullopt;
    }
    case '#':
        return HexTimeToDateTime(text, 0);
    case '-':
        return HexTimeToDateTime(text, TimeZoneCorrection);
    default:
        return std::nullopt;
    }
}

std::optional<CsvValue> TJvCsvDataSet::ReadFieldValue(std::string_view fieldName)
{
    if (!Active())
        return std::nullopt;
    const CsvColumn& column = columnNamed(fieldName);
    CsvRow* row = currentRecord();
    if (!row)
        return std::nullopt;
    ensureMapped();
    // Only Browse reads a stored row. Edit and Insert read the buffer, which must not reach the
    // hook.
    return valueOf(*row, column, m_state == CsvState::Browse);
}

bool TJvCsvDataSet::IsFieldPresent(std::string_view fieldName)
{
    const CsvColumn& column = columnNamed(fieldName);
    const CsvRow* row = Active() ? currentRecord() : nullptr;
    if (!row)
        return false;
    ensureMapped();
    if (column.position < 0)
        named("Physical location of CSV field " + column.def.name + " unknown");
    const std::string text = fieldText(*row, column.position);
    // For text types a quoted empty "" counts as present, and only a truly empty field is absent.
    // For other types both count as absent, matching what valueOf returns as no value.
    return isTextType(column.def) ? !text.empty() : !holdsNoValue(text);
}

std::string TJvCsvDataSet::RowText(int row) const
{
    // -1 stands for the last row. With no rows it becomes -1 again and is reported as no record.
    if (row == -1)
        row = static_cast<int>(m_rows.size()) - 1;
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        throw EJvCsvDataSetError("No database record");
    return m_rows[static_cast<size_t>(row)].text;
}

std::string TJvCsvDataSet::RowItemText(int row, int field) const
{
    // -1 stands for the last row here too. The field position is not range-checked, so its
    // handling is left to CsvFieldText.
    if (row == -1)
        row = static_cast<int>(m_rows.size()) - 1;
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        throw EJvCsvDataSetError("No database record");
    return fieldText(m_rows[static_cast<size_t>(row)], field);
}

} // namespace corvanta
