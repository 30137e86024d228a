// The monitor's plug-in standing alone (200 x 200, no window) over rows and
// a sampler fed by a scripted process table: its cell view's columns follow
// its width, every process gets its oscilloscope and LED in its detail row
// (sized with the row), processes gained later get theirs after a sample,
// and the LED draws the sampler's values.
#include "debugger/ui/explorer/MonitorPlugIn.h"

#include <gtest/gtest.h>

#include "framework/core/VUniString.h"
#include "framework/ui/controls/controls/ControlsTestFixture.h"
#include "framework/ui/views/VPainter.h"

namespace explorer {
namespace {

// Process index i has used 30 ticks a second times (i + 1) since 0.
SInt32 gSeconds = 0;
ProcessReading ScriptedProcess(SInt16 index) {
  return {true, 0, SInt32(30 * (index + 1)) * gSeconds};
}

class MonitorPlugInTest : public controls::test::ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    gSeconds = 0;
    sampler_.SetSpeed(3);  // a sample at every call
    rows_.Grow(2);
    VStr<32> name;
    name.FromCString(kMonitorAreaName, kCharSetMacRoman);
    monitor_ = std::make_unique<TRPlugIn>(nullptr, name, nullptr, &rows_, &sampler_);
  }
  void TearDown() override {
    monitor_.reset();
    ControlsTest::TearDown();
  }
  // The cell of the frame, as "column,row" ("none" when in no cell).
  std::string CellOf(const VFrame* frame) const {
    SInt32 column = 0, row = 0;
    if (!monitor_->GetCells()->FindBodyCellOfFrame(frame, &column, &row)) return "none";
    return std::to_string(column) + "," + std::to_string(row);
  }
  // Samples one second later.
  void SampleOneSecondLater(SInt16 processes) {
    ++gSeconds;
    ASSERT_TRUE(sampler_.Sample(UInt32(60 * gSeconds), processes));
    rows_.Grow(processes);
    monitor_->SampleTaken();
  }

  MonitorRows rows_;
  MonitorSampler sampler_{0, &ScriptedProcess};
  std::unique_ptr<TRPlugIn> monitor_;
};

TEST_F(MonitorPlugInTest, EveryProcessHasItsFramesInItsDetailRowAndTheyFollowTheRows) {
  TRCellView* cells = monitor_->GetCells();
  ASSERT_NE(cells, nullptr);
  EXPECT_EQ(monitor_->GetWidth(), kPlugInStandAloneSize);
  EXPECT_EQ(monitor_->GetTraceWidth(), kPlugInStandAloneSize - 61);
  EXPECT_EQ(cells->GetColumnWidth(2, false), kPlugInStandAloneSize - 61);
  ASSERT_EQ(monitor_->GetFramedProcessCount(), 2);
  struct Placed {
    SInt16 index;
    const char* oscilloscope;
    const char* led;
  } placed[] = {{0, "2,2", "3,2"}, {1, "2,4", "3,4"}};
  for (const Placed& p : placed) {
    EXPECT_EQ(CellOf(monitor_->GetOscilloscope(p.index)), p.oscilloscope) << p.index;
    EXPECT_EQ(CellOf(monitor_->GetLed(p.index)), p.led) << p.index;
    EXPECT_EQ(monitor_->GetLed(p.index)->GetProcessIndex(), p.index);
  }
  EXPECT_EQ(monitor_->GetLed(2), nullptr);
  EXPECT_EQ(monitor_->GetOscilloscope(-1), nullptr);

  // Opening process 2's row gives its frames the row's height.
  MonitorRowClick open;
  open.row = 3;
  open.h = 2;
  ASSERT_TRUE(cells->ClickCell(open));
  EXPECT_EQ(monitor_->GetLed(1)->GetHeight(), kOpenDetailHeight);
  EXPECT_EQ(monitor_->GetLed(1)->GetWidth(), kMonitorLedWidth);
  EXPECT_EQ(monitor_->GetOscilloscope(1)->GetWidth(), kPlugInStandAloneSize - 61);
  EXPECT_EQ(monitor_->GetOscilloscope(1)->GetHeight(), kOpenDetailHeight);

  // A wider monitor: the trace takes the width less the margin and 46.
  monitor_->ResizeTo(300, 200, false);
  EXPECT_EQ(monitor_->GetTraceWidth(), 300 - 62);
  EXPECT_EQ(cells->GetColumnWidth(2, false), 300 - 62);

  // A process the sampler found: its rows and frames after the sample.
  ASSERT_NO_FATAL_FAILURE(SampleOneSecondLater(3));
  ASSERT_EQ(monitor_->GetFramedProcessCount(), 3);
  EXPECT_EQ(cells->GetRowCount(), 6);
  EXPECT_EQ(CellOf(monitor_->GetOscilloscope(2)), "2,6");
  EXPECT_EQ(CellOf(monitor_->GetLed(2)), "3,6");
  EXPECT_EQ(monitor_->GetLed(1)->GetHeight(), kOpenDetailHeight) << "the open row stays open";
}

TEST_F(MonitorPlugInTest, TheFramesDrawTheSamplersValues) {
  ASSERT_NO_FATAL_FAILURE(SampleOneSecondLater(2));
  ASSERT_EQ(sampler_.Values().size(), 2u);
  ASSERT_EQ(sampler_.Values()[1], 60) << "process 2: 60 ticks a second";
  MonitorRowClick open;
  open.row = 3;
  open.h = 2;
  ASSERT_TRUE(monitor_->GetCells()->ClickCell(open));
  TRLed* led = monitor_->GetLed(1);
  ASSERT_EQ(led->GetHeight(), kOpenDetailHeight);

  GWorldPtr world = MakeWorld(SInt16(led->GetWidth()), SInt16(led->GetHeight()));
  ASSERT_NE(world, nullptr);
  VPainter painter(world, true);
  led->Draw(&painter);
  // 60 of a total of 90: four of the seven segment pairs lit (0 to 4).
  EXPECT_EQ(led->GetPeak().peak, 60 * 7 / 90);
  monitor_->GetLed(0)->Draw(&painter);
  EXPECT_EQ(monitor_->GetLed(0)->GetPeak().peak, 0) << "a closed row's LED has no room";

  TROscilloscope* trace = monitor_->GetOscilloscope(1);
  trace->Draw(&painter);
  EXPECT_EQ(trace->GetGridPhase(), 2) << "the second sampled, then one more";
}

}  // namespace
}  // namespace explorer
