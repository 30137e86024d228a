// The SSL bundle in the running q7server: loaded at start-up from the
// extensions folder beside the program, unloaded in the quit sequence, and
// a plain client is served as before.
#include <gtest/gtest.h>

#include <string>

#include "app/ServerHarnessForTests.h"

namespace {

TEST(SslBundleServer, LoadedAtStartAndUnloadedAtQuit) {
  apptest::ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  EXPECT_TRUE(harness.server().WaitFor("the SSL bundle is loaded")) << harness.server().output();
  auto session = harness.Connect();
  EXPECT_TRUE(harness.lastConnectSucceeded()) << "the plain listener still serves";
  session.reset();
  ASSERT_TRUE(harness.StopWithInterrupt()) << harness.server().output();
  const std::string& log = harness.server().output();
  const size_t loaded = log.find("the SSL bundle is loaded");
  const size_t unloaded = log.find("the SSL bundle is unloaded");
  ASSERT_NE(unloaded, std::string::npos) << log;
  EXPECT_LT(loaded, unloaded);
}

}  // namespace
