#pragma once
// The file a writer is about to replace, found once: a symbolic link is followed to the file it
// names when this is made and never again, the folder of that file is held open, and the checks,
// the new file and the final rename all work in that folder by its descriptor. A link or a folder
// re-pointed meanwhile cannot send the replacement anywhere else.
//
// A replaced file was the user's: the new one reaches the disk before the rename and the folder
// after it, so that a crash leaves the old content or the new, never a short file. A file that
// did not exist before is synced only when asked (nothing is lost when it is missing).
#include <string>

#include <sys/stat.h>

namespace corvanta {

class ReplacedFile {
public:
    // A relative name is taken from the program's current folder (CurrentFolder). Throws
    // FileCreateError naming fileName when the folder cannot be opened, or when what stands at
    // the name is a folder, a dangling link, a read-only file or anything but a regular file.
    explicit ReplacedFile(const std::string& fileName);
    ~ReplacedFile();
    ReplacedFile(const ReplacedFile&) = delete;
    ReplacedFile& operator=(const ReplacedFile&) = delete;

    // The name as given (relative names joined to the current folder): what messages name.
    const std::string& fileName() const { return m_fileName; }
    int folder() const { return m_folder; }
    // The replaced file's name inside folder().
    const std::string& name() const { return m_name; }
    bool exists() const { return m_exists; }
    // The file as it was when found (only when it exists).
    const struct stat& existing() const { return m_existing; }

    // A finished file `temporary` in the folder `from` (this folder, or a private folder within
    // it) takes the mode and owner of the replaced file, reaches the disk (when a file is
    // replaced, or with syncNew), and is renamed over the file; the folder is synced after.
    // On failure the temporary file is removed, the file left as it was, and FileCreateError
    // names fileName().
    void commit(int from, const std::string& temporary, bool syncNew) const;
    // The rename alone, for a file that already has its attributes and reached the disk when
    // `sync` is set; the folder is synced after it when `sync` is set.
    void renameOver(int from, const std::string& temporary, bool sync) const;

private:
    std::string m_fileName, m_name;
    int m_folder = -1;
    bool m_exists = false;
    struct stat m_existing {};
};

// A name, within the name length every usual file system allows, for a new hidden entry beside
// `name` in `folder` that no other writer uses: the target's name cut short where needed (never
// within a character), then a random suffix.
std::string temporaryNameFor(const std::string& name, int folder);

// The mode of the replaced file, and its owner and group where this process may set them; the
// error number when the mode cannot be set.
int takeAttributes(int fd, const struct stat& existing);

// "/proc/self/fd/N": a path that reaches an open folder by its descriptor, for libraries that
// only take paths; it stays in that folder whatever happens to the folder's own path.
std::string pathOfDescriptor(int fd);

} // namespace corvanta
