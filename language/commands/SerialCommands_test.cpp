// The serial port list as methods read it.
#include "language/commands/SerialCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/commands/CommandTestSupport.h"
#include "language/core/LangArrays.h"
#include "language/core/LangValue.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/SerialPorts.h"

namespace language::commands {
namespace {

// The simulated device list outlives a single test, so it is cleared after each one before the
// base fixture is torn down.
class SerialCommandsTest : public language::commands::test::PackCommandFixture {
 protected:
  void TearDown() override {
    platform::sim::ClearSerialDeviceList();
    PackCommandFixture::TearDown();
  }
  // Runs the line with both arrays holding stale entries and OK at 7.
  void RunWithStaleArrays(const std::string& line) {
    Put("nums", language::test::MakeLongintArray({7, 8, 9}));
    Put("paths", language::test::MakeTextArray({"old 1", "old 2", "old 3"}));
    // Neither 0 nor 1, so either answer proves that the routine set OK itself.
    ProcessOKValue() = 7;
    // A failed ASSERT leaves only this helper; the calling test goes on to its own checks.
    ASSERT_EQ(Run(line), 0) << line;
  }
  // Array elements count from 1, while the port numbers stored in them start at 0.
  std::vector<SInt32> Numbers() {
    const LangValue nums = Get("nums");
    std::vector<SInt32> out;
    for (SInt32 i = 1; i <= nums.array.count; ++i)
      out.push_back(SInt32(GetArrayElementAsReal(&nums, i)));
    return out;
  }
  std::vector<std::string> Paths() {
    const LangValue paths = Get("paths");
    std::vector<std::string> out;
    for (SInt32 i = 1; i <= paths.array.count; ++i)
      out.push_back(language::test::ElementText(paths, i));
    return out;
  }
};

// Three devices must give 0, 1, 2. An empty list must shrink both stale arrays to nothing and
// still set OK to 1, since having no ports is not a failure.
TEST_F(SerialCommandsTest, ListsTheDevicesNumberedFromZero) {
  const struct {
    std::vector<std::string> devices;
  } cases[] = {{{"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyUSB1"}}, {{}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.devices.size());
    platform::sim::SetSerialDeviceList(c.devices);
    RunWithStaleArrays("GET SERIAL PORT LIST(nums;paths)");
    std::vector<SInt32> indexes;
    for (size_t i = 0; i < c.devices.size(); ++i) indexes.push_back(SInt32(i));
    EXPECT_EQ(Numbers(), indexes);
    EXPECT_EQ(Paths(), c.devices);
    EXPECT_EQ(ProcessOKValue(), 1);
  }
}

// Called with another number of parameters (as compiled code can), the
// routine touches neither array.
TEST_F(SerialCommandsTest, AnotherNumberOfParametersOnlyClearsOK) {
  // One device is present, so a routine that wrongly filled the arrays would leave 0 and this path
  // in them.
  platform::sim::SetSerialDeviceList({"/dev/ttyS0"});
  // One below and one above the only accepted count of 2.
  for (size_t n : {1u, 3u}) {
    SCOPED_TRACE(n);
    // The line stores the 7 already in that element, so the stale arrays stay as they were
    // planted.
    RunWithStaleArrays("nums{1}:=7");
    language::commands::test::CaseSlots slots;
    std::vector<CommandSlot> params;
    for (size_t i = 0; i < n; ++i)
      params.push_back(slots(language::test::VariableParam(i % 2 == 0 ? "nums" : "paths")));
    // Expects no runtime error: a wrong count is reported through OK alone.
    EXPECT_EQ(language::commands::test::CallRegisteredRoutine(909, params, nullptr, &frame_), 0);
    EXPECT_EQ(ProcessOKValue(), 0);
    EXPECT_EQ(Numbers(), (std::vector<SInt32>{7, 8, 9}));
    EXPECT_EQ(Paths(), (std::vector<std::string>{"old 1", "old 2", "old 3"}));
  }
}

}  // namespace
}  // namespace language::commands
