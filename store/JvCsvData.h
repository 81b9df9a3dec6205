#pragma once
// The CSV data set: reads a separated text file of any layout that a field definition string
// describes (optionally with a header row naming the columns), converts fields by their type
// letters, lets rows be edited, inserted and deleted under a key, and writes them back.
//
// The track log takes a fast path (UseTrackLogLayout): its lines become TrackRecord values as
// they are read, with the same line reader, splitter and conversions, and no line text is kept.
#include "CsvFieldDefs.h"
#include "JvCsvParse.h"
#include "TrackRecord.h"

#include <bitset>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corvanta {

class TJvCsvStream;

// A value given to or read from a field; date-times are doubles.
using CsvValue = std::variant<std::string, int32_t, double, bool>;

// One row: its whole line and where each field starts in it. The line is kept whole, up to the
// line limit, so that a row written back keeps every character it was read with.
struct CsvRow {
    std::string text;
    std::vector<uint16_t> starts{0}; // field i starts at starts[i]
    std::bitset<kMaxCsvColumns + 2> changedFields;
    int lineNumber = -1; // -1 for a row made by inserting
    bool changed = false;
};

struct CsvColumn {
    CsvFieldDefinition def;
    bool key = false;
    int position = -1; // which field of a line holds the column; -1 until mapped
};

enum class CsvState { Inactive, Browse, Edit, Insert };
enum class CsvGetMode { Current, Next, Prior };
enum class CsvGetResult { Ok, Bof, Eof, Error };

struct CsvLocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;
};

class TJvCsvDataSet {
public:
    // The folder that names starting with "./" are relative to is the current folder at creation.
    TJvCsvDataSet();
    ~TJvCsvDataSet();
    TJvCsvDataSet(const TJvCsvDataSet&) = delete;
    TJvCsvDataSet& operator=(const TJvCsvDataSet&) = delete;

    // --- Published properties ---
    const std::string& FileName() const { return m_fileName; }
    void SetFileName(const std::string& name); // refused while open
    const std::string& CsvFieldDef() const { return m_csvFieldDef; }
    // Refused while open; clears the definitions, columns, header text and rows.
    void SetCsvFieldDef(const std::string& defs);
    char Separator() const { return m_separator; }
    // Refuses NUL, backspace, LF, form feed, CR and ! " # $ % & ' * - / @ \ ^.
    void SetSeparator(char separator);
    const std::string& HeaderRow() const { return m_headerText; }
    bool Changed() const { return m_changed; }

    bool LoadsFromFile = true;
    std::string CsvKeyDef;
    bool CsvUniqueKeys = false;
    bool HasHeaderRow = true;
    bool ValidateHeaderRow = true;
    bool ExtendedHeaderInfo = false;
    bool EnquoteBackslash = false;
    bool UseSystemDecimalSeparator = false;
    int32_t TimeZoneCorrection = 0; // seconds added to hexadecimal time values
    bool CaseInsensitive = false;
    bool ReadOnly = false;
    bool SavesChanges = true;
    int AutoBackupCount = 0;
    bool AlwaysEnquoteStrings = false;
    bool AlwaysEnquoteFloats = false;
    bool StoreDefs = false; // switched on by every change of the definitions
    bool HasStoredDefs() const { return StoreDefs && !m_columns.empty(); }
    // Called with the data set, two per-row numbers (always 0), the field name and its text:
    // before a stored row's field is converted (a changed text is kept in the row), and after a
    // field's text is written.
    std::function<void(TJvCsvDataSet&, int, int, const std::string&, std::string&)> OnGetFieldData;
    std::function<void(TJvCsvDataSet&, int, int, const std::string&, const std::string&)>
        OnSetFieldData;

    // The track log's definitions, key and no header row; its rows then come as TrackRecord
    // values (TakeRows) and cannot be edited.
    void UseTrackLogLayout();

    // --- Open and close ---
    // Closes, sets the file name and opens with LoadsFromFile on (restored afterwards). On
    // failure the data set stays closed, with no row of the failed open left.
    void OpenCsvFile(const std::string& fileName);
    void Open();
    // Writes edited rows back first when Changed and SavesChanges; when that fails the data
    // set stays open with its rows.
    void Close();
    bool Active() const { return m_state != CsvState::Inactive; }
    bool IsCsvOpen() const { return Active(); }
    CsvState State() const { return m_state; }
    int CsvRecordCount() const;
    std::string GetFileName() const;

    // The track rows read by the last open, in file order; the in-memory table takes them over.
    std::vector<TrackRecord> TakeRows() { return std::move(m_trackRows); }
    // One track log line (without its line end) to a record. Throws the line errors.
    static TrackRecord ParseLine(std::string_view line);

    // --- Columns and field values ---
    const std::vector<CsvColumn>& Columns() const { return m_columns; }
    int FieldIndex(std::string_view name) const; // -1 when no field has that name
    // The current record's value of a field (the edit buffer while editing); nothing when null.
    std::optional<CsvValue> ReadFieldValue(std::string_view fieldName);
    // The text is not empty; for a type other than text, not an empty one in quotes either.
    bool IsFieldPresent(std::string_view fieldName);

    // --- Cursor ---
    int RowNumber() const; // fails when closed
    void SetRowNumber(int n);
    // Every move first posts the record being edited or inserted when a field was written, and
    // drops it otherwise; a refused post leaves the cursor where it was.
    void BeforeFirstRow();
    void AfterLastRow();
    CsvGetResult FetchRow(CsvGetMode mode, bool report);
    bool First();
    bool Next();
    bool Last();
    bool Eof() const { return m_cursor == -2 || m_rows.empty(); }

    // --- Editing ---
    bool CanModifyCsv() const { return !ReadOnly && !m_trackLayout; }
    CsvRow InitRow() const;
    void Edit();   // the current row into the edit buffer
    void Insert(); // a new empty record, inserted at the cursor when posted
    void Append(); // a new empty record, added after the last row when posted
    // Drops the record being edited or inserted; Changed is again what it was before.
    void Cancel();
    // Stores the record into the row that was put in edit, or inserts it.
    void PostRow();
    void Post() { PostRow(); }
    // Writes a field of the record being edited or inserted; nothing gives an empty text. A text
    // that would make the record's line pass the line limit fails with "CSV string is too long"
    // and leaves the record as it was.
    void SetFieldData(std::string_view fieldName, const std::optional<CsvValue>& value);
    // A record (or a new empty one) added as a row: at the cursor, or appended.
    void InternalAddRecord(const CsvRow* record, bool append);
    // Removes the current row; while editing that is the edited row, and the edit goes with it.
    // A record being inserted is only dropped.
    void DeleteRow();
    // Quotes a text for a line: a double quote is doubled, or with EnquoteBackslash a backslash
    // and a double quote are escaped with a backslash. Line breaks stay as they are, inside the
    // quotes, where the line reader keeps them.
    std::string EnquoteText(std::string_view text) const;

    // --- Keys and search ---
    int CompareKeyColumn(const CsvColumn& column, const CsvRow* a, const CsvRow* b) const;
    int InternalCompare(const CsvRow* a, const CsvRow* b) const;
    int FindRowByKey(const CsvRow& record) const;
    // Names split at "," (else ";"); one value per name. Makes the first matching row current.
    // A null value matches a field that is null or whose text does not convert.
    bool LocateRow(std::string_view fieldNames, const std::vector<std::optional<CsvValue>>& values,
                   const std::optional<CsvLocateOptions>& options = std::nullopt);
    bool LocateRow(std::string_view fieldNames, const std::vector<CsvValue>& values,
                   const std::optional<CsvLocateOptions>& options = std::nullopt);

    // --- Writing and string lists ---
    void FlushCsvFile();
    void BackupCsvFile(const std::string& fullName) const;
    void SaveCsvToFile(const std::string& fileName);
    void RowsToStrings(std::vector<std::string>& list);
    // The rows (and header) given stay for the next open with LoadsFromFile off, also when an
    // open fails; an open that reads a file replaces them.
    void StringsToRows(const std::vector<std::string>& list);
    // A failure (a header that does not map, a line too long or with too many fields, a refused
    // post of the record being edited) leaves the data set as it was.
    void AppendStringsToRows(const std::vector<std::string>& list);
    // The strings are read as the lines of a file: one may hold several lines, and a double quote
    // left open joins the next.
    void AddLinesAsRows(const std::vector<std::string>& list);
    std::string RowItemText(int row, int field) const;
    std::string RowText(int row) const;
    std::string RowAsString(int row) const { return RowText(row); }
    std::string CurrentRowText() const { return RowText(m_cursor); }
    std::string BuildHeaderRow() const;

private:
    void openFile(const std::string& fullName, TJvCsvStream& stream);
    void readRows(TJvCsvStream& stream);
    void initFieldDefs();
    void processHeaderRow(bool headerDefinedColumns = false);
    void mapHeader(std::vector<CsvColumn>& columns, std::string& headerText,
                   bool headerDefinedColumns) const;
    void parseKeys();
    void ensureMapped();
    CsvRow makeCsvRow(std::string_view line, int lineNumber) const;
    void addCsvLine(std::string_view line, int lineNumber);
    // The rows of lines given as a list: from the second with a header row.
    std::vector<CsvRow> makeRows(const std::vector<std::string>& lines) const;
    void appendRows(std::vector<CsvRow> rows);
    void resetContent(bool keepGivenRows = false);
    void setActive(CsvState state);
    void checkTrackLayout() const;
    std::string headerToWrite() const;
    void writeRows(const std::string& fileName) const;
    void requireEditing(const char* what) const;
    void leaveEditing();
    int findOtherRowByKey(const CsvRow& record, int skip) const;
    const CsvRow* currentRecord() const;
    CsvRow* currentRecord();
    const CsvColumn& columnNamed(std::string_view name) const;
    std::string fieldText(const CsvRow& row, int position) const;
    std::optional<CsvValue> valueOf(CsvRow& row, const CsvColumn& column, bool fromStoredRow);
    std::string textFor(const CsvColumn& column, const std::optional<CsvValue>& value);
    void setRowItem(CsvRow& row, int index, std::string_view text) const;
    [[noreturn]] void named(const std::string& message) const;

    std::string m_fileName;
    std::string m_creationFolder;
    std::string m_csvFieldDef;
    char m_separator = ',';
    char m_decimalSeparator = '.';
    bool m_changed = false;
    bool m_trackLayout = false;
    bool m_defsFromHeader = false;
    bool m_rowsLoaded = false;
    bool m_inGetFieldHook = false;
    CsvState m_state = CsvState::Inactive;
    bool m_appending = false;
    std::string m_headerLine; // the file's first line, or the first line of a string list
    std::string m_headerText; // the header as mapped: names in column position order
    std::vector<CsvColumn> m_columns;
    std::vector<int> m_keyColumns;
    std::string m_emptyRowText;
    std::vector<CsvRow> m_rows;
    std::vector<TrackRecord> m_trackRows;
    int m_trackRowCount = 0;
    int m_cursor = -1;
    CsvRow m_buffer;         // the record being edited or inserted
    int m_editRow = -1;      // the row put in edit
    bool m_modified = false; // a field of the buffer was written
    bool m_changedBeforeEdit = false; // Changed when the edit or insert began; a cancel restores it
};

} // namespace corvanta
