// The debugger's view kit in the running server: the real q7server makes
// the kit's registries of view and window kinds as it starts, and a quit
// signal ends it cleanly, the registries released in the quit sequence.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "app/ServerHarnessForTests.h"

namespace {

TEST(ViewKitServer, StartsWithTheViewKindsAndQuitsCleanlyOnATermSignal) {
  apptest::ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  const std::string& log = harness.server().output();
  EXPECT_NE(log.find("debugger: 17 view kinds and 1 window kind registered"), std::string::npos)
      << log;

  harness.server().Signal(SIGTERM);
  EXPECT_EQ(harness.server().Exit(20000), 0) << harness.server().output();
  const std::string& all = harness.server().output();
  const size_t released = all.find("debugger: the view kinds are released");
  EXPECT_NE(released, std::string::npos) << all;
  EXPECT_EQ(all.find("debugger: the view kinds are released", released + 1), std::string::npos)
      << "released once";
  EXPECT_EQ(all.find("LeakSanitizer"), std::string::npos) << all;
}

}  // namespace
