#pragma once
// A folder of the program's own (the map page's photo folder), opened once and then worked in by
// its descriptor: every file made or removed stays in the folder that was opened, even when its
// name is swapped for a link meanwhile, and nothing that stands in it is ever written through.
#include <stdexcept>
#include <string>
#include <string_view>

namespace corvanta {

// "Cannot delete file "%s". %s": an entry that should go could not be removed.
class FileDeleteError : public std::runtime_error {
public:
    FileDeleteError(const std::string& fileName, const std::string& reason);
};

class HeldFolder {
public:
    // The folder itself: a link standing at path is not followed, and then nothing is open.
    explicit HeldFolder(const std::string& path);
    ~HeldFolder();
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Why it is not open (a link gives ENOTDIR); 0 when it is.
    int openError() const { return m_error; }
    int fd() const { return m_fd; }
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

    // Removes the entry: a link goes, never what it names. Throws FileDeleteError.
    void remove(const std::string& name) const;
    // Removes every entry that is not a folder (files, links, dangling ones too, pipes, sockets,
    // hidden ones), none of them followed; folders stay. Throws FileDeleteError naming the first
    // entry that cannot be removed.
    void removeAllButFolders() const;

    // Copies the regular file source into a new file of this folder. The destination is always
    // created: whatever already stands at its name (a file, a link, a pipe, a folder) fails the
    // copy, so it can neither replace a file nor write through a link. Returns false, leaving
    // nothing, when the source cannot be read (missing, not a regular file, a failed read). Throws
    // FileCreateError naming the destination when it cannot be created or written; a partly
    // written destination is removed.
    bool copyIntoNewFile(const std::string& source, const std::string& name) const;
    // The bytes as a new file of this folder, by the same rules.
    void writeNewFile(const std::string& name, std::string_view bytes) const;

private:
    int createNew(const std::string& name) const;

    std::string m_path;
    int m_fd = -1;
    int m_error = 0;
};

} // namespace corvanta
