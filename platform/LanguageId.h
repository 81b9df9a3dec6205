#pragma once
// The system's default language as a Windows language id (1033 for US English), which names the
// translation file, taken from the locale the environment chooses for messages.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvanta {

// The language id of a locale name such as "de_DE.UTF-8@euro": an unknown territory takes its
// language's default sublanguage, an unknown language (and "C", "POSIX", "") 1033.
uint16_t languageIdOfLocale(std::string_view localeName);

// From LC_ALL, else LC_MESSAGES, else LANG (an empty variable counts as unset).
uint16_t systemDefaultLanguageId();

// Tests choose the environment the id is read from; an empty function restores the real one.
using EnvironmentReader = std::function<std::optional<std::string>(const char* name)>;
void setLanguageEnvironment(EnvironmentReader reader);

// The Windows code page of texts in that language (1252 for Western languages, 932 Japanese...).
int windowsCodePage(uint16_t languageId);

} // namespace corvanta
