#include <gtest/gtest.h>

#include "engine/data/DataFileTestSupport.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileSelection.h"
#include "engine/data/log/ResetForTests.h"
#include "platform/Clock.h"
#include "plugins/host/HostEntryPoint.h"
#include "plugins/host/ProcessServices.h"

namespace plugins {
namespace {

SInt16 FreezeLogProcess() { return 2; }

class FreezeLogTest : public DataFileTest {
 protected:
  void SetUp() override {
    DataFileTest::SetUp();
    platform::SetClock(&clock_);
    YieldHooks().processNumber = FreezeLogProcess;
    ASSERT_EQ(FormatOne(), noErr);
    ASSERT_EQ(SelectNewLogFile("Base.Q7L"), noErr);
  }
  void TearDown() override {
    ResetHostSelectorsForTests();
    EXPECT_EQ(ShutLogFile(), noErr);
    engine_log::ResetForTests();
    engine_base::ResetForTests();
    platform::SetClock(nullptr);
    DataFileTest::TearDown();
  }
  platform::ManualClock clock_;
};

// The close-log code closes the log for the freeze and opens the same log
// again at the thaw; any other value leaves the log alone at either end.
TEST_F(FreezeLogTest, TheCloseLogCodeClosesAndReopensTheLog) {
  struct Case {
    SInt32 freezeCode, thawCode;
    bool openWhileFrozen, openAfter;
  };
  const Case cases[] = {
      {kHostFreezeCloseLog, kHostFreezeCloseLog, false, true},
      {0, kHostFreezeCloseLog, true, true},
      {kHostFreezeCloseLog, 0, false, false},
      {0, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.freezeCode << " " << c.thawCode);
    ASSERT_EQ(ReopenLogAfterFreeze(), noErr);
    ASSERT_TRUE(LogFileIsOpen());
    HostParamBlock b;
    b.longs[0] = c.freezeCode;
    HostEntryPoint(443, &b);
    EXPECT_EQ(b.error, 0);
    EXPECT_TRUE(DatabaseFrozen());
    EXPECT_EQ(LogFileIsOpen(), c.openWhileFrozen);
    b.longs[0] = c.thawCode;
    HostEntryPoint(444, &b);
    EXPECT_FALSE(DatabaseFrozen());
    EXPECT_EQ(LogFileIsOpen(), c.openAfter);
  }
}

}  // namespace
}  // namespace plugins
