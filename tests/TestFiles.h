#pragma once
// Reading back what a test wrote: a file's bytes and the names a folder holds.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace corvanta::test {

inline std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every name in the folder, hidden ones, pipes and links included, sorted.
inline std::vector<std::string> entriesOf(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// What stands at a name, noted before a write that must fail and compared after it: the same
// entry (not a new file in its place), of the same kind and mode, holding the same bytes.
struct Entry {
    ino_t inode = 0;
    mode_t mode = 0;
    std::string bytes; // a regular file's
    bool operator==(const Entry&) const = default;
};

inline Entry entryAt(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return {};
    return {st.st_ino, st.st_mode, S_ISREG(st.st_mode) ? readAll(path) : std::string()};
}

inline std::ostream& operator<<(std::ostream& os, const Entry& e)
{
    return os << "inode " << e.inode << ", mode " << std::oct << e.mode << std::dec << ", "
              << e.bytes.size() << " bytes \"" << e.bytes.substr(0, 40) << "\"";
}

} // namespace corvanta::test
