// The running list box's best sizes, drop positions and drag image, over
// arrays that methods make.
#include <gtest/gtest.h>

#include <memory>

#include "debugger/TipsManager.h"
#include "debugger/ui/TipWindow.h"
#include "forms/listbox/form/ui/FormGridViewTestFixture.h"
#include "forms/listbox/ui/VGridColumn.h"
#include "forms/listbox/ui/VGridFormat.h"
#include "forms/listbox/ui/VGridHeader.h"
#include "framework/core/VObjectArrays.h"
#include "framework/core/VUniString.h"
#include "framework/system/VPoint.h"
#include "framework/ui/controls/text/VFrameTextEdit.h"
#include "platform/Events.h"
#include "platform/draw/PortImages.h"

namespace listbox::test {
namespace {

// The size of a text in the font as the cells' text frames measure it.
struct TextSize {
  SInt32 width = 0, height = 0;
};
TextSize Measure(const VGridFont& font, const char* text) {
  const VRect empty(0, 0, 0, 0);
  VFrameTextEdit frame(nullptr, 0x60040, &empty);
  ApplyGridFont(&frame, font, kGridFontAll);
  TextSize size;
  const VStr<255> string(text);
  frame.MeasureText(&size.width, &size.height, &string);
  return size;
}

class FormGridSizingTest : public FormGridViewTest {};

// The widest cell plus 4 each way; a text pair its wider text plus the
// pop-up arrow's 9; a check box 14 and its title plus 2, at least 16 high;
// pictures, and columns without rows or without an array, 0 by 0.
TEST_F(FormGridSizingTest, AColumnsBestSizeMeasuresItsCellsByTheirKind) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;  // the method making arArray
    UInt8 booleanDisplay;
    const char* title;               // the check box's title
    bool required;                   // required items: the pop-up arrow
    const char* widest;              // the text measured; null: none
    SInt32 extraWidth, extraHeight;  // what the rule adds to it
    SInt32 minHeight;                // the height at least (before the margin)
    bool zero;                       // the best size is 0 by 0
  };
  const Case cases[] = {
      {"texts",
       {"TEXT ARRAY(aArray;3)", "aArray{1}:=\"ab\"", "aArray{2}:=\"abcdef\"", "aArray{3}:=\"abc\""},
       1,
       "",
       false,
       "abcdef",
       4,
       4,
       0,
       false},
      {"texts with required items",
       {"TEXT ARRAY(aArray;1)", "aArray{1}:=\"abcd\""},
       1,
       "",
       true,
       "abcd",
       13,
       4,
       0,
       false},
      {"booleans as a text pair",
       {"BOOLEAN ARRAY(aArray;2)"},
       1,
       "",
       false,
       "Yes",
       13,
       4,
       0,
       false},
      {"booleans as check boxes",
       {"BOOLEAN ARRAY(aArray;2)"},
       2,
       "Done",
       false,
       "Done",
       14 + 2 + 4,
       4,
       16,
       false},
      {"pictures", {"PICTURE ARRAY(aArray;2)"}, 1, "", false, nullptr, 0, 0, 0, true},
      {"no rows", {"TEXT ARRAY(aArray;0)"}, 1, "", false, nullptr, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Run("CLEAR VARIABLE(aArray)");
    for (const std::string& line : c.lines) Run(line);
    VFormGridView* view = RemakeFormView(2);
    BindGridColumn(view, 1, "aArray", kGridTextColumn);
    VGridFormat format;
    format.SetBooleanDisplay(c.booleanDisplay);
    format.SetTrueText(VStr<80>("Yes"));
    format.SetFalseText(VStr<80>("No"));
    format.SetCheckBoxTitle(VStr<80>(c.title));
    view->GetGridColumn(1)->SetFormat(format, kGridFormatAll);
    if (c.required) {
      auto* items = new VArrayString;
      items->AppendStringObject(new VStr<255>("abcd"), false);
      view->GetGridColumn(1)->SetRequiredItems(items, true);
    }
    view->SyncWithArrays();
    SInt32 width = -1, height = -1;
    view->GetBestColumnSize(1, &width, &height);
    if (c.zero) {
      EXPECT_EQ(width, 0);
      EXPECT_EQ(height, 0);
    } else {
      const TextSize text = Measure(view->GetGridColumn(1)->GetEffectiveFont(), c.widest);
      EXPECT_EQ(width, text.width + c.extraWidth);
      EXPECT_EQ(height, std::max(text.height, c.minHeight) + c.extraHeight);
    }
    // A column without an array has none.
    view->GetBestColumnSize(2, &width, &height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
  }
}

// A header's best width is its resolved title's plus 4; its height is the
// header row's; an empty title gives width 0.
TEST_F(FormGridSizingTest, AHeadersBestSizeIsItsResolvedTitlePlusItsMargin) {
  VFormGridView* view = MakeFormView(3);
  view->GetGridHeader(1)->SetTitle(VStr<63>("Name"));
  view->GetGridHeader(2)->SetTitle(VStr<63>(":145,1"));
  const VGridFont& font = view->GetGridHeader(1)->GetEffectiveFont();
  struct Case {
    SInt32 column;
    SInt32 width;
  };
  const Case cases[] = {
      {1, Measure(font, "Name").width + 4},
      {2, Measure(font, "Yes").width + 4},
      {3, 0},
      {9, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    SInt32 width = -1, height = -1;
    view->GetBestHeaderSize(c.column, &width, &height);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, view->GetHeaderHeight(false));
  }
}

// Six rows of 16 under the header, tracked at points of row 4, of the last
// row and below it: between rows the upper half points at the row, the
// lower half at the next; onto rows the row itself with a frame; a hit
// test answers the row without feedback; below the rows or over the
// header nothing.
TEST_F(FormGridSizingTest, DropsPointBetweenOrOntoRowsAndNowhereBelowThem) {
  Run("TEXT ARRAY(atSix;6)");
  VFormGridView* view = MakeFormView(2, 200, 160);
  BindGridColumn(view, 1, "atSix", kGridTextColumn);
  view->SetRowHeight(16, 0, false);
  view->SyncWithArrays();
  ASSERT_EQ(view->GetRowCount(), 6);
  const SInt32 header = view->GetHeaderHeight(false);
  const SInt32 row4 = header + 3 * 16;
  struct Case {
    const char* what;
    SInt32 v;
    bool hitOnly;
    UInt8 mode;
    bool over;
    SInt32 row, dropRow;
    UInt8 feedback;
    SInt32 top, height;  // the feedback rectangle
  };
  const Case cases[] = {
      {"between, upper half of row 4", row4 + 3, false, kGridDropBetweenRows, true, 4, 4,
       kGridDropInsertionBar, row4, 7},
      {"between, lower half of row 4", row4 + 12, false, kGridDropBetweenRows, true, 5, 5,
       kGridDropInsertionBar, row4 + 8, 7},
      {"onto row 4", row4 + 12, false, kGridDropOntoRow, true, 4, 4, kGridDropFrame, row4, 16},
      {"a hit test on row 4", row4 + 12, true, kGridDropOntoRow, true, 4, -1, kGridNoDropFeedback,
       row4 + 1, 13},
      {"between, lower half of the last row", header + 5 * 16 + 12, false, kGridDropBetweenRows,
       true, 7, 7, kGridDropInsertionBar, header + 5 * 16 + 8, 7},
      {"below the last row", header + 6 * 16 + 4, false, kGridDropBetweenRows, false, 0, -1,
       kGridNoDropFeedback, 0, 0},
      {"over the header", 3, false, kGridDropOntoRow, false, 0, -1, kGridNoDropFeedback, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SInt32 row = 0, column = 0;
    VRect feedback(0, 0, 0, 0);
    EXPECT_EQ(view->TrackDropPosition(VPoint(30, c.v), c.hitOnly, c.mode, &row, &column, feedback),
              c.over);
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(column, c.over ? 1 : -1);
    EXPECT_EQ(view->GetDropRow(), c.dropRow);
    EXPECT_EQ(view->GetDropFeedback(), c.feedback);
    if (c.over) {
      EXPECT_EQ(feedback.GetTop(), c.top);
      EXPECT_EQ(feedback.GetHeight(), c.height);
      EXPECT_EQ(feedback.GetLeft(), c.hitOnly ? 1 : 0);
    }
  }
}

// With the button held in the strip along the bottom edge, the pane
// scrolls down a row at a time until no rows remain below, the form
// object is redrawn, and the drop points at the row under the mouse then.
TEST_F(FormGridSizingTest, AHeldDragAtTheBottomEdgeScrollsToTheLastRow) {
  Run("TEXT ARRAY(atMany;20)");
  VFormGridView* view = MakeFormView(1, 120, 100);
  BindGridColumn(view, 1, "atMany", kGridTextColumn);
  view->SetRowHeight(16, 0, false);
  view->SyncWithArrays();
  VCellScrolledView* body = VCellView::GetBodyView(view->GetCurrentPane());
  const SInt32 header = view->GetHeaderHeight(false);
  const SInt32 v = header + body->GetHeight() - 4;
  platform::sim::SetMouse(GlobalAt(view, 30, v), true);
  SInt32 row = 0, column = 0;
  VRect feedback;
  EXPECT_TRUE(
      view->TrackDropPosition(VPoint(30, v), false, kGridDropOntoRow, &row, &column, feedback));
  platform::sim::SetMouse(GlobalAt(view, 30, v), false);
  SInt32 h = 0, scrolled = 0;
  body->GetScrollOffsets(&h, &scrolled);
  EXPECT_EQ(scrolled + body->GetHeight(), 20 * 16);
  EXPECT_GT(owner_.invalidations, 0);
  EXPECT_EQ(row, view->GetRowAt(v - header + scrolled, false));
  EXPECT_EQ(view->GetDropRow(), row);
  // A hit test never scrolls.
  const SInt32 before = owner_.invalidations;
  platform::sim::SetMouse(GlobalAt(view, 30, header + 2), true);
  EXPECT_TRUE(view->TrackDropPosition(VPoint(30, header + 2), true, kGridDropOntoRow, &row, &column,
                                      feedback));
  platform::sim::SetMouse(GlobalAt(view, 30, header + 2), false);
  EXPECT_EQ(owner_.invalidations, before);
}

// The drag image is the row under the point drawn unselected, as wide as
// the pane and one row high less its grid line; no row, no image.
TEST_F(FormGridSizingTest, TheDragImageIsTheRowDrawnUnselected) {
  Run("TEXT ARRAY(atRows;3)");
  Run("atRows{1}:=\"one\"");
  Run("atRows{2}:=\"two\"");
  Run("atRows{3}:=\"three\"");
  Run("CLEAR VARIABLE(abSel)");
  VFormGridView* view = MakeFormView(1, 120, 80);
  BindGridColumn(view, 1, "atRows", kGridTextColumn);
  BindSelection(view, "abSel");
  view->SetRowHeight(16, 0, false);
  view->SyncWithArrays();
  const SInt32 header = view->GetHeaderHeight(false);
  platform::RGBImage drawn;
  ASSERT_EQ(platform::draw::ReadPortImage(DrawGrid(view), &drawn), noErr);
  Run("abSel{2}:=True");

  GWorldPtr image = view->MakeRowImage(VPoint(5, header + 16 + 5));
  ASSERT_NE(image, nullptr);
  platform::RGBImage row;
  ASSERT_EQ(platform::draw::ReadPortImage(image, &row), noErr);
  DisposeGWorld(image);
  VCellScrolledView* body = VCellView::GetBodyView(view->GetCurrentPane());
  ASSERT_EQ(row.width, body->GetWidth());
  ASSERT_EQ(row.height, 15);
  for (SInt32 y = 0; y < row.height; ++y) {
    SCOPED_TRACE(y);
    const UInt8* want = drawn.rgb.data() + size_t(header + 16 + y) * drawn.width * 3;
    const UInt8* got = row.rgb.data() + size_t(y) * row.width * 3;
    ASSERT_EQ(std::vector<UInt8>(got, got + row.width * 3),
              std::vector<UInt8>(want, want + row.width * 3));
  }
  EXPECT_EQ(view->MakeRowImage(VPoint(5, header + 3 * 16 + 5)), nullptr);
  EXPECT_EQ(view->MakeRowImage(VPoint(5, 2)), nullptr);
}

// A header with a tip shows its text in the tip window when asked over
// the header; over the rows, or over a header without a tip, nothing.
TEST_F(FormGridSizingTest, AHeadersTipShowsOnlyOverTheHeader) {
  debugger::TipWindow() = debugger::TipWindowState{};
  debugger::Tips().shown = true;
  VFormGridView* view = MakeFormView(2, 200, 80);
  view->RestoreStretchedColumn();
  view->SetColumnWidth(60, 1, false);
  view->GetGridHeader(2)->SetTip(1, 145, 1);
  struct Case {
    const char* what;
    SInt32 h, v;
    bool tip;
  };
  const Case cases[] = {
      {"over the first header, no tip", 20, 4, false},
      {"over the rows", 80, 30, false},
      {"over the second header", 80, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view->ShowHeaderTip(VPoint(c.h, c.v));
    EXPECT_EQ(debugger::GetTipWindow() != nullptr, c.tip);
    if (c.tip) {
      const Str255& text = debugger::TipWindow().text;
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(text + 1), text[0]), "Yes");
    }
    debugger::HideTipWindow(false);
  }
  debugger::TipWindow() = debugger::TipWindowState{};
}

}  // namespace
}  // namespace listbox::test
