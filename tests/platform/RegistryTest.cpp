#include "Registry.h"

#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace corvanta;

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("CORVANTA_CONFIG_DIR", m_dir.path().toUtf8().constData(), 1); }
    std::string fileText(RegistryRoot root)
    {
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
    EXPECT_EQ(fileText(RegistryRoot::LocalMachine),
              "Windows Registry Editor Version 5.00\r\n\r\n[\\Software\\Corvanta]\r\n"
              "\"RecordInterval\"=dword:00000001\r\n"
              "\"DayLightSavingTime\"=hex:00,00,00,00,00,00,00,00\r\n"
              "\"GoogleEarthPath\"=\"/opt/a \\\"b\\\"\\\\c\"\r\n");

    Registry again(RegistryRoot::LocalMachine);
    EXPECT_TRUE(again.keyExists("software\\corvanta\\"));
    EXPECT_TRUE(again.keyExists("Software"));
    ASSERT_TRUE(again.openKey("SOFTWARE\\Corvanta", false));
    EXPECT_EQ(again.readInteger("recordinterval"), 1);
    EXPECT_EQ(again.readString("GoogleEarthPath"), "/opt/a \"b\"\\c");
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

    Registry closed(RegistryRoot::LocalMachine);
    EXPECT_FALSE(closed.valueExists("Number"));
    EXPECT_FALSE(closed.openKey("Absent", false));
    EXPECT_THROW(closed.writeInteger("Number", 1), RegistryError);
}

TEST_F(RegistryTest, DamagedFileIsAnErrorAndIsNeverRewritten)
{
    const std::string damaged = "Windows Registry Editor Version 5.00\r\n\r\n[\\K]\r\n\"A\"=dword:12\r\n";
    {
        std::ofstream out(Registry(RegistryRoot::LocalMachine).filePath(), std::ios::binary);
        out << damaged;
    }
    Registry reg(RegistryRoot::LocalMachine);
    EXPECT_THROW(reg.keyExists("K"), RegistryError);
    EXPECT_THROW(reg.openKey("K", true), RegistryError);
    EXPECT_EQ(fileText(RegistryRoot::LocalMachine), damaged);
}
