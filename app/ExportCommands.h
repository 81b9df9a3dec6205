#pragma once
// What the KMZ export's finish handler does with the archive it wrote.
#include <string>

namespace corvanta {

// Opens the archive with the program the desktop associates with it; when none could be asked,
// says so, since the archive was written all the same.
void openKmzArchive(const std::string& archive);

} // namespace corvanta
