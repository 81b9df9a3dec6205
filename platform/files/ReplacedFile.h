#pragma once
// The file a writer is about to replace, found once: a symbolic link is followed to the file it
// names when this is made and never again, the folder of that file is held open, and the checks,
// the new file and the final rename all work in that folder by its descriptor. A link or a folder
// re-pointed meanwhile cannot send the replacement anywhere else.
//
// A replaced file was the user's: the new one reaches the disk before the rename and the folder
// after it, so that a crash leaves the old content or the new, never a short file. A file that
// did not exist before is synced only when asked (nothing is lost when it is missing).
//
// The new file keeps everything of the old one but its bytes: owner and group, mode, access list
// and extended attributes. Where this process may not give a file that owner or group (another
// user's file that it may write, or a group it is not in), the finished content goes into the
// file itself instead, once it is complete and on the disk and has a name of its own beside it
// (writeInto): a save never takes a file from its owner. While it lives, it holds the folder's save
// lock (FolderSaveLock.h), and it first removes what killed saves of that target left beside it.
#include "FolderSaveLock.h"

#include <optional>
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
    // it) takes the place of the replaced file with all it keeps, reaching the disk first (when
    // a file is replaced, or with syncNew), and the folder after it. It is then gone. On failure
    // the file is left as it was (see writeInto), and FileCreateError names fileName().
    void commit(int from, const std::string& temporary, bool syncNew) const;

    // The steps of commit, for a writer that makes the new file itself:
    // Gives the new file `fd` the owner and group of the replaced one; false when this process
    // may not, and the content has to go into the file itself (writeInto).
    bool givesOwnerTo(int fd) const;
    // Gives the finished new file `fd` the mode and the extended attributes, its access list
    // among them, of the replaced file as it is now. Throws FileCreateError when one cannot be
    // kept.
    void giveAttributesTo(int fd) const;
    // The rename, for a file that already has its attributes and reached the disk when `sync` is
    // set; the folder is synced after it when `sync` is set.
    void renameOver(int from, const std::string& temporary, bool sync) const;
    // Writes the finished new file `fd`, already on the disk, into the replaced file itself, which
    // keeps all it has. Before the file is touched, the new content gets a name beside it, the
    // file's name followed by ".unsaved" (or the first free one of ".unsaved-2" on), and the room
    // the file grows by is taken, or found free where it cannot be taken: the file is refused as
    // it was when either cannot be had, or when it is not the file found any more. That name goes
    // once the file holds it all on the disk; a save that fails part-way says so and names it, and
    // one killed part-way leaves it. `temporary`, the name `fd` has in the folder `from` (empty
    // for a file without a name), is writeInto's: it is moved to that name or removed.
    void writeInto(int fd, int from, const std::string& temporary) const;

private:
    std::string m_fileName, m_name;
    int m_folder = -1;
    bool m_exists = false;
    struct stat m_existing {};
    std::optional<FolderSaveLock> m_lock;
};

// A name, within the name length every usual file system allows, for a new hidden entry beside
// `name` in `folder` that no other writer uses: the target's name cut short where needed (never
// within a character), then a random part and an ending no person gives a copy of a file
// (SaveMark.h).
std::string temporaryNameFor(const std::string& name, int folder);
// Such a name without its random part, and whether `entry` is such a name of that prefix.
std::string temporaryPrefixFor(const std::string& name, int folder);
bool isTemporaryName(const std::string& entry, const std::string& prefix);

// "/proc/self/fd/N": a path that reaches an open folder by its descriptor, for libraries that
// only take paths; it stays in that folder whatever happens to the folder's own path.
std::string pathOfDescriptor(int fd);

} // namespace corvanta
