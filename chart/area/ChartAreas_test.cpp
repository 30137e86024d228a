/*
 * Drives chart areas as a host does and checks what the module records about them. The tests open
 * areas with Open, send further events with Send, and look the returned number up with Area. The
 * number in the host's cell, the chain at areaList and currentArea have to agree, and much of the
 * checking compares them. The tests follow an area from its creation to its close, then cover the
 * picture queries and allocations that fail.
 */
#include "chart/area/ChartAreas.h"

#include <gtest/gtest.h>

#include <string>

#include "chart/area/ChartAreaTestSupport.h"
#include "platform/ui/Controls.h"

namespace chart::area_test {
namespace {

// Rect fields run top, left, bottom, right, so this is 320 wide and 160 high. The form cases
// expect an area of this size to be editable in place.
constexpr Rect kEditable{0, 0, 160, 320};
// 100 wide and 50 high: in a form this gives a button, but in a window of its own the same size
// still gives the editing mode.
constexpr Rect kSmall{10, 10, 60, 110};

// Converts a Pascal string: the byte at s[0] is the length and the characters follow it, so
// "\x03Key" gives Key. A null s is not allowed.
std::string Text(ConstStr255Param s) {
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// The init event decides whether an area is made and in which mode.
TEST_F(ChartAreaTest, TheInitEventMakesAnAreaOfTheModeItsNameWindowAndModifiersGive) {
  struct Case {
    const char* label;
    const char* name;
    // The form's table number, or 0xFFFFFFFF for an area in a window of its own.
    UInt32 when;
    UInt16 modifiers;
    Rect rect;
    bool made;
    // Compared only when made is true, as is scrollBars; the cases without an area leave
    // placeholders here.
    SInt8 mode;
    bool scrollBars;
  };
  const Case cases[] = {
      {"an empty name in a form", "", 0, 0x80, kEditable, false, 0, false},
      {"no name at all", nullptr, 3, 0x80, kEditable, false, 0, false},
      {"printed with its form", "Chart1", 0, 0, kEditable, true, kChartAreaPrinted, false},
      {"a form area large enough", "Chart1", 0, 0x80, kEditable, true, kChartAreaEditing, true},
      {"a small form area", "Chart1", 0, 0x80, kSmall, true, kChartAreaButton, true},
      {"a window of its own, unnamed and small", "", 0xFFFFFFFF, 0x80, kSmall, true,
       kChartAreaEditing, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const SInt32 reference = Open(c.rect, c.name, c.when, c.modifiers);
    if (!c.made) {
      EXPECT_EQ(reference, 0) << "the cell stays 0";
      continue;
    }
    ChartArea* area = Area(reference);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->mode, c.mode);
    EXPECT_EQ(area->vScrollBar != nullptr, c.scrollBars);
    EXPECT_EQ(area->hScrollBar != nullptr, c.scrollBars);
    EXPECT_EQ(area->ownWindow, c.when == 0xFFFFFFFF ? 1 : 0);
    // An area in its own window belongs to no table, which is recorded as -1.
    EXPECT_EQ(area->table, c.when == 0xFFFFFFFF ? -1 : SInt16(c.when));
    // The first document searched the table for the area's field: none.
    EXPECT_EQ(area->field, 0);
    EXPECT_EQ(area->printRemaining, -1);
    EXPECT_EQ(area->formWindow, window_);
    // The loop closes nothing, so areas of earlier cases are still open here and the newest must
    // have become the current one.
    EXPECT_EQ(gChartGlobals->currentArea, ChartAreaFromReference(reference));
  }
}

TEST_F(ChartAreaTest, AReferenceNamesAnAreaOnlyWhileItIsInTheChain) {
  const SInt32 first = Open(kEditable, "First");
  const SInt32 second = Open(kEditable, "Second");
  ASSERT_NE(first, 0);
  ASSERT_NE(second, 0);
  EXPECT_NE(first, second);
  // The close event clears the cell it is given, so it gets a copy; first must keep the old number
  // for the lookups below.
  SInt32 closing = first;
  (void)Send(kChartAreaClose, &closing, kEditable, "First");
  EXPECT_EQ(closing, 0) << "the host's cell is cleared";
  EXPECT_EQ(Area(first), nullptr);
  ASSERT_NE(Area(second), nullptr) << "the second area stays in the chain";
  EXPECT_EQ(Text(Area(second)->name), "Second");
  EXPECT_EQ(gChartGlobals->currentArea, nullptr) << "closing the current area leaves none";
  EXPECT_TRUE(ChartSelectArea(ChartAreaFromReference(second)));
  // An event for the closed area's number, or any made-up one, does nothing.
  for (SInt32 stale : {first, second + 1000, SInt32(-1)}) {
    SInt32 reference = stale;
    const Sent sent = Send(kChartAreaWantsKeys, &reference, kEditable, "First", 77);
    // The message went in as 77. Coming back unchanged shows that the event was not answered.
    EXPECT_EQ(sent.event.message, 77u) << stale;
    EXPECT_EQ(reference, stale);
  }
  SInt32 reference = second;
  (void)Send(kChartAreaClose, &reference, kEditable, "Second");
  EXPECT_EQ(Globals()->areaList, nullptr);
}

TEST_F(ChartAreaTest, UntitledWindowsAreNumberedAndFormAreasTitledWithTheirNames) {
  Str255 untitled = {0};
  GetIndString(untitled, kChartAreaMessagesList, kChartUntitledItem);
  ASSERT_GT(untitled[0], 0);
  SetWTitle(window_, reinterpret_cast<ConstStr255Param>("\x00"));
  SInt32 fourth = 0;
  // The areas share one window, so the title set for one is present when the next opens. Reaching
  // 4 shows that a numbered title is replaced and not taken for one the user gave.
  for (int i = 0; i < 4; ++i) fourth = Open(kEditable, "", 0xFFFFFFFF);
  ASSERT_NE(fourth, 0);
  EXPECT_EQ(Text(Area(fourth)->docName), Text(untitled) + "4");
  Str255 title = {0};
  GetWTitle(window_, title);
  EXPECT_EQ(Text(title), Text(untitled) + "4");
  // A window whose title the user gave keeps it.
  SetWTitle(window_, reinterpret_cast<ConstStr255Param>("\x05Sales"));
  const SInt32 fifth = Open(kEditable, "", 0xFFFFFFFF);
  EXPECT_EQ(Text(Area(fifth)->docName), "Sales");
  // The window is still titled Sales, so this shows that an area's own name goes before the
  // window's title.
  const SInt32 named = Open(kEditable, "Revenue");
  EXPECT_EQ(Text(Area(named)->docName), "Revenue");
}

TEST_F(ChartAreaTest, TheDefaultAreaIsHiddenMadeOnceAndTheTemplateOfNewAreas) {
  const SInt32 form = Open(kEditable, "Form1");
  gChartGlobals = Globals();
  const ChartAreaHandle current = gChartGlobals->currentArea;
  const ChartAreaHandle defaults = ChartDefaultArea();
  ASSERT_NE(defaults, nullptr);
  EXPECT_EQ(ChartDefaultArea(), defaults) << "made on first use only";
  EXPECT_EQ(gChartGlobals->currentArea, current) << "the current area stays";
  EXPECT_EQ((*defaults)->mode, kChartAreaHidden);
  EXPECT_EQ((*defaults)->commandArea, 1);
  EXPECT_NE((*defaults)->privateWindow, nullptr);
  EXPECT_EQ((*defaults)->vScrollBar, nullptr);
  // Form1 was opened before the template is changed below, so it gives the starting value that
  // Form2 is compared with.
  EXPECT_EQ(Area(form)->eventMask, 0);
  (*defaults)->eventMask = 0x5;
  std::memcpy((*defaults)->menuMethod, "\x04Menu", 5);
  const SInt32 later = Open(kEditable, "Form2");
  EXPECT_EQ(Area(later)->eventMask, 0x5);
  EXPECT_EQ(Text(Area(later)->menuMethod), "Menu");
}

TEST_F(ChartAreaTest, ThePictureQueriesAnswerNoAreaUnknownKeyOrUnreadableDocument) {
  const SInt32 open = Open(kEditable, "Chart1");
  SInt32 closed = Open(kEditable, "Chart2");
  // Closing sets the cell to 0, so the number is kept to query an area that no longer exists.
  const SInt32 closedNumber = closed;
  (void)Send(kChartAreaClose, &closed, kEditable, "Chart2");
  ChartLinkKey key;
  key.number = 3;
  std::memcpy(key.name, "\x03Key", 4);
  struct Case {
    const char* label;
    SInt32 selector;
    SInt32 area;
    SInt32 answer;
  };
  const Case cases[] = {
      {"an open area whose key names no entry", kChartSelPictureFromArea, open, -1},
      {"a closed area", kChartSelPictureFromArea, closedNumber, 0},
      {"no area", kChartSelPictureFromArea, 0, 0},
      {"a document in a handle", kChartSelPictureFromData, 0, 0},
      {"a document file", kChartSelPictureFromFile, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ChartPictureQueryBlock block;
    block.areaReference = c.area;
    block.key = &key;
    block.picture = reinterpret_cast<PicHandle>(&block);  // must be cleared
    EXPECT_EQ(Query(c.selector, &block), c.answer);
    EXPECT_EQ(block.picture, nullptr);
  }
  EXPECT_EQ(Query(kChartSelPictureFromArea, nullptr), 0);
}

// Whichever allocation fails while an area is made, the host's cell and the
// chain agree: a cell left 0 means no area was chained.
TEST_F(ChartAreaTest, AFailedAllocationNeverLeavesAnAreaTheHostCannotName) {
  // Each round moves the failure to a later allocation. A round in which Open succeeds closes its
  // area again, so the next one starts with an empty chain.
  for (SInt32 n = 1; n <= 12; ++n) {
    SCOPED_TRACE(n);
    platform::sim::FailAllocationAfter(n);
    SInt32 reference = Open(kEditable, "Chart1");
    // Ends the simulated failures before the checks and the close, so that they test only what
    // Open left behind.
    platform::sim::FailAllocationAfter(0);
    if (reference == 0) {
      EXPECT_EQ(Globals()->areaList, nullptr);
      continue;
    }
    EXPECT_NE(Area(reference), nullptr);
    (void)Send(kChartAreaClose, &reference, kEditable, "Chart1");
    EXPECT_EQ(Globals()->areaList, nullptr);
  }
  platform::sim::ResetMemoryHooks();
}

}  // namespace
}  // namespace chart::area_test
