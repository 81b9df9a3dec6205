#pragma once
// A text of at most 255 characters, as the writers hold their inputs: a longer text given to
// it is cut to its first 255 characters. Characters are
// counted in UTF-8, so a cut never splits a character.
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace corvanta {

// The first `maxChars` characters of a UTF-8 text (the whole text when it is not longer).
std::string_view cutToChars(std::string_view text, std::size_t maxChars = 255);

class ShortString {
public:
    static constexpr std::size_t kMaxChars = 255;

    ShortString() = default;
    ShortString(std::string_view text) { assign(text); }
    ShortString(const char* text) { assign(text); }
    ShortString(const std::string& text) { assign(text); }

    ShortString& operator=(std::string_view text) { return assign(text); }
    ShortString& operator=(const char* text) { return assign(text); }
    ShortString& operator=(const std::string& text) { return assign(text); }

    // Reuses the storage it has, so setting a property per point costs no allocation.
    ShortString& assign(std::string_view text) {
        m_text.assign(text.size() <= kMaxChars ? text : cutToChars(text, kMaxChars));
        return *this;
    }
    void clear() { m_text.clear(); }

    const std::string& str() const { return m_text; }
    std::string_view view() const { return m_text; }
    operator std::string_view() const { return m_text; }
    bool empty() const { return m_text.empty(); }
    std::size_t size() const { return m_text.size(); }

    friend bool operator==(const ShortString& a, std::string_view b) { return a.m_text == b; }
    friend bool operator==(const ShortString& a, const char* b) { return a.m_text == b; }
    friend bool operator==(const ShortString& a, const std::string& b) { return a.m_text == b; }
    friend bool operator==(const ShortString& a, const ShortString& b) {
        return a.m_text == b.m_text;
    }
    friend std::ostream& operator<<(std::ostream& os, const ShortString& s) {
        return os << s.m_text;
    }

private:
    std::string m_text;
};

} // namespace corvanta
