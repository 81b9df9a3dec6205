#pragma once
// Writes a zip archive of files stored at its root: already compressed kinds (jpg, png, gif and
// the like, in any case) are stored, the rest deflated at level 9. An existing archive of that
// name is replaced only once the new one is complete.
#include <stdexcept>
#include <string>
#include <vector>

namespace corvanta {

class ZipError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ZipEntry {
    std::string sourceFile; // file to read
    std::string name;       // name inside the archive, at its root
};

// Throws ZipError naming the archive when it cannot be written or a source cannot be read.
void writeZipArchive(const std::string& archive, const std::vector<ZipEntry>& entries);

// True for the extensions that are stored without compression.
bool isStoredExtension(const std::string& fileName);

} // namespace corvanta
