#pragma once
// The serial device map: which serial devices are present, each by its device name (such as
// "\Device\USBSER000") with its port name ("COM7"), and where a port name's device lives.
// Values stored in the machine store under HARDWARE\DEVICEMAP\SERIALCOMM come first and override
// what the system shows; the system's ports get port numbers kept in the machine store, so a
// device keeps its number from one run to the next.
#include <string>
#include <vector>

namespace corvanta {

struct SerialDevice {
    std::string deviceName;
    std::string portName;
    bool operator==(const SerialDevice&) const = default;
};

class SerialDeviceMap {
public:
    static constexpr const char* MapKey = "HARDWARE\\DEVICEMAP\\SERIALCOMM";
    // "COMn" -> device path, one value a port.
    static constexpr const char* NumberingKey = "HARDWARE\\DEVICEMAP\\COMPORTS";

    // sysfsRoot is where the kernel lists its devices; tests give a prepared folder.
    explicit SerialDeviceMap(std::string sysfsRoot = "/sys");

    // Stored values first, in store order, then the system's ports the store does not name.
    // Numbers new devices as they are seen (lowest free number first).
    std::vector<SerialDevice> devices() const;
    // The device path of a port name ("COM7" -> "/dev/ttyUSB0"); empty when none is known.
    std::string devicePath(const std::string& portName) const;

    // The system's serial ports: device name -> device path, without numbering.
    struct Port {
        std::string deviceName;
        std::string path;
    };
    std::vector<Port> systemPorts() const;

private:
    std::string m_sysfsRoot;
};

} // namespace corvanta
