/*
 * Tests how the data module sets itself up from the registry, with the machine and user hives
 * stored as .reg text files in a TempFolder. The fixture points the static Google Earth
 * install-path list at files in that folder and restores it afterwards, because the list is shared
 * by every test. The tests cover first start with defaults, reading an existing key in a fixed
 * order that stops at the first value of the wrong type, damaged files, and the browser
 * script-limit step, which runs after the settings have been read.
 */
#include "DataModuleTervin.h"
#include "StoreTestUtil.h"

#include <gtest/gtest.h>

using namespace corvanta;
using corvanta::test::readFile;
using corvanta::test::TempFolder;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The path list is static and shared, so it is saved here and restored in TearDown;
        // otherwise the next test would see this test's paths.
        m_savedPaths = TdmTervin::GoogleEarthInstallPaths();
        TdmTervin::GoogleEarthInstallPaths() = {m_dir.file("viewer/first"), m_dir.file("second")};
    }
    void TearDown() override { TdmTervin::GoogleEarthInstallPaths() = m_savedPaths; }
    std::string machineFile() const { return m_dir.file("HKEY_LOCAL_MACHINE.reg"); }
    void writeMachine(const std::string& values)
    {
        m_dir.write("HKEY_LOCAL_MACHINE.reg",
                    "Windows Registry Editor Version 5.00\r\n\r\n[\\Software\\Corvanta]\r\n" + values);
    }
    TempFolder m_dir;
    std::vector<std::string> m_savedPaths;
};

} // namespace

TEST_F(SettingsTest, FirstStartCreatesTheKeyWithDefaults)
{
    TdmTervin dm;
    dm.DataModuleCreate();
    EXPECT_EQ(dm.RegistryKey, "\\Software\\Corvanta");
    EXPECT_EQ(dm.RecordInterval, 1);
    // Neither candidate exists as a file, so the first one is taken, and the expected machine file
    // below holds no GoogleEarthPath line.
    EXPECT_EQ(dm.GoogleEarthPath, m_dir.file("viewer/first")) << "holds the path though not installed";
    EXPECT_EQ(readFile(machineFile()),
              "Windows Registry Editor Version 5.00\r\n\r\n[\\Software\\Corvanta]\r\n"
              "\"TimeZoneDifferent\"=dword:00000000\r\n\"RecordInterval\"=dword:00000001\r\n"
              "\"MesureUnit\"=dword:00000000\r\n"
              "\"DayLightSavingTime\"=hex:00,00,00,00,00,00,00,00\r\n");
    EXPECT_FALSE(dm.MappingRunning);
}

TEST_F(SettingsTest, InstalledViewerIsWrittenAtFirstStart)
{
    // Only the second candidate exists, so it is the one chosen and stored in the key.
    const std::string second = m_dir.write("second", "");
    TdmTervin dm;
    dm.DataModuleCreate();
    EXPECT_EQ(dm.GoogleEarthPath, second);
    Registry reg(RegistryRoot::LocalMachine);
    ASSERT_TRUE(reg.openKey(dm.RegistryKey, false));
    EXPECT_EQ(reg.readString("GoogleEarthPath"), second);
}

TEST_F(SettingsTest, ExistingKeyIsReadInOrderAndStopsAtAWrongType)
{
    struct Case {
        const char* name;
        std::string values;
        int32_t timeZone, interval, unit;
        double offset;
        std::string earth;
    } cases[] = {
        {"all values",
         "\"TimeZoneDifferent\"=dword:00000008\r\n\"RecordInterval\"=dword:00000005\r\n"
         "\"DayLightSavingTime\"=hex:00,00,00,00,00,00,f8,3f\r\n\"MesureUnit\"=dword:00000002\r\n"
         "\"GoogleEarthPath\"=\"/x/viewer\"\r\n",
         8, 5, 2, 1.5, "/x/viewer"},
        {"a missing value stays zero", "\"TimeZoneDifferent\"=dword:ffffffff\r\n", -1, 0, 0, 0, ""},
        {"offset stored as a number stops the reading",
         "\"RecordInterval\"=dword:00000003\r\n\"DayLightSavingTime\"=dword:00000001\r\n"
         "\"MesureUnit\"=dword:00000001\r\n\"GoogleEarthPath\"=\"/x\"\r\n",
         0, 3, 0, 0, ""},
        {"offset of 4 bytes stops the reading",
         "\"DayLightSavingTime\"=hex:00,00,f8,3f\r\n\"MesureUnit\"=dword:00000001\r\n", 0, 0, 0, 0, ""},
    };
    for (const auto& c : cases) {
        writeMachine(c.values);
        TdmTervin dm;
        dm.DataModuleCreate();
        EXPECT_EQ(dm.TimeZoneDifferent, c.timeZone) << c.name;
        EXPECT_EQ(dm.RecordInterval, c.interval) << c.name;
        EXPECT_EQ(dm.MesureUnit, c.unit) << c.name;
        EXPECT_EQ(dm.DayLightSavingTime, c.offset) << c.name;
        EXPECT_EQ(dm.GoogleEarthPath, c.earth) << c.name;
    }
}

TEST_F(SettingsTest, DamagedSettingsAreSwallowedAndNeverRewritten)
{
    const std::string damaged = "not a settings file\r\n";
    m_dir.write("HKEY_LOCAL_MACHINE.reg", damaged);
    TdmTervin dm;
    EXPECT_NO_THROW(dm.DataModuleCreate());
    EXPECT_EQ(dm.RecordInterval, 0);
    // The damaged file is left byte for byte as it was, while the key name and Registry object are
    // still set up.
    EXPECT_EQ(readFile(machineFile()), damaged);
    ASSERT_TRUE(dm.Registry);
    EXPECT_EQ(dm.RegistryKey, "\\Software\\Corvanta");
}

TEST_F(SettingsTest, BrowserScriptLimitIsRaisedNeverLowered)
{
    struct Case {
        const char* stored; // null: no value
        int32_t expected;
    } cases[] = {{nullptr, 50000000}, {"00000064", 50000000}, {"05f5e100", 100000000}};
    for (const auto& c : cases) {
        std::string text = "Windows Registry Editor Version 5.00\r\n\r\n"
                           "[\\Software\\Microsoft\\Internet Explorer\\Styles]\r\n";
        if (c.stored)
            text += std::string("\"MaxScriptStatements\"=dword:") + c.stored + "\r\n";
        m_dir.write("HKEY_CURRENT_USER.reg", text);
        TdmTervin dm;
        dm.DataModuleCreate();
        Registry user(RegistryRoot::CurrentUser);
        ASSERT_TRUE(user.openKey(kBrowserStylesKey, false));
        EXPECT_EQ(user.readInteger("MaxScriptStatements"), c.expected);
    }
}

TEST_F(SettingsTest, BrowserStepErrorComesAfterTheSettings)
{
    m_dir.write("HKEY_CURRENT_USER.reg", "Windows Registry Editor Version 5.00\r\n\r\n"
                                         "[\\Software\\Microsoft\\Internet Explorer\\Styles]\r\n"
                                         "\"MaxScriptStatements\"=\"text\"\r\n");
    writeMachine("\"RecordInterval\"=dword:00000004\r\n");
    TdmTervin dm;
    // A text value where an integer is expected makes the browser step throw; RecordInterval is
    // still 4, so the machine settings were read before that step.
    EXPECT_THROW(dm.DataModuleCreate(), RegistryError);
    EXPECT_EQ(dm.RecordInterval, 4);
    EXPECT_EQ(dm.RegistryKey, "\\Software\\Corvanta");
}
