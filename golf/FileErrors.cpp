#include "FileErrors.h"

#include "OutputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

namespace corvanta::golf {
namespace {

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

std::string reason() {
    return std::strerror(errno);
}

} // namespace

void throwCannotOpen(const std::string& fileName) {
    throw FileError("Cannot open file \"" + fileName + "\". " + reason());
}

void throwCannotCreate(const std::string& fileName) {
    throw FileError("Cannot create file \"" + fileName + "\". " + reason());
}

std::string readWholeFile(const std::string& fileName) {
    File f(std::fopen(fileName.c_str(), "rb"), &std::fclose);
    if (!f)
        throwCannotOpen(fileName);
    std::string bytes;
    char buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0)
        bytes.append(buffer, n);
    if (std::ferror(f.get()))
        throwCannotOpen(fileName);
    return bytes;
}

void writeWholeFile(const std::string& fileName, const std::string& bytes) {
    // A temporary file renamed over the old one: a save that fails part-way (a full disk) leaves
    // the old course whole instead of emptied.
    std::optional<OutputFile> file;
    try {
        file.emplace(fileName, OutputFile::Mode::Replace);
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
