/*
 * Compares the host facts with what uname, getpwuid and gethostname report, then the memory sizes
 * with values set through the platform's simulation calls. The fixture resets those values after
 * each test, so simulated sizes do not reach the next one.
 */
#include "framework/system/HostInformation.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <string>

#include "framework/core/FrameworkTestFixture.h"
#include "platform/SystemInfo.h"

namespace {

std::string S(ConstStringPtr p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

class HostInformationTest : public FrameworkTest {
 protected:
  void TearDown() override {
    platform::sim::ResetSystemInfo();
    FrameworkTest::TearDown();
  }
};

TEST_F(HostInformationTest, KernelFactsAndNames) {
  struct utsname u;
  ASSERT_EQ(uname(&u), 0);
  const struct passwd* pw = getpwuid(geteuid());
  ASSERT_NE(pw, nullptr);
  struct Case {
    SInt16 selector;
    std::string expected;
  } cases[] = {
      {kHostInfoSystemName, u.sysname},
      {kHostInfoRelease, u.release},
      {kHostInfoVersion, u.version},
      {kHostInfoNodeName, u.nodename},
      {kHostInfoUserName, pw->pw_name},  // the effective user, with no login session
      {6, ""},                           // names no fact
      {-1, ""},
  };
  for (const Case& c : cases) {
    Str255 out;
    // The buffer starts as the string "old", so the selectors that name no fact pass only if the
    // call empties it.
    out[0] = 3, out[1] = 'o', out[2] = 'l', out[3] = 'd';
    GetHostInfoString(c.selector, out);
    EXPECT_EQ(S(out), c.expected.substr(0, 255)) << "selector " << c.selector;
  }
  Str255 machine;
  GetHostInfoString(kHostInfoMachineName, machine);
  // Zero filling and the size less one keep the name terminated even when it fills the buffer.
  char host[256] = {0};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  EXPECT_EQ(S(machine), host);
}

TEST_F(HostInformationTest, MemorySizes) {
  // This must come before a size is simulated, as it checks the machine's real memory.
  EXPECT_GT(GetHostMemorySize(), UInt64(0));
  platform::sim::SetPhysicalMemoryBytes(UInt64(512) << 20);
  platform::sim::SetLockedMemoryBytes(8192);
  EXPECT_EQ(GetHostMemorySize(), UInt64(512) << 20);
  EXPECT_EQ(GetWiredMemorySize(), UInt64(8192));
  platform::sim::SetPhysicalMemoryBytes(0);
  EXPECT_EQ(GetHostMemorySize(), UInt64(0)) << "unknown stays 0";
}

}  // namespace
