#pragma once
// Scratch files for the fuzz targets: the parsers under test read files by name.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace corvanta::fuzz {

// A file name of this process in the temporary folder.
inline std::string scratchFile(const std::string& name)
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/corvanta-fuzz-" + std::to_string(getpid()) +
           "-" + name;
}

inline std::string writeScratch(const std::string& name, const uint8_t* data, size_t size)
{
    const std::string file = scratchFile(name);
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
        std::abort();
    return file;
}

inline std::string readScratch(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A property the target checks failed: libFuzzer keeps the input as a crash.
inline void check(bool holds)
{
    if (!holds)
        std::abort();
}

} // namespace corvanta::fuzz
