// The settings file: whatever the parser accepts is saved, and the saved file reads back to the
// same keys and values and saves to the same bytes. The input is also stored whole as a text
// value, which must read back byte for byte whatever it holds, and as a value name and a key
// path, which must read back byte for byte, or, holding a line break, be refused unwritten.
#include "FuzzScratch.h"
#include "Registry.h"
#include "RegistryFile.h"

#include <unistd.h>

using namespace corvanta;
using namespace corvanta::fuzz;

namespace {

bool sameValues(const RegistryFile& a, const RegistryFile& b)
{
    if (a.keys.size() != b.keys.size())
        return false;
    for (size_t k = 0; k < a.keys.size(); ++k) {
        const RegistryKeyData& x = a.keys[k];
        const RegistryKeyData& y = b.keys[k];
        if (x.path != y.path || x.values.size() != y.values.size())
            return false;
        for (size_t v = 0; v < x.values.size(); ++v) {
            const RegistryValue& p = x.values[v];
            const RegistryValue& q = y.values[v];
            if (p.name != q.name || p.type != q.type || p.text != q.text || p.dword != q.dword ||
                p.data != q.data)
                return false;
        }
    }
    return true;
}

void textRoundTrip(const uint8_t* data, size_t size)
{
    RegistryFile file;
    RegistryValue value;
    value.name = "Text";
    value.text.assign(reinterpret_cast<const char*>(data), size);
    file.ensureKey("Software\\Corvanta").values.push_back(value);
    const std::string saved = scratchFile("text.reg");
    file.save(saved);
    check(sameValues(file, RegistryFile::load(saved)));
}

// The file is saved, and then read back the same, exactly when the layout can carry its names.
void saveAndReadBack(const RegistryFile& file, bool carried)
{
    const std::string saved = scratchFile("name.reg");
    ::unlink(saved.c_str());
    try {
        file.save(saved);
    } catch (const RegistryError&) {
        check(!carried && ::access(saved.c_str(), F_OK) != 0);
        return;
    }
    check(carried && sameValues(file, RegistryFile::load(saved)));
}

void nameRoundTrip(const uint8_t* data, size_t size)
{
    const std::string name(reinterpret_cast<const char*>(data), size);
    const bool carried = name.find('\n') == std::string::npos;
    RegistryFile valueName;
    RegistryValue value;
    value.name = name;
    valueName.ensureKey("Software\\Corvanta").values.push_back(value);
    saveAndReadBack(valueName, carried);
    RegistryFile keyPath;
    keyPath.ensureKey(name).values.push_back(RegistryValue{});
    saveAndReadBack(keyPath, carried);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    textRoundTrip(data, size);
    nameRoundTrip(data, size);
    const std::string input = writeScratch("input.reg", data, size);
    RegistryFile read;
    try {
        read = RegistryFile::load(input);
    } catch (const std::exception&) {
        return 0; // damaged: reported, never rewritten
    }
    const std::string saved = scratchFile("saved.reg");
    read.save(saved);
    const RegistryFile again = RegistryFile::load(saved);
    check(sameValues(read, again));
    const std::string resaved = scratchFile("resaved.reg");
    again.save(resaved);
    check(readScratch(saved) == readScratch(resaved));
    return 0;
}
