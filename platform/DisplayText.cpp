/*
 * Chooses how file bytes are shown. Bytes that are wholly valid UTF-8 are decoded as UTF-8;
 * anything else is mapped byte by byte through a Windows-1252 table. utf8SequenceAt checks one
 * multi-byte sequence, and isValidUtf8 walks the buffer with it. storedBytes compares an edited
 * text against the decoding of its original, so an unchanged text keeps its original bytes.
 */
#include "DisplayText.h"

#include <array>
#include <cstdint>

namespace corvanta {
namespace {

// Bytes 0x80 to 0x9F of Windows-1252; the rest of the code page equals Latin-1.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString fromWindows1252(std::string_view bytes)
{
    // One QChar per input byte, so the string is sized once and then filled in place.
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        *out++ = QChar(b >= 0x80 && b < 0xA0 ? kHighControls[b - 0x80] : char16_t(b));
    }
    return text;
}

} // namespace

size_t utf8SequenceAt(std::string_view bytes, size_t pos, char32_t& code)
{
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + pos;
    const size_t left = bytes.size() - pos;
    // Reads the byte at pos without a bounds check, so pos must be below bytes.size().
    const uint8_t b = *p;
    if (b < 0x80) {
        code = b;
        return 1;
    }
    size_t more = 0;
    char32_t lowest = 0;
    if ((b & 0xE0) == 0xC0) {
        more = 1, lowest = 0x80, code = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        more = 2, lowest = 0x800, code = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        more = 3, lowest = 0x10000, code = b & 0x07;
    } else {
        return 0;
    }
    // The lead byte plus all its continuation bytes must fit. A three-byte lead with only two
    // bytes left has left 2 and more 2, so it returns 0.
    if (left <= more)
        return 0;
    for (size_t i = 1; i <= more; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        // For C3 A9, code starts as 0x03 and becomes (0x03 << 6) | 0x29 = 0xE9. That is at least
        // 0x80, so the sequence has length 2.
        code = (code << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and numbers past Unicode are not UTF-8.
    if (code < lowest || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return 0;
    return more + 1;
}

bool isValidUtf8(std::string_view bytes)
{
    char32_t code;
    for (size_t pos = 0; pos < bytes.size();) {
        // ASCII bytes skip the decoder, since each is a whole character.
        if (static_cast<uint8_t>(bytes[pos]) < 0x80) {
            ++pos;
            continue;
        }
        const size_t length = utf8SequenceAt(bytes, pos, code);
        if (length == 0)
            return false;
        pos += length;
    }
    return true;
}

QString displayText(std::string_view bytes)
{
    if (isValidUtf8(bytes))
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return fromWindows1252(bytes);
}

std::string storedBytes(const QString& text, std::string_view original)
{
    // Decodes original again with the same rule the display used. Equal text therefore means the
    // user changed nothing, and the bytes are kept exactly, even when they are Windows-1252.
    if (text == displayText(original))
        return std::string(original);
    return text.toStdString();
}

} // namespace corvanta
