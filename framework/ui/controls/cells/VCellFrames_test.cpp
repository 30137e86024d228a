// Frames placed in cells: moving between cells, replacing a frame of the
// same view, clones in the other panes following the layout, rows deleted
// with their frames, frames that leave their view leaving their cell, and
// pruned cells and records.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/system/VShape.h"
#include "framework/ui/controls/cells/VCell.h"
#include "framework/ui/controls/cells/VCellScrolledView.h"
#include "framework/ui/controls/cells/VCellView.h"
#include "framework/ui/views/ViewsTestFixture.h"
#include "framework/ui/views/splitters/VSplittedPane.h"

namespace cell_frames_test {

// A frame that says when it goes; its clones go into the same book.
class TrackedFrame : public VFrame {
 public:
  TrackedFrame(VView* parent, std::string name, std::set<std::string>* gone)
      : VFrame(parent), fName(std::move(name)), fGone(gone) {}
  ~TrackedFrame() override { fGone->insert(fName); }
  VFrame* Clone(VView* newParent, SInt32 options) override {
    auto* copy = new TrackedFrame(newParent, fName + "'", fGone);
    copy->CopyFrom(newParent, *this, options);
    return copy;
  }
  const std::string& Name() const { return fName; }

 private:
  std::string fName;
  std::set<std::string>* fGone;
};

class CellFramesTest : public views::test::ViewsTest {
 protected:
  void TearDown() override {
    window_.reset();
    ViewsTest::TearDown();
  }
  VCellView* MakeView(SInt32 columns, SInt32 rows) {
    window_ = MakeShownWindow(40, 60, 500, 400);
    const VRect rect(0, 0, 480, 360);
    view_ = new VCellView(window_.get(), true, true, false, false, columns, rows, false, false,
                          false, &rect);
    return view_;
  }
  VCellScrolledView* Body(SInt16 column = 1, SInt16 row = 1) const {
    return VCellView::GetBodyView(view_->FindPane(column, row));
  }
  TrackedFrame* NewFrame(const std::string& name) {
    return new TrackedFrame(nullptr, name, &gone_);
  }
  // The cell holding the frame as "c,r", or "none".
  std::string CellOf(const VFrame* frame) const {
    SInt32 c, r;
    if (!view_->FindBodyCellOfFrame(frame, &c, &r)) return "none";
    return std::to_string(c) + "," + std::to_string(r);
  }
  // The frame sits over its cell's zoomed rectangle.
  void ExpectOverCell(const VFrame* frame, SInt32 column, SInt32 row) const {
    VRect cell;
    view_->GetCellRect(column, row, &cell, true);
    const VRect got = frame->GetRect();
    EXPECT_EQ(got.GetLeft(), cell.GetLeft()) << column << "," << row;
    EXPECT_EQ(got.GetTop(), cell.GetTop()) << column << "," << row;
    EXPECT_EQ(got.GetWidth(), cell.GetWidth()) << column << "," << row;
    EXPECT_EQ(got.GetHeight(), cell.GetHeight()) << column << "," << row;
  }

  std::unique_ptr<VWindow> window_;
  VCellView* view_ = nullptr;
  std::set<std::string> gone_;
};

TEST_F(CellFramesTest, AFramePlacedAgainMovesAndItsEmptiedCellAndRecordGo) {
  MakeView(6, 8);
  TrackedFrame* frame = NewFrame("f");
  EXPECT_EQ(view_->PlaceFrameInCell(Body(), 2, 3, frame, false), nullptr);
  EXPECT_EQ(frame->GetParent(), Body());
  EXPECT_EQ(CellOf(frame), "2,3");
  ExpectOverCell(frame, 2, 3);
  EXPECT_EQ(view_->CountColumnRecords(), 1);

  view_->PlaceFrameInCell(Body(), 4, 5, frame, false);
  EXPECT_EQ(CellOf(frame), "4,5");
  ExpectOverCell(frame, 4, 5);
  EXPECT_EQ(view_->GetColumnRecord(2), nullptr);
  EXPECT_EQ(view_->CountColumnRecords(), 1);
  // Placing it where it is changes nothing.
  view_->PlaceFrameInCell(Body(), 4, 5, frame, false);
  EXPECT_EQ(CellOf(frame), "4,5");

  // A column record that holds a width as well stays when its cell goes.
  view_->SetColumnWidth(120, 2, false);
  view_->PlaceFrameInCell(Body(), 2, 1, frame, false);
  view_->PlaceFrameInCell(Body(), 3, 1, frame, false);
  ASSERT_NE(view_->GetColumnRecord(2), nullptr);
  EXPECT_EQ(view_->GetColumnRecord(2)->GetBodyCells(), nullptr);
  EXPECT_TRUE(gone_.empty());
}

TEST_F(CellFramesTest, AFrameOverAnotherOfTheSameViewHidesOrDestroysIt) {
  for (bool deletePrevious : {false, true}) {
    MakeView(4, 4);
    gone_.clear();
    TrackedFrame* first = NewFrame("first");
    TrackedFrame* second = NewFrame("second");
    view_->PlaceFrameInCell(Body(), 2, 2, first, false);
    VFrame* previous = view_->PlaceFrameInCell(Body(), 2, 2, second, deletePrevious);
    EXPECT_EQ(CellOf(second), "2,2") << deletePrevious;
    ASSERT_NE(view_->GetColumnRecord(2), nullptr);
    EXPECT_EQ(view_->GetColumnRecord(2)->GetBodyCell(2)->GetFrames()->GetCount(), 1);
    if (deletePrevious) {
      EXPECT_EQ(previous, nullptr);
      EXPECT_EQ(gone_, (std::set<std::string>{"first"}));
    } else {
      EXPECT_EQ(previous, first);
      EXPECT_TRUE(gone_.empty());
      EXPECT_EQ(first->GetParent(), nullptr);
      EXPECT_FALSE(first->GetOwnVisible());
      EXPECT_EQ(CellOf(first), "none");
      delete first;
    }
  }
  // Without a frame the view's frame leaves the cell, and the cell goes.
  TrackedFrame* last = NewFrame("last");
  view_->PlaceFrameInCell(Body(), 3, 3, last, false);
  EXPECT_EQ(view_->PlaceFrameInCell(Body(), 3, 3, nullptr, false), last);
  EXPECT_EQ(view_->GetColumnRecord(3), nullptr);
  EXPECT_EQ(last->GetParent(), nullptr);
  EXPECT_EQ(view_->PlaceFrameInCell(Body(), 3, 3, nullptr, true), nullptr);
  delete last;
}

TEST_F(CellFramesTest, EveryPaneShowsAClonePlacedInTheSameCellFollowingTheLayout) {
  MakeView(6, 10);
  ASSERT_TRUE(view_->SplitPane(false, 1, 200, false, false));
  ASSERT_EQ(view_->CountPanes(), 2);
  TrackedFrame* frame = NewFrame("f");
  view_->SetCellFrame(3, 4, frame, false, false);
  VCellScrolledView* first = Body(1, 1);
  VCellScrolledView* second = Body(2, 1);
  // The first pane listed gets the frame, the other a clone of it.
  VCellScrolledView* holder = view_->GetBodyView(view_->GetPaneAt(1));
  VCellScrolledView* other = holder == first ? second : first;
  EXPECT_EQ(frame->GetParent(), holder);
  VCell* cell = view_->GetColumnRecord(3)->GetBodyCell(4);
  ASSERT_EQ(cell->GetFrames()->GetCount(), 2);
  auto* clone = static_cast<TrackedFrame*>(cell->FindFrameOfView(other));
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->Name(), "f'");
  // Both follow a width change of a column before theirs and of their own.
  view_->SetColumnWidth(150, 1, true);
  view_->SetColumnWidth(30, 3, true);
  ExpectOverCell(frame, 3, 4);
  ExpectOverCell(clone, 3, 4);
  EXPECT_EQ(frame->GetLeft(), 230);
  EXPECT_EQ(frame->GetWidth(), 30);
  // And a height change above them.
  view_->SetRowHeight(45, 2, true);
  ExpectOverCell(frame, 3, 4);
  ExpectOverCell(clone, 3, 4);

  // The current pane alone: its frame is replaced, the other pane's kept.
  view_->SetCurrentPane(view_->FindPane(2, 1));
  TrackedFrame* only = NewFrame("only");
  view_->SetCellFrame(3, 4, only, true, true);
  EXPECT_EQ(only->GetParent(), second);
  EXPECT_EQ(cell->GetFrames()->GetCount(), 2);
  EXPECT_EQ(gone_.size(), 1u);
  // No frame: every pane's frame leaves the cell.
  view_->SetCellFrame(3, 4, nullptr, false, true);
  EXPECT_EQ(view_->GetColumnRecord(3)->GetBodyCells(), nullptr);
  EXPECT_EQ(gone_.size(), 3u);
}

// A pane that goes takes its frames out of their cells: no cell keeps a
// frame that is gone, and later layouts touch only the frames left.
TEST_F(CellFramesTest, ARemovedPaneTakesItsClonesOutOfTheirCells) {
  MakeView(6, 10);
  ASSERT_TRUE(view_->SplitPane(false, 1, 200, false, false));
  TrackedFrame* frame = NewFrame("f");
  view_->SetCellFrame(2, 2, frame, false, false);
  VCell* cell = view_->GetColumnRecord(2)->GetBodyCell(2);
  ASSERT_EQ(cell->GetFrames()->GetCount(), 2);
  view_->RemoveSplit(false, 1);
  ASSERT_EQ(view_->CountPanes(), 1);
  EXPECT_EQ(gone_.size(), 1u);
  cell = view_->GetColumnRecord(2)->GetBodyCell(2);
  ASSERT_NE(cell, nullptr);
  ASSERT_EQ(cell->GetFrames()->GetCount(), 1);
  auto* left = static_cast<TrackedFrame*>(cell->GetFrames()->GetFirst());
  EXPECT_EQ(left->GetParent(), Body());
  view_->SetColumnWidth(50, 1, true);
  ExpectOverCell(left, 2, 2);
}

// A pane view deleted outright (no BeginDestroy first) still takes the
// clones it holds out of their cells.
TEST_F(CellFramesTest, ADeletedCopyOfAPaneViewLeavesNoFrameInACell) {
  MakeView(6, 10);
  TrackedFrame* frame = NewFrame("f");
  view_->PlaceFrameInCell(Body(), 2, 2, frame, false);
  VCell* cell = view_->GetColumnRecord(2)->GetBodyCell(2);
  VFrame* copy = Body()->Clone(nullptr, 0);
  ASSERT_EQ(cell->GetFrames()->GetCount(), 2);
  delete copy;
  EXPECT_EQ(gone_, (std::set<std::string>{"f'"}));
  ASSERT_EQ(cell->GetFrames()->GetCount(), 1);
  view_->SetColumnWidth(50, 1, true);
  ExpectOverCell(frame, 2, 2);
}

TEST_F(CellFramesTest, SplittingAPaneClonesItsPlacedFramesIntoTheNewPane) {
  MakeView(6, 10);
  TrackedFrame* placed = NewFrame("placed");
  TrackedFrame* loose = NewFrame("loose");
  view_->PlaceFrameInCell(Body(), 2, 6, placed, false);
  loose->SetParent(Body());
  ASSERT_TRUE(view_->SplitPane(true, 1, 100, false, false));
  VCellScrolledView* upper = Body(1, 1);
  VCellScrolledView* lower = Body(1, 2);
  ASSERT_NE(upper, lower);
  VCell* cell = view_->GetColumnRecord(2)->GetBodyCell(6);
  ASSERT_EQ(cell->GetFrames()->GetCount(), 2);
  EXPECT_NE(cell->FindFrameOfView(upper), nullptr);
  EXPECT_NE(cell->FindFrameOfView(lower), nullptr);
  // The loose frame is copied once into the new pane, in no cell.
  EXPECT_EQ(upper->CountChildren(), 2);
  EXPECT_EQ(lower->CountChildren(), 2);
  // The source view kept its children, in their order.
  VCellScrolledView* source = placed->GetParent() == upper ? upper : lower;
  EXPECT_EQ(source->GetFirstChild(), placed);
  EXPECT_EQ(source->GetLastChild(), loose);
}

TEST_F(CellFramesTest, DeletedRowsDestroyTheirFramesAndLaterFramesMoveUp) {
  MakeView(4, 8);
  std::vector<TrackedFrame*> frames;
  for (SInt32 row = 1; row <= 5; ++row) {
    frames.push_back(NewFrame("r" + std::to_string(row)));
    view_->PlaceFrameInCell(Body(), 2, row, frames.back(), false);
  }
  view_->DeleteRows(2, 2, false, true);
  EXPECT_EQ(gone_, (std::set<std::string>{"r2", "r3"}));
  EXPECT_EQ(CellOf(frames[0]), "2,1");
  EXPECT_EQ(CellOf(frames[3]), "2,2");
  EXPECT_EQ(CellOf(frames[4]), "2,3");
  ExpectOverCell(frames[3], 2, 2);
  ExpectOverCell(frames[4], 2, 3);
  // Rows inserted above move them down again.
  view_->InsertRows(1, 3, true);
  EXPECT_EQ(CellOf(frames[3]), "2,5");
  ExpectOverCell(frames[3], 2, 5);
}

TEST_F(CellFramesTest, AFrameThatLeavesItsViewLeavesItsCell) {
  MakeView(4, 4);
  TrackedFrame* destroyed = NewFrame("destroyed");
  TrackedFrame* moved = NewFrame("moved");
  view_->PlaceFrameInCell(Body(), 1, 1, destroyed, false);
  view_->PlaceFrameInCell(Body(), 3, 2, moved, false);
  EXPECT_EQ(view_->CountColumnRecords(), 2);
  delete destroyed;
  EXPECT_EQ(view_->GetColumnRecord(1), nullptr);
  moved->SetParent(nullptr);
  EXPECT_EQ(view_->CountColumnRecords(), 0);
  delete moved;

  // A cell made for a frame that went is pruned once nothing holds it.
  VCell* cell = view_->NewBodyCell();
  view_->SetColumnWidthLimits(-1, -1, 2);
  TrackedFrame* kept = NewFrame("kept");
  view_->PlaceFrameInCell(Body(), 2, 2, kept, false);
  view_->GetColumnRecord(2)->SetBodyCell(cell, 3, VCellView::kLastNumber);
  view_->PruneCell(2, 2);
  EXPECT_NE(view_->GetColumnRecord(2)->GetBodyCell(2), nullptr);
  view_->PruneCell(2, 3);
  EXPECT_EQ(view_->GetColumnRecord(2)->GetBodyCell(3), nullptr);
  EXPECT_NE(view_->GetColumnRecord(2), nullptr);
  // The frames still placed go with the view; none is left over.
  window_.reset();
  EXPECT_EQ(gone_.count("kept"), 1u);
}

}  // namespace cell_frames_test
