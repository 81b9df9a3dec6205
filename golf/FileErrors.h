#pragma once
// The file errors the golf tool reports: a file that cannot be opened or created, with the
// system's reason, as the application's error box shows them.
#include <stdexcept>
#include <string>

namespace corvanta {
class InputFile;
}

namespace corvanta::golf {

class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Both take the reason from errno, so call them right after the failing call.
[[noreturn]] void throwCannotOpen(const std::string& fileName);
[[noreturn]] void throwCannotCreate(const std::string& fileName);
// Throws the open error when the file is not open: a folder, a pipe or a device at the name
// reads as the system's "Is a directory" or "No such device or address".
void requireOpen(const InputFile& file, const std::string& fileName);

// The whole file as bytes; throws the open error.
std::string readWholeFile(const std::string& fileName);
// Creates or replaces the file (the old one stays whole until the new one is complete); throws
// the create error, or "Cannot write file" when writing it fails.
void writeWholeFile(const std::string& fileName, const std::string& bytes);

} // namespace corvanta::golf
