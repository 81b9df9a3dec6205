#pragma once
// Reads a CSV file line by line through one 8192-byte buffer. A line ends at CR, LF or CR LF
// outside double quotes (an LF right after a CR belongs to it, also across a refill); inside
// quotes CR and LF are ordinary characters of the line.
#include "InputFile.h"
#include "JvCsvParse.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace corvanta {

class TJvCsvStream {
public:
    TJvCsvStream() = default;
    ~TJvCsvStream();
    TJvCsvStream(const TJvCsvStream&) = delete;
    TJvCsvStream& operator=(const TJvCsvStream&) = delete;

    // Opens a file for reading. False, with nothing opened, when the name names no regular file
    // (nothing there, a folder, a device, a FIFO): such a name reads as an empty file and never
    // blocks. Throws EFOpenError when a regular file cannot be opened.
    bool OpenForReading(const std::string& fullName);
    void Close();
    bool IsOpen() const { return m_file != nullptr; }

    // The next line, trailing CR and LF removed (it may then be empty); false once the file is
    // exhausted. A line longer than kMaxCsvLine fails at once with "CSV string is too long", so
    // no more than that is ever gathered; a failed read fails with "Can't read CSV file".
    // With backslash escapes, a backslash inside quotes takes the next character as it is, as
    // the splitter does, so that an escaped double quote does not end the quotes.
    bool ReadLine(std::string& line, bool backslash = false);
    // The same line, as a view: into the read buffer when the line lies there whole without a
    // double quote (nearly every line of a log), else into `scratch`, read by ReadLine. Valid
    // until the next read.
    bool ReadLineView(std::string_view& line, std::string& scratch, bool backslash = false);

    int64_t FileSize() const { return m_size; }
    // Bytes of the file taken up by the lines read so far.
    uint64_t BytesConsumed() const { return m_consumedBefore + m_pos; }

private:
    void fillBuffer();

    std::unique_ptr<InputFile> m_file;
    std::string m_fullName;
    int64_t m_size = 0;
    char m_buffer[kCsvReadBlock];
    size_t m_have = 0, m_pos = 0;
    uint64_t m_consumedBefore = 0; // bytes of the blocks before the one in the buffer
    bool m_exhausted = false;
    bool m_pendingLf = false; // a CR ended the last line; an LF right after it belongs to it
};

} // namespace corvanta
