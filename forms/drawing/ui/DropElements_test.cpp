// The elements a drop lands on in a hierarchical list (the row under the
// mouse, the space below the last row, the scrolling by a row at the list's
// edges) and in a list box (the row its view's drop tracking lands on).
#include <gtest/gtest.h>

#include <string>

#include "FrameQ7.h"
#include "forms/entry/HListModel.h"
#include "forms/entry/HListRows.h"
#include "forms/entry/HListTestSupport.h"
#include "forms/entry/ui/VFormObject_List.h"
#include "forms/listbox/form/ui/FormGridTestFixture.h"
#include "forms/runtime/FormRecords.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Windows.h"

namespace forms {
namespace {

// Rows 12 pixels high in a list rectangle of 20..80 (five rows show),
// short of a scroll bar at its right.
class HListDropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list_ = NewHList(255);
    ASSERT_NE(list_, nullptr);
    list_->listRect = Rect{20, 11, 80, 91};
    list_->rowHeight = 12;
  }
  void TearDown() override {
    if (bar_ != nullptr) DisposeControl(bar_);
    if (window_ != nullptr) DisposeWindow(window_);
    FreeHList(list_);
  }
  void Rows(int count) {
    for (int i = 1; i <= count; ++i) testing::AppendTop(list_, "Item " + std::to_string(i), i);
    ASSERT_EQ(UpdateHListRows(list_), noErr);
    ASSERT_EQ(list_->rowCount, count);
  }
  // A scroll bar whose maximum is the first row that shows the last rows.
  void Bar(SInt16 maximum) {
    Rect bounds{100, 100, 300, 300};
    window_ = NewCWindow(nullptr, &bounds, reinterpret_cast<ConstStr255Param>("\004List"), true, 0,
                         nullptr, false, 0);
    ASSERT_NE(window_, nullptr);
    const Rect at{20, 91, 80, 107};
    bar_ = NewControl(window_, &at, reinterpret_cast<ConstStr255Param>("\000"), true, 0, 0, maximum,
                      16, 0);
    ASSERT_NE(bar_, nullptr);
    list_->scrollBar = bar_;
  }

  HListRecord* list_ = nullptr;
  WindowRef window_ = nullptr;
  ControlRef bar_ = nullptr;
};

TEST_F(HListDropTest, RowsAndTheSpaceBelowTheLastRow) {
  Rows(3);
  const struct {
    SInt32 first;  // rows scrolled out above
    SInt16 v;      // the window's vertical coordinate
    SInt32 element;
    SInt16 top, bottom;  // the answered rectangle's
  } cases[] = {
      {0, 20, 1, 21, 31},
      {0, 31, 1, 21, 31},  // the row's last pixel
      {0, 32, 2, 33, 43},
      {0, 55, 3, 45, 55},
      // Below the last of three rows: no element, the space from the last
      // row's bottom + 1 to the list's bottom.
      {0, 56, -1, 57, 79},
      {0, 79, -1, 57, 79},
      {1, 20, 2, 21, 31},
      {2, 40, -1, 33, 79},  // only the third row shows
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + "/" + std::to_string(c.v));
    list_->firstVisible = c.first;
    Rect r{0, 0, 0, 0};
    EXPECT_EQ(HListDropElementAt(list_, c.v, &r), c.element);
    EXPECT_EQ(r.top, c.top);
    EXPECT_EQ(r.bottom, c.bottom);
    // Inset by 1 within the list rectangle, which stops short of the bar.
    EXPECT_EQ(r.left, 12);
    EXPECT_EQ(r.right, 90);
  }
  // Above the list: nothing, and the rectangle stays.
  Rect unchanged{1, 2, 3, 4};
  EXPECT_EQ(HListDropElementAt(list_, 19, &unchanged), -1);
  EXPECT_EQ(unchanged.top, 1);
  EXPECT_EQ(HListDropElementAt(nullptr, 30, &unchanged), -1);
}

TEST_F(HListDropTest, AnEmptyListHasOnlyTheSpaceBelow) {
  Rows(0);
  Rect r{0, 0, 0, 0};
  EXPECT_EQ(HListDropElementAt(list_, 25, &r), -1);
  EXPECT_EQ(r.top, 21);
  EXPECT_EQ(r.bottom, 79);
}

TEST_F(HListDropTest, ScrollsByARowWithinHalfARowOfAnEdge) {
  Rows(10);
  Bar(5);  // ten rows, five show: first visible 0 to 5
  const struct {
    SInt32 first;
    SInt16 v;
    bool scrolls;
    SInt32 firstAfter;
  } cases[] = {
      {2, 25, true, 1},                      // under half a row below the top
      {2, 26, false, 2},                     // half a row: stays
      {0, 20, false, 0},                     // nothing hidden above
      {2, 75, true, 3},                      // under half a row above the bottom
      {2, 74, false, 2}, {5, 79, false, 5},  // the bar at its maximum
      {2, 50, false, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + "/" + std::to_string(c.v));
    list_->firstVisible = c.first;
    EXPECT_EQ(ScrollHListNearEdge(list_, c.v), c.scrolls);
    EXPECT_EQ(list_->firstVisible, c.firstAfter);
  }
  // Without a scroll bar the list never scrolls.
  list_->scrollBar = nullptr;
  list_->firstVisible = 2;
  EXPECT_FALSE(ScrollHListNearEdge(list_, 21));
  EXPECT_EQ(list_->firstVisible, 2);
}

// A hierarchical list object of a form window: a drop over it lands on the
// list's rows through GetDropElementAt, in the window's coordinates.
class HListObjectDropTest : public test::EngineFormWindowFixture {
 protected:
  void SetUp() override {
    EngineFormWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    FormObjectFactory().makers[size_t(FormObjectClass::kList)] = MakeListObject;
  }
  void TearDown() override {
    FormObjectFactory().makers[size_t(FormObjectClass::kList)] = nullptr;
    EngineFormWindowFixture::TearDown();
    if (list_ != nullptr && IsHListValid(list_)) FreeHList(list_);
  }
  HListRecord* list_ = nullptr;
};

TEST_F(HListObjectDropTest, ADropOverTheListLandsOnItsRows) {
  list_ = NewHList(255);
  ASSERT_NE(list_, nullptr);
  for (int i = 1; i <= 3; ++i) testing::AppendTop(list_, "Item " + std::to_string(i), i);
  auto* context = new saisierec(Structure());
  contexts.push_back(context);
  Handle form = test::BuildForm({{}, {test::Obj{"vList", 10, 10, 110, 150, kVariableObject, 23}}});
  Handle record = FormRecord::PageFirst(form, 1);
  VariableObjectRecord::variableName::Set(record, reinterpret_cast<const UInt8*>("\005vList"));
  VariableObjectRecord::fontSize::Set(record, 9);
  Put("vList", language::test::MakeLongint(list_->reference));
  context->BuildFormObjects(form);
  context->form = form;
  context->SetCurrentPage(1);
  ShowFormWindow(context, false, false, 300, 200);
  Send(context, kFormEventOpenForm);
  ASSERT_EQ(GetFormObjectHList(VFormObject::OfRecord(record)), list_);
  ASSERT_EQ(list_->rowCount, 3);
  const SInt16 height = HListEffectiveRowHeight(list_);
  ASSERT_GT(height, 2);
  Rect content{0, 0, 0, 0};
  GetWindowBounds(context->window->GetWindowRef(), kWindowContentRgn, &content);
  const auto global = [&](SInt16 v) {
    return Point{SInt16(content.top + v), SInt16(content.left + 40)};
  };
  const SInt16 top = list_->listRect.top;
  const struct {
    const char* what;
    SInt16 v;
    SInt32 element;
    SInt16 rectTop;
  } cases[] = {
      {"row 2", SInt16(top + height + height / 2), 2, SInt16(top + height + 1)},
      {"below the last row", SInt16(top + 3 * height + height / 2 + 1), -1,
       SInt16(top + 3 * height + 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rect r{0, 0, 0, 0};
    EXPECT_EQ(GetDropElementAt(nullptr, record, false, global(c.v), &r), c.element);
    EXPECT_EQ(r.top, c.rectTop);
    EXPECT_EQ(r.right, list_->listRect.right - 1);
  }
}

// A list box of three rows at (20, 30)-(120, 230) of its window: a drop
// lands on the row under the mouse, with that row's rectangle in window
// coordinates; past the rows, over the header or outside, nothing. The
// view keeps the row as its drop row; a drag starting there only asks.
class ListBoxDropTest : public test::FormGridTest {};

TEST_F(ListBoxDropTest, TheRowUnderTheMouseFromTheViewsDropRow) {
  Run({"TEXT ARRAY(aName;3)", "aName{1}:=\"Ann\"", "aName{2}:=\"Bob\"", "aName{3}:=\"Cy\""});
  VFormGrid* grid = Open({{"colA", "aName", kGridTextColumn, "hdrA", "", "", 0, 0}});
  ASSERT_NE(grid, nullptr);
  (void)grid->RefreshContent(false);
  VFormGridView* view = grid->GetView();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->GetRowCount(), 3);
  view->SetRowHeight(16, 0, false);
  Rect content{0, 0, 0, 0};
  GetWindowBounds(context_->window->GetWindowRef(), kWindowContentRgn, &content);
  SInt32 viewH = 0, viewV = 0;
  view->GetScreenOrigin(&viewH, &viewV);
  const SInt32 header = view->GetHeaderHeight(false);
  // A point of the view at (h, v) on the screen.
  auto global = [&](SInt32 h, SInt32 v) { return Point{SInt16(viewV + v), SInt16(viewH + h)}; };
  const SInt16 top = SInt16(viewV - content.top + header);  // row 1's, in the window

  const struct {
    const char* what;
    SInt32 v;  // in the view
    SInt32 element;
  } cases[] = {
      {"row 1", header + 4, 1},
      {"row 3's last pixel", header + 47, 3},
      {"below the last row", header + 52, -1},
      {"over the header", 2, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rect r{1, 2, 3, 4};
    EXPECT_EQ(GetDropElementAt(nullptr, record_, false, global(20, c.v), &r), c.element);
    EXPECT_EQ(view->GetDropRow(), c.element);
    if (c.element > 0) {
      EXPECT_EQ(r.top, top + (c.element - 1) * 16);
      EXPECT_EQ(r.bottom - r.top, 16);
    } else {
      EXPECT_EQ(r.top, 1) << "the rectangle stays";
    }
  }
  // A drag starting on row 2 asks the hit test; the drop row stays.
  view->ClearDropFeedback();
  Rect r{0, 0, 0, 0};
  EXPECT_EQ(GetDropElementAt(nullptr, record_, true, global(20, header + 20), &r), 2);
  EXPECT_EQ(view->GetDropRow(), -1);
  EXPECT_GT(r.top, top + 16);
}

}  // namespace
}  // namespace forms
