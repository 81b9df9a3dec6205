#pragma once
// The settings store: a typed key store with two roots, kept as one text file per root in the
// registry export layout, so that value types survive and a person can read and edit it.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvanta {

class RegistryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class RegistryRoot { CurrentUser, LocalMachine };

class Registry {
public:
    explicit Registry(RegistryRoot root = RegistryRoot::CurrentUser);

    RegistryRoot root() const { return m_root; }
    // Key paths compare without case; leading and trailing "\" do not count.
    bool keyExists(const std::string& key) const;
    // A key path or value name holding a line break cannot stand on the file's lines: creating
    // such a key (here or by openKey) or writing such a value throws RegistryError naming it,
    // and nothing is written.
    bool createKey(const std::string& key);
    // False when the key is missing and may not be created, or cannot be written.
    bool openKey(const std::string& key, bool canCreate);
    void closeKey();

    // Value names compare without case. With no open key every value reads as absent.
    bool valueExists(const std::string& name) const;
    // Each read throws RegistryError when the value is missing or its type or size differs.
    int32_t readInteger(const std::string& name) const;
    double readFloat(const std::string& name) const; // 8 raw bytes, low byte first
    std::string readString(const std::string& name) const;
    std::vector<uint8_t> readBinary(const std::string& name) const;
    void writeInteger(const std::string& name, int32_t value);
    void writeFloat(const std::string& name, double value);
    void writeString(const std::string& name, const std::string& value);
    std::vector<std::string> valueNames() const;
    bool deleteValue(const std::string& name);

    // The folder of the settings files: $CORVANTA_CONFIG_DIR, else $XDG_CONFIG_HOME/corvanta,
    // else ~/.config/corvanta.
    static std::string configFolder();
    std::string filePath() const;

private:
    RegistryRoot m_root;
    std::string m_currentKey;
    bool m_keyOpen = false;
};

} // namespace corvanta
