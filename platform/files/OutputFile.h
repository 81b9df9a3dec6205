#pragma once
// Output files of the writers, written through a std::ostream. The bytes go to a temporary
// file beside the target, which commit() renames over the target once every write and the close
// have succeeded; until then (or when anything fails) the target is untouched and the temporary
// file is removed. The temporary file has no name until commit() (where the file system allows
// unnamed files), so that a save killed while it writes leaves nothing; what a save killed later
// leaves, the next save of the same target removes (FolderSaveLock.h).
// - A named file (ReplacedFile.h): found once, a symbolic link keeps pointing to the file it
//   names, which is replaced; only a regular file the user may write is replaced, and it keeps
//   its owner, group, permissions, access list and extended attributes (a new one gets 0666 less
//   the umask). Where this process may not give the new file the owner or group, the finished
//   content is written into the file itself. A replaced file was the user's data: the new one
//   reaches the disk before the rename and the folder after it. A new file is synced only with
//   syncToDisk (slower: about half the time of a large export goes into it).
// - A file that was read (HeldFile): in the folder it was read from, commit() exchanges the new
//   file with the old one and undoes that when the old one is no longer what was read
//   (FileExchange.h). The new file also takes the old one's extended attributes (its access
//   control list among them); a file with more than one name (hard links) is refused, as
//   replacing it would leave the other names with the old content.
// Temporary files get hidden names that fit the file system however long the target's name.
// Every failure throws FileCreateError with the message "Cannot create file "%s". %s", naming
// the target (never the temporary file) and the system's reason; the one exception is a file that
// was read and was replaced, but whose other version, saved meanwhile by another program, had to
// be set aside (OtherVersionKeptAside).
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace corvanta {

class FileCreateError : public std::runtime_error {
public:
    FileCreateError(const std::string& fileName, const std::string& reason);
    const std::string& fileName() const { return m_fileName; }
    const std::string& reason() const { return m_reason; }

private:
    std::string m_fileName;
    std::string m_reason;
};

// A file that was read (HeldFile) was replaced, but a save of it by another program, which the
// replacement displaced, could not go back to its name: keptName() (a full path, beside the file)
// holds that version, and reason() says why it could not go back. The message names both files
// and what each holds.
class OtherVersionKeptAside : public std::runtime_error {
public:
    OtherVersionKeptAside(const std::string& fileName, const std::string& keptName,
                          const std::string& reason);
    const std::string& fileName() const { return m_fileName; }
    const std::string& keptName() const { return m_keptName; }
    const std::string& reason() const { return m_reason; }

private:
    std::string m_fileName, m_keptName, m_reason;
};

class HeldFile;

class OutputFile {
public:
    // A relative name is taken from the program's current folder (CurrentFolder). Throws
    // FileCreateError when the file may not be replaced or the temporary file cannot be created.
    explicit OutputFile(const std::string& fileName, bool syncToDisk = false);
    // Replaces `original`, which must outlive this object and have been read in full.
    OutputFile(const HeldFile& original, bool syncToDisk);
    // Without commit(): the temporary file is removed and the target untouched.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Buffered; write as much as you like. Write errors surface in commit().
    std::ostream& stream();
    // Flushes and closes the file and renames it over the target. Throws FileCreateError
    // when any write failed or the file cannot be completed, and OtherVersionKeptAside when a
    // file that was read was replaced but another program's version of it had to be set aside.
    void commit();

    // The full path of the target, as error messages name it.
    const std::string& fileName() const { return m_fileName; }

private:
    struct Impl;
    std::string m_fileName;
    std::unique_ptr<Impl> m_impl;
};

// Whole-file convenience over OutputFile.
void writeWholeFile(const std::string& fileName, std::string_view bytes);

} // namespace corvanta
