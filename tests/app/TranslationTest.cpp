/*
 * Checks how translation files are read and used. IniFile::fromBytes parses raw bytes under a code
 * page, and readString and valueExists then look keys up by section. The language-folder tests
 * find a language's file by its number in the current folder and fill MessageTexts from that
 * file's Messages section, falling back to the built-in defaults.
 */
#include "CurrentFolder.h"
#include "IniFile.h"
#include "LanguageFolderTest.h"
#include "LanguageTexts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace corvanta;

namespace {

TEST(IniFileTest, ReadsWithTheProfileRules)
{
    // One input covers each profile rule at once: comment lines, a key before any section, a
    // repeated key differing only in case, blanks around keys and values, quoting, lines without
    // '=', and a section name repeated later in other case.
    const IniFile ini = IniFile::fromBytes("; a comment\r\n"
                                           "Orphan=before any section\r\n"
                                           "[Translations]\r\n"
                                           "ButtonDownload.Hint=Fetch\r\n"
                                           "  buttondownload.hint = second wins not\r\n"
                                           "  Spaced Key  =   spaced value   \r\n"
                                           "Quoted=\"  kept blanks  \"\r\n"
                                           "Single='x'\r\n"
                                           "HalfQuoted=\"x\r\n"
                                           "Empty=\r\n"
                                           "WithSemicolon=a;b\r\n"
                                           ";Commented=no\r\n"
                                           "NoEquals\r\n"
                                           "Equation=a=b\r\n"
                                           "[ messages ]\n"
                                           "ModeSport=Golf\n"
                                           "[TRANSLATIONS]\n"
                                           "Later=in a repeated section\n",
                                           1252);
    struct Case {
        const char* section;
        const char* key;
        // Absent keys must both report valueExists false and hand back the caller's default, so
        // each case checks the two together.
        const char* expected; // nullptr: absent, the default comes back
    };
    const Case cases[] = {
        {"Translations", "ButtonDownload.Hint", "Fetch"},
        {"translations", "BUTTONDOWNLOAD.HINT", "Fetch"},
        {"Translations", "Spaced Key", "spaced value"},
        {"Translations", "Quoted", "  kept blanks  "},
        {"Translations", "Single", "x"},
        {"Translations", "HalfQuoted", "\"x"},
        {"Translations", "Empty", ""},
        {"Translations", "WithSemicolon", "a;b"},
        {"Translations", "Equation", "a=b"},
        {"Translations", ";Commented", nullptr},
        {"Translations", "NoEquals", nullptr},
        {"Translations", "Orphan", nullptr},
        {"Translations", "Later", nullptr},
        {"Messages", "ModeSport", "Golf"},
        {"Messages", "ButtonDownload.Hint", nullptr},
        {"Absent", "ModeSport", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(ini.valueExists(c.section, c.key), c.expected != nullptr);
        EXPECT_EQ(ini.readString(c.section, c.key, "default"),
                  c.expected ? QString(c.expected) : QString("default"));
    }
}

TEST(IniFileTest, TextIsUtf8WhenValidElseTheLanguagesCodePage)
{
    struct Case {
        QByteArray value;
        int codePage;
        QString expected;
    };
    // Each value is tried under the code page of its language; bytes that are valid UTF-8 are
    // decoded as UTF-8 whatever the code page says.
    const Case cases[] = {
        {"Gr\xC3\xBC\xC3\x9F"
         "e",
         1252, QString::fromUtf8("Grüße")},
        {"\xEF\xBB\xBF", 1252, ""}, // byte order mark only
        {"Gr\xFC\xDF"
         "e \x80",
         1252, QString::fromUtf8("Grüße €")},
        {"\xCF\xF0\xE8\xE2\xE5\xF2", 1251, QString::fromUtf8("Привет")},
        {"\x83\x5F\x83\x45\x83\x93\x83\x8D\x81\x5B\x83\x68", 932,
         QString::fromUtf8("ダウンロード")},
        {"\xC9\xBE\xB3\xFD", 936, QString::fromUtf8("删除")},
        {"a\x81z", 1252, QString::fromUtf8("a\uFFFDz")}, // undefined in the code page
        // Code pages whose letters wait for a combining mark: the last letter still arrives, and
        // so do the letters around an undefined byte.
        {"ab\xE0", 1255, QString::fromUtf8("ab\u05D0")},
        {"\xE0\x81\xE1", 1255, QString::fromUtf8("\u05D0\uFFFD\u05D1")},
        {"\xE0\xFF\xE1\xE2", 1255, QString::fromUtf8("\u05D0\uFFFD\u05D1\u05D2")},
        {"Vi\xEA", 1258, QString::fromUtf8("Vi\u00EA")},
        {"Vi\xEAt", 1258, QString::fromUtf8("Vi\u00EAt")},
    };
    for (const Case& c : cases) {
        // A byte order mark counts only at the very start of the file, so it is moved ahead of the
        // section line and the rest of the value stays in K.
        const QByteArray text = c.value.startsWith("\xEF\xBB\xBF")
                                    ? "\xEF\xBB\xBF[S]\nK=" + c.value.mid(3)
                                    : "[S]\nK=" + c.value;
        EXPECT_EQ(IniFile::fromBytes(text, c.codePage).readString("S", "K", "?"), c.expected)
            << c.codePage;
    }
}

TEST_F(LanguageFolderTest, FileIsNamedAfterTheLanguageInTheCurrentFolder)
{
    EXPECT_EQ(languageFileName(1033), m_dir.path() + "/1033.lng");
    EXPECT_FALSE(openLanguageFile(1033));
    // The folder takes the 1033 name so the later lookup proves a directory is refused rather than
    // opened.
    ASSERT_TRUE(QDir().mkdir(m_dir.path() + "/1033.lng")); // a folder of that name is no file
    // The single byte C4 is not valid UTF-8, so the language's code page decodes it to Ä.
    writeFile("1031.lng", "[Messages]\nModeSport=\xC4");
    const auto file = openLanguageFile(1031);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->readString("Messages", "ModeSport", ""), QString::fromUtf8("Ä"));
    EXPECT_FALSE(openLanguageFile(1033));
}

TEST_F(LanguageFolderTest, MessagesTakeTheFileElseTheDefaults)
{
    const MessageTexts defaults = MessageTexts::defaults();
    // No file is in the folder, so the shared texts are the defaults.
    EXPECT_EQ(messageTexts().modeNames(),
              (std::array<QString, 4>{"General", "Working", "Traveling", "Sport"}));
    EXPECT_EQ(defaults.MessageForLogDeletion, "Are you sure to delete the log data?");
    EXPECT_EQ(defaults.MessageForMappingDeletion, "Are you sure to delete all mapping?");
    EXPECT_EQ(defaults.MessageForOperation, "Data Operation");
    EXPECT_EQ(defaults.MessageForCompleted, "Completed!");

    MessageTexts texts = defaults;
    // Only the Messages section is read. An empty ModeSport still replaces its default, and
    // ModeWorking under Translations is ignored.
    texts.read(IniFile::fromBytes("[Messages]\nMessageForCompleted=Fertig!\nModeSport=\n"
                                  "[Translations]\nModeWorking=not here\n",
                                  1252));
    EXPECT_EQ(texts.MessageForCompleted, "Fertig!");
    EXPECT_EQ(texts.ModeSport, "");
    EXPECT_EQ(texts.ModeWorking, "Working");
    EXPECT_EQ(texts.MessageForLogDeletion, defaults.MessageForLogDeletion);

    // read starts again from the defaults rather than layering onto the current values, so reading
    // an empty file restores General.
    texts.ModeGeneral = "changed";
    texts.read(IniFile());
    EXPECT_EQ(texts.ModeGeneral, "General");
}

} // namespace
