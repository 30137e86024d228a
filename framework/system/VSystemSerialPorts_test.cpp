#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/system/FileTestFolder.h"
#include "framework/system/VSystem.h"
#include "platform/SerialPorts.h"

namespace {

namespace fs = std::filesystem;

// A fake /sys with the kinds of tty entries a Linux machine has.
class VSystemSerialPortsTest : public FileTestFolder {
 protected:
  void SetUp() override {
    FileTestFolder::SetUp();
    platform::sim::SetSysfsRoot(Posix("sys"));
  }
  void TearDown() override {
    platform::sim::SetSysfsRoot("");
    FileTestFolder::TearDown();
  }
  // An entry; with a device, the link points at a device folder; type < 0
  // writes no "type" attribute.
  void AddTty(const std::string& name, bool device, int type = -1) {
    const fs::path entry = Posix("sys/class/tty/" + name);
    fs::create_directories(entry);
    if (device) {
      const fs::path target = Posix("sys/devices/" + name);
      fs::create_directories(target);
      fs::create_directory_symlink(target, entry / "device");
    }
    if (type >= 0) std::ofstream(entry / "type") << type << "\n";
  }
};

TEST_F(VSystemSerialPortsTest, OnlyTtysBackedByHardwareAreListedInNameOrder) {
  AddTty("ttyUSB0", true);
  AddTty("tty0", false);     // virtual console
  AddTty("ttyS1", true, 0);  // legacy port with no chip behind it
  AddTty("ttyS0", true, 4);  // a 16550A
  AddTty("ttyACM0", true);
  AddTty("ptmx", false);
  std::vector<SInt32> numbers{7};
  std::vector<std::string> names{"stale"};
  ASSERT_TRUE(VSystem::ListSerialPorts(&numbers, &names));
  EXPECT_EQ(names, (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyS0", "/dev/ttyUSB0"}));
  EXPECT_EQ(numbers, (std::vector<SInt32>{0, 1, 2}));
}

TEST_F(VSystemSerialPortsTest, NoPortsAndNoListAreTold) {
  struct Case {
    const char* what;
    bool makeClassDir;
    bool ok;
  } cases[] = {{"a machine without serial ports", true, true},
               {"no device list at all", false, false}};
  for (const Case& c : cases) {
    fs::remove_all(Posix("sys"));
    if (c.makeClassDir) {
      fs::create_directories(Posix("sys/class/tty"));
      AddTty("tty1", false);
    }
    std::vector<SInt32> numbers{1};
    std::vector<std::string> names{"old"};
    EXPECT_EQ(VSystem::ListSerialPorts(&numbers, &names), c.ok) << c.what;
    EXPECT_TRUE(numbers.empty()) << c.what;
    EXPECT_TRUE(names.empty()) << c.what;
  }
}

// A list handed in (pseudo-terminals in tests) stands in for the kernel's
// until it is taken back; an empty one is a machine without ports.
TEST_F(VSystemSerialPortsTest, AHandedInListStandsInForTheKernelsUntilCleared) {
  AddTty("ttyS0", true, 4);
  std::vector<std::string> names;
  platform::sim::SetSerialDeviceList({"/dev/pts/7", "/dev/pts/3"});
  ASSERT_TRUE(VSystem::ListSerialPorts(nullptr, &names));
  EXPECT_EQ(names, (std::vector<std::string>{"/dev/pts/7", "/dev/pts/3"}));
  platform::sim::SetSerialDeviceList({});
  ASSERT_TRUE(VSystem::ListSerialPorts(nullptr, &names));
  EXPECT_TRUE(names.empty());
  platform::sim::ClearSerialDeviceList();
  ASSERT_TRUE(VSystem::ListSerialPorts(nullptr, &names));
  EXPECT_EQ(names, (std::vector<std::string>{"/dev/ttyS0"}));
}

}  // namespace
