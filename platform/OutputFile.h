#pragma once
// Output files of the writers, written through a std::ostream.
//
// Two ways to write a file:
// - Overwrite: the plain save: the file is created (an existing one truncated) and written
//   in place.
// - Replace: the bytes go to a temporary file beside the target, which commit() renames over
//   the target; an existing target keeps its permissions (a new one gets 0666 less the umask),
//   a symbolic link keeps pointing to the file it names, which is replaced; until commit() (or
//   when anything fails) the target is untouched and the temporary file is removed. With
//   syncToDisk the data also reach the disk before the rename, and the folder after it (slower:
//   about half the time of a large export goes into that on our machines), so even a power loss
//   cannot leave a short file; without it the rename alone already protects the target from
//   failed exports.
// - Replace a file that was read (HeldFile): as Replace, in the folder the file was read from,
//   and commit() exchanges the new file with the old one and undoes that when the old one is
//   no longer what was read (FileExchange.h). The new file also takes the old one's extended
//   attributes (its access control list among them); a file with more than one name (hard
//   links) is refused, as replacing it would leave the other names with the old content.
// Temporary files get hidden names that fit the file system however long the target's name.
// Every failure throws FileCreateError with the message "Cannot create file "%s". %s", naming
// the target (never the temporary file) and the system's reason.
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

class HeldFile;

class OutputFile {
public:
    enum class Mode { Overwrite, Replace };

    // A relative name is taken from the program's current folder (CurrentFolder). Throws
    // FileCreateError when the file (or the temporary file) cannot be created.
    OutputFile(const std::string& fileName, Mode mode, bool syncToDisk = false);
    // Replaces `original`, which must outlive this object and have been read in full.
    OutputFile(const HeldFile& original, bool syncToDisk);
    // Without commit(): in Replace mode the temporary file is removed and the target untouched.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Buffered; write as much as you like. Write errors surface in commit().
    std::ostream& stream();
    // Flushes and closes the file (Replace: renames it over the target). Throws FileCreateError
    // when any write failed or the file cannot be completed.
    void commit();

    // The full path of the target, as error messages name it.
    const std::string& fileName() const { return m_fileName; }

private:
    struct Impl;
    std::string m_fileName;
    std::unique_ptr<Impl> m_impl;
};

// Whole-file conveniences over OutputFile.
void writeWholeFile(const std::string& fileName, std::string_view bytes, OutputFile::Mode mode);

// For writers that make their file themselves (a zip library, an image library): checks that
// fileName (relative names from CurrentFolder) may be replaced and returns the path that is
// really replaced (a link's destination; fileName resolved when nothing exists there yet).
// Throws FileCreateError naming fileName when it is a read-only file, a folder, a dangling link
// or anything but a regular file.
std::string replaceTarget(const std::string& fileName);

// Renames a finished temporary file (in the target's folder, so the rename is atomic) over the
// target with the rules above, giving it the mode, owner and group of the file it replaces.
// On failure the temporary file is removed, the target left as it was, and FileCreateError
// names fileName.
void commitReplacement(const std::string& temporaryPath, const std::string& fileName);

} // namespace corvanta
