#include <gtest/gtest.h>

#include "engine/data/DataFileTestSupport.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileSelection.h"
#include "engine/data/log/ResetForTests.h"
#include "engine/data/txn/Transactions.h"
#include "platform/Clock.h"
#include "plugins/host/HostEntryPoint.h"
#include "plugins/host/ProcessServices.h"

namespace plugins {
namespace {

SInt16 gEngineProcess = 2;
SInt16 FreezeLogProcess() { return gEngineProcess; }
UInt32 gDelayed = 0;

class FreezeLogTest : public DataFileTest {
 protected:
  void SetUp() override {
    DataFileTest::SetUp();
    platform::SetClock(&clock_);
    gEngineProcess = 2;
    gDelayed = 0;
    YieldHooks().processNumber = FreezeLogProcess;
    YieldHooks().delayTicks = [](UInt32 ticks) { gDelayed += ticks; };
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

// A transaction of another process that does not end in time refuses the
// freeze: nothing stays frozen, the front process and the log are as before.
TEST_F(FreezeLogTest, AnOpenTransactionRefusesTheFreeze) {
  InstallTransactionLayer();
  gEngineProcess = 3;
  ASSERT_EQ(StartTransaction(), noErr);
  gEngineProcess = 2;
  HostParamBlock b;
  b.longs[0] = kHostFreezeCloseLog;
  HostEntryPoint(443, &b);
  EXPECT_EQ(b.error, kErrFreezeRefusedTransactions);
  EXPECT_EQ(gDelayed, kFreezeTransactionWaitTicks) << "waited its time for the transaction";
  EXPECT_FALSE(DatabaseFrozen());
  EXPECT_TRUE(LogFileIsOpen());
  gEngineProcess = 3;
  EXPECT_EQ(CancelTransaction(), noErr);
  gEngineProcess = 2;
  HostEntryPoint(443, &b);
  EXPECT_EQ(b.error, 0) << "once it has ended";
  EXPECT_TRUE(DatabaseFrozen());
  HostEntryPoint(444, &b);
  RemoveTransactionLayer();
  engine_txn::ResetForTests();
}

}  // namespace
}  // namespace plugins
