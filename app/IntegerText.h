#pragma once
// Whole numbers typed or chosen by the user, read as the program's conversion rules want them.
#include <QString>
#include <cstdint>

namespace corvanta {

// Throws std::invalid_argument "'<text>' is not a valid integer value" when text is none.
int32_t strToInt(const QString& text);
// True when text is a whole number in decimal.
bool isInteger(const QString& text);

} // namespace corvanta
