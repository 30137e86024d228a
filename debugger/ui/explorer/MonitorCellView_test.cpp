// The monitor's cell view in a shown window with the program's looks and
// the test font: its sheet follows the rows' heights and selection, clicks
// through the pane open, close and select rows, and the main rows draw
// their processes (state icon, triangle, title, state and seconds, italics
// for an ended one) against a golden.
#include "debugger/ui/explorer/MonitorCellView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ui/controls/cells/VCellScrolledView.h"
#include "framework/ui/controls/controls/ControlsTestFixture.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/splitters/VSplittedPane.h"
#include "platform/draw/GoldenImages.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/ProcessTable.h"
#include "shell/ResetForTests.h"
#include "shell/Scheduler.h"

namespace explorer {
namespace {

constexpr const char* kRowGoldens = "debugger/ui/explorer/testdata/golden";

// Three processes: the first running, the second paused, the third ended;
// a fourth index lies past the table.
MonitorProcessInfo FakeProcess(SInt16 n) {
  switch (n) {
    case 1: return {true, false, "Main", 600};
    case 2: return {true, false, "Importer", 125};
    case 3: return {true, true, "Nightly job", 3659};
    default: return {};
  }
}

class MonitorCellViewTest : public controls::test::ControlsTest {
 protected:
  void BeforeWindow() override { ASSERT_NO_FATAL_FAILURE(StartWithLooks()); }
  void SetUp() override {
    ControlsTest::SetUp();
    // The state labels are given for processes of the table: three that
    // yield forever.
    shell::InitScheduler();
    for (int i = 0; i < 3; ++i)
      ASSERT_GT(shell::NewProcessEntry(
                    [] {
                      for (;;) shell::YieldToMainFiber();
                    },
                    1, 0, 0),
                0);
    ASSERT_EQ(shell::GetProcessCount(), 3);
    rows_.Grow(4);
    rows_.Follower(1)->state = shell::kProcessExecuting;
    rows_.Follower(3)->state = shell::kProcessPaused;
    rows_.Follower(5)->state = shell::kProcessExecuting;
    const VRect rect(0, 0, 200, 150);
    cells_ = new TRCellView(host_, &rows_, 154, &rect);
    cells_->SetProcessReader(&FakeProcess);
  }
  void TearDown() override {
    ControlsTest::TearDown();
    shell::ResetForTests();
  }
  VCellScrolledView* Body() const { return VCellView::GetBodyView(cells_->FindPane(1, 1)); }
  // The detail rows' heights in the sheet, rows 2, 4, 6 and 8.
  std::vector<SInt16> DetailHeights() const {
    std::vector<SInt16> heights;
    for (SInt32 r = 2; r <= cells_->GetRowCount(); r += 2)
      heights.push_back(cells_->GetRowHeight(r, false));
    return heights;
  }

  MonitorRows rows_;
  TRCellView* cells_ = nullptr;  // the host's child
};

TEST_F(MonitorCellViewTest, ClicksThroughThePaneOpenCloseAndSelectRows) {
  EXPECT_EQ(cells_->GetColumnCount(), 3);
  EXPECT_EQ(cells_->GetColumnWidth(1, false), 1);
  EXPECT_EQ(cells_->GetColumnWidth(2, false), 154);
  EXPECT_EQ(cells_->GetColumnWidth(3, false), kMonitorLedWidth);
  EXPECT_EQ(cells_->GetRowCount(), 8);
  EXPECT_EQ(DetailHeights(), (std::vector<SInt16>{0, 0, 0, 0}));

  // Each step's point is in the body's coordinates; main rows lie where
  // the open detail rows above them put them.
  struct Step {
    const char* what;
    SInt32 x, y;
    bool released;
    SInt16 clicks;
    bool option;
    std::vector<SInt16> details;
    SInt32 selectedRow;
  };
  const Step steps[] = {
      {"the triangle opens process 1", 8, 5, false, 1, false, {50, 0, 0, 0}, 0},
      {"a press beside it selects process 2", 120, 75, false, 1, false, {50, 0, 0, 0}, 3},
      {"a press in the open detail row does nothing", 120, 40, false, 1, false, {50, 0, 0, 0}, 3},
      {"a release on the triangle closes process 1", 8, 5, true, 0, false, {0, 0, 0, 0}, 3},
      {"a release beside it does nothing", 120, 5, true, 0, false, {0, 0, 0, 0}, 3},
      {"Option on a closed row opens every row", 8, 25, false, 1, true, {50, 50, 50, 50}, 3},
      {"a double click away from the triangle closes",
       120,
       75,
       false,
       2,
       false,
       {50, 0, 50, 50},
       3},
      {"Option on an open row closes every row", 8, 5, false, 1, true, {0, 0, 0, 0}, 3},
      {"a press past the last row does nothing", 120, 145, false, 1, false, {0, 0, 0, 0}, 3},
  };
  for (const Step& s : steps) {
    VClic click;
    click.Set(s.x, s.y);
    click.released = s.released;
    click.clickCount = s.clicks;
    click.optionKey = s.option;
    Body()->DispatchClick(&click);
    EXPECT_EQ(DetailHeights(), s.details) << s.what;
    EXPECT_EQ(rows_.SelectedRow(), s.selectedRow) << s.what;
    for (SInt32 r = 1; r <= cells_->GetRowCount(); ++r)
      EXPECT_EQ(cells_->IsCellSelected(1, r), r == s.selectedRow) << s.what << ", row " << r;
  }
}

TEST_F(MonitorCellViewTest, SelectingAProcessRowSelectsTheSheetsRowAndGrowingAddsRows) {
  EXPECT_TRUE(cells_->SelectProcessRow(4, false));
  EXPECT_EQ(rows_.SelectedProcess(), 4);
  EXPECT_TRUE(cells_->IsCellSelected(3, 7));
  for (SInt16 k : {0, 5, -1}) EXPECT_FALSE(cells_->SelectProcessRow(k, false)) << k;
  EXPECT_TRUE(cells_->IsCellSelected(1, 7)) << "a refused row leaves the selection";

  rows_.Grow(6);
  cells_->UpdateRows(false);
  EXPECT_EQ(cells_->GetRowCount(), 12);
  EXPECT_EQ(cells_->GetRowHeight(11, false), kMainRowHeight);
  EXPECT_EQ(cells_->GetRowHeight(12, false), 0);
  EXPECT_TRUE(cells_->IsCellSelected(1, 7)) << "the selection stays on its row";

  cells_->SetTraceWidth(90, false);
  EXPECT_EQ(cells_->GetColumnWidth(2, false), 90);
  cells_->SetTraceWidth(-5, false);
  EXPECT_EQ(cells_->GetColumnWidth(2, false), 0) << "never a negative width";
}

TEST_F(MonitorCellViewTest, MainRowsDrawTheirProcessesAndAnEndedOneInItalics) {
  // Process 1 open (its detail row erased), process 2 selected, process 3
  // ended; process 4 is past the table and draws nothing.
  MonitorRowClick open;
  open.row = 1;
  open.h = 4;
  ASSERT_TRUE(cells_->ClickCell(open));
  ASSERT_TRUE(cells_->SelectProcessRow(2, false));

  GWorldPtr world = MakeWorld(200, 130);
  ASSERT_NE(world, nullptr);
  {
    VPainter painter(world, true);
    painter.SetBackColor(0);
    painter.EraseRectCoords(0, 0, 200, 130);
    painter.SaveClip(false);
    painter.ClipToRect(VRect(0, 0, 200, 130), false);
    Body()->DrawCells(&painter, nullptr);
    painter.RestoreClip();
  }
  platform::draw::test::ExpectPortMatchesGolden(world, "monitor-rows", kRowGoldens);
}

TEST_F(MonitorCellViewTest, TheRunningServersTableGivesTheRowsTheirProcesses) {
  shell::DestroyProcessEntry(3);
  struct Case {
    SInt16 number;
    bool inTable, ended;
  } cases[] = {
      {0, false, false}, {-3, false, false}, {4, false, false}, {2, true, false}, {3, true, true}};
  for (const Case& c : cases) {
    const MonitorProcessInfo info = ReadMonitorProcess(c.number);
    EXPECT_EQ(info.inTable, c.inTable) << c.number;
    EXPECT_EQ(info.ended, c.ended) << c.number;
    EXPECT_GE(info.cpuTicks, 0) << c.number;
    EXPECT_LE(info.name.size(), 31u) << c.number;
  }
}

}  // namespace
}  // namespace explorer
