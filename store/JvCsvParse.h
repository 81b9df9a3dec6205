#pragma once
// Text routines of the track log reader: a field's text to its value. None of them fails on
// bad text: a text that does not convert gives no value.
#include "DateTime.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace corvanta {

// The class library's conversion error ("'%s' is not a valid floating point value").
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Blanks and tabs off both ends.
std::string_view trimBlanks(std::string_view text);

// Drops the enclosing double quotes; inside, two double quotes stand for one.
std::string DequoteText(std::string_view text);

// Keeps only signs, digits, "E", "e" and the decimal separator, then reads what is left as a
// complete number. separator ' ' means ".".
bool TryFilteredTextToFloat(std::string_view text, double& value, char separator = '.');
double FilteredTextToFloatDef(std::string_view text, double defaultValue, char separator = '.');
double FilteredTextToFloat(std::string_view text, char separator = '.'); // throws EConvertError

// Optional sign, then decimal digits, or hexadecimal digits after "$", "x", "X", "0x" or "0X";
// the value must fit a signed 32-bit integer.
std::optional<int32_t> TryStrToInt(std::string_view text);

// "yyyy/mm/dd hh:nn:ss" with "-" also allowed between the parts and the time parts optional
// from the end; 0 when the text fails.
TDateTime ParseCsvDateTime(std::string_view text);
TDateTime ParseCsvDate(std::string_view text); // 0 when the text fails
TDateTime ParseCsvTime(std::string_view text); // -1 when the text fails
TDateTime HexTimeToDateTime(std::string_view text, int32_t correction);

} // namespace corvanta
