/*
 * Keeps settings as keys holding named typed values, one file per root in the config folder. Every
 * read loads the whole file under a process-wide mutex; every write goes through changeSettings,
 * which loads, changes and saves the whole file under that mutex and a lock file. A Registry
 * remembers one open key, set by openKey, that the value reads and writes act on; writes throw
 * while no key is open. Floats are kept as 8-byte binary values, least significant byte first.
 */
#include "Registry.h"

#include "FileLock.h"
#include "RegistryFile.h"

#include <QDir>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>

namespace corvanta {
namespace {

// Readers and writers of one process (a worker thread writes settings too) take turns.
std::mutex& fileMutex()
{
    static std::mutex m;
    return m;
}

// One read-modify-write of a settings file. Every write saves the whole file, so two running
// copies take turns through the lock file beside it, or each would save over the other's
// changes. change() returns whether the file is to be saved.
template <class Change> bool changeSettings(const std::string& fileName, Change change)
{
    // Held across both loads and the save, so threads of this process never interleave a
    // read-modify-write.
    std::lock_guard lock(fileMutex());
    {
        // What changes nothing (a key that exists already) needs neither the lock nor a folder
        // that may be written, so settings in a read-only folder still open.
        RegistryFile unchanged = RegistryFile::load(fileName);
        // change runs on a throwaway copy first; when it reports nothing to do, neither the folder
        // nor the lock is touched.
        if (!change(unchanged))
            return false;
    }
    QDir().mkpath(QString::fromStdString(Registry::configFolder()));
    std::optional<FileLock> held;
    try {
        // Waits up to 10 seconds for another running copy; a timeout or lock failure becomes a
        // RegistryError naming the settings file.
        held.emplace(fileName + ".lock", std::chrono::seconds(10));
    } catch (const FileLockError& e) {
        throw RegistryError("Cannot write the settings file \"" + fileName + "\": " + e.what());
    }
    // Loaded again under the lock and change applied again, so changes another copy saved
    // meanwhile are kept.
    RegistryFile file = RegistryFile::load(fileName);
    const bool result = change(file);
    if (result)
        file.save(fileName);
    return result;
}

RegistryValue readValue(const RegistryFile& file, const std::string& key, const std::string& name)
{
    // A missing key or value throws the same error as a value of the wrong type.
    const RegistryKeyData* k = file.findKey(key);
    const RegistryValue* v = k ? k->find(name) : nullptr;
    if (!v)
        throw RegistryError("Invalid data type for '" + name + "'");
    return *v;
}

[[noreturn]] void wrongType(const std::string& name)
{
    throw RegistryError("Invalid data type for '" + name + "'");
}

} // namespace

Registry::Registry(RegistryRoot root)
    : m_root(root)
{
}

std::string Registry::configFolder()
{
    // Absolute, so that reads and writes find the same file whatever folder is current.
    std::error_code ec;
    // When the path cannot be made absolute, the folder is used as given.
    auto absolute = [&ec](const std::string& folder) {
        const auto path = std::filesystem::absolute(folder, ec);
        return ec ? folder : path.string();
    };
    // CORVANTA_CONFIG_DIR wins, then XDG_CONFIG_HOME with "/corvanta" added, then
    // ~/.config/corvanta; empty variables count as unset.
    if (const char* dir = std::getenv("CORVANTA_CONFIG_DIR"); dir && *dir)
        return absolute(dir);
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return absolute(std::string(xdg) + "/corvanta");
    return QDir::homePath().toStdString() + "/.config/corvanta";
}

std::string Registry::filePath() const
{
    return configFolder() + (m_root == RegistryRoot::LocalMachine ? "/HKEY_LOCAL_MACHINE.reg"
                                                                  : "/HKEY_CURRENT_USER.reg");
}

bool Registry::keyExists(const std::string& key) const
{
    std::lock_guard lock(fileMutex());
    return RegistryFile::load(filePath()).keyExists(key);
}

bool Registry::createKey(const std::string& key)
{
    requireNameFitsLine(filePath(), "key", key);
    // For a key that already exists change returns false, so nothing is locked or saved.
    changeSettings(filePath(), [&](RegistryFile& file) {
        if (file.findKey(key))
            return false;
        file.ensureKey(key);
        return true;
    });
    return true;
}

bool Registry::openKey(const std::string& key, bool canCreate)
{
    // Closed first, so a failed open leaves no key open.
    closeKey();
    {
        std::lock_guard lock(fileMutex());
        RegistryFile file = RegistryFile::load(filePath());
        if (!file.keyExists(key)) {
            if (!canCreate)
                return false;
        }
    }
    // Also for a key that exists, where createKey saves nothing.
    if (canCreate)
        createKey(key);
    m_currentKey = normalizeKeyPath(key);
    m_keyOpen = true;
    return true;
}

void Registry::closeKey()
{
    m_currentKey.clear();
    m_keyOpen = false;
}

bool Registry::valueExists(const std::string& name) const
{
    if (!m_keyOpen)
        return false;
    std::lock_guard lock(fileMutex());
    const RegistryFile file = RegistryFile::load(filePath());
    const RegistryKeyData* k = file.findKey(m_currentKey);
    return k && k->find(name);
}

int32_t Registry::readInteger(const std::string& name) const
{
    std::lock_guard lock(fileMutex());
    const RegistryValue v = readValue(RegistryFile::load(filePath()), m_currentKey, name);
    if (v.type != RegistryValue::Type::Dword)
        wrongType(name);
    // A stored 0xFFFFFFFF reads back as -1.
    return static_cast<int32_t>(v.dword);
}

double Registry::readFloat(const std::string& name) const
{
    const std::vector<uint8_t> bytes = readBinary(name);
    if (bytes.size() != sizeof(double))
        wrongType(name);
    uint64_t bits = 0;
    // Bytes run from the most significant (index 7) down: 1.0 stored as 00 00 00 00 00 00 F0 3F
    // becomes 0x3FF0000000000000.
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | bytes[static_cast<size_t>(i)];
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string Registry::readString(const std::string& name) const
{
    std::lock_guard lock(fileMutex());
    const RegistryValue v = readValue(RegistryFile::load(filePath()), m_currentKey, name);
    if (v.type != RegistryValue::Type::String)
        wrongType(name);
    return v.text;
}

std::vector<uint8_t> Registry::readBinary(const std::string& name) const
{
    std::lock_guard lock(fileMutex());
    const RegistryValue v = readValue(RegistryFile::load(filePath()), m_currentKey, name);
    if (v.type != RegistryValue::Type::Binary)
        wrongType(name);
    return v.data;
}

namespace {

void writeValue(const Registry& reg, bool keyOpen, const std::string& key, RegistryValue value)
{
    // Writes need a key opened with openKey.
    if (!keyOpen)
        throw RegistryError("Failed to set data for '" + value.name + "'");
    requireNameFitsLine(reg.filePath(), "value name", value.name);
    changeSettings(reg.filePath(), [&](RegistryFile& file) {
        // ensureKey recreates the key if another copy deleted it since openKey.
        RegistryKeyData& k = file.ensureKey(key);
        if (auto* existing = k.find(value.name)) {
            // One value per name whatever its case, as the name was first written.
            value.name = existing->name;
            *existing = value;
        } else {
            k.values.push_back(value);
        }
        // Always saved, even when the value written equals the stored one.
        return true;
    });
}

} // namespace

void Registry::writeInteger(const std::string& name, int32_t value)
{
    RegistryValue v;
    v.name = name;
    v.type = RegistryValue::Type::Dword;
    // Negative values keep their bits: -1 is stored as 0xFFFFFFFF.
    v.dword = static_cast<uint32_t>(value);
    writeValue(*this, m_keyOpen, m_currentKey, v);
}

void Registry::writeFloat(const std::string& name, double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    RegistryValue v;
    v.name = name;
    v.type = RegistryValue::Type::Binary;
    // Least significant byte first, the order readFloat reassembles.
    for (int i = 0; i < 8; ++i)
        v.data.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    writeValue(*this, m_keyOpen, m_currentKey, v);
}

void Registry::writeString(const std::string& name, const std::string& value)
{
    RegistryValue v;
    v.name = name;
    v.type = RegistryValue::Type::String;
    v.text = value;
    writeValue(*this, m_keyOpen, m_currentKey, v);
}

std::vector<std::string> Registry::valueNames() const
{
    std::vector<std::string> names;
    if (!m_keyOpen)
        return names;
    std::lock_guard lock(fileMutex());
    const RegistryFile file = RegistryFile::load(filePath());
    if (const RegistryKeyData* k = file.findKey(m_currentKey))
        for (const auto& v : k->values)
            names.push_back(v.name);
    return names;
}

bool Registry::deleteValue(const std::string& name)
{
    if (!m_keyOpen)
        return false;
    // True only when a value was found, removed and the file saved.
    return changeSettings(filePath(), [&](RegistryFile& file) {
        RegistryKeyData* k = file.findKey(m_currentKey);
        if (!k)
            return false;
        for (auto it = k->values.begin(); it != k->values.end(); ++it) {
            // Only the first match is removed; writeValue keeps at most one value per name.
            if (equalsNoCase(it->name, name)) {
                k->values.erase(it);
                return true;
            }
        }
        return false;
    });
}

} // namespace corvanta
