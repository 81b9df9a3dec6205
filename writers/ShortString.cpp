#include "ShortString.h"

namespace corvanta {

std::string_view cutToChars(std::string_view text, std::size_t maxChars) {
    if (text.size() <= maxChars)
        return text;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A character starts at every byte that is not a UTF-8 continuation byte.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (chars == maxChars)
                return text.substr(0, i);
            ++chars;
        }
    }
    return text;
}

} // namespace corvanta
