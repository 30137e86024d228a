// The area's editing state: defaults, ids, marquee and Select All, the
// selection access, tools, Duplicate and the objects' picture.
#include "chart/editor/ChartAreaState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartHandles.h"
#include "chart/editor/ChartAreaPreparation.h"
#include "chart/editor/ChartAreaSettings.h"
#include "chart/editor/ChartEditorTestSupport.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartObjectGeometry.h"
#include "chart/editor/ChartObjectsPicture.h"
#include "chart/editor/ChartShapeObjects.h"
#include "chart/editor/ChartUndoEdits.h"
#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/draw/Pictures.h"
#include "platform/ui/Windows.h"

namespace chart_area_state_test {
namespace {

using chart::test::DocBox;
using chart::test::kDocPoint;

// The fixture gives a test an area with an empty object list and wide document bounds, and the
// tests then drive the editing state through calls and read back fields, object flags and pixels.
// A selection lives in two places, a flag on the object and a group held by the area. Tests
// therefore set flags first and call RebuildSelection before anything that works from the group.
// Objects go from creation through AppendObjectWithId into area()->objects, which TearDown frees
// with the document; what is never appended, the test disposes itself.
class ChartAreaStateTest : public chart::test::ChartDocumentDrawingTest {
 protected:
  // The base fixture comes first because it supplies the area. The list must exist before AddRect
  // can append to it, and the bounds, 1000 points each way from the origin, leave room for the
  // boxes and for moved copies.
  void SetUp() override {
    ChartDocumentDrawingTest::SetUp();
    platform::sim::ResetWindows();
    ASSERT_EQ(NewObjectArray(area(), 0, &area()->objects), noErr);
    area()->docBounds = DocBox(1000, -1000, -1000, 1000);
  }
  // The document is freed before the base class takes the area down, since DisposeDocumentData
  // works through the area. The undo record has its own handle and is released separately, after
  // the document data.
  void TearDown() override {
    DisposeDocumentData(area());
    ChartDisposeHandle(&area()->undo.record);
    ChartDocumentDrawingTest::TearDown();
  }
  // A rectangle of the document (points, y up), given an id.
  Handle AddRect(SInt32 top, SInt32 left, SInt32 bottom, SInt32 right) {
    // EXPECT is used rather than ASSERT because a fatal assertion returns without a value, which a
    // function returning a Handle cannot do. After a successful append the document owns the
    // object, so callers must not dispose it while it is still in the list.
    Handle object = nullptr;
    EXPECT_EQ(NewRectObject(area(), DocBox(top, left, bottom, right), 0, &object), noErr);
    EXPECT_EQ(AppendObjectWithId(area(), object), noErr);
    return object;
  }
  // Reads the members of the selection group, whereas IsSelected reads the object's own flag.
  // Tests that check both show that the group and the flags agree.
  std::vector<Handle> Selected() {
    std::vector<Handle> out;
    Handle list = ChartSelectionList(area());
    for (SInt16 i = 0; i < ObjectArrayCount(list); ++i) out.push_back(ObjectArrayAt(list, i));
    return out;
  }
  // The frame as the picture stores it (big-endian after the size word).
  static Rect Frame(PicHandle picture) {
    const auto* b = reinterpret_cast<const UInt8*>(*picture);
    // The two-byte size word is skipped, then four words follow in the order top, left, bottom,
    // right: at(1), the left edge, reads bytes 4 and 5. Going through ReadBE16 keeps the result
    // independent of the host's byte order.
    auto at = [b](int i) { return SInt16(platform::ReadBE16(b + 2 + 2 * i)); };
    return Rect{at(0), at(1), at(2), at(3)};
  }
  static bool IsSelected(Handle object) { return (ObjectFlags(object) & kChartObjSelected) != 0; }
};

TEST_F(ChartAreaStateTest, ANewAreasDocumentIsThreePagesWideAndTwoHighWithTheViewAtItsTopLeft) {
  struct Case {
    UInt8 ownWindow;
    SInt16 scrollBarWidth;
  };
  // The scroll bar width depends on who owns the window: 13 pixels when ownWindow is 0 and 16 when
  // it is 1.
  for (const Case c : {Case{0, 13}, Case{1, 16}}) {
    SCOPED_TRACE(int(c.ownWindow));
    // InitAreaDefaults sets up a fresh document, so the old one is freed first. Otherwise the
    // fixture's object list, and on the second pass the first pass's document, would be lost.
    DisposeDocumentData(area());
    area()->mode = kChartAreaPrinted;  // no print record: the default page
    area()->ownWindow = c.ownWindow;
    ASSERT_EQ(InitAreaDefaults(Rect{0, 0, 200, 300}, area()), noErr);
    const SInt32 w = 576 * kDocPoint;
    const SInt32 h = 756 * kDocPoint;
    EXPECT_EQ(area()->pageWidth, w);
    EXPECT_EQ(area()->pageHeight, h);
    // Heights run from h down to -h, two pages, and widths from 5w to 8w, three pages. With y
    // pointing up, the top left corner is (5w, h), which is where the view's origin must be.
    EXPECT_EQ(area()->docBounds.top, h);
    EXPECT_EQ(area()->docBounds.left, 5 * w);
    EXPECT_EQ(area()->docBounds.bottom, -h);
    EXPECT_EQ(area()->docBounds.right, 8 * w);
    SInt32 x = 0;
    SInt32 y = 0;
    ChartGetDocOrigin(area(), &x, &y);
    EXPECT_EQ(x, 5 * w);
    EXPECT_EQ(y, h);
    EXPECT_EQ(area()->scrollBarWidth, c.scrollBarWidth);
    EXPECT_EQ(area()->printRecord, nullptr);
    EXPECT_EQ(area()->selection, nullptr);
    EXPECT_EQ(ObjectArrayCount(area()->objects), 0);
    // The counter is incremented before use, so 0 here means that the first object gets id 1.
    EXPECT_EQ(area()->nextObjectId, 0);
    EXPECT_EQ(area()->lastClickX, SInt32(0x80000000));
    EXPECT_EQ(area()->undo.kind, 0);
    EXPECT_EQ(area()->undo.flag, 1);
    EXPECT_EQ(area()->handleStyle, 2);
    EXPECT_EQ(area()->currentTool, 0);
    EXPECT_EQ(area()->coords.gridStep, 1024);
    EXPECT_EQ(area()->liveData, 1);
  }
}

TEST_F(ChartAreaStateTest, ANewAreaLoadsItsFillAndPenPatternsFromTheApplication) {
  const char* resources = std::getenv("Q7_RESOURCE_FILE");
  ASSERT_NE(resources, nullptr);
  // The file must be open while InitAreaDefaults runs, because that call fetches the patterns. It
  // is closed before the checks, which therefore only pass if the area holds its own copies.
  const SInt16 file = platform::OpenResFileAtPath(resources, fsRdPerm);
  ASSERT_GT(file, 0);
  DisposeDocumentData(area());
  area()->mode = kChartAreaPrinted;
  ASSERT_EQ(InitAreaDefaults(Rect{0, 0, 200, 300}, area()), noErr);
  CloseResFile(file);
  // Index 1 solid black, 4 grey, 33 the last ("scales").
  struct Case {
    int index;
    UInt8 first;
    UInt8 last;
  };
  for (const Case c : {Case{1, 0xFF, 0xFF}, Case{4, 0xAA, 0x55}, Case{33, 0x80, 0xE3}}) {
    SCOPED_TRACE(c.index);
    // Patterns are 8 bytes each and the index counts from 1: index 4 starts 24 bytes into the
    // table and index 33 starts at 256. The first and last bytes are compared, which also catches
    // a table shifted by a byte or a whole pattern.
    const Size fill = chartset::kFillPatterns + Size(c.index - 1) * 8;
    EXPECT_EQ(AreaSetting8(area(), fill), c.first);
    EXPECT_EQ(AreaSetting8(area(), fill + 7), c.last);
    EXPECT_EQ(area()->penPatterns[c.index - 1][0], c.first);
    EXPECT_EQ(area()->penPatterns[c.index - 1][7], c.last);
  }
}

TEST_F(ChartAreaStateTest, PageMarginsAreThePapersOverhangOnEachSide) {
  // The default page: paper (-18, -18, 774, 594) around page (0, 0, 756, 576).
  SInt16 margins[4] = {-1, -1, -1, -1};
  PageMargins(area(), margins, nullptr);
  // Each margin is the distance between matching edges: left and top are 0 - (-18), right is 594 -
  // 576, and bottom is 774 - 756.
  EXPECT_EQ(margins[0], 18);  // left
  EXPECT_EQ(margins[1], 18);  // top
  EXPECT_EQ(margins[2], 18);  // right
  EXPECT_EQ(margins[3], 18);  // bottom
}

TEST_F(ChartAreaStateTest, NewObjectsTakeTheAreasDefaultsByKind) {
  area()->mode = kChartAreaPrinted;
  DisposeDocumentData(area());
  ASSERT_EQ(InitAreaDefaults(Rect{0, 0, 200, 300}, area()), noErr);
  struct Case {
    const char* what;
    SInt32 radius;  // of the rectangle made; -1 makes a line
    SInt32 radiusAfter;
  };
  // The radius given at creation selects the case. Zero stays square after the defaults are
  // applied, while a nonzero radius such as 4096 is replaced by the area's own 20480. A line has
  // no corner or fill checks and is tested on its arrow fields instead.
  for (const Case c :
       {Case{"rectangle", 0, 0}, Case{"rounded rectangle", 4096, 20480}, Case{"line", -1, 0}}) {
    SCOPED_TRACE(c.what);
    Handle object = nullptr;
    if (c.radius >= 0) {
      ASSERT_EQ(NewRectObject(area(), DocBox(10, 0, 0, 10), c.radius, &object), noErr);
    } else {
      ASSERT_EQ(NewChartObject(area(), kChartLineObject, &object), noErr);
    }
    ApplyDefaultsToObject(area(), object);
    const ChartPen pen = ObjGetPen(object, chartobj::kPen);
    EXPECT_EQ(pen.paint.kind, 1);
    EXPECT_EQ(pen.paint.Shade(), 10000);
    EXPECT_EQ(pen.width, 256);
    if (c.radius >= 0) {
      const ChartPaint fill = ObjGetPaint(object, chartobj::kFill);
      EXPECT_EQ(fill.kind, 1);
      EXPECT_EQ(fill.Shade(), 0);
      EXPECT_EQ(ObjGet32(object, chartobj::kCornerRadius), c.radiusAfter);
    } else {
      EXPECT_EQ(ObjGet8(object, chartobj::kArrowStyle), 1);
      EXPECT_EQ(ObjGet8(object, chartobj::kArrowEnds), 0);
    }
    // The object was never appended to the document, so the test still owns it and must free it on
    // every pass.
    DisposeChartObject(area(), &object);
  }
}

TEST_F(ChartAreaStateTest, MarqueeSelectsByModeActionAndExclusivity) {
  // inside: wholly in the marquee; across: straddles its edge; outside;
  // hidden: inside but hidden.
  Handle inside = AddRect(40, 10, 20, 30);
  Handle across = AddRect(40, 80, 20, 120);
  Handle outside = AddRect(40, 200, 20, 220);
  Handle hidden = AddRect(40, 40, 20, 60);
  // The bool tells whether the object is shown, so false hides it; the Select All test passes true
  // to bring one back.
  SetObjectHidden(area(), false, hidden);
  // The marquee covers x from 0 to 100 and y from 10 to 50. The box at 10 to 30 lies inside it,
  // the one at 80 to 120 crosses its right edge, and the one at 200 to 220 misses it.
  const ChartDocRect marquee = DocBox(50, 0, 10, 100);
  struct Case {
    const char* what;
    SInt16 mode;
    bool exclusive;
    SInt16 action;
    std::vector<Handle> before;
    std::vector<Handle> after;
  };
  // Toggle starts with `inside` selected and touches `inside` and `across`, so the first goes off
  // and the second on. Deselect touches the same two but leaves `outside` alone, as it is not
  // exclusive. Action 3 lies beyond the named actions and changes no selection.
  const Case cases[] = {
      {"inside only, exclusive",
       kChartMarqueeInside,
       true,
       kChartMarqueeSelect,
       {outside},
       {inside}},
      {"inside only, kept",
       kChartMarqueeInside,
       false,
       kChartMarqueeSelect,
       {outside},
       {inside, outside}},
      {"touching", kChartMarqueeTouch, true, kChartMarqueeSelect, {}, {inside, across}},
      {"toggle", kChartMarqueeTouch, false, kChartMarqueeToggle, {inside}, {across}},
      {"deselect", kChartMarqueeTouch, false, kChartMarqueeDeselect, {inside, outside}, {outside}},
      {"keep", kChartMarqueeTouch, false, 3, {across}, {across}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both the group and the flags are cleared so that no case inherits the previous one's
    // selection. The starting flags are then set, and RebuildSelection derives the group from
    // them.
    DeselectAll(area());
    SetObjectsSelected(area(), false, area()->objects);
    for (Handle h : c.before) SetObjectSelected(area(), true, h);
    RebuildSelection(area());
    SelectInRect(area(), c.mode, c.exclusive, c.action, marquee);
    // `hidden` is checked too, although it appears in no expected list: lying inside the marquee
    // is not enough to select it.
    for (Handle h : {inside, across, outside, hidden}) {
      const bool want = std::find(c.after.begin(), c.after.end(), h) != c.after.end();
      EXPECT_EQ(IsSelected(h), want);
    }
    // The selection group lists them in drawing order.
    std::vector<Handle> expected;
    // The loop follows the order in which the objects were appended, not the order of c.after,
    // because the former is the drawing order the group must keep.
    for (Handle h : {inside, across, outside}) {
      if (std::find(c.after.begin(), c.after.end(), h) != c.after.end()) expected.push_back(h);
    }
    EXPECT_EQ(Selected(), expected);
  }
}

TEST_F(ChartAreaStateTest, SelectAllLeavesOutWhatCannotBeSelected) {
  SelectAll(area());  // an empty drawing
  // With nothing to select there is no group at all, rather than a group with an empty list.
  EXPECT_EQ(area()->selection, nullptr);
  Handle a = AddRect(10, 0, 0, 10);
  Handle hidden = AddRect(10, 20, 0, 30);
  Handle b = AddRect(10, 40, 0, 50);
  SetObjectHidden(area(), false, hidden);
  SelectAll(area());
  EXPECT_EQ(Selected(), (std::vector<Handle>{a, b}));
  EXPECT_FALSE(IsSelected(hidden));
  // Everything selectable: the group holds a copy of the whole list.
  SetObjectHidden(area(), true, hidden);
  SelectAll(area());
  EXPECT_EQ(Selected(), (std::vector<Handle>{a, hidden, b}));
  // The group needs a list block of its own. If it shared the document's, getting rid of the
  // selection could take the document's list with it.
  EXPECT_NE(ChartSelectionList(area()), area()->objects);
  DeselectAll(area());
  EXPECT_EQ(area()->selection, nullptr);
  for (Handle h : {a, hidden, b}) EXPECT_FALSE(IsSelected(h));
}

TEST_F(ChartAreaStateTest, IdsContinueAfterTheHighestGivenAlsoAfterDeletions) {
  Handle first = AddRect(10, 0, 0, 10);
  Handle second = AddRect(10, 20, 0, 30);
  EXPECT_EQ(ObjectId(first), 1);
  EXPECT_EQ(ObjectId(second), 2);
  // A pasted group of a group and a rectangle: every member at every depth
  // gets an id, after the ones given so far, although both were deleted.
  SetObjectArrayAt(area()->objects, 0, nullptr);
  SetObjectArrayAt(area()->objects, 1, nullptr);
  CompactObjectArray(area(), area()->objects);
  DisposeChartObject(area(), &first);
  DisposeChartObject(area(), &second);
  Handle inner = nullptr;
  Handle innerRect = nullptr;
  Handle rect = nullptr;
  ASSERT_EQ(NewRectObject(area(), DocBox(10, 0, 0, 10), 0, &innerRect), noErr);
  ASSERT_EQ(NewRectObject(area(), DocBox(10, 20, 0, 30), 0, &rect), noErr);
  Handle innerMembers = nullptr;
  ASSERT_EQ(NewObjectArray(area(), 1, &innerMembers), noErr);
  // The array was made with one slot, which is filled by index; NewGroupObject then takes the
  // member list. The tree built here is outer, holding inner and rect, with innerRect inside
  // inner.
  SetObjectArrayAt(innerMembers, 0, innerRect);
  ASSERT_EQ(NewGroupObject(area(), innerMembers, &inner), noErr);
  Handle outerMembers = nullptr;
  ASSERT_EQ(NewObjectArray(area(), 2, &outerMembers), noErr);
  SetObjectArrayAt(outerMembers, 0, inner);
  SetObjectArrayAt(outerMembers, 1, rect);
  Handle outer = nullptr;
  ASSERT_EQ(NewGroupObject(area(), outerMembers, &outer), noErr);
  ASSERT_EQ(AppendObjectWithId(area(), outer), noErr);
  // Numbering goes depth first, with a group ahead of its members: outer 3, then inner 4 and its
  // innerRect 5, and only then rect 6. The counter continues from 2 even though the objects with
  // ids 1 and 2 are gone.
  EXPECT_EQ(ObjectId(outer), 3);
  EXPECT_EQ(ObjectId(inner), 4);
  EXPECT_EQ(ObjectId(innerRect), 5);
  EXPECT_EQ(ObjectId(rect), 6);
  EXPECT_EQ(area()->nextObjectId, 6);
}

TEST_F(ChartAreaStateTest, AnAreaThatGaveEveryIdTakesNoMoreObjects) {
  // One id is left. The first append raises the counter to the largest SInt32, and a second would
  // overflow it, so that one must be refused.
  area()->nextObjectId = std::numeric_limits<SInt32>::max() - 1;
  Handle fits = AddRect(10, 0, 0, 10);
  EXPECT_EQ(ObjectId(fits), std::numeric_limits<SInt32>::max());
  Handle refused = nullptr;
  ASSERT_EQ(NewRectObject(area(), DocBox(10, 0, 0, 10), 0, &refused), noErr);
  // A refused append leaves the object untouched and with the caller: the list keeps its one
  // entry, the object's id stays 0, and the test disposes it below.
  EXPECT_EQ(AppendObjectWithId(area(), refused), kChartTooManyObjects);
  EXPECT_EQ(ObjectArrayCount(area()->objects), 1);
  EXPECT_EQ(ObjectId(refused), 0);
  DisposeChartObject(area(), &refused);
}

TEST_F(ChartAreaStateTest, DisposingTheDocumentFreesEverythingItOwns) {
  // The count is taken after SetUp, so it already includes the empty object list, but none of the
  // objects and blocks made below.
  const SInt32 before = platform::sim::LiveHandleCount();
  AddRect(10, 0, 0, 10);
  AddRect(10, 20, 0, 30);
  SelectAll(area());
  area()->zoomHistory = NewHandle(8);
  area()->defaultSeriesFills = NewHandle(4);
  area()->printRecord = NewHandle(120);
  DisposeDocumentData(area());
  EXPECT_EQ(area()->objects, nullptr);
  EXPECT_EQ(area()->selection, nullptr);
  EXPECT_EQ(area()->zoomHistory, nullptr);
  EXPECT_EQ(area()->defaultSeriesFills, nullptr);
  EXPECT_EQ(area()->printRecord, nullptr);
  // The object list made before the count went with the rest.
  EXPECT_EQ(platform::sim::LiveHandleCount(), before - 1);
}

TEST_F(ChartAreaStateTest, SelectionHandlesDrawnTwiceEraseThemselvesAndOnlyInAnActiveArea) {
  // Pixel (0, 0) is the document point (0, 64 points): a box in the
  // world's middle.
  Handle rect = AddRect(40, 20, 20, 60);
  // Handles are drawn for the selection, so the flag alone would not do; the group has to be
  // rebuilt as well.
  SetObjectSelected(area(), true, rect);
  RebuildSelection(area());
  // Counts pure black pixels in the top left 96 by 64 of the current port. At one pixel a point
  // the box covers columns 20 to 60 and rows 24 to 44, well inside. The rectangle itself is never
  // drawn, so black pixels can only come from its handles.
  const auto blackPixels = [] {
    int n = 0;
    for (SInt16 y = 0; y < 64; ++y)
      for (SInt16 x = 0; x < 96; ++x) {
        RGBColor c;
        GetCPixel(x, y, &c);
        if (c.red == 0 && c.green == 0 && c.blue == 0) ++n;
      }
    return n;
  };
  area()->active = 0;
  DrawAreaSelectionHandles(area());
  EXPECT_EQ(blackPixels(), 0);
  area()->active = 1;
  DrawAreaSelectionHandles(area());
  EXPECT_GT(blackPixels(), 0);
  DrawAreaSelectionHandles(area());
  EXPECT_EQ(blackPixels(), 0);
}

TEST_F(ChartAreaStateTest, OneChartPartIsSelectedAtATimeAndAMarqueeTakesItAway) {
  Handle charts[2] = {};
  for (int i = 0; i < 2; ++i) {
    ChartRecordHandle record = nullptr;
    ASSERT_EQ(NewSampleChart(area(), 1, Rect{0, 0, 100, 200}, &record), noErr);
    // The chart record becomes the object's data handle, which is how `part` reads the selected
    // part back. The charts stand side by side, at x 0 to 50 and 60 to 110.
    ASSERT_EQ(NewChartGraphObject(area(), DocBox(40, i * 60, 0, i * 60 + 50),
                                  reinterpret_cast<Handle>(record), &charts[i]),
              noErr);
    ASSERT_EQ(AppendObjectWithId(area(), charts[i]), noErr);
  }
  const auto part = [](Handle chart) {
    return ChartGet32(reinterpret_cast<ChartRecordHandle>(ObjectData(chart)), chartrec::kSelection);
  };
  SetChartPart(area(), 5, charts[0]);
  EXPECT_EQ(part(charts[0]), 5);
  EXPECT_EQ(area()->chartPart, 5);
  SetChartPart(area(), 3, charts[1]);
  // Choosing a part in the second chart resets the first one's to 0; the area remembers a single
  // part and the chart it belongs to.
  EXPECT_EQ(part(charts[0]), 0);
  EXPECT_EQ(part(charts[1]), 3);
  EXPECT_EQ(area()->chartPartObject, charts[1]);
  // The chart with the part is selected; a marquee elsewhere first takes
  // the part and the chart's selection away.
  SetObjectSelected(area(), true, charts[1]);
  // The rectangle spans x -10 to 55 and so holds only the first chart, whose top and bottom lie
  // exactly on its edges and still count as inside. The call is not exclusive, yet the second
  // chart loses its selection, because removing its part deselects it too.
  SelectInRect(area(), kChartMarqueeInside, false, kChartMarqueeSelect, DocBox(40, -10, 0, 55));
  EXPECT_EQ(part(charts[1]), 0);
  EXPECT_EQ(area()->chartPartObject, nullptr);
  EXPECT_FALSE(IsSelected(charts[1]));
  EXPECT_EQ(Selected(), (std::vector<Handle>{charts[0]}));
}

TEST_F(ChartAreaStateTest, ClosingTheAreasWindowDisposesItWithTheDocument) {
  AddRect(10, 0, 0, 10);
  const Rect bounds{40, 40, 240, 340};
  // The title is a Pascal string whose first byte, \004, is the length of "Edit".
  area()->editWindow = NewCWindow(nullptr, &bounds, reinterpret_cast<const UInt8*>("\004Edit"),
                                  true, 0, nullptr, false, 0);
  // The pointer is kept because CloseAreaWindow clears the area's field, and the test still has to
  // ask whether that window is valid.
  WindowRef window = area()->editWindow;
  ASSERT_NE(window, nullptr);
  CloseAreaWindow(area());
  EXPECT_EQ(area()->editWindow, nullptr);
  EXPECT_EQ(area()->objects, nullptr);
  EXPECT_FALSE(IsValidWindowPtr(window));
  // Nothing left to close: a second call changes nothing.
  CloseAreaWindow(area());
}

TEST_F(ChartAreaStateTest, PreparingAnAreaRecordsTheKeyboardScriptOnlyWithSeveralScripts) {
  ChartPrepareArea(nullptr);  // nothing for no area
  struct Case {
    SInt16 enabledScripts;
    SInt16 keyScript;  // the Roman script (0) is the keyboard's here
  };
  // With one script enabled the stored 7 stays as it was; with two it is replaced by the
  // keyboard's script, 0.
  for (const Case c : {Case{1, 7}, Case{2, 0}}) {
    SCOPED_TRACE(c.enabledScripts);
    globals_->enabledScripts = c.enabledScripts;
    area()->keyScript = 7;
    // Preparing an area must not move its origin, so a recognisable one is set first and read back
    // afterwards.
    ChartSetOrigin(area(), 12, 34);
    ChartPrepareArea(area());
    EXPECT_EQ(area()->keyScript, c.keyScript);
    SInt16 h = 0;
    SInt16 v = 0;
    ChartGetOrigin(area(), &h, &v);
    EXPECT_EQ(h, 12);
    EXPECT_EQ(v, 34);
  }
}

// ---------------------------------------------------------------------------
// Selection access and tools

TEST_F(ChartAreaStateTest, SettingTheSelectionRecordsSelectionChangedUnlessTheMethodKeepsTheCode) {
  struct Case {
    SInt16 pending;
    SInt32 mask;
    SInt16 after;
  };
  // Code n is protected by mask bit n - 1: code 6 survives with bit 5 set, but bit 4 belongs to
  // code 5 and lets 11 replace it. A negative code stays even with an empty mask. Code 40 would
  // need bit 39, which a 32-bit mask lacks, so it is replaced although the mask is all ones.
  for (const Case c : {Case{0, 0, 11}, Case{6, 0, 11}, Case{6, 1 << 5, 6}, Case{6, 1 << 4, 11},
                       Case{-1, 0, -1}, Case{40, -1, 11}}) {
    SCOPED_TRACE(testing::Message() << c.pending << " " << c.mask);
    area()->eventCode = c.pending;
    area()->eventMask = c.mask;
    area()->refreshPending = 0;
    area()->menusChanged = 0;
    // Setting the selection, even to none, ends a duplicate in progress, so the next copy does not
    // repeat the old step.
    area()->pasteOffset.active = 1;
    ChartSetSelectionObject(area(), nullptr);
    EXPECT_EQ(area()->eventCode, c.after);
    EXPECT_EQ(area()->refreshPending, 1);
    EXPECT_EQ(area()->menusChanged, 1);
    EXPECT_EQ(area()->pasteOffset.active, 0);
  }
}

TEST_F(ChartAreaStateTest, ToolsOutsideZeroToSixChangeNothing) {
  Handle prototype = NewHandle(4);
  globals_->tools[4].subtype = 0xFF;  // a signed byte: -1
  globals_->tools[4].prototype = prototype;
  struct Case {
    SInt16 tool;
    SInt16 current;
    UInt8 sticky;
  };
  // A valid tool becomes current and clears the sticky setting. 7 and -1 are out of range and
  // leave both the tool 2 and the sticky 1 set at the start of each pass.
  for (const Case c : {Case{4, 4, 0}, Case{7, 2, 1}, Case{-1, 2, 1}, Case{0, 0, 0}}) {
    SCOPED_TRACE(c.tool);
    area()->currentTool = 2;
    SetAreaSetting8(area(), chartset::kToolSticky, 1);
    ChartSetTool(area(), c.tool);
    EXPECT_EQ(area()->currentTool, c.current);
    EXPECT_EQ(AreaSetting8(area(), chartset::kToolSticky), c.sticky);
  }
  // The loop ended on tool 0, so tool 4 is chosen again before its creation mode and template are
  // read.
  ChartSetTool(area(), 4);
  EXPECT_EQ(ChartToolCreationMode(area()), -1);
  EXPECT_EQ(ChartToolTemplate(area()), prototype);
  // The table entry is cleared before the handle is freed, so the shared globals do not keep a
  // dangling handle.
  globals_->tools[4].prototype = nullptr;
  DisposeHandle(prototype);
}

TEST_F(ChartAreaStateTest, TheSingleSelectedObjectIsNoneWithTwoOrAGroupNotAllowed) {
  Handle a = AddRect(10, 0, 0, 10);
  Handle b = AddRect(10, 20, 0, 30);
  EXPECT_EQ(ChartSingleSelectedObject(area(), true), nullptr);
  SetObjectSelected(area(), true, a);
  RebuildSelection(area());
  EXPECT_EQ(ChartSingleSelectedObject(area(), false), a);
  SetObjectSelected(area(), true, b);
  RebuildSelection(area());
  EXPECT_EQ(ChartSingleSelectedObject(area(), true), nullptr);
  // One group selected.
  Handle members = nullptr;
  // A group without members is enough, because only the object's kind matters to the check.
  ASSERT_EQ(NewObjectArray(area(), 0, &members), noErr);
  Handle group = nullptr;
  ASSERT_EQ(NewGroupObject(area(), members, &group), noErr);
  ASSERT_EQ(AppendObjectWithId(area(), group), noErr);
  DeselectAll(area());
  // The flags of both rectangles have to be off before the group's is set, or RebuildSelection
  // would collect three objects and the answer would be nil for another reason.
  SetObjectsSelected(area(), false, area()->objects);
  SetObjectSelected(area(), true, group);
  RebuildSelection(area());
  EXPECT_EQ(ChartSingleSelectedObject(area(), false), nullptr);
  EXPECT_EQ(ChartSingleSelectedObject(area(), true), group);
}

// ---------------------------------------------------------------------------
// Duplicate

TEST_F(ChartAreaStateTest, DuplicatingMovesTheCopyTenPixelsAndRepeatsTheLastStep) {
  Handle source = AddRect(100, 0, 80, 20);
  SetObjectSelected(area(), true, source);
  RebuildSelection(area());
  ASSERT_EQ(ChartDuplicateSelection(area()), noErr);
  ASSERT_EQ(ObjectArrayCount(area()->objects), 2);
  Handle copy = ObjectArrayAt(area()->objects, 1);
  ChartDocRect box;
  ObjectBounds(area(), &box, copy);
  // Ten pixels are ten points here. The copy goes right from 0 to 10 and, as y points up, down
  // from 100 to 90.
  EXPECT_EQ(box.left, 10 * kDocPoint);
  EXPECT_EQ(box.top, 90 * kDocPoint);
  EXPECT_EQ(ObjectId(copy), 2);
  EXPECT_FALSE(IsSelected(source));
  EXPECT_EQ(Selected(), (std::vector<Handle>{copy}));
  EXPECT_EQ(area()->pasteOffset.active, 1);
  // The user drags the copy 5 points further right while the duplicate is
  // in progress (the move adds it to the remembered step): the next
  // duplicate lands the same step away again.
  area()->pasteOffset.h += 5 * kDocPoint;
  OffsetObject(area(), 5 * kDocPoint, 0, copy);
  ASSERT_EQ(ChartDuplicateSelection(area()), noErr);
  Handle second = ObjectArrayAt(area()->objects, 2);
  ObjectBounds(area(), &box, second);
  EXPECT_EQ(box.left, 30 * kDocPoint);
  EXPECT_EQ(box.top, 80 * kDocPoint);
  EXPECT_EQ(platform::sim::BeepCount(), 0);
}

TEST_F(ChartAreaStateTest, ACopyThatWouldLeaveThePageLandsOverItsSourceWithOneBeep) {
  // The object sits in the page's bottom-right corner: 10 pixels right and
  // down leaves the page.
  area()->docBounds = DocBox(100, 0, 0, 100);
  Handle source = AddRect(1, 99, 0, 100);
  // The bounds are written straight into the object, putting it at x 100 to 101 and y 0 to 1.
  // Moved by ten points it would cover x 110 to 111 and y -10 to -9, wholly outside the document
  // bounds of 0 to 100.
  ObjSetDocRect(source, chartobj::kBounds, ChartDocRect{1024, 100 * kDocPoint, 0, 101 * kDocPoint});
  SetObjectSelected(area(), true, source);
  RebuildSelection(area());
  const int beeps = platform::sim::BeepCount();
  // Not being able to offset the copy is no error: the call still succeeds, and the beep is the
  // only sign. Beeps are compared as a difference so that earlier ones do not matter.
  ASSERT_EQ(ChartDuplicateSelection(area()), noErr);
  Handle copy = ObjectArrayAt(area()->objects, 1);
  ChartDocRect a;
  ChartDocRect b;
  ObjectBounds(area(), &a, source);
  ObjectBounds(area(), &b, copy);
  EXPECT_TRUE(ChartEqualDocRects(a, b));
  EXPECT_EQ(platform::sim::BeepCount() - beeps, 1);
}

TEST_F(ChartAreaStateTest, UndoingADuplicateTakesTheCopiesOutOfTheDocument) {
  Handle source = AddRect(100, 0, 80, 20);
  SetObjectSelected(area(), true, source);
  RebuildSelection(area());
  ASSERT_EQ(ChartDuplicateSelection(area()), noErr);
  EXPECT_EQ(area()->undo.kind, 1);
  EXPECT_EQ(ObjectArrayCount(area()->objects), 2);
  UndoLastEdit(area());
  EXPECT_EQ(ObjectArrayCount(area()->objects), 1);
  // The same call goes both ways: after an undo it puts the copy back, so the count returns to 2.
  UndoLastEdit(area());  // redo
  EXPECT_EQ(ObjectArrayCount(area()->objects), 2);
}

TEST_F(ChartAreaStateTest, NothingToDuplicateWithoutASelection) {
  // An empty selection counts as success with nothing done, not as an error.
  EXPECT_EQ(ChartDuplicateSelection(area()), noErr);
  EXPECT_EQ(ObjectArrayCount(area()->objects), 0);
}

// ---------------------------------------------------------------------------
// The objects' picture

TEST_F(ChartAreaStateTest, TheObjectsPictureFrameIsTheirInkOrTheirBoundsWithAMargin) {
  Handle rect = AddRect(40, 10, 20, 30);
  ChartPen pen;
  pen.paint.kind = 1;
  pen.paint.SetShade(10000);
  pen.width = 1024;
  ObjSetPen(rect, chartobj::kPen, pen);
  // This is a copy, not a reference. Recording needs coordinates of its own, and the comparison
  // further down shows that the area gets its zoom and origins back.
  const ChartAreaCoordinates before = area()->coords;
  PicHandle trimmed = nullptr;
  ASSERT_EQ(RecordObjectsPicture(area(), area()->objects, &trimmed, true), noErr);
  PicHandle framed = nullptr;
  ASSERT_EQ(RecordObjectsPicture(area(), area()->objects, &framed, false), noErr);
  const Rect ink = Frame(trimmed);
  const Rect margin = Frame(framed);
  // 20 x 20 points at 100 %: the ink is the 21 x 21 frame's pixels or less,
  // the untrimmed frame 5 pixels beyond the bounds on each side.
  EXPECT_EQ(margin.right - margin.left, 21 + 10);
  EXPECT_EQ(margin.bottom - margin.top, 21 + 10);
  EXPECT_GE(ink.left, margin.left + 5);
  EXPECT_LE(ink.right, margin.right - 5);
  EXPECT_GT(ink.right - ink.left, 15);
  EXPECT_EQ(area()->coords.zoom, before.zoom);
  EXPECT_EQ(area()->coords.docOriginX, before.docOriginX);
  EXPECT_EQ(area()->coords.pixelOriginH, before.pixelOriginH);
  KillPicture(trimmed);
  KillPicture(framed);
  // An empty list gives a picture that draws nothing.
  Handle empty = nullptr;
  ASSERT_EQ(NewObjectArray(area(), 0, &empty), noErr);
  PicHandle nothing = nullptr;
  ASSERT_EQ(RecordObjectsPicture(area(), empty, &nothing, true), noErr);
  // With no ink to measure, the frame is still one pixel wide rather than empty.
  EXPECT_EQ(Frame(nothing).right - Frame(nothing).left, 1);
  KillPicture(nothing);
  ChartDisposeHandle(&empty);
}

}  // namespace
}  // namespace chart_area_state_test
