#pragma once
// Backups of a user's file, kept in a folder beside it: a backup is never more open than the
// file it copies, and their folder never more open than the file's own folder is for that file.
#include <string>
#include <string_view>

namespace corvanta {

// Makes the folder `path` for the backups of the open file `of`, unless it exists: its maker
// works in it; the group and others get what the file's folder `fileFolder` gives them, and only
// when the file itself gives them anything. Failures show when the folder is opened.
void makeBackupFolder(const std::string& path, int of, const std::string& fileFolder);

// Narrows the open backup folder `folder` to that (one made before may be more open); its group
// gets anything only when it is the group of the file's folder. Throws FileCreateError naming
// `shownAs` when it is more open and cannot be narrowed.
void keepBackupFolderClosed(int folder, int of, const std::string& fileFolder,
                            const std::string& shownAs);

// Writes `bytes`, the content of the open file `of`, as the new file `name` in `folder`, with
// the file's mode, group (else nothing for its group) and extended attributes, its access list
// among them, before the name appears. Throws FileCreateError naming `shownAs`.
void writeBackupCopy(int folder, const std::string& name, std::string_view bytes, int of,
                     const std::string& shownAs);

} // namespace corvanta
