/*
 * Checks that interface counters are summed by kind and that an unreadable source gives zeros. One
 * sample text feeds both tests: the first hands it straight to the parser, the second writes it to
 * a scratch file and reads it back through the path override.
 */
#include "platform/SystemInfo.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/TestTempFolder.h"

namespace platform {
namespace {

// bad0 has 3 of the 16 columns; if it were counted, the input bytes would be 51001 instead of
// 51000. The 7 drops are eth0's 3 received plus 4 sent.
constexpr const char kNetDevText[] =
    "Inter-|   Receive                                                |  Transmit\n"
    " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs "
    "drop fifo colls carrier compressed\n"
    "    lo:  1000      10    0    0    0     0          0         0     1000      10    0    0 "
    "   0     0       0          0\n"
    "  eth0: 50000     400    2    3    0     0          0         7    20000     300    1    4 "
    "   0     5       0          0\n"
    "  bad0: 1 2 3\n";

TEST(NetInterfaceCountersTest, TheInterfacesAreSummedByCounter) {
  const NetInterfaceCounters sums = ParseNetInterfaceCounters(kNetDevText);
  struct Case {
    int counter;
    UInt64 expected;
  } const cases[] = {
      {kNetCounterInputPackets, 410},  {kNetCounterInputErrors, 2},
      {kNetCounterOutputPackets, 310}, {kNetCounterOutputErrors, 1},
      {kNetCounterCollisions, 5},      {kNetCounterDrops, 7},
      {kNetCounterInputBytes, 51000},  {kNetCounterOutputBytes, 21000},
  };
  for (const Case& c : cases) EXPECT_EQ(sums.values[c.counter], c.expected) << c.counter;
}

TEST(NetInterfaceCountersTest, AFileThatCannotBeReadGivesZeros) {
  const std::string dir = test::MakeTempFolder("netdev");
  const std::string path = dir + "/dev";
  std::ofstream(path) << kNetDevText;
  sim::SetNetInterfaceCountersPath(path);
  // This good read shows the override is in force, so the zeros below come from the missing file.
  EXPECT_EQ(GetNetInterfaceCounters().values[kNetCounterInputBytes], 51000u);
  sim::SetNetInterfaceCountersPath(dir + "/missing");
  for (UInt64 value : GetNetInterfaceCounters().values) EXPECT_EQ(value, 0u);
  // The override outlives the test body unless it is reset here.
  sim::ResetSystemInfo();
  test::RemoveTempFolder(dir);
}

}  // namespace
}  // namespace platform
