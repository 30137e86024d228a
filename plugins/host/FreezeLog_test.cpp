#include <gtest/gtest.h>

#include "engine/data/DataFileTestSupport.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileSelection.h"
#include "engine/data/log/ResetForTests.h"
#include "engine/data/txn/Transactions.h"
#include "framework/system/HostCallback.h"
#include "framework/system/VEngine.h"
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
  EXPECT_EQ(b.error, kErrFreezeRefused) << "time ran out: not a cancel";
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

// VEngine's tagged suspension is the one that closes the log: both sides
// use one constant, and the plain form leaves the log open.
TEST_F(FreezeLogTest, VEngineTaggedSuspensionClosesTheLogThroughTheHost) {
  HostHooks().hostCallback = HostEntryPoint;
  VEngine engine;
  EXPECT_EQ(engine.SuspendAllProcesses(1, 1, 1), 0);
  EXPECT_TRUE(LogFileIsOpen());
  EXPECT_EQ(engine.ResumeAllProcesses(), 0);
  EXPECT_EQ(engine.SuspendAllProcessesTagged(1, 1, 1), 0);
  EXPECT_TRUE(DatabaseFrozen());
  EXPECT_FALSE(LogFileIsOpen());
  EXPECT_EQ(engine.ResumeAllProcessesTagged(), 0);
  EXPECT_FALSE(DatabaseFrozen());
  EXPECT_TRUE(LogFileIsOpen());
  HostHooks().hostCallback = nullptr;
}

bool gCancelWait = false;
UInt32 gWaitTicks = 0;
TransactionWaitRule TestWaitRule() {
  return {gWaitTicks, [] { return gCancelWait && gDelayed >= 5; }};
}

// The module asking for the freeze sets how long it waits for transactions
// and what cancels the wait: a time-out refuses with 1405, only a cancel
// answers 1406, and without a limit the wait lasts until the cancel.
TEST_F(FreezeLogTest, TheWaitRuleSetsTheLengthAndTheCancel) {
  struct Case {
    UInt32 ticks;
    bool cancel;
    OSErr error;
    UInt32 delayed;
  };
  const Case cases[] = {
      {30, false, kErrFreezeRefused, 30},
      {30, true, kErrFreezeCancelled, 5},
      {kWaitForEveryTransaction, true, kErrFreezeCancelled, 5},
      {0, false, kErrFreezeRefused, 0},
  };
  InstallTransactionLayer();
  TransactionLayerHooks().freezeWait = TestWaitRule;
  gEngineProcess = 3;
  ASSERT_EQ(StartTransaction(), noErr);
  gEngineProcess = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ticks << " " << c.cancel);
    gWaitTicks = c.ticks;
    gCancelWait = c.cancel;
    gDelayed = 0;
    HostParamBlock b;
    b.longs[0] = kHostFreezeCloseLog;
    HostEntryPoint(443, &b);
    EXPECT_EQ(b.error, c.error);
    EXPECT_EQ(LastTransactionWaitResult(), c.error);
    EXPECT_EQ(gDelayed, c.delayed);
    EXPECT_FALSE(DatabaseFrozen());
    EXPECT_TRUE(LogFileIsOpen());
  }
  gEngineProcess = 3;
  EXPECT_EQ(CancelTransaction(), noErr);
  gEngineProcess = 2;
  RemoveTransactionLayer();
  engine_txn::ResetForTests();
}

}  // namespace
}  // namespace plugins
