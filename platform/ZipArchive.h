#pragma once
// Writes a zip archive of files stored at its root: already compressed kinds (jpg, png, gif and
// the like, in any case) are stored, the rest deflated at level 9; an entry may also bring its
// text already deflated (ParallelDeflate), which goes in as it is. The archive is made in a
// private folder beside it and replaces it only once complete, by the rules of OutputFile: a
// link is written through, only a regular file is replaced, its owner, group, mode, access list
// and extended attributes are kept, and a replaced archive reaches the disk before the rename.
#include "OutputFile.h"

#include <memory>
#include <string>
#include <vector>

namespace corvanta {

struct DeflatedData;
class ReplacedFile;

// Every failure names the archive: "Cannot create file "archive". reason".
class ZipError : public FileCreateError {
public:
    using FileCreateError::FileCreateError;
};

struct ZipEntry {
    std::string sourceFile;                                 // file to read, unless deflated is set
    std::string name;                                       // name inside the archive, at its root
    std::shared_ptr<const DeflatedData> deflated = nullptr; // the entry's text, deflated
};

// Entries go in in the order given (an entry of a name already added replaces it). A relative
// archive name is taken from CurrentFolder. Throws ZipError naming the archive when it cannot
// be written or a source cannot be read; the archive of that name then stays as it was.
void writeZipArchive(const std::string& archive, const std::vector<ZipEntry>& entries);
// The same for an archive already found (ReplacedFile.h), which it then replaces.
void writeZipArchive(const ReplacedFile& archive, const std::vector<ZipEntry>& entries);

// True for the extensions that are stored without compression.
bool isStoredExtension(const std::string& fileName);

} // namespace corvanta
