#pragma once
// Text read from files as the user sees it. Files made on other systems hold Windows-1252 bytes
// where ours hold UTF-8; such text is shown decoded and its bytes are written back unchanged.
#include <QString>
#include <string>
#include <string_view>

namespace corvanta {

bool isValidUtf8(std::string_view bytes);
// The length (1 to 4) of the UTF-8 sequence that starts at pos, with its code point in code;
// 0 when the bytes there are no UTF-8 character (overlong forms and surrogates included).
size_t utf8SequenceAt(std::string_view bytes, size_t pos, char32_t& code);

// UTF-8 when the bytes are valid UTF-8, else Windows-1252, every byte one character (the five
// bytes that code page leaves undefined become the control characters of the same number).
// Never yields U+FFFD for a byte.
QString displayText(std::string_view bytes);

// The bytes to store for a text shown from original: the original bytes while the text still
// reads as they do, else the text in UTF-8.
std::string storedBytes(const QString& text, std::string_view original);

} // namespace corvanta
