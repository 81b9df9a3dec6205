#pragma once
// A read-only INI file with the rules of the Windows profile functions: sections and keys compare
// without case, keys and values are trimmed, one pair of enclosing quotes is dropped, ";" lines
// are comments, the first of duplicate keys (and sections) counts, an empty value is a value.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <vector>

namespace corvanta {

class IniFile {
public:
    IniFile() = default;
    // The text is read as UTF-8 when it is valid UTF-8, else in the given Windows code page.
    static IniFile fromBytes(const QByteArray& bytes, int codePage);
    // A file that cannot be read has no entries, as the profile functions see it.
    static IniFile load(const QString& fileName, int codePage);

    bool valueExists(const QString& section, const QString& key) const;
    // The entry's value when the key exists in the section, else defaultValue.
    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue) const;

private:
    const QString* find(const QString& section, const QString& key) const;

    std::vector<QHash<QString, QString>> m_sections; // keys case-folded
    QHash<QString, qsizetype> m_sectionIndex;        // case-folded name -> first section
};

// Bytes as text: UTF-8 when valid (a leading byte order mark dropped), else the code page's
// characters, an undecodable byte becoming U+FFFD.
QString decodeText(const QByteArray& bytes, int codePage);

} // namespace corvanta
