// The CSV data set's writing: back to its file with rotating backups, to another file, and the
// exchange of rows with string lists.
#include "JvCsvData.h"

#include "BackupCopy.h"
#include "CurrentFolder.h"
#include "HeldFolder.h"
#include "InputFile.h"
#include "OutputFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvanta {
namespace {

// A row whose fields are all empty has no text; an empty line would be skipped when read, a
// blank one reads as a row of empty fields.
std::string_view rowLine(const CsvRow& row)
{
    return row.text.empty() ? std::string_view(" ") : std::string_view(row.text);
}

void appendLine(std::string& out, std::string_view line)
{
    out.append(WithoutLineEnds(line));
    out.append("\r\n");
}

// The bytes of a regular file, for its backup copy.
std::string readRegularFile(InputFile& file, const std::string& name)
{
    if (!file.isOpen()) {
        const int error = file.notRegular() ? EINVAL : file.openError();
        throw EFOpenError("Cannot open file \"" + name + "\". " + std::strerror(error));
    }
    std::string bytes;
    if (!file.readAll(bytes))
        throw EFOpenError("Cannot read file \"" + name + "\". " + std::strerror(errno));
    return bytes;
}

// A list's strings read as the lines of a file: a string may hold line breaks, and a double quote
// left open joins the strings after it, as it joins the lines of a file.
std::vector<std::string> listLines(const std::vector<std::string>& list, bool backslash)
{
    std::string text;
    for (const std::string& s : list) {
        text += s;
        text += "\r\n";
    }
    return SplitCsvText(text, backslash);
}

} // namespace

std::string TJvCsvDataSet::headerToWrite() const
{
    // The header names the columns in the order the rows hold them: before they are mapped,
    // the header line that came with the rows does.
    if (ExtendedHeaderInfo && !m_csvFieldDef.empty())
        return m_csvFieldDef;
    if (!m_headerText.empty())
        return m_headerText;
    return HasHeaderRow && !m_headerLine.empty() ? m_headerLine : BuildHeaderRow();
}

void TJvCsvDataSet::BackupCsvFile(const std::string& fullName) const
{
    namespace fs = std::filesystem;
    const int count = AutoBackupCount < 10 ? 10 : AutoBackupCount;
    const fs::path file(fullName);
    const std::string name = file.filename().string();
    const auto backup = [&](int n) { return name + "." + std::to_string(n) + ".bak"; };
    // The rotation removes files, so it works only in a folder of the data set's own, held by
    // its descriptor: a link standing at its name is neither followed nor written through.
    const std::string folderName = (file.parent_path() / "Backup").string();
    // Backups are never more open than the file, nor their folder than the file's own folder.
    InputFile data(fullName);
    const std::string bytes = readRegularFile(data, fullName);
    makeBackupFolder(folderName, data.fd(), file.parent_path().string());
    const HeldFolder folder(folderName);
    if (!folder.isOpen()) {
        struct stat st {};
        throw FileCreateError(folder.file(backup(0)),
                              ::lstat(folderName.c_str(), &st) == 0 && S_ISLNK(st.st_mode)
                                  ? "Its folder is a link, not a folder of its own"
                                  : std::strerror(folder.openError()));
    }
    keepBackupFolderClosed(folder.fd(), data.fd(), file.parent_path().string(),
                           folder.file(backup(0)));
    const auto exists = [&](int n) {
        struct stat st {};
        return ::fstatat(folder.fd(), backup(n).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    };
    int use = 1, drop = 2 % count;
    for (int n = 0; n < count; ++n)
        if (!exists(n)) {
            use = n;
            drop = (n + 1) % count;
            break;
        }
    if (exists(use))
        folder.remove(backup(use));
    writeBackupCopy(folder.fd(), backup(use), bytes, data.fd(), folder.file(backup(use)));
    ::unlinkat(folder.fd(), backup(drop).c_str(), 0); // the oldest; gone already is as good
}

void TJvCsvDataSet::writeRows(const std::string& fileName) const
{
    OutputFile file(fileName);
    std::ostream& out = file.stream();
    std::string chunk;
    const auto put = [&](std::string_view line) {
        appendLine(chunk, line);
        if (chunk.size() >= 1 << 20) {
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            chunk.clear();
        }
    };
    if (HasHeaderRow)
        put(headerToWrite());
    for (const CsvRow& row : m_rows)
        put(rowLine(row));
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    file.commit();
}

void TJvCsvDataSet::FlushCsvFile()
{
    if (!m_changed || !SavesChanges)
        return;
    if (m_fileName.empty())
        throw EJvCsvDataSetError("TableName not specified");
    const std::string fullName = GetFileName();
    if (AutoBackupCount > 0 && std::filesystem::exists(fullName))
        BackupCsvFile(fullName);
    writeRows(fullName);
    // The file now holds the rows: a record being edited or inserted that is dropped later
    // leaves nothing to write.
    m_changed = false;
    m_changedBeforeEdit = false;
}

void TJvCsvDataSet::SaveCsvToFile(const std::string& fileName)
{
    // The lines of RowsToStrings, written without copying them first.
    const std::filesystem::path target(CurrentFolder::resolve(fileName));
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path());
    writeRows(target.string());
}

void TJvCsvDataSet::RowsToStrings(std::vector<std::string>& list)
{
    list.clear();
    list.reserve(m_rows.size() + 1);
    if (HasHeaderRow)
        list.push_back(headerToWrite());
    for (const CsvRow& row : m_rows)
        list.emplace_back(rowLine(row));
}

void TJvCsvDataSet::StringsToRows(const std::vector<std::string>& list)
{
    Close();
    m_rows.clear();
    const std::vector<std::string> lines = listLines(list, EnquoteBackslash);
    std::vector<CsvRow> rows = makeRows(lines);
    if (HasHeaderRow && !lines.empty())
        m_headerLine = lines[0];
    appendRows(std::move(rows));
}

void TJvCsvDataSet::AppendStringsToRows(const std::vector<std::string>& list)
{
    // Whatever can fail is done before anything changes: the lines become rows, a new header is
    // mapped on a copy of the columns, and the record being edited is posted under the old
    // mapping.
    const std::vector<std::string> lines = listLines(list, EnquoteBackslash);
    std::vector<CsvRow> rows = makeRows(lines);
    const bool header = HasHeaderRow && !lines.empty();
    std::vector<CsvColumn> columns = m_columns;
    std::string headerText = m_headerText;
    if (header && Active() && !ExtendedHeaderInfo) {
        // Mapped at once. An empty header maps the columns in definition order, as it does at
        // an open.
        headerText = lines[0].empty() ? BuildHeaderRow() : lines[0];
        mapHeader(columns, headerText, false);
    } else if (header) {
        headerText.clear(); // mapped again from the new header
    }
    if (Active())
        leaveEditing();
    m_columns = std::move(columns);
    m_headerText = std::move(headerText);
    if (header)
        m_headerLine = lines[0];
    appendRows(std::move(rows));
    if (Active())
        Last();
}

void TJvCsvDataSet::AddLinesAsRows(const std::vector<std::string>& list)
{
    appendRows(makeRows(listLines(list, EnquoteBackslash)));
    if (Active())
        First();
}

std::vector<CsvRow> TJvCsvDataSet::makeRows(const std::vector<std::string>& lines) const
{
    std::vector<CsvRow> rows;
    rows.reserve(lines.size());
    for (size_t i = HasHeaderRow ? 1 : 0; i < lines.size(); ++i)
        if (!lines[i].empty())
            rows.push_back(makeCsvRow(lines[i], static_cast<int>(i)));
    return rows;
}

void TJvCsvDataSet::appendRows(std::vector<CsvRow> rows)
{
    if (m_rows.empty())
        m_rows = std::move(rows);
    else
        m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin()),
                      std::make_move_iterator(rows.end()));
}

} // namespace corvanta
