#pragma once
// A user's file that is read now and may be replaced afterwards (OutputFile), found once: a
// symbolic link is resolved when it is opened, the folder of the file it names is held open,
// and the read, the checks and the replacement all work on that folder and that name in it. A
// link or a folder re-pointed meanwhile cannot send the replacement to another file.
#include <string>

#include <sys/stat.h>

namespace corvanta {

class HeldFile {
public:
    // A relative name is taken from the program's current folder (CurrentFolder). Only a
    // regular file is opened, without waiting (a named pipe would hold the open).
    explicit HeldFile(const std::string& fileName);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    // The name as given (relative names joined to the current folder): what messages name.
    const std::string& fileName() const { return m_fileName; }
    bool isOpen() const { return m_fd >= 0; }
    // Something other than a regular file stands at the name (a folder, a pipe, a device).
    bool notRegular() const { return m_notRegular; }
    // The system's error when the name could not be opened or examined; 0 otherwise.
    int openError() const { return m_error; }

    // Reads the whole file; false with errno set when a read fails. The bytes are kept, so that
    // a replacement can tell whether the file still holds them.
    bool read();
    const std::string& bytes() const { return m_bytes; }
    // The file as it was when opened.
    const struct stat& status() const { return m_status; }

    int fd() const { return m_fd; }
    int folder() const { return m_folder; }
    // The full path of `name` in folder(), every link resolved: what messages name for a file
    // made beside the held one.
    std::string pathBeside(const std::string& name) const;
    // The file's name inside folder().
    const std::string& name() const { return m_name; }

private:
    std::string m_fileName, m_folderName, m_name, m_bytes;
    int m_folder = -1, m_fd = -1, m_error = 0;
    bool m_notRegular = false;
    struct stat m_status {};
};

} // namespace corvanta
