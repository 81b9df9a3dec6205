#pragma once
// How a save's own temporary entries (its new file before the rename, its private folders) are
// told apart from everything else beside the target, the user's own copies with look-alike names
// among them: a name nobody types (temporaryNameFor), a lock that the save holds on the entry for
// as long as the entry exists, and, where the file system keeps extended attributes, a mark on
// the entry that the save sets only once it holds that lock. The clean-up of killed saves
// (FolderSaveLock.h) removes an entry only when it can take the entry's lock alone, without
// waiting, and then finds the mark: no running save holds it, and a save made it.
#include <string>

namespace corvanta {

// Holds the new entry open as `fd` (a file or a folder this save has just made) as the save's
// own, then marks it. The hold lasts as long as the open file description of `fd` does (its
// copies included) and ends with the process, however it ends.
void holdAsSavesOwn(int fd);
// Takes the mark off the file `fd` once it has taken the target's name: a finished file carries
// nothing of the save that made it. Until then a kill leaves it marked, for the next save to
// remove.
void unmarkSavesOwn(int fd);

// What the clean-up finds on an entry it holds alone.
enum class SaveMark {
    Present, // a save made it
    Absent,  // the user's, or another program's
    Unknown  // the file system keeps no extended attributes
};
SaveMark saveMarkOf(int fd);

// Whether the entry `fd` could be taken alone, now, without waiting: no running save holds it. The
// lock taken stays with `fd` until it is closed.
bool takeAlone(int fd);

// The mark's attribute, which a copy of a file's attributes never passes on.
inline constexpr const char* kSaveMarkAttribute = "user.corvanta.save";

} // namespace corvanta
