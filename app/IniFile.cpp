/*
 * Turns INI bytes into text, trying UTF-8 first and otherwise converting from a Windows code page
 * through iconv. It then parses the text into a vector of per-section hash maps, plus an index
 * from each case-folded section name to its first occurrence. fromBytes does all the parsing. find
 * applies the same trimming and case folding to its arguments, so lookups match however the file
 * spelled the names.
 */
#include "IniFile.h"

#include <QFile>
#include <QStringDecoder>
#include <cerrno>
#include <iconv.h>

namespace corvanta {
namespace {

QString fromCodePage(const QByteArray& bytes, int codePage)
{
    // Makes an iconv encoding name such as "CP1252". If iconv has no such converter, the bytes are
    // read as Latin-1 instead.
    const QByteArray name = "CP" + QByteArray::number(codePage);
    iconv_t cd = iconv_open("UTF-8", name.constData());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return QString::fromLatin1(bytes);
    QByteArray out;
    char buffer[4096];
    // Code pages with combining marks (1255, 1258) hold a letter back until they see the next
    // byte: this hands over a held letter and starts afresh.
    const auto flush = [&] {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
        out.append(buffer, outPtr - buffer);
    };
    // iconv takes a non-const pointer but only reads the input through it.
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = static_cast<size_t>(bytes.size());
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t done = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, outPtr - buffer);
        // E2BIG means only that the 4096-byte buffer filled up; the loop runs again with it
        // emptied. Any other error stands for an undefined or truncated byte: the held state is
        // flushed first so output stays in order, then one replacement character is added and that
        // byte is skipped.
        if (done == static_cast<size_t>(-1) && errno != E2BIG) {
            flush();
            out.append("\xEF\xBF\xBD"); // a byte the code page does not define
            ++in;
            --inLeft;
        }
    }
    // A letter still held back after the last byte would be lost without this final flush.
    flush();
    iconv_close(cd);
    return QString::fromUtf8(out);
}

QString unquote(const QString& value)
{
    // Only a matching pair is dropped, either double or single quotes: "'a'" becomes "a", while
    // "\"a'" and a lone "\"" stay as they are.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

} // namespace

QString decodeText(const QByteArray& bytes, int codePage)
{
    // A stateless decoder sees the whole text at once. A single invalid sequence anywhere sends
    // all the bytes through the code page instead.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
    return fromCodePage(bytes, codePage);
}

IniFile IniFile::fromBytes(const QByteArray& bytes, int codePage)
{
    IniFile ini;
    QHash<QString, QString>* section = nullptr;
    const QString text = decodeText(bytes, codePage);
    // Lines split on LF only; the CR of a CRLF line is removed by trimming.
    for (QStringView rawLine : QStringTokenizer(text, u'\n')) {
        const QString line = rawLine.trimmed().toString();
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        if (line.startsWith('[')) {
            const qsizetype close = line.indexOf(']');
            // A header without "]" takes the rest of the line as its name. For example, "[
            // Translations ]" becomes "translations".
            const QString name = line.mid(1, close < 0 ? -1 : close - 1).trimmed().toCaseFolded();
            if (ini.m_sectionIndex.contains(name)) {
                // Keys after a repeated header are dropped until the next new header.
                section = nullptr; // a repeated section is never searched
                continue;
            }
            ini.m_sectionIndex.insert(name, static_cast<qsizetype>(ini.m_sections.size()));
            ini.m_sections.emplace_back();
            section = &ini.m_sections.back();
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        // Lines before any header, lines without "=", and lines starting with "=" are skipped.
        if (!section || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toCaseFolded();
        // The first occurrence of a key wins. A value is trimmed before unquoting, so `x = " a "`
        // stores " a ".
        if (!key.isEmpty() && !section->contains(key))
            section->insert(key, unquote(line.mid(eq + 1).trimmed()));
    }
    return ini;
}

IniFile IniFile::load(const QString& fileName, int codePage)
{
    QFile file(fileName);
    // An unreadable file yields an IniFile with no sections.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return fromBytes(file.readAll(), codePage);
}

const QString* IniFile::find(const QString& section, const QString& key) const
{
    const auto s = m_sectionIndex.constFind(section.trimmed().toCaseFolded());
    if (s == m_sectionIndex.cend())
        return nullptr;
    const auto& entries = m_sections[static_cast<size_t>(*s)];
    const auto e = entries.constFind(key.trimmed().toCaseFolded());
    // Returns a pointer into the section's hash, valid as long as this IniFile lives unchanged.
    return e == entries.cend() ? nullptr : &*e;
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    return find(section, key) != nullptr;
}

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& defaultValue) const
{
    const QString* value = find(section, key);
    return value ? *value : defaultValue;
}

} // namespace corvanta
