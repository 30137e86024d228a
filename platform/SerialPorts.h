// The serial ports of the machine, as the kernel lists them.
//
// Every terminal device of the kernel has an entry in /sys/class/tty; those
// backed by hardware (a UART, a USB adapter, a modem) have a "device" link,
// the virtual consoles and pseudo-terminals do not. The 8250 driver also
// lists its legacy ports whether or not a chip answers; it marks the absent
// ones with port type 0 in their "type" attribute, and those are left out.
//
// A port is named by its device node, "/dev/" + the entry's name
// (/dev/ttyS0, /dev/ttyUSB0, /dev/ttyACM0), which is what opening it needs.
// The desktop system named its ports "/dev/tty." + a driver-given name;
// Linux has no such second node, so the kernel's name stands in its place.
#pragma once

#include <string>
#include <vector>

namespace platform {

// *devicePaths receives the ports' device paths in name order. False (and
// *devicePaths empty) when the kernel's list cannot be read.
bool ListSerialDevices(std::vector<std::string>* devicePaths);

namespace sim {
// Reads the list under root + "/class/tty" instead of /sys (a fake tree in
// tests); an empty root restores /sys.
void SetSysfsRoot(const std::string& root);
}  // namespace sim

}  // namespace platform
