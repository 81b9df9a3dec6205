/*
 * Quote and line-break routines for course files written and read as CSV text. On writing, quotes
 * are doubled and each cell is wrapped in quotes, with its CR LF pairs folded into one character;
 * the reverse routines undo both. ClosingQuotePos and CountOddQuoteRuns find quote runs of odd
 * length, which doubled quotes alone never form.
 */
#include "CsvText.h"

#include <algorithm>

namespace corvanta::golf {

namespace {
constexpr char CellBreak = 11;
}

std::string DoubleQuotes(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        out += ch;
        // Every quote is doubled, so a"b becomes a""b.
        if (ch == '"')
            out += '"';
    }
    return out;
}

std::string UndoubleQuotes(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '"') {
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '"') {
            out += '"';
            ++i;
        }
    }
    return out;
}

std::string EncodeCellLineBreaks(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a CR directly followed by LF is folded. A lone CR or a lone LF passes through
        // unchanged.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += CellBreak;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out + '"';
}

std::string DecodeCellLineBreaks(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        if (ch == CellBreak)
            out += "\r\n";
        else
            out += ch;
    }
    return out;
}

int CellLineCount(const std::string& text) {
    // Each CR starts a new line, so "a\r\nb" counts 2 and an empty text counts 1.
    return 1 + CountCharOccurrences(text, '\r');
}

int FirstCharPos(const std::string& text, char ch) {
    const size_t p = text.find(ch);
    // The position is 1-based: searching "abc" for 'b' gives 2, and a miss gives 0.
    return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

int ClosingQuotePos(std::string_view text, char ch) {
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != ch) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && text[end] == ch)
            ++end;
        // Returns one past the run's last index, which is the 1-based position of the run's end.
        // In ab""c"d the even pair is skipped, and the lone quote gives 6.
        if ((end - i) % 2 == 1 || end == text.size())
            return static_cast<int>(end);
        i = end;
    }
    // Gives 0 when no odd run exists, as in an empty text or one whose quote runs are all even and
    // none ends the text.
    return 0;
}

int CountOddQuoteRuns(const std::string& text, char ch) {
    // Each search goes on after the run it found: one pass over the text.
    int count = 0;
    size_t from = 0;
    for (int p = ClosingQuotePos(std::string_view(text).substr(from), ch); p > 0;
         p = ClosingQuotePos(std::string_view(text).substr(from), ch)) {
        ++count;
        // p is relative to the substring, so from is advanced by it. Once from reaches the end,
        // the empty view yields 0 and the loop stops.
        from += static_cast<size_t>(p);
    }
    return count;
}

int CountCharOccurrences(const std::string& text, char ch) {
    return static_cast<int>(std::count(text.begin(), text.end(), ch));
}

} // namespace corvanta::golf
