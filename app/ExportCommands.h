#pragma once
// What the KMZ export's finish handler does with the archive it wrote.
#include "DataModuleTervin.h"

#include <string>
#include <vector>

namespace corvanta {

// Opens the archive with the program the desktop associates with it; when none could be asked,
// says so, since the archive was written all the same.
void openKmzArchive(const std::string& archive);
// Names the photographs the archive was written without, so that no one takes the placemarks
// without a picture for the whole story.
void reportKmzPhotosLeftOut(const std::string& archive,
                            const std::vector<TdmTervin::PhotoLeftOut>& photos);

} // namespace corvanta
