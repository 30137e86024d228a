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

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct termios;

namespace platform {

// *devicePaths receives the ports' device paths in name order. False (and
// *devicePaths empty) when the kernel's list cannot be read.
bool ListSerialDevices(std::vector<std::string>* devicePaths);

// How a serial line is set up: the speed in bits per second (0 hangs the
// line up), 5 to 8 data bits, parity and the flow control.
struct SerialLineSettings {
  int32_t speed = 9600;
  int dataBits = 8;
  enum class Parity { kNone, kOdd, kEven } parity = Parity::kNone;
  bool twoStopBits = false;
  bool softwareFlow = false;  // XON/XOFF
  bool hardwareFlow = false;  // CTS/RTS
};

// Opens a serial device read-write and non-blocking, so that no call on it
// ever waits for the line. The device never becomes the server's controlling
// terminal and is not inherited by the programs the server starts. Answers the
// descriptor, or -1 with *error set to errno.
int OpenSerialDevice(const std::string& path, int* error);

// Puts the line into raw mode with the given settings and applies them at
// once: no line editing, signals, echo or output processing; bytes are read
// as they come (VMIN 0) with a one-second read timer (VTIME 10). Speeds the
// terminal interface has no constant for go through the kernel's arbitrary
// speed request. Answers 0 or errno.
int ConfigureSerialTerminal(int fd, const SerialLineSettings& settings);

// The flag and control-character changes of ConfigureSerialTerminal, without
// the speed (kept apart so the bits can be checked on any terminal).
void ApplySerialLineFlags(const SerialLineSettings& settings, struct termios* tio);

// The line's output speed in bits per second as the kernel holds it, -1 when
// it cannot be read.
int32_t GetSerialLineSpeed(int fd);

// Non-blocking transfers: the number of bytes moved, 0 when nothing could
// move now, -1 on a failure.
long ReadSerialDevice(int fd, void* buffer, size_t count);
long WriteSerialDevice(int fd, const void* bytes, size_t count);

void CloseSerialDevice(int fd);

namespace sim {
// Reads the list under root + "/class/tty" instead of /sys (a fake tree in
// tests); an empty root restores /sys.
void SetSysfsRoot(const std::string& root);

// Makes ListSerialDevices answer exactly these paths (pseudo-terminals in
// tests) until ClearSerialDeviceList.
void SetSerialDeviceList(const std::vector<std::string>& devicePaths);
void ClearSerialDeviceList();
}  // namespace sim

}  // namespace platform
