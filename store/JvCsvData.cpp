#include "JvCsvData.h"

#include "CheckedConvert.h"
#include "CurrentFolder.h"
#include "JvCsvStream.h"
#include "TrackLineReader.h"

#include <QLocale>
#include <cstdint>
#include <filesystem>
#include <sys/mman.h>

namespace corvanta {
namespace {

const char* const kTrackCsvFieldDef =
    "GPS_DATETIME:@,LONGITUDE:&,EW:$1,LATITUDE:&,NS:$1,ALTITUDE:%,SPEED:&,MODE:%,JOURNEY_INDEX:%,"
    "PATH:$256,FILENAME:$256,RESERVED:$256";

std::string textValue(std::string_view text, bool backslash)
{
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return DequoteText(text, backslash);
    return std::string(text);
}

// Growing a million rows by doubling costs a quarter of the load in copies and first touches of
// memory; the first rows' length tells how many the file holds, so the list is sized once,
// with a little room for longer lines later. A file whose rows turn out longer reserves less
// than it needs and grows as usual.
constexpr size_t kRowsSampled = 256;

template <typename Rows> void reserveByRowsSeen(Rows& rows, const TJvCsvStream& stream)
{
    const double bytesPerRow =
        static_cast<double>(stream.BytesConsumed()) / static_cast<double>(rows.size());
    const double expected = static_cast<double>(stream.FileSize()) / bytesPerRow;
    rows.reserve(truncOr<size_t>(expected * 1.02 + 16, 0));
    // Half the load of a large log went into faulting in the rows' memory 4 KiB at a time;
    // huge pages take it 2 MiB at a time. Only over the rows expected, so that the spare room
    // is not backed in 2 MiB steps too. Only a hint: without huge pages nothing changes.
    constexpr uintptr_t kHuge = uintptr_t{2} << 20;
    const auto begin = (reinterpret_cast<uintptr_t>(rows.data()) + kHuge - 1) & ~(kHuge - 1);
    const auto end =
        reinterpret_cast<uintptr_t>(rows.data() + truncOr<size_t>(expected * 0.95, 0)) &
        ~(kHuge - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

char systemDecimalSeparator()
{
    const QString point = QLocale::system().decimalPoint();
    return point.size() == 1 && point[0].unicode() < 128 ? static_cast<char>(point[0].unicode())
                                                         : '.';
}

} // namespace

TJvCsvDataSet::TJvCsvDataSet()
    : m_creationFolder(CurrentFolder::get())
{
}

TJvCsvDataSet::~TJvCsvDataSet()
{
    try {
        Close();
    } catch (...) {
        // A destructor cannot report a failed write-back; callers that edit close first.
    }
}

void TJvCsvDataSet::named(const std::string& message) const
{
    throwNamedCsvError(m_fileName, message);
}

void TJvCsvDataSet::SetFileName(const std::string& name)
{
    if (Active())
        throw EJvCsvDataSetError("Cannot perform this operation on an open dataset");
    m_fileName = name;
}

void TJvCsvDataSet::SetCsvFieldDef(const std::string& defs)
{
    if (Active())
        throw EJvCsvDataSetError("Cannot perform this operation on an open dataset");
    if (defs == m_csvFieldDef)
        return;
    m_csvFieldDef = defs;
    m_defsFromHeader = false;
    StoreDefs = true;
    m_columns.clear();
    m_keyColumns.clear();
    m_headerText.clear();
    m_headerLine.clear();
    m_rows.clear();
    m_trackRows.clear();
}

void TJvCsvDataSet::SetSeparator(char separator)
{
    if (separator == m_separator)
        return;
    static constexpr std::string_view refused("\0\b\n\f\r!\"#$%&'*-/@\\^", 18);
    if (refused.find(separator) != std::string_view::npos) {
        const auto code = static_cast<unsigned char>(separator);
        const std::string shown =
            code < 32 ? "#" + std::string(code < 10 ? "0" : "") + std::to_string(code)
                      : std::string(1, separator);
        throw EJvCsvDataSetError("Invalid separator character (" + shown + ")");
    }
    m_separator = separator;
}

void TJvCsvDataSet::UseTrackLogLayout()
{
    SetCsvFieldDef(kTrackCsvFieldDef);
    CsvKeyDef = "GPS_DATETIME";
    CsvUniqueKeys = true;
    HasHeaderRow = false;
    AutoBackupCount = 0;
    StoreDefs = true;
    m_trackLayout = true;
}

std::string TJvCsvDataSet::GetFileName() const
{
    if (m_fileName.empty())
        throw EJvCsvDataSetError("TJvCustomCsvDataSet.GetFileName - TableName property is not set");
    if (m_fileName.size() > 2 && m_fileName[0] == '.' && m_fileName[1] == '/')
        return m_creationFolder + "/" + m_fileName;
    return std::filesystem::path(CurrentFolder::resolve(m_fileName)).lexically_normal().string();
}

int TJvCsvDataSet::CsvRecordCount() const
{
    if (m_trackLayout)
        return Active() ? m_trackRowCount : 0;
    return static_cast<int>(m_rows.size());
}

void TJvCsvDataSet::OpenCsvFile(const std::string& fileName)
{
    Close();
    const bool previous = LoadsFromFile;
    LoadsFromFile = true;
    try {
        SetFileName(fileName);
        Open();
    } catch (...) {
        LoadsFromFile = previous;
        throw;
    }
    LoadsFromFile = previous;
}

void TJvCsvDataSet::setActive(CsvState state)
{
    m_state = state;
    m_changed = false;
    m_decimalSeparator = UseSystemDecimalSeparator ? systemDecimalSeparator() : '.';
}

void TJvCsvDataSet::Open()
{
    if (Active())
        Close();
    m_changed = false;
    m_decimalSeparator = UseSystemDecimalSeparator ? systemDecimalSeparator() : '.';
    std::string fullName;
    if (LoadsFromFile) {
        if (m_fileName.empty())
            throw EJvCsvDataSetError(
                "TableName not specified: LoadFromFile = True, so a TableName is required");
        fullName = GetFileName();
    }
    TJvCsvStream stream;
    const std::string givenHeader = m_headerLine;
    try {
        if (LoadsFromFile) {
            // The file replaces rows and a header line that a string list gave.
            m_rows.clear();
            m_trackRows.clear();
            m_headerLine.clear();
            openFile(fullName, stream);
        }
        initFieldDefs();
        m_decimalSeparator = UseSystemDecimalSeparator ? systemDecimalSeparator() : '.';
        checkTrackLayout();
        m_emptyRowText.assign(m_columns.empty() ? 0 : m_columns.size() - 1, m_separator);
        m_cursor = -1;
        if (stream.IsOpen())
            readRows(stream);
    } catch (...) {
        // Only what the open itself read is discarded: rows given as strings stay for the next.
        resetContent(!LoadsFromFile);
        if (!LoadsFromFile)
            m_headerLine = givenHeader;
        throw;
    }
    m_trackRowCount = static_cast<int>(m_trackRows.size());
    m_rowsLoaded = true;
    setActive(CsvState::Browse);
}

void TJvCsvDataSet::openFile(const std::string& fullName, TJvCsvStream& stream)
{
    if (!stream.OpenForReading(fullName))
        return; // a name that names no regular file gives no rows
    if (HasHeaderRow) {
        std::string header;
        if (stream.ReadLine(header, EnquoteBackslash))
            m_headerLine = header;
    }
}

void TJvCsvDataSet::readRows(TJvCsvStream& stream)
{
    std::string scratch;
    std::string_view line;
    int lineNumber = 0;
    TrackLineReader trackLines;
    while (stream.ReadLineView(line, scratch, EnquoteBackslash)) {
        if (line.empty())
            continue;
        if (m_trackLayout) {
            TrackRecord& r = m_trackRows.emplace_back();
            if (!trackLines.read(line, r))
                r = ParseLine(line);
            if (m_trackRows.size() == kRowsSampled)
                reserveByRowsSeen(m_trackRows, stream);
        } else {
            addCsvLine(line, lineNumber);
            if (m_rows.size() == kRowsSampled)
                reserveByRowsSeen(m_rows, stream);
        }
        ++lineNumber;
    }
}

// What a failed open or a close leaves: no rows, and nothing taken from a header line.
void TJvCsvDataSet::resetContent(bool keepGivenRows)
{
    if (!keepGivenRows) {
        m_rows.clear();
        m_rows.shrink_to_fit();
    }
    m_trackRows.clear();
    m_trackRows.shrink_to_fit();
    m_trackRowCount = 0;
    m_rowsLoaded = false;
    m_cursor = -1;
    if (m_defsFromHeader) {
        m_csvFieldDef.clear();
        m_columns.clear();
        m_keyColumns.clear();
        m_defsFromHeader = false;
    }
    m_headerText.clear();
    m_headerLine.clear();
}

void TJvCsvDataSet::Close()
{
    if (!Active()) {
        m_changed = false;
        return;
    }
    if (m_changed && SavesChanges)
        FlushCsvFile();
    resetContent();
    setActive(CsvState::Inactive);
}

void TJvCsvDataSet::initFieldDefs()
{
    m_columns.clear();
    m_keyColumns.clear();
    std::string defs = m_csvFieldDef;
    if (defs.empty() && HasHeaderRow && !m_headerLine.empty()) {
        defs = m_headerLine;
        m_defsFromHeader = true;
        if (ExtendedHeaderInfo)
            m_csvFieldDef = defs;
    }
    if (defs.empty())
        named("Field Definition Error. CsvFieldDef, FieldDefs, and file contents must match");
    // A header line taken as the definitions is split as its columns are mapped: at the
    // separator only, so that the header written back reads as the same columns.
    const bool splitLikeHeader = m_defsFromHeader && !ExtendedHeaderInfo;
    const CsvDefsSource source = !m_defsFromHeader ? CsvDefsSource::Given
                                 : splitLikeHeader ? CsvDefsSource::HeaderLine
                                                   : CsvDefsSource::ExtendedHeaderLine;
    // Given definitions written as an extended header are that line: a line break within them
    // would make the rest a row, and a double quote would join the rows to it.
    if (source == CsvDefsSource::Given && ExtendedHeaderInfo && HasHeaderRow &&
        WithoutLineEnds(defs).find_first_of("\r\n\"") != std::string_view::npos)
        named("Unexpected error parsing CSV Field Definitions");
    for (auto& def : ParseCsvFieldDefs(defs, m_separator, m_fileName, source))
        m_columns.push_back({std::move(def), false, -1});

    if (HasHeaderRow && !m_headerLine.empty() && !ExtendedHeaderInfo) {
        m_headerText = m_headerLine;
    } else {
        m_headerText = BuildHeaderRow();
        if (HasHeaderRow)
            m_headerLine = m_headerText;
    }
    try {
        processHeaderRow(splitLikeHeader);
    } catch (...) {
        m_headerText.clear();
        throw;
    }
    parseKeys();
}

std::string TJvCsvDataSet::BuildHeaderRow() const
{
    std::string header;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (i)
            header += m_separator;
        header += m_columns[i].def.name;
    }
    return header;
}

void TJvCsvDataSet::processHeaderRow(bool headerDefinedColumns)
{
    mapHeader(m_columns, m_headerText, headerDefinedColumns);
}

void TJvCsvDataSet::mapHeader(std::vector<CsvColumn>& columns, std::string& headerText,
                              bool headerDefinedColumns) const
{
    if (headerText.empty())
        return;
    for (auto& c : columns)
        c.position = -1;
    // A header that is itself the definitions holds column i as its field i, whatever the names:
    // matched by name, a repeated name or one cut at ";" would map a column twice and add one
    // at every write-back.
    if (!ValidateHeaderRow || headerDefinedColumns) {
        for (size_t i = 0; i < columns.size(); ++i)
            columns[i].position = static_cast<int>(i);
        return;
    }
    const std::vector<std::string_view> parts = SplitPlain(headerText, m_separator);
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string_view name = WithoutLineEnds(trimBlanks(parts[i]));
        name = name.substr(0, name.find(':'));
        if (name.empty())
            named("Error processing first line of CSV file");
        bool found = false;
        for (auto& c : columns)
            if (SameTextNoCase(c.def.name, name)) {
                c.position = static_cast<int>(i);
                found = true;
                break;
            }
        if (!found)
            named("ProcessCsvHeaderRow: Field " + std::string(name) +
                  " found in file, but not in field definitions");
    }
    int next = static_cast<int>(parts.size());
    for (auto& c : columns) {
        if (c.position >= 0)
            continue;
        if (!HasHeaderRow)
            named("Field " + c.def.name + " not found in the data file");
        // A definition that the file lacks becomes a column added after the file's own.
        c.position = next++;
        headerText += m_separator;
        headerText += c.def.name;
    }
}

void TJvCsvDataSet::parseKeys()
{
    if (CsvKeyDef.empty())
        return;
    const std::vector<std::string_view> names = SplitPlain(CsvKeyDef, m_separator);
    if (names.size() > m_columns.size())
        named("Invalid CsvKeyDef property. InternalInitFieldDefs failed");
    for (std::string_view name : names) {
        if (name.empty())
            named("Internal Error parsing CsvKeyDef. InternalInitFieldDefs failed");
        int found = -1;
        for (size_t i = 0; i < m_columns.size() && found < 0; ++i)
            if (SameTextNoCase(m_columns[i].def.name, name))
                found = static_cast<int>(i);
        if (found < 0)
            named("CsvKeyDef contains field '" + std::string(name) +
                  "' which is not defined. InternalInitFieldDefs failed");
        m_columns[static_cast<size_t>(found)].key = true;
        m_keyColumns.push_back(found);
    }
}

void TJvCsvDataSet::ensureMapped()
{
    if (!m_headerText.empty())
        return;
    m_headerText = BuildHeaderRow();
    processHeaderRow();
}

void TJvCsvDataSet::checkTrackLayout() const
{
    if (!m_trackLayout)
        return;
    bool same = m_columns.size() == TrackFieldCount;
    same = same && m_separator == ',' && !EnquoteBackslash && m_decimalSeparator == '.';
    for (size_t i = 0; same && i < m_columns.size(); ++i)
        same = m_columns[i].def.name == kTrackFieldNames[i] &&
               m_columns[i].position == static_cast<int>(i);
    if (!same)
        throw std::logic_error("The track log layout was changed after UseTrackLogLayout");
}

void TJvCsvDataSet::addCsvLine(std::string_view line, int lineNumber)
{
    m_rows.push_back(makeCsvRow(line, lineNumber));
}

CsvRow TJvCsvDataSet::makeCsvRow(std::string_view line, int lineNumber) const
{
    if (line.size() > kMaxCsvLine)
        throwLineTooLong(line);
    CsvFieldStarts fields;
    SplitCsvLine(line, m_separator, EnquoteBackslash, fields);
    CsvRow row;
    row.text = std::string(line);
    row.starts.assign(fields.start.begin(), fields.start.begin() + fields.count);
    // A quote the line leaves open (the last line of a file, or a string given as a row) is
    // closed, so that the row written back is one line and the rows after it stay rows.
    CloseCsvLine(row.text, EnquoteBackslash);
    row.lineNumber = lineNumber;
    return row;
}

TrackRecord TJvCsvDataSet::ParseLine(std::string_view line)
{
    if (line.size() > kMaxCsvLine)
        throwLineTooLong(line);
    CsvFieldStarts fields;
    SplitCsvLine(line, ',', false, fields);

    TrackRecord r;
    std::string_view t;
    double d;
    if (t = CsvFieldText(line, fields, GPS_DATETIME); !t.empty())
        if (const TDateTime v = ParseCsvDateTime(t); v > 1)
            r.setGpsDateTime(v);
    if (t = CsvFieldText(line, fields, LONGITUDE); TryFilteredTextToFloat(t, d))
        r.setLongitude(d);
    r.setEw(textValue(CsvFieldText(line, fields, EW), false));
    if (t = CsvFieldText(line, fields, LATITUDE); TryFilteredTextToFloat(t, d))
        r.setLatitude(d);
    r.setNs(textValue(CsvFieldText(line, fields, NS), false));
    if (auto v = TryStrToInt(CsvFieldText(line, fields, ALTITUDE)))
        r.setAltitude(*v);
    if (t = CsvFieldText(line, fields, SPEED); TryFilteredTextToFloat(t, d))
        r.setSpeed(d);
    if (auto v = TryStrToInt(CsvFieldText(line, fields, MODE)))
        r.setMode(*v);
    if (auto v = TryStrToInt(CsvFieldText(line, fields, JOURNEY_INDEX)))
        r.setJourneyIndex(*v);
    for (TrackField f : {PATH, FILENAME, RESERVED}) {
        t = CsvFieldText(line, fields, f);
        if (t.empty())
            continue;
        const std::string v = textValue(t, false);
        if (f == PATH)
            r.setPath(v);
        else if (f == FILENAME)
            r.setFileName(v);
        else
            r.setReserved(v);
    }
    return r;
}

} // namespace corvanta
