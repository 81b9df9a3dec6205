/*
 * Turns a locale name into a Windows language id through a fixed table, and a language id into a
 * Windows code page. systemDefaultLanguageId reads the locale variables through readEnvironment,
 * which uses the reader installed by setLanguageEnvironment when there is one and the process
 * environment otherwise. It then parses the first non-empty value with languageIdOfLocale. The
 * table's order decides fallbacks: the first row of a language answers for any territory it does
 * not list.
 */
#include "LanguageId.h"

#include <array>
#include <cctype>
#include <cstdlib>

namespace corvanta {
namespace {

struct Language {
    const char* language;
    const char* territory; // the first entry of a language is its default sublanguage
    uint16_t id;
};

// Row order matters: languageIdOfLocale takes a language's first row as its fallback, so moving a
// row changes which id an unlisted territory gets.
constexpr std::array kLanguages = {
    Language{"en", "US", 1033},  Language{"en", "GB", 2057},  Language{"en", "AU", 3081},
    Language{"en", "CA", 4105},  Language{"en", "NZ", 5129},  Language{"en", "IE", 6153},
    Language{"en", "ZA", 7177},  Language{"en", "IN", 16393}, Language{"de", "DE", 1031},
    Language{"de", "CH", 2055},  Language{"de", "AT", 3079},  Language{"de", "LI", 5127},
    Language{"fr", "FR", 1036},  Language{"fr", "BE", 2060},  Language{"fr", "CA", 3084},
    Language{"fr", "CH", 4108},  Language{"fr", "LU", 5132},  Language{"es", "ES", 3082},
    Language{"es", "MX", 2058},  Language{"es", "AR", 11274}, Language{"es", "CO", 9226},
    Language{"es", "CL", 13322}, Language{"it", "IT", 1040},  Language{"it", "CH", 2064},
    Language{"pt", "BR", 1046},  Language{"pt", "PT", 2070},  Language{"nl", "NL", 1043},
    Language{"nl", "BE", 2067},  Language{"zh", "TW", 1028},  Language{"zh", "CN", 2052},
    Language{"zh", "HK", 3076},  Language{"zh", "SG", 4100},  Language{"zh", "MO", 5124},
    Language{"ja", "JP", 1041},  Language{"ko", "KR", 1042},  Language{"ru", "RU", 1049},
    Language{"uk", "UA", 1058},  Language{"bg", "BG", 1026},  Language{"pl", "PL", 1045},
    Language{"cs", "CZ", 1029},  Language{"sk", "SK", 1051},  Language{"sl", "SI", 1060},
    Language{"hr", "HR", 1050},  Language{"hu", "HU", 1038},  Language{"ro", "RO", 1048},
    Language{"sv", "SE", 1053},  Language{"sv", "FI", 2077},  Language{"da", "DK", 1030},
    Language{"nb", "NO", 1044},  Language{"nn", "NO", 2068},  Language{"fi", "FI", 1035},
    Language{"et", "EE", 1061},  Language{"lv", "LV", 1062},  Language{"lt", "LT", 1063},
    Language{"el", "GR", 1032},  Language{"tr", "TR", 1055},  Language{"he", "IL", 1037},
    Language{"ar", "SA", 1025},  Language{"ar", "EG", 3073},  Language{"th", "TH", 1054},
    Language{"vi", "VN", 1066},  Language{"id", "ID", 1057},  Language{"ms", "MY", 1086},
    Language{"ca", "ES", 1027},
};

// Holds the reader installed for tests. A default-constructed std::function is empty and tests
// false in readEnvironment.
EnvironmentReader& environmentReader()
{
    static EnvironmentReader reader;
    return reader;
}

std::optional<std::string> readEnvironment(const char* name)
{
    // An installed reader replaces getenv completely, including its verdict that a variable is
    // unset.
    if (environmentReader())
        return environmentReader()(name);
    if (const char* value = std::getenv(name))
        return std::string(value);
    return std::nullopt;
}

std::string lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

uint16_t languageIdOfLocale(std::string_view localeName)
{
    // language[_territory][.codeset][@modifier]
    const std::string_view name = localeName.substr(0, localeName.find_first_of(".@"));
    // Accepts "_" or "-", so "de_CH" and "de-ch" both split at index 2 into "de" and "CH" after
    // case folding.
    const size_t sep = name.find_first_of("_-");
    const std::string language = lower(name.substr(0, sep));
    // With no separator the territory is empty. Every table row has a territory, so only the
    // language fallback can match.
    const std::string territory = sep == std::string_view::npos ? "" : upper(name.substr(sep + 1));

    const Language* fallback = nullptr;
    // Example: "de_XX" matches no row exactly, so the first "de" row (1031) is kept as the
    // fallback. "de_CH" returns 2055 at once.
    for (const Language& l : kLanguages) {
        if (language != l.language)
            continue;
        if (territory == l.territory)
            return l.id;
        if (!fallback)
            fallback = &l;
    }
    // "C", "POSIX" and "" match no language and end here with 1033.
    return fallback ? fallback->id : 1033;
}

uint16_t systemDefaultLanguageId()
{
    // Checked in this order; the first variable with a non-empty value decides, even when that
    // value names an unknown locale.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const auto value = readEnvironment(variable);
        if (value && !value->empty())
            return languageIdOfLocale(*value);
    }
    return 1033;
}

// Moving in an empty function makes readEnvironment fall back to getenv again.
void setLanguageEnvironment(EnvironmentReader reader) { environmentReader() = std::move(reader); }

int windowsCodePage(uint16_t languageId)
{
    // The low ten bits hold the primary language shared by all of its sublanguages: 2055 is 0x807,
    // whose low bits 0x07 fall to the default 1252, and 1028 is 0x404, giving 0x04.
    switch (languageId & 0x3ff) { // the primary language
    case 0x11:
        return 932; // Japanese
    case 0x12:
        return 949; // Korean
    case 0x04:      // Chinese: Traditional in Taiwan, Hong Kong and Macao
        // Chinese picks its code page by full id: 1028, 3076 and 5124 give 950, while 2052 (0x804)
        // and any other id with primary language 0x04 give 936.
        return (languageId == 1028 || languageId == 3076 || languageId == 5124) ? 950 : 936;
    case 0x05:
    case 0x0e:
    case 0x15:
    case 0x18:
    case 0x1a:
    case 0x1b:
    case 0x24:
        return 1250; // Central European
    case 0x19:
    case 0x22:
    case 0x02:
        return 1251; // Cyrillic
    case 0x08:
        return 1253;
    case 0x1f:
        return 1254;
    case 0x0d:
        return 1255;
    case 0x01:
        return 1256;
    case 0x25:
    case 0x26:
    case 0x27:
        return 1257; // Baltic
    case 0x2a:
        return 1258;
    case 0x1e:
        return 874;
    default:
        return 1252;
    }
}

} // namespace corvanta
