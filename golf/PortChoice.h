#pragma once
// Which serial port the logger is on, from the serial device map.
#include "SerialDeviceMap.h"

#include <cstdint>
#include <vector>

namespace corvanta::golf {

// The port number of the first device, in map order, that bears one of the logger's device
// names; 0 when none does. A matching port text without a number after its "M" is an error.
uint16_t FindDeviceComport(const std::vector<SerialDevice>& map);
uint16_t FindDeviceComport();

// "COMn" for a port number.
std::string portName(int number);

} // namespace corvanta::golf
