/*
 * Tests the Registry settings store and RegistryFile, which loads and saves a settings file in the
 * export layout. The store keeps one such file per root in the folder named by
 * CORVANTA_CONFIG_DIR. The fixture points that variable at a fresh temporary folder, and fileText
 * reads a root's file back byte for byte. The cases check the layout of typed values,
 * case-insensitive names, type checks on reads, and files that are damaged, unreadable or
 * unwritable, which must raise RegistryError and stay unchanged. They also check a relative
 * settings folder, two processes writing at once, and texts and names built from every byte.
 */
#include "Registry.h"

#include "CurrentFolder.h"
#include "RegistryFile.h"

#include "FaultInjection.h"
#include "TestFiles.h"

#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace corvanta;

class RegistryTest : public ::testing::Test {
protected:
    // Each test gets its own empty settings folder, so no file carries over between tests.
    void SetUp() override { setenv("CORVANTA_CONFIG_DIR", m_dir.path().toUtf8().constData(), 1); }
    std::string fileText(RegistryRoot root)
    {
        // The path comes from a new Registry on the same root, so the raw bytes are read from
        // exactly the file the code under test uses.
        std::ifstream in(Registry(root).filePath(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    QTemporaryDir m_dir;
};

TEST_F(RegistryTest, TypedValuesSurviveInTheExportLayout)
{
    Registry reg(RegistryRoot::LocalMachine);
    EXPECT_FALSE(reg.keyExists("\\Software\\Corvanta"));
    ASSERT_TRUE(reg.openKey("\\Software\\Corvanta", true));
    reg.writeInteger("RecordInterval", 1);
    reg.writeFloat("DayLightSavingTime", 0.0);
    reg.writeString("GoogleEarthPath", "/opt/a \"b\"\\c");
    // In the expected text, the integer is written as dword with eight hex digits and the float as
    // eight hex bytes. The quote and backslash inside the string are escaped with a backslash.
    EXPECT_EQ(fileText(RegistryRoot::LocalMachine),
              "Windows Registry Editor Version 5.00\r\n\r\n[\\Software\\Corvanta]\r\n"
              "\"RecordInterval\"=dword:00000001\r\n"
              "\"DayLightSavingTime\"=hex:00,00,00,00,00,00,00,00\r\n"
              "\"GoogleEarthPath\"=\"/opt/a \\\"b\\\"\\\\c\"\r\n");

    Registry again(RegistryRoot::LocalMachine);
    // Key lookup ignores case and any leading or trailing backslash, and the parent key "Software"
    // exists once its child was created.
    EXPECT_TRUE(again.keyExists("software\\corvanta\\"));
    EXPECT_TRUE(again.keyExists("Software"));
    ASSERT_TRUE(again.openKey("SOFTWARE\\Corvanta", false));
    EXPECT_EQ(again.readInteger("recordinterval"), 1);
    EXPECT_EQ(again.readString("GoogleEarthPath"), "/opt/a \"b\"\\c");
    // A name that differs only in case writes over the same value, so the count below stays at 3.
    again.writeFloat("DaylightSavingtime", -2.5);
    EXPECT_EQ(again.readFloat("DayLightSavingTime"), -2.5);
    EXPECT_EQ(again.valueNames().size(), 3u);
    // The other root is a store of its own.
    EXPECT_FALSE(Registry(RegistryRoot::CurrentUser).keyExists("Software\\Corvanta"));
}

TEST_F(RegistryTest, ReadsCheckTypeAndSize)
{
    Registry reg(RegistryRoot::LocalMachine);
    ASSERT_TRUE(reg.openKey("K", true));
    reg.writeInteger("Number", 7);
    reg.writeString("Text", "x");
    EXPECT_THROW(reg.readFloat("Number"), RegistryError);
    EXPECT_THROW(reg.readString("Number"), RegistryError);
    EXPECT_THROW(reg.readInteger("Text"), RegistryError);
    EXPECT_THROW(reg.readInteger("Missing"), RegistryError);
    EXPECT_FALSE(reg.valueExists("Missing"));

    // Without openKey, valueExists answers false, a missing key opens as false, and a write
    // throws.
    Registry closed(RegistryRoot::LocalMachine);
    EXPECT_FALSE(closed.valueExists("Number"));
    EXPECT_FALSE(closed.openKey("Absent", false));
    EXPECT_THROW(closed.writeInteger("Number", 1), RegistryError);
}

TEST_F(RegistryTest, DamagedFileIsAnErrorAndIsNeverRewritten)
{
    // The dword here has two hex digits instead of eight, which must make the whole file count as
    // damaged.
    const std::string damaged =
        "Windows Registry Editor Version 5.00\r\n\r\n[\\K]\r\n\"A\"=dword:12\r\n";
    {
        std::ofstream out(Registry(RegistryRoot::LocalMachine).filePath(), std::ios::binary);
        out << damaged;
    }
    Registry reg(RegistryRoot::LocalMachine);
    EXPECT_THROW(reg.keyExists("K"), RegistryError);
    EXPECT_THROW(reg.openKey("K", true), RegistryError);
    // Even openKey with create set must leave the damaged file byte for byte as it was.
    EXPECT_EQ(fileText(RegistryRoot::LocalMachine), damaged);
}

TEST_F(RegistryTest, AWriteThatFailsKeepsTheOldSettings)
{
    Registry reg(RegistryRoot::CurrentUser);
    ASSERT_TRUE(reg.openKey("Software\\Corvanta", true));
    reg.writeInteger("RecordInterval", 5);
    const std::string file = reg.filePath();
    struct Case {
        const char* what;
        bool sizeLimit;
        mode_t mode;
        const char* reason;
    };
    const Case cases[] = {
        {"a size limit stops the write part-way", true, 0644, "File too large"},
        {"a read-only settings file", false, 0444, "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The size case keeps the file writable (0644), so only the limit can stop the write.
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        const auto before = test::entryAt(file);
        try {
            std::optional<test::FileSizeLimit> limit;
            if (c.sizeLimit)
                limit.emplace(1024);
            // 8000 characters exceed the 1024-byte limit, so the save stops partway unless the old
            // file is kept aside.
            reg.writeString("GoogleEarthPath", std::string(8000, 'x'));
            ADD_FAILURE() << "the write reported success";
        } catch (const RegistryError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Cannot write the settings file \"" + file + "\": " + c.reason);
        }
        // entryAt is taken before the write and compared after it, and the earlier value must
        // still read as 5.
        EXPECT_EQ(test::entryAt(file), before) << "the old settings stay whole";
        EXPECT_EQ(reg.readInteger("RecordInterval"), 5);
        EXPECT_EQ(test::entriesOf(m_dir.path().toStdString()),
                  std::vector<std::string>{"HKEY_CURRENT_USER.reg"})
            << "no temporary file or lock file is left";
    }
}

TEST_F(RegistryTest, SettingsThatCannotBeReadAreAnErrorAndAreNeverRewritten)
{
    const std::string file = Registry(RegistryRoot::LocalMachine).filePath();
    const std::string content =
        "Windows Registry Editor Version 5.00\r\n\r\n[\\K]\r\n\"A\"=dword:00000001\r\n";
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string reason;
    };
    const Case cases[] = {
        {"no read permission",
         [&] {
             std::ofstream(file, std::ios::binary) << content;
             ::chmod(file.c_str(), 0200);
         },
         "Permission denied"},
        {"a folder", [&] { std::filesystem::create_directory(file); }, "It is not a regular file"},
        {"a named pipe", [&] { ::mkfifo(file.c_str(), 0600); }, "It is not a regular file"},
        {"a dangling link", [&] { std::filesystem::create_symlink(file + ".gone", file); },
         "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        const auto made = test::entryAt(file);
        {
            const test::WithoutAccessOverride asAnyUser;
            const std::string message =
                "Cannot read the settings file \"" + file + "\": " + c.reason;
            Registry reg(RegistryRoot::LocalMachine);
            // keyExists, openKey and createKey must each report the same message, so no entry
            // point reads past the unreadable file.
            for (const auto& step : std::vector<std::function<void()>>{
                     [&] { reg.keyExists("K"); },
                     [&] { reg.openKey("K", true); },
                     [&] { reg.createKey("Other"); },
                 }) {
                try {
                    step();
                    ADD_FAILURE() << "no error";
                } catch (const RegistryError& e) {
                    EXPECT_EQ(std::string(e.what()), message);
                }
            }
        }
        EXPECT_EQ(test::entryAt(file), made) << "the entry is left as it was";
        // Reading through the dangling link must not create the file the link points to.
        EXPECT_FALSE(std::filesystem::exists(file + ".gone"));
        std::filesystem::remove(file);
    }
}

TEST_F(RegistryTest, SettingsInAFolderThatMayNotBeWrittenStillOpen)
{
    Registry reg(RegistryRoot::LocalMachine);
    ASSERT_TRUE(reg.openKey("Software\\Corvanta", true));
    reg.writeInteger("RecordInterval", 3);
    const std::string folder = m_dir.path().toStdString();
    // With mode 0500 the folder can be read but not written: opening and reading still work, and
    // the write below must fail with Permission denied.
    ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
    {
        const test::WithoutAccessOverride asAnyUser;
        Registry again(RegistryRoot::LocalMachine);
        EXPECT_TRUE(again.openKey("Software\\Corvanta", true));
        EXPECT_EQ(again.readInteger("RecordInterval"), 3);
        try {
            again.writeInteger("RecordInterval", 4);
            ADD_FAILURE() << "no error";
        } catch (const RegistryError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot write the settings file \"" + reg.filePath() +
                                                 "\": Permission denied");
        }
    }
    ::chmod(folder.c_str(), 0700);
    EXPECT_EQ(reg.readInteger("RecordInterval"), 3);
}

TEST_F(RegistryTest, ARelativeSettingsFolderIsTheSameWhateverFolderIsCurrent)
{
    // Named from the working folder, as a start script may name it; file dialogs then move the
    // program's current folder elsewhere.
    const auto relative =
        std::filesystem::relative(m_dir.path().toStdString(), std::filesystem::current_path());
    setenv("CORVANTA_CONFIG_DIR", relative.c_str(), 1);
    QTemporaryDir elsewhere;
    // The current folder is saved so it can be restored before the checks; the tests that follow
    // then run from the original folder.
    const std::string before = CurrentFolder::get();
    // Deeper than the working folder, so that the relative name leads elsewhere from it.
    const std::string deep = elsewhere.path().toStdString() + "/a/b/c/d/e/f/g/h/i/j/k/l/m/n";
    std::filesystem::create_directories(deep);
    CurrentFolder::set(deep);
    Registry reg(RegistryRoot::CurrentUser);
    try {
        ASSERT_TRUE(reg.openKey("Software\\Corvanta", true));
        reg.writeInteger("RecordInterval", 7);
        EXPECT_EQ(reg.readInteger("RecordInterval"), 7);
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    CurrentFolder::set(before);
    // Passing an error_code makes equivalent report a failure as false instead of throwing.
    std::error_code ec;
    EXPECT_TRUE(std::filesystem::equivalent(
        reg.filePath(), m_dir.path().toStdString() + "/HKEY_CURRENT_USER.reg", ec))
        << reg.filePath();
    // Only the created chain "a/..." may exist elsewhere; no settings file may land beside deep.
    EXPECT_EQ(test::entriesOf(elsewhere.path().toStdString()), std::vector<std::string>{"a"});
    EXPECT_TRUE(test::entriesOf(deep).empty());
}

TEST_F(RegistryTest, TwoCopiesWritingAtOnceKeepEachOthersValues)
{
    constexpr int kWrites = 100;
    int go[2];
    // The pipe is a start signal: the child blocks in read until the parent writes a byte, then
    // both write at about the same time.
    ASSERT_EQ(::pipe(go), 0);
    // Each copy writes values of its own; every write reads, changes and saves the whole file.
    auto writeMany = [](const char* prefix) {
        Registry reg(RegistryRoot::CurrentUser);
        if (!reg.openKey("Software\\Corvanta", true))
            return false;
        for (int i = 0; i < kWrites; ++i)
            reg.writeInteger(prefix + std::to_string(i), i);
        return true;
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports through its exit status and leaves with _exit, so it runs none of the
    // parent's test teardown. An exception counts as failure.
    if (child == 0) {
        char start;
        bool ok = ::read(go[0], &start, 1) == 1;
        try {
            ok = ok && writeMany("child");
        } catch (...) {
            ok = false;
        }
        ::_exit(ok ? 0 : 1);
    }
    ASSERT_EQ(::write(go[1], "x", 1), 1);
    const bool parentOk = writeMany("parent");
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(go[0]);
    ::close(go[1]);
    EXPECT_TRUE(parentOk);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    Registry reg(RegistryRoot::CurrentUser);
    ASSERT_TRUE(reg.openKey("Software\\Corvanta", false));
    int missing = 0;
    for (const char* prefix : {"child", "parent"})
        for (int i = 0; i < kWrites; ++i)
            missing += reg.valueExists(prefix + std::to_string(i)) ? 0 : 1;
    EXPECT_EQ(missing, 0);
    // Exactly 200 values must remain, 100 from each process, so a save by one process may not drop
    // the other's values.
    EXPECT_EQ(reg.valueNames().size(), 2u * kWrites);
}

TEST_F(RegistryTest, EveryTextReadsBackAsWritten)
{
    Registry reg(RegistryRoot::LocalMachine);
    ASSERT_TRUE(reg.openKey("\\Software\\Corvanta", true));
    reg.writeInteger("RecordInterval", 1);
    // A path chosen in a file dialog may hold a line break: the value takes the layout's
    // hexadecimal string form (UTF-16LE with its NUL) and the rest of the file stays readable.
    reg.writeString("GoogleEarthPath", "/a\nb");
    // The search starts with CRLF to show that the hex form sits on a line of its own, with the
    // file's line ends intact.
    EXPECT_NE(fileText(RegistryRoot::LocalMachine)
                  .find("\r\n\"GoogleEarthPath\"=hex(1):2f,00,61,00,0a,00,62,00,00,00\r\n"),
              std::string::npos)
        << fileText(RegistryRoot::LocalMachine);

    reg.writeString("Characters", "caf\xC3\xA9\r\n\xF0\x9F\x98\x80 \xE2\x82\xAC");
    reg.writeString("Tab", "a\tb");
    Registry again(RegistryRoot::LocalMachine);
    ASSERT_TRUE(again.openKey("Software\\Corvanta", false));
    EXPECT_EQ(again.readString("GoogleEarthPath"), "/a\nb");
    EXPECT_EQ(again.readInteger("RecordInterval"), 1);
    EXPECT_EQ(again.readString("Characters"), "caf\xC3\xA9\r\n\xF0\x9F\x98\x80 \xE2\x82\xAC");
    EXPECT_EQ(again.readString("Tab"), "a\tb");
    // A tab needs no hex form, so the value stays in quoted text.
    EXPECT_NE(fileText(RegistryRoot::LocalMachine).find("\"Tab\"=\"a\tb\"\r\n"), std::string::npos)
        << "a text a line can carry stays quoted";

    // Every byte alone, and beside a line break, which puts it in the hexadecimal form; bytes
    // that are no UTF-8 character (a name in another code page) included.
    RegistryFile file;
    RegistryKeyData& key = file.ensureKey("K");
    auto add = [&key](const std::string& name, const std::string& text) {
        RegistryValue v;
        v.name = name;
        v.text = text;
        key.values.push_back(v);
    };
    for (int b = 1; b <= 0xFF; ++b) {
        const std::string byte(1, static_cast<char>(b));
        add("alone" + std::to_string(b), byte);
        // The line break in each of these texts forces the hex form, and the byte appears on both
        // sides of it.
        add("broken" + std::to_string(b), "a" + byte + "\n" + byte + "z");
    }
    // These bytes form no valid UTF-8 sequence and also include a line break, so they must still
    // survive the hex form.
    add("mixed", "\xC3\n\xA9\xED\xB2\x80\xF0\x9F\x98");
    add("empty", "");
    const std::string saved = m_dir.filePath("every.reg").toStdString();
    file.save(saved);
    const RegistryFile read = RegistryFile::load(saved);
    ASSERT_EQ(read.keys.size(), 1u);
    ASSERT_EQ(read.keys[0].values.size(), key.values.size());
    for (size_t i = 0; i < key.values.size(); ++i) {
        // Every value must come back typed as String with its exact bytes, including the empty
        // text.
        EXPECT_EQ(read.keys[0].values[i].type, RegistryValue::Type::String);
        EXPECT_EQ(read.keys[0].values[i].text, key.values[i].text) << key.values[i].name;
    }
}

TEST_F(RegistryTest, TextsInTheHexadecimalFormAreReadAndCheckedLikeAnyValue)
{
    const std::string head = "Windows Registry Editor Version 5.00\r\n\r\n[\\K]\r\n";
    {
        std::ofstream out(Registry(RegistryRoot::LocalMachine).filePath(), std::ios::binary);
        out << head << "\"A\"=hex(1):61,00,0D,00,0A,00,62,00,00,00\r\n"
            << "\"B\"=hex(1):3d,d8,00,de\r\n" // without its NUL
            << "\"C\"=hex(1):\r\n"
            << "\"D\"=\"old \\\"quoted\\\" \\\\ text\"\r\n";
    }
    Registry reg(RegistryRoot::LocalMachine);
    ASSERT_TRUE(reg.openKey("K", false));
    // CR and LF in the hex form decode to the text's own line break, and B's surrogate pair
    // decodes to one four-byte UTF-8 character even without a NUL.
    EXPECT_EQ(reg.readString("A"), "a\r\nb");
    EXPECT_EQ(reg.readString("B"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(reg.readString("C"), "");
    EXPECT_EQ(reg.readString("D"), "old \"quoted\" \\ text");
    // readBinary refuses a text value, even though it is stored in hex.
    EXPECT_THROW(reg.readBinary("A"), RegistryError) << "a text is no binary value";

    struct Case {
        const char* value;
        const char* why;
    };
    const Case cases[] = {
        {"hex(1):61", "a text value is not UTF-16"},
        {"hex(1):3d,d8,00,00", "a text value is not UTF-16"}, // a lone high surrogate
        {"hex(1):00,dc,00,00", "a text value is not UTF-16"}, // no byte of a foreign name
        {"hex(1):6g,00", "a text value holds a bad byte"},
        {"hex(1):61,00,", "a text value holds a bad byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const std::string damaged = head + "\"A\"=" + c.value + "\r\n";
        {
            std::ofstream out(Registry(RegistryRoot::LocalMachine).filePath(), std::ios::binary);
            out << damaged;
        }
        try {
            Registry(RegistryRoot::LocalMachine).keyExists("K");
            ADD_FAILURE() << "no error";
        } catch (const RegistryError& e) {
            EXPECT_NE(std::string(e.what()).find("is damaged at line 4: " + std::string(c.why)),
                      std::string::npos)
                << e.what();
        }
        // A damaged file is only reported, never rewritten.
        EXPECT_EQ(fileText(RegistryRoot::LocalMachine), damaged);
    }
}

TEST_F(RegistryTest, EveryNameALineCanCarryReadsBackAsWritten)
{
    // Every byte alone, first, inside and last in a value name and in a key path; the number
    // keeps names apart that would otherwise be one name but for case. A line break is the one
    // byte a line cannot carry.
    RegistryFile file;
    std::vector<std::string> paths;
    std::vector<std::vector<std::string>> names;
    for (int b = 1; b <= 0xFF; ++b) {
        if (b == '\n')
            continue;
        const std::string byte(1, static_cast<char>(b));
        const std::string n = std::to_string(b);
        // A "\" at either end of a key path is the separator, not part of the name.
        paths.push_back(b == '\\' ? "K" + n + "\\z" : byte + "K" + n + byte);
        // Each key gets four names: the byte alone, first, inside and last.
        names.push_back({byte, byte + n, n + byte + "z", n + byte});
        RegistryKeyData& key = file.ensureKey(paths.back());
        for (const std::string& name : names.back()) {
            RegistryValue v;
            v.name = name;
            v.dword = static_cast<uint32_t>(b);
            v.type = RegistryValue::Type::Dword;
            key.values.push_back(v);
        }
    }
    const std::string saved = m_dir.filePath("names.reg").toStdString();
    file.save(saved);
    const RegistryFile read = RegistryFile::load(saved);
    ASSERT_EQ(read.keys.size(), paths.size());
    for (size_t k = 0; k < paths.size(); ++k) {
        EXPECT_EQ(read.keys[k].path, paths[k]);
        ASSERT_EQ(read.keys[k].values.size(), names[k].size()) << paths[k];
        for (size_t v = 0; v < names[k].size(); ++v) {
            EXPECT_EQ(read.keys[k].values[v].name, names[k][v]);
            // Every value in a key was written with that key's byte as its dword, so each must
            // equal the first value's.
            EXPECT_EQ(read.keys[k].values[v].dword, read.keys[k].values[0].dword);
        }
    }

    // The settings object takes them as they are, carriage returns and quotes included.
    Registry reg(RegistryRoot::LocalMachine);
    for (const char* path : {"\\Software\\A\r]\"=;", "\\Software\\caf\xE9\t[x]"}) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(reg.openKey(path, true));
        // Each name is copied into a std::string; the names include a carriage return, quotes, an
        // equals sign, a backslash, brackets and a byte that is not UTF-8.
        for (const std::string name : {"Ret\rurn", "\"q\"=\\", "caf\xE9", "[x]", "\r"})
            reg.writeString(name, name + " value");
        Registry again(RegistryRoot::LocalMachine);
        ASSERT_TRUE(again.openKey(path, false));
        const std::vector<std::string> expected{"Ret\rurn", "\"q\"=\\", "caf\xE9", "[x]", "\r"};
        // valueNames must return the names in the order they were written.
        EXPECT_EQ(again.valueNames(), expected);
        for (const std::string& name : expected)
            EXPECT_EQ(again.readString(name), name + " value");
    }
}

TEST_F(RegistryTest, ANameWithALineBreakIsRefusedAndNothingIsWritten)
{
    Registry reg(RegistryRoot::LocalMachine);
    ASSERT_TRUE(reg.openKey("\\Software\\Corvanta", true));
    reg.writeInteger("RecordInterval", 2);
    const std::string file = reg.filePath();
    // The entry is snapshotted once; every refused call below must leave it unchanged.
    const auto before = test::entryAt(file);
    struct Case {
        const char* name;
        std::function<void(Registry&)> step;
    };
    const Case cases[] = {
        {"name\nwith break", [](Registry& r) { r.writeString("name\nwith break", "x"); }},
        {"name\n", [](Registry& r) { r.writeInteger("name\n", 1); }},
        {"\n", [](Registry& r) { r.writeFloat("\n", 1.5); }},
        {"\\Software\\Key\nBreak", [](Registry& r) { r.openKey("\\Software\\Key\nBreak", true); }},
        {"Software\\Corvanta\n", [](Registry& r) { r.createKey("Software\\Corvanta\n"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.step(reg);
            ADD_FAILURE() << "no error";
        } catch (const RegistryError& e) {
            // Named whole, and what the layout cannot carry is said.
            EXPECT_NE(std::string(e.what()).find("\"" + std::string(c.name) + "\""),
                      std::string::npos)
                << e.what();
            // Each error must quote the whole name, line break included, and say that a line break
            // is what the layout cannot carry.
            EXPECT_NE(std::string(e.what()).find("line break"), std::string::npos) << e.what();
        }
        EXPECT_EQ(test::entryAt(file), before) << "nothing is written";
        EXPECT_EQ(test::entriesOf(m_dir.path().toStdString()),
                  std::vector<std::string>{"HKEY_LOCAL_MACHINE.reg"});
    }
    // A key that cannot exist is only not there; the settings stay usable.
    EXPECT_FALSE(reg.openKey("Software\\Key\nBreak", false));
    ASSERT_TRUE(reg.openKey("\\Software\\Corvanta", true));
    EXPECT_EQ(reg.readInteger("RecordInterval"), 2);
    reg.writeInteger("RecordInterval", 3);
    EXPECT_EQ(Registry(RegistryRoot::LocalMachine).keyExists("Software\\Corvanta"), true);
    EXPECT_EQ(reg.readInteger("RecordInterval"), 3);

    // The file layer refuses to write such a name whatever asked for it.
    RegistryFile direct;
    // The aggregate fills RegistryValue's fields in declaration order, giving a Dword value whose
    // name holds a line break.
    direct.ensureKey("K").values.push_back({"a\nb", RegistryValue::Type::Dword, "", 1, {}});
    const std::string other = m_dir.filePath("direct.reg").toStdString();
    // save throws before creating any file at that path, for a bad value name and for a bad key
    // path alike.
    EXPECT_THROW(direct.save(other), RegistryError);
    EXPECT_FALSE(std::filesystem::exists(other));
    RegistryFile directKey;
    directKey.ensureKey("K\nL");
    EXPECT_THROW(directKey.save(other), RegistryError);
    EXPECT_FALSE(std::filesystem::exists(other));
}
