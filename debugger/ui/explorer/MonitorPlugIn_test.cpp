// The monitor's plug-in standing alone (200 x 200, no window) over rows and
// a sampler fed by a scripted process table: its cell view's columns follow
// its width, every process gets its oscilloscope and LED in its detail row
// (sized with the row), processes gained later get theirs after a sample,
// and the LED draws the sampler's values.
#include "debugger/ui/explorer/MonitorPlugIn.h"

#include <gtest/gtest.h>

#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/SystemServices.h"
#include "framework/system/VTip.h"
#include "framework/ui/controls/cells/VCellScrolledView.h"
#include "framework/ui/controls/controls/ControlsTestFixture.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VPainter.h"
#include "platform/Events.h"
#include "platform/draw/GoldenImages.h"

namespace explorer {
namespace {

constexpr const char* kPlugInGoldens = "debugger/ui/explorer/testdata/golden";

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

// The whole plug-in as its area shows it: the cell view's rows (their
// names are left empty, the fixture's process table has none) with process
// 2's detail row open, its oscilloscope (grid, trace and state strip) and
// its LED drawn in their cells after three sampled seconds.
TEST_F(MonitorPlugInTest, TheWholePlugInDrawsItsRowsWithTheOpenRowsOscilloscopeAndLed) {
  for (int second = 0; second < 3; ++second) ASSERT_NO_FATAL_FAILURE(SampleOneSecondLater(2));
  MonitorRowClick open;
  open.row = 3;
  open.h = 2;
  ASSERT_TRUE(monitor_->GetCells()->ClickCell(open));
  ASSERT_EQ(monitor_->GetOscilloscope(1)->GetHeight(), kOpenDetailHeight);
  // No taller than the rows: the golden stays small.
  monitor_->ResizeTo(kPlugInStandAloneSize, 96, false);
  GWorldPtr world = MakeWorld(SInt16(monitor_->GetWidth()), SInt16(monitor_->GetHeight()));
  ASSERT_NE(world, nullptr);
  {
    VPainter painter(world, true);
    painter.SetBackColor(0);
    painter.EraseRectCoords(0, 0, monitor_->GetWidth(), monitor_->GetHeight());
    // The rows as the body pane draws its cells, the frames over them.
    VCellScrolledView* body = VCellView::GetBodyView(monitor_->GetCells()->FindPane(1, 1));
    ASSERT_NE(body, nullptr);
    body->DrawCells(&painter, nullptr);
    monitor_->DrawTree(&painter);
  }
  platform::draw::test::ExpectPortMatchesGolden(world, "monitor-plugin-open-row", kPlugInGoldens);
}

TEST_F(MonitorPlugInTest, TheOscilloscopeKeepsItsClickUntilItDrawsAndDragsItsReadOut) {
  ASSERT_NO_FATAL_FAILURE(SampleOneSecondLater(2));
  // An oscilloscope in the fixture's window, where the mouse can be.
  SInt32 traceWidth = 120;
  auto* trace = new TROscilloscope(&sampler_, 1, &traceWidth);
  trace->SetParent(host_);
  trace->MoveTo(10, 20, false);
  trace->ResizeTo(traceWidth, kOpenDetailHeight, false);
  EXPECT_TRUE(trace->CanStartDrag());
  EXPECT_FALSE(trace->GetClick(nullptr, nullptr));
  VClic clic;
  clic.Set(30, 12);
  EXPECT_TRUE(trace->Click(&clic));
  SInt32 h = 0, v = 0;
  ASSERT_TRUE(trace->GetClick(&h, &v));
  EXPECT_EQ(h, 30);
  EXPECT_EQ(v, 12);
  EXPECT_TRUE(trace->IsPressed());
  trace->RequestRedraw(1);
  EXPECT_TRUE(trace->IsRedrawPending());
  GWorldPtr world = MakeWorld(SInt16(traceWidth), kOpenDetailHeight);
  ASSERT_NE(world, nullptr);
  {
    VPainter painter(world, true);
    trace->Draw(&painter);
  }
  EXPECT_FALSE(trace->GetClick(nullptr, nullptr)) << "the drawing takes the click away";
  EXPECT_FALSE(trace->IsRedrawPending());

  // The read-out follows the mouse along the trace and ends with the button.
  platform::sim::SetMouse(GlobalAt(trace, 100, 10), true);
  VClic press;
  press.Set(100, 10);
  platform::sim::QueueMousePath({At(trace, 90, 10), At(trace, 60, 10), At(trace, 60, 10, false)});
  trace->StartDrag(&press);
  EXPECT_TRUE(trace->IsPressed());
  delete trace;
}

TEST_F(MonitorPlugInTest, TheLedsTipWaitsForTheDelayAndGoesWhenTheMouseLeavesOrAfterTenDelays) {
  // Steps on process 1's LED: enter, wait ticks, idle, leave, rest the
  // mouse outside the frame, click.
  enum Op { kEnter, kWait, kIdle, kLeave, kRestOutside, kClick };
  struct Step {
    Op op;
    UInt32 ticks = 0;
  };
  struct Case {
    const char* what;
    bool acting;  // the tip flag set: the tip waits the whole delay
    std::vector<Step> steps;
    size_t tips;
    UInt8 state;
  } cases[] = {
      {"no tip was up: at once", false, {{kEnter}, {kIdle}}, 1, kLedTipShown},
      {"acting: 29 ticks are too few", true, {{kEnter}, {kWait, 29}, {kIdle}}, 0, kLedTipWaiting},
      {"acting: 30 ticks", true, {{kEnter}, {kWait, 30}, {kIdle}}, 1, kLedTipShown},
      {"the mouse went out", false, {{kEnter}, {kIdle}, {kRestOutside}, {kIdle}}, 1, kLedTipIdle},
      {"ten delays shown",
       true,
       {{kEnter}, {kWait, 30}, {kIdle}, {kWait, 271}, {kIdle}},
       1,
       kLedTipExpired},
      {"left", false, {{kEnter}, {kIdle}, {kLeave}, {kIdle}}, 1, kLedTipIdle},
      {"pressed: no tip", true, {{kEnter}, {kClick}, {kWait, 30}, {kIdle}}, 0, kLedTipShown},
  };
  // A LED in the fixture's window, where the mouse can be.
  auto* led = new TRLed(&sampler_, 0);
  led->SetParent(host_);
  led->MoveTo(20, 30, false);
  led->ResizeTo(kMonitorLedWidth, kOpenDetailHeight, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tips_.clear();
    Framework().tip->SetTag(c.acting ? 1 : 0);
    MoveMouse(led, 2, 2);
    for (const Step& step : c.steps) {
      switch (step.op) {
        case kEnter: led->MouseEnter(); break;
        case kWait: clock_.AdvanceTicks(step.ticks); break;
        case kIdle: led->Idle(false); break;
        case kLeave: led->MouseLeave(); break;
        case kRestOutside: MoveMouse(led, led->GetWidth() + 1, 2); break;
        case kClick: {
          VClic clic;
          led->Click(&clic);
          break;
        }
      }
    }
    EXPECT_EQ(led->GetTipState(), c.state);
    ASSERT_EQ(tips_.size(), c.tips);
    for (const controls::test::ShownTip& tip : tips_) EXPECT_EQ(tip.text, kLedTipText);
    led->MouseLeave();
  }
  delete led;
}

TEST_F(MonitorPlugInTest, ALedsDelayedRedrawComesTwoTicksLaterFromItsIdle) {
  TRLed* led = monitor_->GetLed(0);
  ASSERT_NE(led, nullptr);
  clock_.AdvanceTicks(100);
  led->RequestRedraw(1);
  const UInt32 due = led->GetRedrawAt();
  EXPECT_EQ(due, SysTickCount() + kLedRedrawDelay);
  clock_.AdvanceTicks(1);
  led->Idle(false);
  EXPECT_EQ(led->GetRedrawAt(), due) << "not due yet";
  clock_.AdvanceTicks(1);
  // The redraw takes the whole call: a waiting tip waits one more idle.
  Framework().tip->SetTag(0);
  led->MouseEnter();
  tips_.clear();
  led->Idle(false);
  EXPECT_EQ(led->GetRedrawAt(), 0u);
  EXPECT_TRUE(tips_.empty());
  led->Idle(false);
  EXPECT_EQ(tips_.size(), 1u);
  // At once: nothing stays due.
  led->RequestRedraw(1);
  led->RequestRedraw(kRedrawAtOnce);
  EXPECT_EQ(led->GetRedrawAt(), 0u);
  led->MouseLeave();
}

}  // namespace
}  // namespace explorer
