#pragma once
// Text routines of the course file writer and reader. Positions count from 1, 0 meaning none.
#include <string>
#include <string_view>

namespace corvanta::golf {

std::string DoubleQuotes(const std::string& text);
// A pair of quotes becomes one, a lone quote is dropped.
std::string UndoubleQuotes(const std::string& text);
// CR LF pairs become character 11, then the text is enclosed in quotes.
std::string EncodeCellLineBreaks(const std::string& text);
std::string DecodeCellLineBreaks(const std::string& text);
int CellLineCount(const std::string& text);
int FirstCharPos(const std::string& text, char ch);
// The last character of the first run of ch whose length is odd; a run ending the text counts
// whatever its length.
int ClosingQuotePos(std::string_view text, char ch);
int CountOddQuoteRuns(const std::string& text, char ch);
int CountCharOccurrences(const std::string& text, char ch);

} // namespace corvanta::golf
