/*
 * Both functions parse decimal text with QString::toInt, which rejects empty text, non-digits and
 * out-of-range values; strToInt throws wherever isInteger would return false.
 */
#include "IntegerText.h"

#include <stdexcept>

namespace corvanta {

bool isInteger(const QString& text)
{
    bool ok = false;
    text.toInt(&ok, 10);
    return ok;
}

int32_t strToInt(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok)
        throw std::invalid_argument("'" + text.toStdString() + "' is not a valid integer value");
    return value;
}

} // namespace corvanta
