#pragma once
// The text form of one settings root: sections of typed values, parsed strictly (a damaged file
// is an error, never read as empty) and written back whole, atomically.
#include <cstdint>
#include <string>
#include <vector>

namespace corvanta {

struct RegistryValue {
    enum class Type { String, Dword, Binary };
    std::string name;
    Type type = Type::String;
    std::string text;          // String
    uint32_t dword = 0;        // Dword
    std::vector<uint8_t> data; // Binary
};

struct RegistryKeyData {
    std::string path; // without leading or trailing "\"
    std::vector<RegistryValue> values;
    RegistryValue* find(const std::string& name);
    const RegistryValue* find(const std::string& name) const;
};

struct RegistryFile {
    std::vector<RegistryKeyData> keys;

    // A missing file is an empty store; a damaged one throws RegistryError naming the line.
    static RegistryFile load(const std::string& fileName);
    void save(const std::string& fileName) const;

    RegistryKeyData* findKey(const std::string& path);
    const RegistryKeyData* findKey(const std::string& path) const;
    // True for a stored key and for every ancestor of one.
    bool keyExists(const std::string& path) const;
    RegistryKeyData& ensureKey(const std::string& path);
};

// A key path or value name stands on one line of the file, so a line break in it would split
// that line; every other byte reads back as written. Throws RegistryError naming the file and
// the whole name (kind says which: "key", "value name").
void requireNameFitsLine(const std::string& fileName, const char* kind, const std::string& name);

std::string normalizeKeyPath(const std::string& path);
bool equalsNoCase(const std::string& a, const std::string& b);

} // namespace corvanta
