#pragma once
// Deleting a file the way the user can undo: into the desktop's trash.
#include <QString>

namespace corvanta {

// True when the file is now in the trash and gone from its place.
bool moveToRecycleBin(const QString& fileName);

} // namespace corvanta
