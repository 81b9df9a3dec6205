/*
 * Reads and writes one settings root as text in the registry export layout. load turns the file's
 * bytes into RegistryFile keys, each a normalized path holding typed values. It checks the header
 * and every line strictly and throws RegistryError with the line number on anything it cannot
 * parse. save builds the whole text in memory and hands it to writeWholeFile in one call. Key and
 * value lookups compare without case through lower. A text value is written quoted, or as UTF-16
 * hexadecimal when it holds control characters.
 */
#include "RegistryFile.h"

#include "DisplayText.h"
#include "InputFile.h"
#include "OutputFile.h"
#include "Registry.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvanta {
namespace {

// The first line that is neither blank nor a ";" comment must equal this exactly, and save writes
// it first.
const char* const kHeader = "Windows Registry Editor Version 5.00";

// Lowers byte by byte through std::tolower; every comparison of key paths and value names without
// case in this file goes through it.
std::string lower(const std::string& s)
{
    std::string r = s;
    for (auto& c : r)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

[[noreturn]] void damaged(const std::string& fileName, int line, const std::string& why)
{
    throw RegistryError("The settings file \"" + fileName + "\" is damaged at line " +
                        std::to_string(line) + ": " + why);
}

// Reads a quoted string starting at pos (at the opening quote); returns the position after the
// closing quote, or npos when the quote is never closed.
size_t readQuoted(const std::string& line, size_t pos, std::string& out)
{
    // Inside the quotes a backslash takes the next character literally, so the text a\"b reads as
    // a"b; a backslash that is the line's last character is kept as it stands.
    out.clear();
    for (size_t i = pos + 1; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\\' && i + 1 < line.size()) {
            out += line[++i];
        } else if (c == '"') {
            return i + 1;
        } else {
            out += c;
        }
    }
    return std::string::npos;
}

// Escapes only the quote and the backslash, which is exactly what readQuoted undoes.
std::string quote(const std::string& s)
{
    std::string r = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            r += '\\';
        r += c;
    }
    return r + '"';
}

// Returns -1 for anything not hexadecimal, and every caller checks for that before using the
// digit.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Bytes written as "hex:" lays them out: two hexadecimal digits each, separated by ",".
bool readHexBytes(const std::string& text, std::vector<uint8_t>& data)
{
    // Example: "0a,ff" appends 0x0A and 0xFF. Empty text appends nothing and succeeds, while a
    // single digit, a trailing comma or a missing comma fails. Bytes are appended to whatever data
    // already holds.
    for (size_t i = 0; i < text.size();) {
        if (i + 2 > text.size() || hexDigit(text[i]) < 0 || hexDigit(text[i + 1]) < 0)
            return false;
        data.push_back(static_cast<uint8_t>(hexDigit(text[i]) * 16 + hexDigit(text[i + 1])));
        i += 2;
        if (i < text.size()) {
            if (text[i] != ',' || i + 1 == text.size())
                return false;
            ++i;
        }
    }
    return true;
}

void writeHexBytes(std::ostream& out, const std::vector<uint8_t>& data)
{
    for (size_t i = 0; i < data.size(); ++i) {
        char buf[4];
        // Lower-case two-digit form; readHexBytes accepts either case.
        std::snprintf(buf, sizeof buf, "%02x", data[i]);
        out << (i ? "," : "") << buf;
    }
}

// A line break ends the quoted form's line, and the other control characters would not survive
// an editor; such a text is kept in the layout's hexadecimal string form instead.
bool needsHexForm(const std::string& text)
{
    // Tab is the one control character left in the quoted form.
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
            return true;
    return false;
}

// The hexadecimal string form holds UTF-16LE with its terminating NUL. A byte that is not part
// of a UTF-8 character (a name in another code page) becomes the unpaired surrogate U+DC80 to
// U+DCFF of its value, so that every text comes back byte for byte.
std::vector<uint8_t> utf16FromText(const std::string& text)
{
    std::vector<uint8_t> data;
    // Each 16-bit unit is pushed low byte first.
    auto unit = [&data](char32_t u) {
        data.push_back(static_cast<uint8_t>(u & 0xFF));
        data.push_back(static_cast<uint8_t>(u >> 8));
    };
    for (size_t pos = 0; pos < text.size();) {
        char32_t code;
        // A length of 0 means no valid UTF-8 sequence starts at pos, so that single byte is stored
        // alone; for example a lone byte 0xE9 becomes the unit 0xDCE9.
        const size_t length = utf8SequenceAt(text, pos, code);
        if (length == 0) {
            unit(0xDC00 | static_cast<unsigned char>(text[pos]));
            ++pos;
            continue;
        }
        // Code points above the 16-bit range split into a surrogate pair: U+1F600 gives 0xD83D and
        // then 0xDE00.
        if (code >= 0x10000) {
            unit(0xD800 | ((code - 0x10000) >> 10));
            unit(0xDC00 | ((code - 0x10000) & 0x3FF));
        } else {
            unit(code);
        }
        pos += length;
    }
    // The terminating NUL unit, which textFromUtf16 drops again.
    unit(0);
    return data;
}

void appendUtf8(std::string& text, char32_t code)
{
    // Example: U+00E9 takes the two-byte branch and gives 0xC3 0xA9.
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | code >> 6);
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | code >> 12);
        text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | code >> 18);
        text += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The text of a hexadecimal string; false when it is not whole UTF-16 as utf16FromText makes
// it. The terminating NUL may be missing.
bool textFromUtf16(const std::vector<uint8_t>& data, std::string& text)
{
    if (data.size() % 2 != 0)
        return false;
    std::vector<char32_t> units;
    for (size_t i = 0; i < data.size(); i += 2)
        units.push_back(static_cast<char32_t>(data[i] | data[i + 1] << 8));
    // Only one trailing NUL is dropped; any other NUL unit stays in the text.
    if (!units.empty() && units.back() == 0)
        units.pop_back();
    text.clear();
    for (size_t i = 0; i < units.size(); ++i) {
        const char32_t u = units[i];
        // A high surrogate must be followed by a low one and the two are consumed together, so a
        // low unit from 0xDC80 to 0xDCFF that follows it is read as part of the pair, not as a raw
        // byte.
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 == units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
                return false;
            appendUtf8(text, 0x10000 + ((u - 0xD800) << 10) + (units[++i] - 0xDC00));
        } else if (u >= 0xDC80 && u <= 0xDCFF) {
            text += static_cast<char>(u & 0xFF);
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return false;
        } else {
            appendUtf8(text, u);
        }
    }
    return true;
}

[[noreturn]] void cannotRead(const std::string& fileName, const std::string& why)
{
    throw RegistryError("Cannot read the settings file \"" + fileName + "\": " + why);
}

// The file's bytes; false when nothing stands at the name. Anything else that cannot be read
// (no permission, a folder, a pipe, a dangling link) is an error like a damaged file, so that a
// write never mistakes it for an empty store and saves over it.
bool readSettingsText(const std::string& fileName, std::string& text)
{
    InputFile file(fileName);
    if (file.openError() != 0) {
        struct stat entry {};
        // ENOENT alone is not enough, because a dangling symbolic link also gives ENOENT on open;
        // lstat still finds the link, so only a name with nothing at all behind it counts as a
        // missing file.
        if (file.openError() == ENOENT && ::lstat(fileName.c_str(), &entry) != 0)
            return false;
        cannotRead(fileName, std::system_category().message(file.openError()));
    }
    // Checked after a successful open, so a folder or device is refused before anything is read
    // from it.
    if (file.notRegular())
        cannotRead(fileName, "It is not a regular file");
    if (!file.readAll(text))
        cannotRead(fileName, std::system_category().message(errno));
    return true;
}

} // namespace

void requireNameFitsLine(const std::string& fileName, const char* kind, const std::string& name)
{
    // Only the line feed is checked; the message carries the whole name and the file.
    if (name.find('\n') != std::string::npos)
        throw RegistryError("Cannot write the " + std::string(kind) + " \"" + name +
                            "\" into the settings file \"" + fileName +
                            "\": a line break cannot stand in a name there");
}

bool equalsNoCase(const std::string& a, const std::string& b)
{
    return lower(a) == lower(b);
}

std::string normalizeKeyPath(const std::string& path)
{
    size_t b = path.find_first_not_of('\\');
    if (b == std::string::npos)
        return {};
    size_t e = path.find_last_not_of('\\');
    return path.substr(b, e - b + 1);
}

RegistryValue* RegistryKeyData::find(const std::string& name)
{
    // Linear scan that returns the first match without case; load replaces a repeated name instead
    // of adding it, so a loaded key holds each name once.
    for (auto& v : values)
        if (equalsNoCase(v.name, name))
            return &v;
    return nullptr;
}

const RegistryValue* RegistryKeyData::find(const std::string& name) const
{
    // The const overload reuses the non-const search, which changes nothing.
    return const_cast<RegistryKeyData*>(this)->find(name);
}

RegistryKeyData* RegistryFile::findKey(const std::string& path)
{
    const std::string p = normalizeKeyPath(path);
    for (auto& k : keys)
        if (equalsNoCase(k.path, p))
            return &k;
    return nullptr;
}

const RegistryKeyData* RegistryFile::findKey(const std::string& path) const
{
    return const_cast<RegistryFile*>(this)->findKey(path);
}

bool RegistryFile::keyExists(const std::string& path) const
{
    // An empty path after normalizing means the root, which always exists.
    const std::string p = lower(normalizeKeyPath(path));
    if (p.empty())
        return true;
    for (const auto& k : keys) {
        const std::string kp = lower(k.path);
        // A stored key proves its ancestors. With Software\Corvanta stored, "software" is true but
        // "Soft" is false, because the character after the prefix must be a backslash.
        if (kp == p ||
            (kp.size() > p.size() && kp.compare(0, p.size(), p) == 0 && kp[p.size()] == '\\'))
            return true;
    }
    return false;
}

RegistryKeyData& RegistryFile::ensureKey(const std::string& path)
{
    // Returns the existing key when one matches without case, so two sections naming the same key
    // merge into one.
    if (auto* k = findKey(path))
        return *k;
    // push_back may move every stored key, so a reference or pointer from an earlier call may
    // dangle afterwards; load keeps only the latest one.
    keys.push_back({normalizeKeyPath(path), {}});
    return keys.back();
}

RegistryFile RegistryFile::load(const std::string& fileName)
{
    RegistryFile file;
    std::string text;
    // A file that is not there loads as an empty store; every other read failure has already
    // thrown.
    if (!readSettingsText(fileName, text))
        return file;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    RegistryKeyData* key = nullptr;
    bool sawHeader = false;
    while (std::getline(in, line)) {
        // number counts every physical line, blank and comment lines included, so it matches the
        // line number an editor shows.
        ++number;
        // Strips the carriage return of the CRLF lines that save writes.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == ';')
            continue;
        // A file that is empty, or holds only blank and comment lines, never reaches this check
        // and loads as an empty store.
        if (!sawHeader) {
            if (line != kHeader)
                damaged(fileName, number, "the header line is missing");
            sawHeader = true;
            continue;
        }
        if (line[0] == '[') {
            if (line.back() != ']')
                damaged(fileName, number, "a key line does not end with \"]\"");
            // save writes [\Path], and normalizeKeyPath inside ensureKey drops that leading
            // backslash again.
            key = &file.ensureKey(line.substr(1, line.size() - 2));
            continue;
        }
        if (!key)
            damaged(fileName, number, "a value stands before any key");
        if (line[0] != '"')
            damaged(fileName, number, "a value name must be quoted");
        RegistryValue v;
        // pos points just past the name's closing quote, and "=" must follow there directly, with
        // no spaces.
        size_t pos = readQuoted(line, 0, v.name);
        if (pos == std::string::npos || pos >= line.size() || line[pos] != '=')
            damaged(fileName, number, "a value has no \"=\"");
        const std::string rest = line.substr(pos + 1);
        if (!rest.empty() && rest[0] == '"') {
            v.type = RegistryValue::Type::String;
            size_t end = readQuoted(rest, 0, v.text);
            // The closing quote must be the line's last character.
            if (end != rest.size())
                damaged(fileName, number, "a text value is not closed");
        } else if (rest.rfind("dword:", 0) == 0) {
            v.type = RegistryValue::Type::Dword;
            const std::string hex = rest.substr(6);
            // Exactly eight digits, as save writes them: dword:0000002a reads as 42.
            if (hex.size() != 8)
                damaged(fileName, number, "a dword needs eight hexadecimal digits");
            for (char c : hex) {
                int d = hexDigit(c);
                if (d < 0)
                    damaged(fileName, number, "a dword holds a character that is not hexadecimal");
                v.dword = v.dword << 4 | static_cast<uint32_t>(d);
            }
        } else if (rest.rfind("hex:", 0) == 0) {
            v.type = RegistryValue::Type::Binary;
            if (!readHexBytes(rest.substr(4), v.data))
                damaged(fileName, number, "a binary value holds a bad byte");
        } else if (rest.rfind("hex(1):", 0) == 0) {
            v.type = RegistryValue::Type::String;
            std::vector<uint8_t> data;
            if (!readHexBytes(rest.substr(7), data))
                damaged(fileName, number, "a text value holds a bad byte");
            if (!textFromUtf16(data, v.text))
                damaged(fileName, number, "a text value is not UTF-16");
        } else {
            damaged(fileName, number, "a value has an unknown type");
        }
        // A repeated value name within a key replaces the earlier one, so the last line wins.
        if (auto* existing = key->find(v.name))
            *existing = v;
        else
            key->values.push_back(v);
    }
    return file;
}

void RegistryFile::save(const std::string& fileName) const
{
    std::ostringstream out;
    // CRLF line ends, matching the export layout; load accepts both CRLF and bare line feeds.
    out << kHeader << "\r\n";
    for (const auto& k : keys) {
        // Names are checked while the text is still being built, before writeWholeFile is called,
        // so a throw here leaves the file on disk untouched.
        requireNameFitsLine(fileName, "key", k.path);
        out << "\r\n[\\" << k.path << "]\r\n";
        for (const auto& v : k.values) {
            requireNameFitsLine(fileName, "value name", v.name);
            out << quote(v.name) << '=';
            switch (v.type) {
            case RegistryValue::Type::String:
                if (needsHexForm(v.text)) {
                    out << "hex(1):";
                    writeHexBytes(out, utf16FromText(v.text));
                } else {
                    out << quote(v.text);
                }
                break;
            case RegistryValue::Type::Dword: {
                char buf[16];
                // Eight zero-padded digits, the only dword width that load accepts.
                std::snprintf(buf, sizeof buf, "dword:%08x", v.dword);
                out << buf;
                break;
            }
            case RegistryValue::Type::Binary:
                out << "hex:";
                writeHexBytes(out, v.data);
                break;
            }
            out << "\r\n";
        }
    }
    try {
        // The whole text is written in one call, and a FileCreateError is rethrown as
        // RegistryError naming the file.
        writeWholeFile(fileName, out.str());
    } catch (const FileCreateError& e) {
        throw RegistryError("Cannot write the settings file \"" + fileName + "\": " + e.reason());
    }
}

} // namespace corvanta
