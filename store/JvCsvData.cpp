#include "JvCsvData.h"

#include "CurrentFolder.h"
#include "FileHandle.h"
#include "JvCsvParse.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace corvanta {
namespace {

// Field starts of one line: field 0 at 0, field i after the i-th separator outside quotes.
struct FieldStarts {
    std::array<uint32_t, kMaxCsvColumns + 1> start;
    int count = 0;
};

void splitLine(std::string_view line, FieldStarts& fields)
{
    fields.start[0] = 0;
    fields.count = 1;
    bool inQuotes = false, escaped = false;
    const size_t n = line.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = line[i];
        if (escaped) {
            escaped = false;
            continue;
        }
        if (inQuotes && c == '"' && i + 1 < n && line[i + 1] == '"') {
            escaped = true;
            continue;
        }
        if (c == '"') {
            inQuotes = !inQuotes;
        } else if (c == ',' && !inQuotes) {
            if (fields.count == kMaxCsvColumns)
                throw ERangeError("JvCsvData - Internal Limit of MAXCOLUMNS (" +
                                  std::to_string(kMaxCsvColumns) +
                                  ") reached. CSV Data has too many columns");
            fields.start[static_cast<size_t>(fields.count++)] = static_cast<uint32_t>(i + 1);
        }
    }
}

std::string_view fieldText(std::string_view line, const FieldStarts& fields, int i)
{
    if (i >= fields.count)
        return {};
    const size_t b = fields.start[static_cast<size_t>(i)];
    const size_t e = i + 1 < fields.count ? fields.start[static_cast<size_t>(i) + 1] - 1 : line.size();
    return trimBlanks(line.substr(b, e - b));
}

std::string textValue(std::string_view text)
{
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return DequoteText(text);
    return std::string(text);
}

} // namespace

TJvCsvDataSet::TJvCsvDataSet()
    : m_creationFolder(CurrentFolder::get())
{
}

void TJvCsvDataSet::SetFileName(const std::string& name)
{
    if (m_active)
        throw EJvCsvDataSetError("Cannot perform this operation on an open dataset");
    m_fileName = name;
}

std::string TJvCsvDataSet::GetFileName() const
{
    if (m_fileName.size() > 2 && m_fileName[0] == '.' && m_fileName[1] == '/')
        return m_creationFolder + "/" + m_fileName;
    return std::filesystem::path(CurrentFolder::resolve(m_fileName)).lexically_normal().string();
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

void TJvCsvDataSet::Open()
{
    Close();
    std::string fullName;
    if (LoadsFromFile) {
        if (m_fileName.empty())
            throw EJvCsvDataSetError(
                "TableName not specified: LoadFromFile = True, so a TableName is required");
        fullName = GetFileName();
    }
    try {
        if (!fullName.empty())
            readFile(fullName);
    } catch (...) {
        m_rows.clear();
        m_rows.shrink_to_fit();
        throw;
    }
    m_rowCount = static_cast<int>(m_rows.size());
    m_active = true;
}

void TJvCsvDataSet::Close()
{
    m_active = false;
    m_rowCount = 0;
    m_rows.clear();
    m_rows.shrink_to_fit();
}

TrackRecord TJvCsvDataSet::ParseLine(std::string_view line)
{
    if (line.size() > kMaxCsvLine)
        throw EJvCsvDataSetError("CSV string is too long: " + std::string(line.substr(0, 40)) +
                                 "...");
    FieldStarts fields;
    splitLine(line, fields);

    TrackRecord r;
    std::string_view t;
    double d;
    if (t = fieldText(line, fields, GPS_DATETIME); !t.empty())
        if (const TDateTime v = ParseCsvDateTime(t); v > 1)
            r.setGpsDateTime(v);
    if (t = fieldText(line, fields, LONGITUDE); TryFilteredTextToFloat(t, d))
        r.setLongitude(d);
    r.setEw(textValue(fieldText(line, fields, EW)));
    if (t = fieldText(line, fields, LATITUDE); TryFilteredTextToFloat(t, d))
        r.setLatitude(d);
    r.setNs(textValue(fieldText(line, fields, NS)));
    if (auto v = TryStrToInt(fieldText(line, fields, ALTITUDE)))
        r.setAltitude(*v);
    if (t = fieldText(line, fields, SPEED); TryFilteredTextToFloat(t, d))
        r.setSpeed(d);
    if (auto v = TryStrToInt(fieldText(line, fields, MODE)))
        r.setMode(*v);
    if (auto v = TryStrToInt(fieldText(line, fields, JOURNEY_INDEX)))
        r.setJourneyIndex(*v);
    for (TrackField f : {PATH, FILENAME, RESERVED}) {
        t = fieldText(line, fields, f);
        if (t.empty())
            continue;
        const std::string v = textValue(t);
        if (f == PATH)
            r.setPath(v);
        else if (f == FILENAME)
            r.setFileName(v);
        else
            r.setReserved(v);
    }
    return r;
}

void TJvCsvDataSet::readFile(const std::string& fullName)
{
    struct stat st {};
    if (::stat(fullName.c_str(), &st) != 0)
        return; // a file that does not exist gives no rows
    FileHandle file(::open(fullName.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.fd() < 0)
        throw EFOpenError("Cannot open file \"" + fullName + "\". " + std::strerror(errno));
    if (::fstat(file.fd(), &st) != 0 || S_ISDIR(st.st_mode))
        throw EFOpenError("Cannot open file \"" + fullName + "\". " +
                          std::strerror(S_ISDIR(st.st_mode) ? EISDIR : errno));

    // Rows are about 60 bytes of text each; reserving by the size spares the copies of growth,
    // and pages never touched cost nothing.
    m_rows.reserve(static_cast<size_t>(st.st_size) / 24 + 16);

    char buffer[kCsvReadBlock];
    size_t have = 0, pos = 0;
    bool exhausted = false;
    auto fill = [&] {
        ssize_t n;
        do
            n = ::read(file.fd(), buffer, sizeof buffer);
        while (n < 0 && errno == EINTR);
        if (n < 0 || (n == 0 && ::lseek(file.fd(), 0, SEEK_CUR) < st.st_size))
            throw EJvCsvDataSetError("Can't read CSV file " + fullName);
        have = static_cast<size_t>(n);
        pos = 0;
        if (have < sizeof buffer)
            exhausted = true;
    };

    std::string line;
    bool pendingLf = false; // a CR ended the last line; an LF right after it belongs to it
    while (!(exhausted && pos >= have)) {
        line.clear();
        bool inQuotes = false;
        bool ended = false;
        while (!ended) {
            if (pos >= have) {
                if (exhausted)
                    break;
                fill();
                if (have == 0)
                    break;
            }
            if (pendingLf) {
                pendingLf = false;
                if (buffer[pos] == '\n') {
                    ++pos;
                    continue;
                }
            }
            // Copy the run of ordinary bytes at once.
            size_t runStart = pos;
            while (pos < have) {
                const char c = buffer[pos];
                if (c == '"') {
                    inQuotes = !inQuotes;
                } else if (!inQuotes && (c == '\n' || c == '\r')) {
                    break;
                }
                ++pos;
            }
            line.append(buffer + runStart, pos - runStart);
            if (pos < have) {
                pendingLf = buffer[pos] == '\r';
                ++pos;
                ended = true;
            }
        }
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        if (line.empty())
            continue;
        m_rows.push_back(ParseLine(line));
    }
}

} // namespace corvanta
