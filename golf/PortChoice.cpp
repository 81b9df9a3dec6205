/*
 * Finds the logger's port number by matching the serial device map against known device names and
 * reading the number after the "M" in the port text. The pieces list is shared across all matching
 * devices.
 */
#include "PortChoice.h"

#include <array>
#include <stdexcept>
#include <string>

namespace corvanta::golf {
namespace {

constexpr std::array<const char*, 4> LoggerDevices = {"\\Device\\cyg_ser0", "\\Device\\slabser0",
                                                      "\\Device\\Silabser0", "\\Device\\USBSER000"};

void appendPieces(std::vector<std::string>& pieces, const std::string& text) {
    size_t start = 0;
    // Splits on 'M' and drops empty pieces, so "COM7" yields "CO" and "7", and "COM" yields only
    // "CO".
    for (size_t m = text.find('M'); start <= text.size(); m = text.find('M', start)) {
        const size_t end = m == std::string::npos ? text.size() : m;
        if (end > start)
            pieces.push_back(text.substr(start, end - start));
        if (m == std::string::npos)
            break;
        start = m + 1;
    }
}

int wholeNumber(const std::string& text) {
    size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // Rejects text that does not parse wholly, such as "7x" or an empty piece.
    if (used == 0 || used != text.size())
        throw std::invalid_argument("'" + text + "' is not a valid integer value");
    return value;
}

} // namespace

uint16_t FindDeviceComport(const std::vector<SerialDevice>& map) {
    uint16_t result = 0;
    // One list for the whole search: the first matching value keeps the first two places.
    std::vector<std::string> pieces;
    for (const SerialDevice& device : map) {
        bool logger = false;
        for (const char* name : LoggerDevices)
            logger = logger || device.deviceName == name;
        if (!logger)
            continue;
        appendPieces(pieces, device.portName);
        if (pieces.size() < 2)
            throw std::out_of_range("List index out of bounds (1)");
        // pieces[1] stays the first matching device's number, so later matches parse that same
        // piece again.
        const int number = wholeNumber(pieces[1]);
        // A number of 0 or below leaves the result unchanged.
        if (number > 0)
            result = static_cast<uint16_t>(number);
    }
    return result;
}

uint16_t FindDeviceComport() {
    return FindDeviceComport(SerialDeviceMap().devices());
}

// For example, 7 gives "COM7".
std::string portName(int number) {
    return "COM" + std::to_string(number);
}

} // namespace corvanta::golf
