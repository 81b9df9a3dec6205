#pragma once
// A user-named file opened for reading, and only when it is a regular file. The open does not
// wait (a named pipe would hold it until a writer comes), the kind is checked on the open
// descriptor (a device such as /dev/zero never ends a line), and reads then block as usual.
// The descriptor is closed on every path.
#include <cstdint>
#include <string>

#include <sys/types.h>

namespace corvanta {

class InputFile {
public:
    explicit InputFile(const std::string& fileName);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // A regular file, open for reading.
    bool isOpen() const { return m_fd >= 0; }
    // Something other than a regular file stands at the name (a folder, a pipe, a device).
    bool notRegular() const { return m_notRegular; }
    bool isDirectory() const { return m_directory; }
    // The system's error when the name could not be opened or examined; 0 otherwise.
    int openError() const { return m_error; }

    int fd() const { return m_fd; }
    int64_t size() const { return m_size; }

    // Up to n bytes, retrying when a signal interrupts; 0 at the end, -1 with errno set.
    ssize_t readSome(char* buffer, size_t n);
    // Appends the rest of the file (at most limit bytes when limit is not 0) to out; false with
    // errno set when a read fails.
    bool readAll(std::string& out, size_t limit = 0);

private:
    int m_fd = -1;
    int m_error = 0;
    bool m_notRegular = false;
    bool m_directory = false;
    int64_t m_size = 0;
};

} // namespace corvanta
