/*
 * Builds the list of serial devices from two machine-store keys and the kernel's tty folder.
 * systemPorts reads sysfs to find tty nodes that have a driver, sorts them, and gives each a
 * device name counted per driver. devices lists the stored map first, then each system port that
 * the map does not override by device name. Such a port reuses its stored port number, or takes
 * the lowest free COM number, which is recorded under NumberingKey. devicePath answers the reverse
 * lookup from that same numbering key.
 */
#include "SerialDeviceMap.h"

#include "Registry.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <tuple>

namespace corvanta {
namespace fs = std::filesystem;
namespace {

struct NodeName {
    std::string stem; // "ttyUSB"
    long number = -1; // 0 in "ttyUSB0"
    std::string name;
};

// Splits off the trailing digits: "ttyUSB10" gives stem "ttyUSB" and number 10, so sorting puts
// ttyUSB2 before ttyUSB10. A name with no trailing digits keeps number -1.
NodeName splitNode(const std::string& name) {
    size_t digits = name.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1])))
        --digits;
    NodeName n{name.substr(0, digits), -1, name};
    if (digits < name.size())
        n.number = std::stol(name.substr(digits));
    return n;
}

// The device names the Windows drivers of these chips give their ports.
std::string deviceName(const std::string& driver, int index) {
    // index counts the ports of one driver in sorted node order, so the first cdc_acm port is
    // \Device\USBSER000 and the second ftdi_sio port is \Device\VCP1.
    const std::string i = std::to_string(index);
    if (driver == "cp210x")
        return "\\Device\\Silabser" + i;
    if (driver == "cdc_acm") {
        char text[16];
        std::snprintf(text, sizeof text, "%03d", index);
        return std::string("\\Device\\USBSER") + text;
    }
    if (driver == "ftdi_sio")
        return "\\Device\\VCP" + i;
    if (driver == "serial8250" || driver == "serial")
        return "\\Device\\Serial" + i;
    // Any other driver gives its own name with the index appended.
    return "\\Device\\" + driver + i;
}

std::string readFirstLine(const fs::path& file) {
    // A file that is missing or unreadable gives an empty line.
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

int portNumber(const std::string& portName) {
    // Gives n for "COMn" and 0 for any other form: "COM7" gives 7, while "COM7a" gives 0 because
    // stoi did not use every character after "COM". Numbering starts at 1, so a 0 in the used set
    // blocks nothing.
    if (portName.size() < 4 || (portName.compare(0, 3, "COM") != 0))
        return 0;
    try {
        size_t used = 0;
        const int n = std::stoi(portName.substr(3), &used);
        return used == portName.size() - 3 ? n : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

struct StoredValue {
    std::string name;
    std::string text;
};

std::vector<StoredValue> storedValues(const char* key) {
    Registry reg(RegistryRoot::LocalMachine);
    std::vector<StoredValue> values;
    // The key is opened without creating it, so a missing key just gives no values.
    if (!reg.openKey(key, false))
        return values;
    for (const std::string& name : reg.valueNames()) {
        try {
            values.push_back({name, reg.readString(name)});
        } catch (const RegistryError&) {
            // A value of another type names no port.
        }
    }
    return values;
}

bool sameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

SerialDeviceMap::SerialDeviceMap(std::string sysfsRoot)
    : m_sysfsRoot(std::move(sysfsRoot)) {}

std::vector<SerialDeviceMap::Port> SerialDeviceMap::systemPorts() const {
    std::vector<std::pair<NodeName, std::string>> found; // node, driver
    std::error_code ec;
    // The error_code overload is used, so a missing tty folder ends the loop at once instead of
    // throwing.
    for (const auto& entry : fs::directory_iterator(fs::path(m_sysfsRoot) / "class" / "tty", ec)) {
        const fs::path driverLink = entry.path() / "device" / "driver";
        const fs::path driver = fs::read_symlink(driverLink, ec);
        // Nodes without a driver link are skipped, and ec is cleared so the loop goes on.
        if (ec) {
            ec.clear();
            continue;
        }
        const std::string node = entry.path().filename().string();
        // The kernel makes ttyS nodes where no UART is fitted; those report type 0.
        if (node.rfind("ttyS", 0) == 0 && readFirstLine(entry.path() / "type") == "0")
            continue;
        found.emplace_back(splitNode(node), driver.filename().string());
    }
    // Sorting by stem, then number, then full name makes the per-driver indexes follow the node
    // names rather than the order the directory lists them in.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return std::tie(a.first.stem, a.first.number, a.first.name) <
               std::tie(b.first.stem, b.first.number, b.first.name);
    });
    std::map<std::string, int> perDriver;
    std::vector<Port> ports;
    for (const auto& [node, driver] : found)
        ports.push_back({deviceName(driver, perDriver[driver]++), "/dev/" + node.name});
    return ports;
}

std::vector<SerialDevice> SerialDeviceMap::devices() const {
    std::vector<SerialDevice> result;
    std::set<int> used;
    // The port names of stored map values are marked used, so new numbers avoid them.
    for (const StoredValue& v : storedValues(MapKey)) {
        result.push_back({v.name, v.text});
        used.insert(portNumber(v.text));
    }
    const std::vector<StoredValue> numbering = storedValues(NumberingKey);
    // A number already assigned to any device stays reserved, whether that device is present now
    // or not.
    for (const StoredValue& v : numbering)
        used.insert(portNumber(v.name));

    for (const Port& port : systemPorts()) {
        // A stored map value with the same device name, compared without case, takes the place of
        // the system's entry.
        const bool overridden = std::any_of(result.begin(), result.end(), [&](const auto& d) {
            return sameText(d.deviceName, port.deviceName);
        });
        if (overridden)
            continue;
        const auto known = std::find_if(numbering.begin(), numbering.end(),
                                        [&](const StoredValue& v) { return v.text == port.path; });
        std::string portName;
        if (known != numbering.end()) {
            portName = known->name;
        } else {
            // Lowest free number: with 1 and 3 used, the new port gets COM2, and inserting it into
            // used keeps the next new port from taking it too.
            int n = 1;
            while (used.count(n))
                ++n;
            used.insert(n);
            portName = "COM" + std::to_string(n);
            try {
                Registry reg(RegistryRoot::LocalMachine);
                // The numbering key is created if it is missing, so the number is stored for the
                // next run.
                if (reg.openKey(NumberingKey, true))
                    reg.writeString(portName, port.path);
            } catch (const RegistryError&) {
                // A store we may not write still leaves the number valid for this run.
            }
        }
        result.push_back({port.deviceName, portName});
    }
    return result;
}

std::string SerialDeviceMap::devicePath(const std::string& portName) const {
    // The first numbering value whose name matches without case gives the path.
    for (const StoredValue& v : storedValues(NumberingKey))
        if (sameText(v.name, portName))
            return v.text;
    return {};
}

} // namespace corvanta
