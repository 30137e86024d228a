// A hierarchical list laid out in a window: row height under a minimum,
// rectangles and visible rows, the scroll bar made beside the rows with the
// list's range, the selection kept in view, and the bar's tracking moving
// the rows and the in-place editor with it.
#include "forms/entry/ui/HListLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/entry/HListRows.h"
#include "forms/entry/HListTestSupport.h"
#include "platform/Events.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextMetrics.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Windows.h"
#include "shell/ui/AppWindows.h"

namespace forms::testing {
namespace {

std::vector<SInt16>& EditorMoves() {
  static std::vector<SInt16> moves;
  return moves;
}

class HListLayoutTest : public HListTest {
 protected:
  void SetUp() override {
    HListTest::SetUp();
    platform::sim::ResetInputState();
    const Rect bounds{100, 100, 400, 400};
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &window), noErr);
    EditorMoves().clear();
    HListView().moveEditor = [](HListRecord*, SInt16 dv) { EditorMoves().push_back(dv); };
    HListView().setScrollBarRange = &SetHListScrollBarRange;
    HListView().setScrollBarValue = &SetHListScrollBarValue;
  }
  void TearDown() override {
    platform::sim::ResetInputState();
    DisposeWindow(window);
    platform::sim::ResetPorts();
    platform::sim::ResetWindows();
    // The windows' groups went with them: the shell must not keep one.
    shell::AppWindows().appModalGroup = nullptr;
    HListTest::TearDown();
  }
  // `count` top-level items in the area (10, 10)-(160, 210).
  HListRecord* InstalledList(SInt32 count, SInt16 minRowHeight = 0) {
    HListRecord* list = MakeList();
    for (SInt32 i = 1; i <= count; ++i) AppendTop(list, "item " + std::to_string(i), i);
    list->minRowHeight = minRowHeight;
    list->areaRect = Rect{10, 10, 160, 210};
    InstallHListInArea(list, nullptr, nullptr, window, kHListFilterOff, nullptr, false);
    return list;
  }
  WindowRef window = nullptr;
};

TEST_F(HListLayoutTest, LayoutAndTheScrollBarMadeBesideTheRows) {
  FontInfo info{};
  HListRecord probe;
  InitHList(&probe, 255);
  platform::FontMetricsFor(probe.listFont, probe.listSize, 0, &info);
  DisposeHList(&probe);
  const SInt16 lineHeight = SInt16(info.ascent + info.descent + info.leading);
  ASSERT_LT(lineHeight, 40);

  HListRecord* list = InstalledList(40, 40);
  EXPECT_EQ(list->rowHeight, 40);
  EXPECT_EQ(list->fontDescent, info.descent + (40 - lineHeight) / 2);
  EXPECT_EQ(list->fontAscent + list->fontDescent + list->fontLeading, 40);
  EXPECT_EQ(list->installed, 1);
  EXPECT_GE(list->indentWidth, 4);

  SInt32 barWidth = 0;
  ASSERT_EQ(GetThemeMetric(kThemeMetricScrollBarWidth, &barWidth), noErr);
  auto bar = static_cast<ControlRef>(list->scrollBar);
  ASSERT_NE(bar, nullptr);
  Rect bounds;
  GetControlBounds(bar, &bounds);
  EXPECT_EQ(bounds.right, 210);
  EXPECT_EQ(bounds.left, 210 - barWidth);
  EXPECT_EQ(bounds.top, 10);
  EXPECT_EQ(bounds.bottom, 160);
  // The rows and the bar share one pixel column.
  EXPECT_EQ(list->listRect.left, 11);
  EXPECT_EQ(list->listRect.right, 209 - (barWidth - 1));
  EXPECT_EQ(list->frameRect.right, 210 - (barWidth - 1));
  // 148 pixels of 40-pixel rows: three whole, a fourth partly shown.
  EXPECT_EQ(list->visibleRows, 4);
  EXPECT_EQ(GetControlViewSize(bar), 3);
  EXPECT_EQ(GetControlMaximum(bar), 37);
  EXPECT_EQ(GetControlValue(bar), 0);
  EXPECT_TRUE(IsControlVisible(bar));
  EXPECT_EQ(GetControlProcID(bar), kControlScrollBarLiveProc);

  // Laid out again, the list keeps its bar and its selected item's row
  // after rows came in above it.
  list->selectedRow = 2;
  list->firstVisible = 0;
  HListItemHandle selected = GetHListSelectedItem(list);
  Str255 text;
  ToPascal("new first", text);
  InsertHListItemBefore(list, list->firstItem,
                        NewHListItem(list, text, 0, 0, 0, nullptr, false, false, 0));
  InstallHListInArea(list, nullptr, bar, window, kHListFilterKeep, nullptr, false);
  EXPECT_EQ(list->scrollBar, bar);
  EXPECT_EQ(GetHListSelectedItem(list), selected);
  EXPECT_EQ(list->selectedRow, 3);
  EXPECT_EQ(GetControlMaximum(bar), 38);
}

TEST_F(HListLayoutTest, AFirstLayoutShowsTheSelectedRow) {
  HListRecord* list = MakeList();
  for (SInt32 i = 1; i <= 40; ++i) AppendTop(list, "item " + std::to_string(i), i);
  UpdateHListIfDirty(list);
  list->selectedRow = 30;
  list->areaRect = Rect{10, 10, 160, 210};
  InstallHListInArea(list, nullptr, nullptr, window, kHListFilterOff, nullptr, false);
  EXPECT_GT(list->firstVisible, 0);
  EXPECT_LE(list->firstVisible, 29);
  EXPECT_GE(list->firstVisible + list->visibleRows, 30);
  EXPECT_EQ(GetControlValue(static_cast<ControlRef>(list->scrollBar)), list->firstVisible);

  // Without a selection, selectFirst selects and marks row 1.
  HListRecord* other = MakeList();
  AppendTop(other, "only", 1);
  other->areaRect = Rect{10, 220, 160, 290};
  InstallHListInArea(other, nullptr, nullptr, window, kHListFilterOff, nullptr, true);
  EXPECT_EQ(other->selectedRow, 1);
  EXPECT_EQ((**other->firstItem).marked, 1);
}

TEST_F(HListLayoutTest, TheBarsActionsMoveTheRowsAndTheEditor) {
  HListRecord* list = InstalledList(40);
  auto bar = static_cast<ControlRef>(list->scrollBar);
  list->editor = reinterpret_cast<VFrameTextEdit*>(list);  // an editor stands in
  const SInt16 rowHeight = list->rowHeight;
  SetCurrentHList(list);
  struct Case {
    const char* name;
    SInt16 before;  // the bar's value (and firstVisible) before
    ControlPartCode part;
    SInt16 thumbValue;  // for the thumb: where the drag put the control
    SInt32 after;
    std::vector<SInt16> editorMoves;
  };
  const SInt32 page = list->visibleRows - 1;
  const Case cases[] = {
      {"a thumb drag from 10 to 7", 10, kControlIndicatorPart, 7, 7, {SInt16(3 * rowHeight)}},
      {"page down", 10, kControlPageDownPart, 0, 10 + page, {SInt16(-page * rowHeight)}},
      {"page up pinned at the top", 2, kControlPageUpPart, 0, 0, {SInt16(2 * rowHeight)}},
      {"the up arrow scrolls one row", 10, kControlUpButtonPart, 0, 9, {rowHeight}},
      {"the down arrow scrolls one row", 10, kControlDownButtonPart, 0, 11, {SInt16(-rowHeight)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetControlValue(bar, c.before);
    list->firstVisible = c.before;
    SetPreviousHListThumbValue(c.before);
    if (c.part == kControlIndicatorPart) SetControlValue(bar, c.thumbValue);
    EditorMoves().clear();
    HListScrollBarAction(bar, c.part);
    EXPECT_EQ(list->firstVisible, c.after);
    EXPECT_EQ(GetControlValue(bar), c.after);
    EXPECT_EQ(EditorMoves(), c.editorMoves);
  }
  list->editor = nullptr;
  SetCurrentHList(nullptr);
}

TEST_F(HListLayoutTest, AClickOnTheDownArrowTracksTheListsBar) {
  HListRecord* list = InstalledList(40);
  auto bar = static_cast<ControlRef>(list->scrollBar);
  Rect bounds;
  GetControlBounds(bar, &bounds);
  Point arrow{SInt16(bounds.bottom - 5), SInt16((bounds.left + bounds.right) / 2)};
  ASSERT_EQ(TestControl(bar, arrow), kControlDownButtonPart);
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortWindowPort(window);
  Point global = arrow;
  LocalToGlobal(&global);
  SetPort(saved);
  // Pressed and held for two polls: three steps down.
  platform::sim::QueueMousePath({{global, true, 1}, {global, true, 1}});
  EventRecord event{};
  event.what = mouseDown;
  event.where = global;
  EXPECT_TRUE(TrackHListClickInScrollBar(list, &event));
  EXPECT_EQ(list->firstVisible, 3);
  EXPECT_EQ(GetControlValue(bar), 3);
  EXPECT_EQ(CurrentHList(), nullptr) << "the former current list comes back";

  // A click on the rows is not the bar's; a hidden bar takes none.
  Point row{SInt16(list->listRect.top + 2), SInt16(list->listRect.left + 2)};
  SetPortWindowPort(window);
  LocalToGlobal(&row);
  SetPort(saved);
  event.where = row;
  EXPECT_FALSE(TrackHListClickInScrollBar(list, &event));
  event.where = global;
  SetControlVisibility(bar, false, false);
  EXPECT_FALSE(TrackHListClickInScrollBar(list, &event));
  EXPECT_EQ(list->firstVisible, 3);
}

}  // namespace
}  // namespace forms::testing
