#pragma once
// The track log reader: reads a comma-separated track log (no header row, twelve fields a line,
// quoted fields may hold separators and line breaks, CR, LF or CR LF line ends) into rows of
// TrackRecord, converting each field once by the log's rules.
#include "TrackRecord.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace corvanta {

// The reader's own errors; the named ones carry "file: " in front of the message.
class EJvCsvDataSetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// Too many columns in a line.
class ERangeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// An existing file that cannot be opened.
class EFOpenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

constexpr size_t kCsvReadBlock = 8192;
constexpr size_t kMaxCsvLine = 16382; // characters; one more fails
constexpr int kMaxCsvColumns = 120;

class TJvCsvDataSet {
public:
    // The folder that names starting with "./" are relative to is the current folder at creation.
    TJvCsvDataSet();

    // Closes, sets the file name and opens, reading every line. On failure the data set stays
    // closed, with no row of the failed open left.
    void OpenCsvFile(const std::string& fileName);
    void Open();
    void Close();
    bool Active() const { return m_active; }
    bool IsCsvOpen() const { return m_active; }
    int CsvRecordCount() const { return m_active ? m_rowCount : 0; }

    const std::string& FileName() const { return m_fileName; }
    void SetFileName(const std::string& name); // refused while open
    bool LoadsFromFile = true;
    std::string GetFileName() const;

    // The rows read by the last open, in file order; the in-memory table takes them over.
    std::vector<TrackRecord> TakeRows() { return std::move(m_rows); }

    // One line (without its line end) to a record by the log's field rules. Throws the line
    // errors (too long, too many columns).
    static TrackRecord ParseLine(std::string_view line);

private:
    void readFile(const std::string& fullName);

    std::string m_fileName;
    std::string m_creationFolder;
    bool m_active = false;
    int m_rowCount = 0;
    std::vector<TrackRecord> m_rows;
};

} // namespace corvanta
