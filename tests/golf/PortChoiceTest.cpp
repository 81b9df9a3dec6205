/*
 * Checks how a logger's port number is chosen. FindDeviceComport takes the first recognised device
 * in a list of device-name and COM-name pairs. SerialDeviceMap builds that list from a sysfs tree
 * made in a temporary directory, together with values stored through Registry. Each fixture test
 * points CORVANTA_CONFIG_DIR at its own empty directory, so stored numbering does not carry over
 * between tests.
 */
#include "PortChoice.h"
#include "Registry.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace corvanta;
using namespace corvanta::golf;

// The table shows the matching rules: names compare with case, so \Device\SLABSER0 is not matched,
// and the first recognised entry wins even with others after it. The number is read after the COM
// prefix, and COM0 gives 0, the same as no match.
TEST(FindDeviceComport, FirstLoggerDeviceInMapOrderDecides) {
    struct Case {
        const char* name;
        std::vector<SerialDevice> map;
        uint16_t port;
    } cases[] = {
        {"empty map", {}, 0},
        {"no logger device", {{"\\Device\\Serial0", "COM1"}}, 0},
        {"names compare with case", {{"\\Device\\SLABSER0", "COM3"}}, 0},
        {"first match wins",
         {{"\\Device\\Serial0", "COM1"},
          {"\\Device\\USBSER000", "COM7"},
          {"\\Device\\slabser0", "COM3"}},
         7},
        {"two digits", {{"\\Device\\Silabser0", "COM12"}}, 12},
        {"cygnal", {{"\\Device\\cyg_ser0", "COM4"}}, 4},
        {"COM0 gives none", {{"\\Device\\cyg_ser0", "COM0"}}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindDeviceComport(c.map), c.port) << c.name;
}

// A recognised device whose port text has no number raises a standard exception instead of
// returning 0.
TEST(FindDeviceComport, PortTextWithoutNumberIsAnError) {
    EXPECT_THROW(FindDeviceComport({{"\\Device\\USBSER000", "COM"}}), std::out_of_range);
    EXPECT_THROW(FindDeviceComport({{"\\Device\\USBSER000", "COMx"}}), std::invalid_argument);
}

class SerialDeviceMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("CORVANTA_CONFIG_DIR", m_config.path().toUtf8().constData(), 1);
    }
    // A tty node as the kernel lists it, with the driver its device is bound to.
    void addTty(const std::string& node, const std::string& driver, const char* type = nullptr) {
        namespace fs = std::filesystem;
        const fs::path root = m_sysfs.path().toStdString();
        const fs::path drv = root / "bus" / "drivers" / driver;
        fs::create_directories(drv);
        const fs::path dev = root / "devices" / node;
        fs::create_directories(dev);
        // The driver link is made only once per device directory, so a second tty node on the same
        // device does not fail on an existing link.
        if (!fs::exists(dev / "driver"))
            fs::create_directory_symlink(drv, dev / "driver");
        const fs::path tty = root / "class" / "tty" / node;
        fs::create_directories(tty);
        fs::create_directory_symlink(dev, tty / "device");
        if (type)
            std::ofstream(tty / "type") << type << "\n";
    }
    std::string sysfs() const { return m_sysfs.path().toStdString(); }
    QTemporaryDir m_config;
    QTemporaryDir m_sysfs;
};

TEST_F(SerialDeviceMapTest, SystemPortsAreNamedAndNumberedPersistently) {
    addTty("ttyUSB0", "cp210x");
    addTty("ttyACM0", "cdc_acm");
    addTty("ttyS0", "serial8250", "4");
    // ttyS1 reports type 0 and is left out of the map. The list comes ordered by COM number, and
    // devicePath accepts the COM name in any case and returns an empty string for an unknown one.
    addTty("ttyS1", "serial8250", "0"); // no UART fitted
    SerialDeviceMap map(sysfs());
    const std::vector<SerialDevice> expected = {{"\\Device\\USBSER000", "COM1"},
                                                {"\\Device\\Serial0", "COM2"},
                                                {"\\Device\\Silabser0", "COM3"}};
    EXPECT_EQ(map.devices(), expected);
    EXPECT_EQ(map.devicePath("COM3"), "/dev/ttyUSB0");
    EXPECT_EQ(map.devicePath("com1"), "/dev/ttyACM0");
    EXPECT_EQ(map.devicePath("COM9"), "");

    // A device seen later takes the lowest free number; the known ones keep theirs.
    Registry reg(RegistryRoot::LocalMachine);
    ASSERT_TRUE(reg.openKey(SerialDeviceMap::NumberingKey, false));
    // Deleting COM2 frees it. On the rescan ttyS0 takes the lowest free number, COM2 again, and
    // the new ttyUSB1 gets COM4 because 1 to 3 are in use.
    reg.deleteValue("COM2");
    addTty("ttyUSB1", "cp210x");
    const std::vector<SerialDevice> later = map.devices();
    EXPECT_EQ(later.at(0), (SerialDevice{"\\Device\\USBSER000", "COM1"}));
    EXPECT_EQ(later.at(2), (SerialDevice{"\\Device\\Silabser0", "COM3"}));
    EXPECT_EQ(later.at(3), (SerialDevice{"\\Device\\Silabser1", "COM4"}));
    EXPECT_EQ(map.devicePath("COM2"), "/dev/ttyS0");
}

TEST_F(SerialDeviceMapTest, StoredValuesComeFirstAndOverride) {
    addTty("ttyACM0", "cdc_acm");
    addTty("ttyUSB0", "cp210x");
    Registry reg(RegistryRoot::LocalMachine);
    ASSERT_TRUE(reg.openKey(SerialDeviceMap::MapKey, true));
    reg.writeString("\\Device\\Silabser0", "COM5");
    // Stored entries lead in the order they were written. Silabser0 keeps its stored COM5 rather
    // than a generated number, USBSER000 is expected as COM2, not the COM1 held by Other, and
    // FindDeviceComport returns 5.
    reg.writeString("\\Device\\Other", "COM1");
    const std::vector<SerialDevice> expected = {{"\\Device\\Silabser0", "COM5"},
                                                {"\\Device\\Other", "COM1"},
                                                {"\\Device\\USBSER000", "COM2"}};
    EXPECT_EQ(SerialDeviceMap(sysfs()).devices(), expected);
    EXPECT_EQ(FindDeviceComport(SerialDeviceMap(sysfs()).devices()), 5);
}
