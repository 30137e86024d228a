/*
 * Checks the scheduler settings against an in-memory map of preference blocks, so that reading,
 * writing, presets and the write-back of a missing preference can be compared byte by byte. SetUp
 * points the structure services at that map. The services capture nothing and reach the running
 * test through one static pointer, which must be set before the first call and is cleared in
 * TearDown. The later tests leave the map alone: one drives time accounting with the manual clock,
 * and two raise real signals and look in the process event queues for the quit command.
 */
#include "shell/SchedulerSettings.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <map>

#include "platform/Endian.h"
#include "platform/Memory.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/ProcessEvents.h"
#include "shell/Q7Event.h"
#include "shell/QuitSignals.h"
#include "shell/Scheduler.h"
#include "shell/SchedulerAccounting.h"
#include "shell/ShellTestSupport.h"
#include "shell/TaskUser.h"
#include "shell/WindowServices.h"

namespace shell {
namespace {

// The structure's preferences as a map of blocks by id.
class SchedulerSettingsTest : public test::SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    current_ = this;
    ShellServices& s = CurrentShellServices();
    // The result goes out in two ways, as the handle and as the global resource error, and both
    // must agree. The handle is the map's own block, not a copy, so a change made through it shows
    // up in blocks_.
    s.getPseudoResource = [](ResType type, SInt16 id) -> Handle {
      EXPECT_EQ(type, kSchedulerPrefType);
      auto& blocks = current_->blocks_;
      auto it = blocks.find(id);
      platform::gProcessGlobals.resourceError = it == blocks.end() ? resNotFound : noErr;
      return it == blocks.end() ? nullptr : it->second;
    };
    // The map takes over the handle. A block already stored under the id is disposed of first, or
    // it would leak.
    s.addPseudoResource = [](Handle h, ResType, SInt16 id) {
      auto& blocks = current_->blocks_;
      if (blocks.count(id)) DisposeHandle(blocks[id]);
      blocks[id] = h;
      platform::gProcessGlobals.resourceError = noErr;
    };
    // The comma expression counts the save and then yields noErr.
    s.saveStructurePreferences = [] { return ++current_->saves_, OSErr(noErr); };
  }
  // The map owns its handles, so those still in it are disposed of here.
  void TearDown() override {
    for (auto& [id, h] : blocks_) DisposeHandle(h);
    current_ = nullptr;
    SchedulerFixture::TearDown();
  }
  // Fills a block from its start and leaves the remaining words 0. The entry is overwritten
  // without disposing of an older handle, so a test that stores the same id twice must dispose of
  // the first block itself.
  void Store(SInt16 id, std::initializer_list<SInt16> words) {
    Handle h = NewHandleClear(kSchedulerPrefBytes);
    int offset = 0;
    // The offset is advanced and then taken back by 2, so the words land at 0, 2, 4 and so on.
    for (SInt16 w : words) platform::WriteBE16(*h + (offset += 2) - 2, UInt16(w));
    blocks_[id] = h;
  }

  std::map<SInt16, Handle> blocks_;
  int saves_ = 0;
  // The test running, for the structure services (plain functions).
  static inline SchedulerSettingsTest* current_ = nullptr;
};

TEST_F(SchedulerSettingsTest, ReadClampsTheGapAndScalesTheTimeouts) {
  struct Case {
    // These follow the stored order, maximum before base, while the expected values below have
    // base before maximum.
    SInt16 gap, maxTicks, baseTicks;
    SInt32 ticks, base, maximum;
  };
  // The first case has a gap above the range (75 becomes 60) and a maximum of 8 x 256 = 2048. The
  // second has one below it (-3 becomes 0), and the third passes 5 through unchanged.
  for (const Case& c :
       {Case{75, 8, 0, 60, 0, 2048}, Case{-3, 16, 1, 0, 256, 4096}, Case{5, 1, 0, 5, 0, 256}}) {
    Store(2, {c.gap, c.maxTicks, c.baseTicks});
    SInt32 ticks, base, maximum;
    // The id -1 must find the block stored under 2.
    EXPECT_EQ(ReadSchedulerSettings(-1, &ticks, &base, &maximum), noErr);
    EXPECT_EQ(ticks, c.ticks) << c.gap;
    EXPECT_EQ(base, c.base);
    EXPECT_EQ(maximum, c.maximum);
    DisposeHandle(blocks_[2]);
    blocks_.erase(2);
  }
}

TEST_F(SchedulerSettingsTest, AMissingPreferenceGivesPresetOneAndIsWrittenBack) {
  // A value no preset has, so the check for 2048 below proves that the load replaced it.
  Scheduler().eventTimeoutMax = 99;
  // The read's error is returned even though the defaults were then written back.
  EXPECT_EQ(LoadSchedulerSettings(), resNotFound);
  EXPECT_EQ(Scheduler().eventWaitGap, 0);
  EXPECT_EQ(Scheduler().eventTimeoutBase, 0);
  EXPECT_EQ(Scheduler().eventTimeoutMax, 2048);
  ASSERT_EQ(blocks_.count(2), 1u);
  Handle h = blocks_[2];
  ASSERT_EQ(GetHandleSize(h), kSchedulerPrefBytes);
  const UInt8 expected[6] = {0, 0, 0, 8, 0, 0};  // gap 0, maximum 8 ticks, base 0
  EXPECT_EQ(std::memcmp(*h, expected, 6), 0);
  EXPECT_EQ(saves_, 1);
}

TEST_F(SchedulerSettingsTest, WriteKeepsTheReservedWords) {
  Store(3, {1, 2, 3, 0x1234});
  // The timeouts are divided by 256 on the way out: 4096 becomes 16 at offset 2 and 512 becomes 2
  // at offset 4.
  EXPECT_EQ(WriteSchedulerSettings(3, 5, 512, 4096), noErr);
  Handle h = blocks_[3];
  EXPECT_EQ(platform::ReadBE16(*h), 5);
  EXPECT_EQ(platform::ReadBE16(*h + 2), 16);
  EXPECT_EQ(platform::ReadBE16(*h + 4), 2);
  EXPECT_EQ(platform::ReadBE16(*h + 6), 0x1234);
}

TEST_F(SchedulerSettingsTest, Presets) {
  for (SInt16 p = 0; p <= 3; ++p) {
    SInt32 ticks, base, maximum;
    GetSchedulerPreset(p, &ticks, &base, &maximum);
    // Preset 3 does not exist and gets the values of preset 1, so the search finds 1.
    EXPECT_EQ(FindSchedulerPreset(ticks, base, maximum), p == 3 ? 1 : p);
  }
  // The base is that of preset 0 and the maximum that of preset 1; a match needs all three values
  // from one preset.
  EXPECT_EQ(FindSchedulerPreset(0, 256, 2048), 3);
  EXPECT_EQ(GetActiveSchedulerSettingsId(), 2);
}

TEST_F(SchedulerSettingsTest, AccountingPublishesEveryThreeSeconds) {
  SetSchedulerAccounting(true);
  // Each round takes 750000 microseconds, of which 250000 lie between the start and end calls and
  // are counted. Four rounds make exactly 3 seconds, which does not yet end the window.
  for (int i = 0; i < 4; ++i) {
    AccountSchedulerTime(kSchedulerCodeNetwork);
    clock_.AdvanceMicroseconds(250000);
    EXPECT_EQ(EndSchedulerTime(), kSchedulerCodeNetwork);
    clock_.AdvanceMicroseconds(500000);
  }
  EXPECT_EQ(PublishedSchedulerCount(kSchedulerCodeNetwork), 0) << "the window is not over";
  clock_.AdvanceMicroseconds(10);
  // Publishing happens inside an accounting call, so the clock's advance alone would not change
  // the published counts.
  AccountSchedulerTime(kSchedulerCodeProcess);
  EXPECT_EQ(PublishedSchedulerCount(kSchedulerCodeNetwork), 4);
  EXPECT_EQ(PublishedSchedulerMicros(kSchedulerCodeNetwork), 1000000);
  char line[80];
  FormatSchedulerLine(kSchedulerCodeNetwork, line, sizeof line);
  // Rates are per second of the window, rounded down: 1000 ms / 3 = 333 and 4 calls / 3 = 1.
  EXPECT_STREQ(line, "Time in: sch_Network 333 ms/s 1 calls/s");
  EXPECT_STREQ(SchedulerCodeName(kSchedulerCodeScheduler), "sch_Sheduler");
  SetSchedulerAccounting(false);
}

TEST_F(SchedulerSettingsTest, AnInterruptSignalPostsQuitToTheMenuOwner) {
  platform::SetEventSource(nullptr);  // the real wait, which reads the signal
  int runs = 0;
  StartCounting(&runs);  // process 1 owns the menu bar while there are no windows
  // Without the handlers the raise below would end the whole test program, hence an assertion that
  // stops here.
  ASSERT_TRUE(InstallQuitSignals());
  raise(SIGINT);
  WaitForNextEvent(600);
  // Removed before the assertions, since a failing one leaves the test at once and would keep the
  // handlers installed.
  RemoveQuitSignals();
  VQ7Event* e = TakeProcessEvent(1, everyEvent, 1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->what, kQ7CommandEvent);
  EXPECT_EQ(e->message, UInt32('QUIT'));
  EXPECT_EQ(e->modifiers, 1);
  ReleaseEventNode(e);
}

// Whoever holds the menu bar (process 1 here, while there are no windows),
// the quit goes to the server window process: the menu owner may be a
// process that never reads its events, and the quit would be lost there.
TEST_F(SchedulerSettingsTest, AQuitSignalGoesToTheServerWindowProcessWhoeverHoldsTheMenuBar) {
  platform::SetEventSource(nullptr);  // the real wait, which reads the signal
  // A Pascal string: the length byte 1, then the letter.
  const unsigned char kName[] = "\x01p";
  // Neither process reads its events, so a posted quit stays queued until the test takes it.
  const auto idle = [] {
    ClearWaitForStart();
    for (;;) YieldProcess();
  };
  const SInt16 owner = StartProcess(idle, 1, 0, kName, 0, kDefaultProcessKind);
  const SInt16 window = StartProcess(idle, 1, 0, kName, 0, kServerWindowKind);
  ASSERT_NE(owner, 0);
  ASSERT_NE(window, 0);
  Walk(2);  // the table gives each its number on its first slice
  // StartProcess returns a place in the context table; the event queues go by process number,
  // which is looked up separately.
  const SInt16 ownerNumber = GetContextAt(owner)->processNumber;
  const SInt16 windowNumber = GetContextAt(window)->processNumber;
  // These three checks set the scene: the menu owner and the server window process must differ, or
  // the test could not tell which one was chosen.
  ASSERT_EQ(ownerNumber, 1);
  ASSERT_EQ(CurrentWindowServices().GetMenuOwnerProcess(false), 1);
  ASSERT_NE(windowNumber, ownerNumber);
  ASSERT_TRUE(InstallQuitSignals());
  raise(SIGTERM);
  WaitForNextEvent(600);
  RemoveQuitSignals();
  EXPECT_EQ(TakeProcessEvent(ownerNumber, everyEvent, 1), nullptr);
  VQ7Event* e = TakeProcessEvent(windowNumber, everyEvent, 1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->what, kQ7CommandEvent);
  EXPECT_EQ(e->message, UInt32('QUIT'));
  EXPECT_EQ(e->modifiers, 1);
  ReleaseEventNode(e);
}

}  // namespace
}  // namespace shell
