/*
 * Tests how stored bytes are shown and saved. displayText decodes valid UTF-8 as UTF-8 and
 * otherwise reads every byte as Windows-1252. storedBytes keeps the original bytes for unchanged
 * text but writes edited text as UTF-8.
 */
#include "DisplayText.h"

#include <gtest/gtest.h>

using namespace corvanta;

namespace {

// Overlong forms, surrogates and code points past U+10FFFF count as invalid UTF-8. Bytes undefined
// in Windows-1252 show as the control characters of the same value, so no case yields a
// replacement character and every case round-trips.
TEST(DisplayTextTest, Utf8WhenValidElseWindows1252)
{
    struct Case {
        std::string bytes;
        bool utf8;
        std::u16string shown;
    };
    const Case cases[] = {
        {"", true, u""},
        {"IMG_1.JPG", true, u"IMG_1.JPG"},
        {"Caf\xC3\xA9", true, u"Caf\u00E9"},
        {"\xE2\x82\xAC \xF0\x9F\x8F\x8C", true, u"\u20AC \U0001F3CC"},
        {"IMG_\xE9.JPG", false, u"IMG_\u00E9.JPG"},
        {"Caf\xE9", false, u"Caf\u00E9"}, // a lead byte cut off by the end
        {"\x80\x9F\xFF", false, u"\u20AC\u0178\u00FF"},
        {"\x81\x8D\x8F\x90\x9D", false, u"\u0081\u008D\u008F\u0090\u009D"}, // undefined bytes
        {"\xC0\xAF", false, u"\u00C0\u00AF"},                               // overlong
        {"\xED\xA0\x80", false, u"\u00ED\u00A0\u20AC"},                     // a surrogate
        {"\xF4\x90\x80\x80", false, u"\u00F4\u0090\u20AC\u20AC"},           // past U+10FFFF
        {"\xC3\xA9\xE9", false, u"\u00C3\u00A9\u00E9"}, // one bad byte decides the whole text
        {std::string("a\0b", 3), true, std::u16string(u"a\0b", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(isValidUtf8(c.bytes), c.utf8);
        const QString shown = displayText(c.bytes);
        EXPECT_EQ(shown, QString::fromStdU16String(c.shown));
        EXPECT_FALSE(shown.contains(QChar::ReplacementCharacter));
        EXPECT_EQ(storedBytes(shown, c.bytes), c.bytes); // unchanged text keeps its bytes
    }
}

TEST(DisplayTextTest, EditedTextIsStoredAsUtf8)
{
    struct Case {
        std::string original;
        QString edited;
        std::string stored;
    };
    const Case cases[] = {
        {"Caf\xE9", QString::fromUtf8("Caf\xC3\xA9 2"), "Caf\xC3\xA9 2"},
        {"Caf\xE9", "E", "E"},
        {"", QString::fromUtf8("\xC3\xA9"), "\xC3\xA9"},
        {"E", "", ""},
    };
    // Any change, even to empty text, stores the edited text's UTF-8 in place of the original
    // bytes.
    for (const Case& c : cases)
        EXPECT_EQ(storedBytes(c.edited, c.original), c.stored) << c.original;
}

} // namespace
