#pragma once
// Number text as every file and label of the program writes it, independent of any locale.
#include <cstdint>
#include <string>

namespace corvanta {

// Shortest text with at most 15 significant digits, "." as separator, no trailing zeros, no
// point for a whole value; below 0.00001 in magnitude (not 0) or with more than 15 digits before
// the point it takes the exponent form "1.5E-7", "1E20".
std::string floatToStr(double value);

// The same digits as floatToStr, always in plain decimal notation ("0.000001" where floatToStr
// gives "1E-6"): what the track file writers emit, since GPS tools misread the exponent form.
std::string floatToPlainStr(double value);

// The same texts appended to out, without a string of their own (the exports' inner loops).
void appendFloatToStr(std::string& out, double value);
void appendFloatToPlainStr(std::string& out, double value);

// Nearest whole number, halves to the even neighbour.
double roundHalfEven(double value);

} // namespace corvanta
