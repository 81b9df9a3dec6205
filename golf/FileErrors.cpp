#include "FileErrors.h"

#include "InputFile.h"
#include "OutputFile.h"

#include <cerrno>
#include <cstring>
#include <optional>

namespace corvanta::golf {
namespace {

std::string reason() {
    return std::strerror(errno);
}

} // namespace

void throwCannotOpen(const std::string& fileName) {
    throw FileError("Cannot open file \"" + fileName + "\". " + reason());
}

void requireOpen(const InputFile& file, const std::string& fileName) {
    if (file.isOpen())
        return;
    errno = file.notRegular() ? (file.isDirectory() ? EISDIR : ENXIO) : file.openError();
    throwCannotOpen(fileName);
}

void throwCannotCreate(const std::string& fileName) {
    throw FileError("Cannot create file \"" + fileName + "\". " + reason());
}

std::string readWholeFile(const std::string& fileName) {
    // Only a regular file: a pipe put at a club file's name must not hold the window.
    InputFile file(fileName);
    requireOpen(file, fileName);
    std::string bytes;
    if (!file.readAll(bytes))
        throwCannotOpen(fileName);
    return bytes;
}

void writeWholeFile(const std::string& fileName, const std::string& bytes) {
    // A temporary file renamed over the old one: a save that fails part-way (a full disk) leaves
    // the old course whole instead of emptied.
    std::optional<OutputFile> file;
    try {
        file.emplace(fileName);
    } catch (const FileCreateError& e) {
        throw FileError("Cannot create file \"" + fileName + "\". " + e.reason());
    }
    file->stream().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    try {
        file->commit();
    } catch (const FileCreateError& e) {
        throw FileError("Cannot write file \"" + fileName + "\". " + e.reason());
    }
}

} // namespace corvanta::golf
