#include "FileErrors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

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
    File f(std::fopen(fileName.c_str(), "wb"), &std::fclose);
    if (!f)
        throwCannotCreate(fileName);
    if (std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size() ||
        std::fflush(f.get()) != 0)
        throw FileError("Cannot write file \"" + fileName + "\". " + reason());
}

} // namespace corvanta::golf
