/*
 * Finds the machine's serial ports through sysfs and opens, configures, reads, writes and closes
 * them by file descriptor. A listed path is opened without blocking, then configured, and after
 * that reads and writes return at once. Speeds that have a termios constant are set through
 * tcsetattr; others need a second step with the kernel's own structure. Opening and configuring
 * report errno values, while reading and writing return -1 on a real error. A substitute sysfs
 * root or device list can be set, and it stays in force for the whole process.
 */
#include "platform/SerialPorts.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>

namespace platform {
namespace {

std::string gSysfsRoot;
// No value means that sysfs is read; an empty list is a value and means a machine without ports.
std::optional<std::vector<std::string>> gSimulatedDevices;

std::string SysfsRoot() { return gSysfsRoot.empty() ? std::string("/sys") : gSysfsRoot; }

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The serial core's port type; absent (no such attribute) counts as a port.
bool HasAbsentUart(const std::string& entry) {
  // True only when the attribute opens, parses as a number and is 0. A missing or unreadable one
  // gives false and keeps the entry in the list.
  std::ifstream in(entry + "/type");
  long type = -1;
  return in && (in >> type) && type == 0;
}

}  // namespace

bool ListSerialDevices(std::vector<std::string>* devicePaths) {
  if (!devicePaths) return false;
  // Cleared before anything can fail, so a false result leaves an empty list and not the previous
  // one.
  devicePaths->clear();
  if (gSimulatedDevices) {
    *devicePaths = *gSimulatedDevices;
    return true;
  }
  const std::string classDir = SysfsRoot() + "/class/tty";
  DIR* dir = opendir(classDir.c_str());
  if (!dir) return false;
  std::vector<std::string> names;
  while (const dirent* d = readdir(dir)) {
    const std::string name = d->d_name;
    if (name == "." || name == ".." || name.find('/') != std::string::npos) continue;
    const std::string entry = classDir + "/" + name;
    // Virtual consoles also appear in this directory, but they have no device behind them and are
    // dropped here.
    if (!Exists(entry + "/device") || HasAbsentUart(entry)) continue;
    names.push_back(name);
  }
  closedir(dir);
  // readdir promises no order. The sort goes by character, so ttyS10 comes before ttyS2.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) devicePaths->push_back("/dev/" + name);
  return true;
}

namespace {

// The kernel's own terminal structure with the two speed fields, which the
// C library's termios does not carry (its header and the kernel's cannot be
// included together). The layout is the generic one of x86-64 and arm64.
struct KernelTermios2 {
  tcflag_t c_iflag;
  tcflag_t c_oflag;
  tcflag_t c_cflag;
  tcflag_t c_lflag;
  cc_t c_line;
  cc_t c_cc[19];
  speed_t c_ispeed;
  speed_t c_ospeed;
};
// The request number includes the size of the structure, 16 + 20 + 8 = 44 bytes, so adding or
// resizing a field would change the request itself.
constexpr unsigned long kGetTermios2 = _IOR('T', 0x2A, KernelTermios2);
constexpr unsigned long kSetTermios2 = _IOW('T', 0x2B, KernelTermios2);
constexpr tcflag_t kArbitrarySpeed = 0010000;  // BOTHER
constexpr int kInputSpeedShift = 16;           // IBSHIFT

struct SpeedConstant {
  int32_t bitsPerSecond;
  speed_t constant;
};
constexpr SpeedConstant kSpeedConstants[] = {
    {0, B0},         {50, B50},       {75, B75},         {110, B110},       {134, B134},
    {150, B150},     {200, B200},     {300, B300},       {600, B600},       {1200, B1200},
    {1800, B1800},   {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},
    {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
};

std::optional<speed_t> SpeedConstantFor(int32_t bitsPerSecond) {
  // The match must be exact: 250000 is not in the table and gives no value, which sends the caller
  // to SetArbitrarySpeed.
  for (const SpeedConstant& s : kSpeedConstants)
    if (s.bitsPerSecond == bitsPerSecond) return s.constant;
  return std::nullopt;
}

int SetArbitrarySpeed(int fd, int32_t bitsPerSecond) {
  KernelTermios2 tio2;
  // Reads the current settings first, so that writing them back changes the speed and keeps the
  // flags tcsetattr has just set.
  if (ioctl(fd, kGetTermios2, &tio2) != 0) return errno;
  tio2.c_cflag &= ~static_cast<tcflag_t>(CBAUD);
  tio2.c_cflag |= kArbitrarySpeed;
  // The input speed has its own selector bits, 16 places above the output ones, and both must say
  // that the speed fields hold plain numbers.
  tio2.c_cflag &= ~static_cast<tcflag_t>(CBAUD << kInputSpeedShift);
  tio2.c_cflag |= kArbitrarySpeed << kInputSpeedShift;
  tio2.c_ispeed = static_cast<speed_t>(bitsPerSecond);
  tio2.c_ospeed = static_cast<speed_t>(bitsPerSecond);
  return ioctl(fd, kSetTermios2, &tio2) == 0 ? 0 : errno;
}

}  // namespace

int OpenSerialDevice(const std::string& path, int* error) {
  // O_NONBLOCK keeps the open from waiting for a carrier signal, O_NOCTTY keeps the device from
  // becoming the controlling terminal, and O_CLOEXEC closes it in programs started later.
  const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_TRUNC | O_NOCTTY | O_CLOEXEC);
  if (error) *error = fd < 0 ? errno : 0;
  return fd;
}

void ApplySerialLineFlags(const SerialLineSettings& settings, struct termios* tio) {
  // Translating carriage returns and line feeds, or acting on XON and XOFF bytes, would alter
  // binary data. Flow control comes back below only when it is asked for.
  tio->c_iflag &= ~static_cast<tcflag_t>(INLCR | IGNCR | ICRNL | IXON | IXOFF);
  tio->c_iflag |= IMAXBEL;
  if (settings.softwareFlow) tio->c_iflag |= IXON | IXOFF;

  tio->c_oflag &= ~static_cast<tcflag_t>(OPOST | ONLCR);

  // Cleared before the new values go in because the data size is a field of several bits: CS6 left
  // over from before and combined with CS7 would read as CS8.
  tio->c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS);
  tio->c_cflag |= CREAD | HUPCL | CLOCAL;
  switch (settings.dataBits) {
    case 6: tio->c_cflag |= CS6; break;
    case 7: tio->c_cflag |= CS7; break;
    case 8: tio->c_cflag |= CS8; break;
    // Five bits, and also any value other than 6, 7 or 8.
    default: tio->c_cflag |= CS5; break;
  }
  if (settings.parity == SerialLineSettings::Parity::kOdd) tio->c_cflag |= PARENB | PARODD;
  if (settings.parity == SerialLineSettings::Parity::kEven) tio->c_cflag |= PARENB;
  if (settings.twoStopBits) tio->c_cflag |= CSTOPB;
  if (settings.hardwareFlow) tio->c_cflag |= CRTSCTS;

  tio->c_lflag &= ~static_cast<tcflag_t>(ICANON | ISIG | ECHO | ECHOE);

  // A blocking read would wait up to 10 tenths of a second and could return nothing; with
  // O_NONBLOCK set, a read does not wait.
  tio->c_cc[VMIN] = 0;
  tio->c_cc[VTIME] = 10;
}

namespace {

int ConfigureBlockingTerminal(int fd, const SerialLineSettings& settings) {
  if (fcntl(fd, F_SETFL, 0) != 0) return errno;
  struct termios tio;
  if (tcgetattr(fd, &tio) != 0) return errno;
  ApplySerialLineFlags(settings, &tio);
  const std::optional<speed_t> constant = SpeedConstantFor(settings.speed);
  // 9600 only fills in while the other settings are applied. A speed of 250000 goes through
  // tcsetattr as B9600 and is then replaced by SetArbitrarySpeed.
  const speed_t speed = constant ? *constant : B9600;
  cfsetispeed(&tio, speed);
  cfsetospeed(&tio, speed);
  if (tcsetattr(fd, TCSANOW, &tio) != 0) return errno;
  if (!constant) return SetArbitrarySpeed(fd, settings.speed);
  return 0;
}

}  // namespace

int ConfigureSerialTerminal(int fd, const SerialLineSettings& settings) {
  const int error = ConfigureBlockingTerminal(fd, settings);
  // Whatever happened, the descriptor must not block the main thread.
  if (fcntl(fd, F_SETFL, O_NONBLOCK) != 0 && error == 0) return errno;
  return error;
}

int32_t GetSerialLineSpeed(int fd) {
  KernelTermios2 tio2;
  if (ioctl(fd, kGetTermios2, &tio2) != 0) return -1;
  return static_cast<int32_t>(tio2.c_ospeed);
}

long ReadSerialDevice(int fd, void* buffer, size_t count) {
  if (count == 0) return 0;
  const ssize_t n = read(fd, buffer, count);
  if (n >= 0) return static_cast<long>(n);
  // Nothing available yet, or an interrupted call, counts as 0 bytes, so the caller can simply try
  // again later.
  return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
}

long WriteSerialDevice(int fd, const void* bytes, size_t count) {
  if (count == 0) return 0;
  const ssize_t n = write(fd, bytes, count);
  // This can be less than count, and the caller has to send the rest.
  if (n >= 0) return static_cast<long>(n);
  return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
}

void CloseSerialDevice(int fd) {
  // A failed open gives a negative descriptor, which may be passed here without effect.
  if (fd >= 0) close(fd);
}

namespace sim {
void SetSysfsRoot(const std::string& root) { gSysfsRoot = root; }
void SetSerialDeviceList(const std::vector<std::string>& devicePaths) {
  gSimulatedDevices = devicePaths;
}
void ClearSerialDeviceList() { gSimulatedDevices.reset(); }
}  // namespace sim

}  // namespace platform
