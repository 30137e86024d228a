#include "backup/dialogs/BackupProgressDisplay.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/Clock.h"

namespace {

class ServerProgressAreaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetClock(&clock_);
    ResetServerBackupProgress();
  }
  void TearDown() override {
    ResetServerBackupProgress();
    platform::SetClock(nullptr);
  }
  platform::ManualClock clock_;
};

// The backup process reports (no area); the server window process passes
// its area some ticks later and draws from what was reported.
TEST_F(ServerProgressAreaTest, TheAreaFollowsTheBackupAtMostEvery15TicksAndCarriesTheCancel) {
  struct Step {
    const char* what;
    bool window;  // the server window's pass (with its area)
    SInt16 phase;
    SInt64 current, total;
    UInt32 ticksBefore;
    bool cancel;
    bool shown;
    SInt32 thermometer;
  };
  const Step steps[] = {
      {"the backup starts", false, 0, 0, 0, 0, false, false, 0},
      {"the window shows the area", true, 1, 0, 0, 1, false, true, 0},
      {"half done", false, 1, 50, 100, 0, false, true, 0},
      {"drawn at the next pass", true, 1, 0, 0, 1, false, true, 100},
      {"three quarters", false, 1, 75, 100, 0, false, true, 100},
      {"not drawn again within 15 ticks", true, 1, 0, 0, 10, false, true, 100},
      {"drawn after them", true, 1, 0, 0, 6, false, true, 150},
      {"cancel clicked", true, kBackupCancelClicked, 0, 0, 1, true, true, 150},
      {"the backup hears it", false, 1, 80, 100, 0, true, true, 150},
      {"the backup ends", false, 2, 0, 0, 0, true, true, 150},
      {"the window hides the area", true, 1, 0, 0, 20, true, false, 150},
      {"a new backup forgets the cancel", false, 0, 0, 0, 0, true, false, 150},
      {"and is shown again", true, 1, 0, 0, 1, false, true, 0},
  };
  ServerBackupProgressArea area;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    clock_.AdvanceTicks(s.ticksBefore);
    EXPECT_EQ(UpdateServerBackupProgress(s.window ? &area : nullptr, s.phase, s.current, s.total),
              s.cancel);
    EXPECT_EQ(area.shown, s.shown);
    EXPECT_EQ(area.thermometer, s.thermometer);
  }
}

// Counts beyond 31 bits are halved together before they are kept, so the
// area's arithmetic (current x 200) never overflows and keeps the ratio.
TEST_F(ServerProgressAreaTest, CountsBeyond31BitsKeepTheirRatio) {
  ServerBackupProgressArea area;
  EXPECT_FALSE(ShowServerBackupProgress(0, 0, 0));
  UpdateServerBackupProgress(&area, 1, 0, 0);
  const SInt64 total = SInt64(3) << 40;
  EXPECT_FALSE(ShowServerBackupProgress(1, total / 4, total));
  UpdateServerBackupProgress(&area, 1, 0, 0);
  EXPECT_EQ(area.thermometer, 50);
}

}  // namespace
