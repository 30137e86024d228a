#include "chart/area/ChartAreaEvents.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "chart/area/ChartAreaTestSupport.h"
#include "chart/area/ChartAreas.h"
#include "chart/editor/ChartAreaSettings.h"
#include "chart/editor/ChartAreaState.h"
#include "chart/editor/ChartObject.h"
#include "framework/system/ExternalAreaEvents.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/draw/GoldenImages.h"
#include "platform/ui/Controls.h"

namespace chart::area_test {
namespace {

constexpr Rect kRect{0, 0, 160, 320};
constexpr Rect kDrawn{8, 8, 172, 232};
constexpr const char* kAreaGoldens = "chart/area/testdata/golden";

bool Called(SInt32 selector) {
  const auto& calls = HostCalls();
  return std::find(calls.begin(), calls.end(), selector) != calls.end();
}

// An area the quit finds open gives back its document with it: the
// objects and the selection over them, which only the area layer can free.
// The module is started again on a count of live handles (after an area
// was opened once, so the resources it reads are already in memory), so
// whatever the quit leaves behind shows.
TEST_F(ChartAreaTest, AnAreaStillOpenAtTheQuitGivesBackItsDocument) {
  SInt32 warmUp = Open(kRect);
  (void)Send(kChartAreaClose, &warmUp, kRect);
  SInt32 result = 0;
  ChartEntryPoint(kChartSelShutDown, nullptr, &cell_, &result);
  cell_ = nullptr;
  const SInt32 before = platform::sim::LiveHandleCount();
  HostStartRecord start{};
  ChartEntryPoint(kChartSelStartUp, &start, &cell_, &result);
  ASSERT_NE(ChartGlobalsInCell(&cell_), nullptr);
  SInt32 reference = Open(kRect);
  ChartArea* area = Area(reference);
  ASSERT_NE(area, nullptr);
  for (SInt16 kind : {kChartRectObject, kChartLineObject}) {
    Handle object = nullptr;
    ASSERT_EQ(NewChartObject(area, kind, &object), noErr);
    ASSERT_EQ(AppendObjectWithId(area, object), noErr);
  }
  SelectAll(area);
  ASSERT_NE(area->selection, nullptr);
  ChartEntryPoint(kChartSelShutDown, nullptr, &cell_, &result);
  cell_ = nullptr;
  EXPECT_EQ(platform::sim::LiveHandleCount(), before);
}

// Codes whose answer does not depend on the document.
TEST_F(ChartAreaTest, AnActiveEditingAreaAnswersTheCodesOfTheTable) {
  SInt32 reference = Open(kRect);
  ASSERT_NE(reference, 0);
  (void)Send(kChartAreaSelect, &reference, kRect);
  struct Case {
    UInt16 what;
    UInt32 message;
    UInt32 answer;
    UInt16 modifiers;  // 0xFFFF: as sent
  };
  const Case cases[] = {
      {kChartAreaWantsKeys, 0, kChartAnswerTakesKeys, 0xFFFF},
      {kChartAreaMinimumSize, 0, (150u << 16) | 300u, 121},
      {kChartAreaPictureSupport, 9, 9, 3},
      {kChartAreaPrintBegin, 9, 0, 0xFFFF},
      {kChartAreaPrintHeight, 9, 0, 0xFFFF},
      {kChartAreaPrintBand, 9, 0, 0xFFFF},
      // A printable key with no text being edited is not the area's.
      {kChartAreaKeyDown, 'a', kChartAnswerKeyNotUsed, 0xFFFF},
      {kChartAreaAutoKey, 'a', kChartAnswerKeyNotUsed, 0xFFFF},
      {kChartAreaKeyDown, 8, kChartAnswerKeyNotUsed, 0xFFFF},
      // F3 (key code 99) and F7 are the area's, with or without command.
      {kChartAreaKeyDown, 0x6310, 0x6310, 0xFFFF},
      {kChartAreaKeyDown, 0x6210, 0x6210, 0xFFFF},
      // Page down without anything to scroll is used all the same.
      {kChartAreaKeyDown, 12, 12, 0xFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.what << " message " << c.message);
    const Sent sent = Send(c.what, &reference, kRect, "Chart1", c.message, 0, 0x80);
    EXPECT_EQ(sent.event.message, c.answer);
    EXPECT_EQ(sent.event.modifiers, c.modifiers == 0xFFFF ? 0x80 : c.modifiers);
  }
}

TEST_F(ChartAreaTest, KeysOfAnInactiveOrButtonAreaAreLeftToTheHost) {
  SInt32 inactive = Open(kRect, "Chart1");
  SInt32 button = Open(Rect{0, 0, 40, 80}, "Small");
  ASSERT_EQ(Area(button)->mode, kChartAreaButton);
  for (SInt32* reference : {&inactive, &button}) {
    for (UInt32 key : {UInt32('a'), UInt32(12), UInt32(0x6310)})
      EXPECT_EQ(Send(kChartAreaKeyDown, reference, kRect, "x", key).event.message,
                kChartAnswerKeyNotUsed);
  }
}

TEST_F(ChartAreaTest, ClickingAnInactiveAreaDeactivatesTheLastOneAndActivatesIt) {
  SInt32 first = Open(kRect, "First");
  SInt32 second = Open(kRect, "Second");
  (void)Send(kChartAreaSelect, &first, kRect, "First");
  ASSERT_EQ(Area(first)->active, 1);
  // The host deselects the first area, then the user clicks the second.
  (void)Send(kChartAreaDeselect, &first, kRect, "First");
  EXPECT_EQ(Area(first)->active, 0);
  EXPECT_EQ(gChartGlobals->lastDeactivatedArea, ChartAreaFromReference(first));
  (void)Send(kChartAreaMouseDown, &second, kRect, "Second", 0, 0, 0x80, Point{80, 80});
  EXPECT_EQ(Area(second)->active, 1);
  EXPECT_EQ(Area(first)->active, 0);
  EXPECT_EQ(gChartGlobals->lastDeactivatedArea, nullptr);
  EXPECT_EQ(gChartGlobals->currentArea, ChartAreaFromReference(second));
  // Activation with message 1 leaves the state alone.
  (void)Send(kChartAreaDeselect, &second, kRect, "Second", 1);
  EXPECT_EQ(Area(second)->active, 1);
}

// The event method's answer 301 follows the mask; the method's name only
// decides whether something is called: found by name (selector 117) on a
// host of 1104 or later, run as a line of the language (30) on an older one.
TEST_F(ChartAreaTest, TheEventMaskDecidesTheAnswer301AndTheHostTheMethodsCall) {
  struct Case {
    const char* label;
    SInt32 mask;
    const char* method;
    UInt16 what;
    SInt16 hostVersion;  // 0: the host's own
    UInt32 answer;
    SInt32 call;  // the host selector that runs the method, 0 none
  };
  const Case cases[] = {
      {"mask 0", 0, "AreaEvents", kChartAreaSelect, 0, 0, 0},
      {"the activate bit without a method", 1 << 2, "", kChartAreaSelect, 0, 301, 0},
      {"the activate bit with a method", 1 << 2, "AreaEvents", kChartAreaSelect, 0, 301, 117},
      {"an older host", 1 << 2, "AreaEvents", kChartAreaSelect, 1100, 301, 30},
      {"another bit", 1 << 3, "AreaEvents", kChartAreaSelect, 0, 0, 0},
      {"the deactivate bit", 1 << 3, "", kChartAreaDeselect, 0, 301, 0},
      {"the close bit", 1 << 1, "AreaEvents", kChartAreaClose, 0, 301, 117},
  };
  const SInt16 hostVersion = Globals()->hostVersion;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SInt32 reference = Open(kRect);
    ChartArea* area = Area(reference);
    area->eventMask = c.mask;
    if (c.what == kChartAreaDeselect) area->active = 1;
    Globals()->eventMethod[0] = UInt8(std::strlen(c.method));
    std::memcpy(Globals()->eventMethod + 1, c.method, Globals()->eventMethod[0]);
    Globals()->hostVersion = c.hostVersion != 0 ? c.hostVersion : hostVersion;
    HostCalls().clear();
    const Sent sent = Send(c.what, &reference, kRect, "Chart1");
    Globals()->hostVersion = hostVersion;
    EXPECT_EQ(sent.event.message, c.answer);
    EXPECT_EQ(Called(117), c.call == 117);
    EXPECT_EQ(Called(30), c.call == 30);
    if (c.what != kChartAreaClose) (void)Send(kChartAreaClose, &reference, kRect, "Chart1");
  }
}

TEST_F(ChartAreaTest, TheInitEventAnswers301WhenTheDefaultAreaAsksForCode1) {
  gChartGlobals = Globals();
  ChartAreaHandle defaults = ChartDefaultArea();
  ASSERT_NE(defaults, nullptr);
  (*defaults)->eventMask = 1;
  SInt32 reference = 0;
  const Sent sent = Send(kChartAreaInit, &reference, kRect, "Chart1");
  EXPECT_NE(reference, 0);
  EXPECT_EQ(sent.event.message, 301u);
}

// Closing asks to keep changes only where they could be lost: a form area
// bound to its field keeps them there.
TEST_F(ChartAreaTest, CloseAsksOnlyForAChangedAreaThatNoFieldStores) {
  struct Case {
    const char* label;
    SInt16 table, field;
    UInt8 dirty;
    bool asks;
  };
  const Case cases[] = {
      {"bound to a field, changed", 1, 2, 1, false},
      {"no field, unchanged", 1, 0, 0, false},
      {"no field, changed", 1, 0, 1, true},
      {"no table, changed", 0, 2, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SInt32 reference = Open(kRect);
    ChartArea* area = Area(reference);
    SetAreaSetting8(area, kChartSettingAskToSave, 1);
    area->table = c.table;
    area->field = c.field;
    area->dirty = c.dirty;
    HostCalls().clear();
    const Sent sent = Send(kChartAreaClose, &reference, kRect, "Chart1");
    EXPECT_EQ(Called(250), c.asks);
    if (c.asks) {
      // This host answers no confirmation: the area stays open.
      EXPECT_EQ(sent.event.message, kChartAnswerCloseRefused);
      EXPECT_NE(Area(reference), nullptr);
      SetAreaSetting8(Area(reference), kChartSettingAskToSave, 0);
      (void)Send(kChartAreaClose, &reference, kRect, "Chart1");
    }
    EXPECT_EQ(reference, 0);
  }
}

TEST_F(ChartAreaTest, HomeEndAndPageKeysScrollWithinTheBarsRange) {
  SInt32 reference = Open(kRect);
  (void)Send(kChartAreaSelect, &reference, kRect);
  ChartArea* area = Area(reference);
  ControlRef bar = area->vScrollBar;
  ASSERT_NE(bar, nullptr);
  SetControlMinimum(bar, 0);
  SetControlMaximum(bar, 100);
  const SInt16 eighth = SInt16((area->contentRect.bottom - area->contentRect.top) / 8);
  ASSERT_GT(eighth, 1);
  struct Case {
    SInt16 from;
    UInt32 key;
    SInt16 to;
  };
  const Case cases[] = {
      {50, 12, SInt16(50 + eighth)},
      {SInt16(100 - 1), 12, 100},  // page down near the end stops at the maximum
      {1, 11, 0},
      {40, 11, SInt16(40 - eighth)},
      {40, 1, 0},
      {40, 4, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " key " << c.key);
    SetControlValue(bar, c.from);
    const Sent sent = Send(kChartAreaKeyDown, &reference, kRect, "Chart1", c.key);
    EXPECT_EQ(sent.event.message, c.key) << "the key is used";
    EXPECT_EQ(GetControlValue(bar), c.to);
  }
}

// The host moves and resizes an area by the rectangle of its next event:
// the view, the palette's buttons and the scroll bars follow.
TEST_F(ChartAreaTest, AnAreaFollowsTheRectangleOfItsNextEvent) {
  SInt32 reference = Open(kRect);
  ChartArea* area = Area(reference);
  ASSERT_NE(area->vScrollBar, nullptr);
  const Rect view = area->viewRect;
  const Rect tool = area->toolRects[2];
  Rect bar;
  GetControlBounds(area->vScrollBar, &bar);
  EXPECT_TRUE(EqualRect(&area->areaRect, &kRect)) << "the area keeps the host's rectangle";
  Rect moved = kRect;
  OffsetRect(&moved, 20, 10);
  (void)Send(kChartAreaIdle, &reference, moved);
  EXPECT_EQ(area->areaRect.left, kRect.left + 20);
  EXPECT_EQ(area->viewRect.top, view.top + 10);
  EXPECT_EQ(area->viewRect.left, view.left + 20);
  EXPECT_EQ(area->toolRects[2].left, tool.left + 20);
  EXPECT_EQ(area->toolRects[2].top, tool.top + 10);
  Rect barMoved;
  GetControlBounds(area->vScrollBar, &barMoved);
  EXPECT_EQ(barMoved.left, bar.left + 20);
  EXPECT_EQ(barMoved.top, bar.top + 10);
  // A larger rectangle: a larger view at the same place.
  Rect grown = moved;
  grown.right = SInt16(grown.right + 40);
  grown.bottom = SInt16(grown.bottom + 30);
  (void)Send(kChartAreaIdle, &reference, grown);
  EXPECT_EQ(area->viewRect.left, view.left + 20);
  EXPECT_EQ(area->viewRect.right - area->viewRect.left, view.right - view.left + 40);
  EXPECT_EQ(area->viewRect.bottom - area->viewRect.top, view.bottom - view.top + 30);
}

TEST_F(ChartAreaTest, APrintedAreaAnswersItsBandsAndIgnoresEditing) {
  SInt32 reference = Open(kRect, "Chart1", 0, 0);
  ASSERT_EQ(Area(reference)->mode, kChartAreaPrinted);
  EXPECT_EQ(Send(kChartAreaPrintBegin, &reference, kRect, "Chart1", 9).event.message, 0u);
  EXPECT_EQ(Send(kChartAreaPrintHeight, &reference, kRect, "Chart1", 9).event.message, 0u)
      << "an empty document has nothing to print";
  EXPECT_EQ(Send(kChartAreaKeyDown, &reference, kRect, "Chart1", 'a').event.message, 'a');
  EXPECT_EQ(Area(reference)->active, 0);
}

TEST_F(ChartAreaTest, ProcessSwitchShowsTheBarsOnlyToTheOwnerAndPendingInvalIsDropped) {
  SInt32 reference = Open(kRect);
  ChartArea* area = Area(reference);
  area->ownerProcess = 7;
  (void)Send(kChartAreaProcessSwitch, &reference, kRect, "Chart1", 0, 3);
  EXPECT_FALSE(IsControlVisible(area->vScrollBar));
  (void)Send(kChartAreaProcessSwitch, &reference, kRect, "Chart1", 0, 7);
  EXPECT_TRUE(IsControlVisible(area->vScrollBar));
  area->pendingInval = NewRgn();
  (void)Send(kChartAreaPendingInval, &reference, kRect, "Chart1", 5, 4);
  EXPECT_EQ(area->pendingInval, nullptr) << "disposed whatever the numbers";
}

// The picture the web server asks an area for: handed over in the record
// the message names, framed at (0, 0), released only by the area itself.
TEST_F(ChartAreaTest, ThePictureOfAnAreaGoesIntoTheRecordItsMessageNames) {
  SInt32 reference = Open(kRect);
  ChartAreaPictureAnswer answer{};
  answer.code = kChartAreaPicture;
  answer.replyKind = -7;
  {
    ScopedAreaHostRecord named(&answer, sizeof answer);
    const Sent sent = Send(kChartAreaPicture, &reference, kRect, "Chart1", named.id());
    EXPECT_EQ(sent.event.message, named.id());
    EXPECT_EQ(sent.event.modifiers, 0);
  }
  ASSERT_NE(answer.bytes, nullptr);
  EXPECT_EQ(answer.replyKind, kChartAreaPictureKind);
  ASSERT_GE(answer.length, 10);
  const auto* bytes = static_cast<const UInt8*>(answer.bytes);
  EXPECT_EQ(platform::ReadBE16(bytes + 2), 0);
  EXPECT_EQ(platform::ReadBE16(bytes + 4), 0);
  EXPECT_EQ(Area(reference)->handedPicture != nullptr, true);
  // A record naming other bytes frees nothing; the area's own picture goes
  // at 130 (the sanitizer sees a leak otherwise).
  ChartAreaPictureAnswer stranger = answer;
  stranger.bytes = &stranger;
  {
    ScopedAreaHostRecord named(&stranger, sizeof stranger);
    (void)Send(kChartAreaPictureDone, &reference, kRect, "Chart1", named.id());
  }
  EXPECT_NE(Area(reference)->handedPicture, nullptr);
  {
    ScopedAreaHostRecord named(&answer, sizeof answer);
    (void)Send(kChartAreaPictureDone, &reference, kRect, "Chart1", named.id());
  }
  EXPECT_EQ(Area(reference)->handedPicture, nullptr);
  // A message that names no record leaves everything alone.
  const Sent none = Send(kChartAreaPicture, &reference, kRect, "Chart1", 0x7FFF1234);
  EXPECT_EQ(none.event.message, 0x7FFF1234u);
  EXPECT_EQ(Area(reference)->handedPicture, nullptr);
}

// The design-mode placeholder and an editing area's update, as the form's
// window shows them.
TEST_F(ChartAreaTest, TheDesignPlaceholderAndTheAreasUpdateDrawAsTheirGoldens) {
  const Rect whole{0, 0, kWindowHeight, kWindowWidth};
  // Below the minimum size the area is a labelled button; with 'DPRF'
  // asking for no button, the icon and the storage: a table's area whose
  // field is missing says so in red.
  struct Case {
    const char* golden;
    UInt8 prefsHigh;
    UInt16 table;
  };
  const UInt8 prefs = Globals()->drawPrefs[0];
  for (const Case& c : {Case{"design-label", prefs, 1}, Case{"design-placeholder", 0, 1},
                        Case{"design-no-table", 0, 0}}) {
    SCOPED_TRACE(c.golden);
    Globals()->drawPrefs[0] = c.prefsHigh;
    EraseRect(&whole);
    SInt32 none = 0;
    const Sent sent = Send(kChartAreaDesignDraw, &none, kDrawn, "Chart1", 0, 0, c.table);
    EXPECT_EQ(sent.event.message, kChartAnswerDesignDrawn);
    EXPECT_EQ(none, 0) << "design mode makes no area";
    platform::draw::test::ExpectPortMatchesGolden(GetWindowPort(window_), c.golden, kAreaGoldens);
  }
  {
    EraseRect(&whole);
    // The window is smaller than the editing minimum: 'DPRF' lets the area
    // edit all the same.
    Globals()->drawPrefs[0] = UInt8(Globals()->drawPrefs[0] & ~0x10);
    SInt32 reference = Open(kDrawn);
    ASSERT_EQ(Area(reference)->mode, kChartAreaEditing);
    SetAreaSetting8(Area(reference), kChartSettingFrame, 1);
    (void)Send(kChartAreaSelect, &reference, kDrawn);
    (void)Send(kChartAreaUpdate, &reference, kDrawn);
    platform::draw::test::ExpectPortMatchesGolden(GetWindowPort(window_), "area-update",
                                                  kAreaGoldens);
  }
}

}  // namespace
}  // namespace chart::area_test
