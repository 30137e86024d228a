/*
 * Exercises the scroller through a real form context and window, with simulated mouse input and a
 * recording of every scroll. The fixture builds one form whose page is larger than its visible
 * area, so both bars have a range to move in. Each test makes the bars with MakeBars, acts through
 * the context or the scroller, and then compares the context's offsets with the bars' values.
 * TearDown checks that no scroller or record id is left registered, so a leaked reference fails
 * whichever test caused it.
 */
#include "forms/runtime/ui/VFormScroller.h"

#include <gtest/gtest.h>

#include <vector>

#include "forms/runtime/FormLayoutServices.h"
#include "forms/runtime/FormLookServices.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormSlotRegistry.h"
#include "forms/runtime/FormsRuntimeState.h"
#include "forms/runtime/ui/FormObjectFactory.h"
#include "forms/runtime/ui/FormTestSupport.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/system/KeyCodes.h"
#include "framework/ui/WindowRects.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VKeySwitch.h"
#include "framework/ui/views/ViewsTestFixture.h"
#include "platform/Events.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/QuickDraw.h"
#include "shell/ProcessTable.h"
#include "shell/ui/AppWindows.h"
#include "shell/ui/WindowList.h"
#include "shell/ui/WindowUpdates.h"

namespace forms {
namespace {

using test::BuildForm;
using test::Obj;

// A context whose line steps a test chooses, recording every scroll with
// the depth of control tracking at that moment.
class SteppedContext : public VFormContext {
 public:
  // Built without a form; SetUp fills in the area, the form and the window afterwards.
  SteppedContext() : VFormContext(nullptr, false) {}
  SInt16 GetScrollStepH() override { return stepH; }
  SInt16 GetScrollStepV() override { return stepV; }
  void Scrolled(SInt32 dx, SInt32 dy, bool redrawNow) override {
    // Recorded before the base class acts, so the entry holds the tracking depth at the time of
    // the call.
    scrolls.push_back({dx, dy, redrawNow, shell::AppWindows().controlTracking});
    VFormContext::Scrolled(dx, dy, redrawNow);
  }
  struct Scroll {
    SInt32 dx, dy;
    bool redrawNow;
    SInt32 trackingDepth;
  };
  // Both steps are 10 unless a test changes them, which makes expected offsets easy to work out:
  // three wheel steps are 30.
  SInt16 stepH = 10, stepV = 10;
  std::vector<Scroll> scrolls;
};

// Paints part 0 only and leaves any other part untouched, which keeps the picture test down to
// flat colours.
void PaintGrey(void*, SInt32 part, const Rect& r) {
  if (part != 0) return;
  const RGBColor grey{0xDDDD, 0xDDDD, 0xDDDD};
  RGBForeColor(&grey);
  PaintRect(&r);
}
// Fills an object's outer bounds with one colour, so the picture shows exactly where an object is
// drawn and cut.
void PaintRed(Handle record) {
  const RGBColor red{0xFFFF, 0, 0};
  RGBForeColor(&red);
  const Rect r = VFormObject::OfRecord(record)->GetOuterBounds(false);
  PaintRect(&r);
}

// A form area of 100 x 80 at (4, 4) in a window of 160 x 120, over a page
// whose objects reach 250 to the right and 300 down.
class FormScrollerTest : public views::test::ViewsTest {
 protected:
  // The runtime and the factory are reset before the drawing services are installed, and the form
  // is built only after both. The window comes last and gets its size before its reference is
  // taken.
  void SetUp() override {
    ViewsTest::SetUp();
    ResetFormsRuntime();
    ResetFormObjectFactory();
    platform::sim::ResetInputState();
    FormLookServices().drawInterfaceRect = PaintGrey;
    FormLayoutServices().drawRectObject = PaintRed;
    context = new SteppedContext;
    context->areaLeft = 4;
    context->areaTop = 4;
    context->areaWidth = 100;
    context->areaHeight = 80;
    // The first page is empty and the second holds both objects, which is why page 1 is made
    // current below. Coordinates run top, left, bottom, right, so "far" sets the extent: 300 down
    // and 250 to the right.
    Handle form = BuildForm({{}, {{"near", 10, 10, 40, 60}, {"far", 260, 200, 300, 250}}});
    FormRecord::resizable::Set(form, 1);
    // No margins: the scroll reaches the objects' extent.
    FormRecord::widthProperty::Set(form, 0);
    FormRecord::heightProperty::Set(form, 0);
    context->BuildFormObjects(form);
    context->form = form;
    context->SetCurrentPage(1);
    context->SetFormWindow(new VFormWindow(nullptr, VWindow::kDocument, false, false, false));
    context->window->ResizeTo(160, 120, false);
    ref = context->window->GetWindowRef();
    // The bar width is asked for and not written as a number, so the expected limits follow the
    // theme.
    w = GetScrollBarWidth();
  }
  void TearDown() override {
    // The context must go before the count below, since it holds a reference to the scroller and
    // the scroller holds a slot id. A test that deleted the context itself has set it to null,
    // which delete accepts.
    delete context;
    platform::sim::ResetInputState();
    ResetFormObjectFactory();
    FormLookServices() = FormLookServicesTable{};
    FormLayoutServices() = FormLayoutServicesTable{};
    EXPECT_EQ(LiveFormSlotCount(), 0) << "a scroller or record id is still live";
    ViewsTest::TearDown();
  }
  // The bars the form wants; the scroll limits follow them.
  VFormScroller* MakeBars(bool horizontal = true) {
    // Mode 2 suppresses the horizontal bar. It stays set on the context, as a later call with true
    // does not reset it, so in a table of cases the ones without that bar go last.
    if (!horizontal) context->hScrollBarMode = 2;
    context->MakeScrollBars(true);
    // Making visible bars leaves an update pending; dropping it lets a test see only the updates
    // its own steps cause.
    shell::DropWindowUpdateRecord(ref);
    return context->scroller;
  }
  // LocalToGlobal works by the current port, so the window's port is set for the conversion and
  // the old one put back.
  Point Global(Point local) {
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortWindowPort(ref);
    LocalToGlobal(&local);
    SetPort(saved);
    return local;
  }
  // The event holds a global point, as Click converts it back to the window's coordinates.
  VClic PressAt(Point local) {
    EventRecord event;
    event.what = mouseDown;
    event.where = Global(local);
    return VClic(event, ref);
  }
  SteppedContext* context = nullptr;
  WindowRef ref = nullptr;
  SInt16 w = 0;
};

TEST_F(FormScrollerTest, BarsLieOutsideTheFormAndTakeTheContextsLimits) {
  EXPECT_TRUE(context->WantsVerticalScrollBar());
  VFormScroller* scroller = MakeBars();
  ASSERT_NE(scroller, nullptr);
  EXPECT_EQ(scroller->window, ref);
  EXPECT_EQ(scroller->GetRefCount(), 1) << "the context holds the only reference";
  ControlRef v = scroller->verticalBar, h = scroller->horizontalBar;
  ASSERT_NE(v, nullptr);
  ASSERT_NE(h, nullptr);
  Rect r;
  GetControlBounds(v, &r);
  // The form covers 4 to 104 across and 4 to 84 down, so the vertical bar starts at 104 and the
  // horizontal one at 84. Neither reaches into the corner between them.
  EXPECT_EQ((std::vector<SInt16>{r.top, r.left, r.bottom, r.right}),
            (std::vector<SInt16>{4, 104, 84, SInt16(104 + w)}));
  GetControlBounds(h, &r);
  EXPECT_EQ((std::vector<SInt16>{r.top, r.left, r.bottom, r.right}),
            (std::vector<SInt16>{84, 4, SInt16(84 + w), 104}));
  EXPECT_EQ(context->GetVScrollBarWidth(), w);
  EXPECT_EQ(context->GetHScrollBarHeight(), w);
  EXPECT_FALSE(context->WantsVerticalScrollBar()) << "the scroller has that bar now";
  // The largest page less the bars' room, less the visible size.
  EXPECT_EQ(context->GetMaxScrollV(), 300 - w - 80);
  // With a bar width of 15, for example, the limits would be 205 down and 135 across.
  EXPECT_EQ(context->GetMaxScrollH(), 250 - w - 100);
  EXPECT_EQ(GetControlMaximum(v), context->GetMaxScrollV());
  EXPECT_EQ(GetControlMaximum(h), context->GetMaxScrollH());
  EXPECT_EQ(GetControlViewSize(v), 80);
  EXPECT_EQ(GetControlViewSize(h), 100);
  // Points are vertical first: 105 across is one pixel inside the vertical bar's left edge.
  EXPECT_TRUE(scroller->HitTest(Point{40, SInt16(105)}));
  EXPECT_FALSE(scroller->HitTest(Point{40, 50})) << "the form itself";

  // The context's own scrolls keep the bar in step only when asked.
  context->SetScrollV(50, true, false);
  EXPECT_EQ(GetControlValue(v), 50);
  context->SetScrollV(60, false, false);
  EXPECT_EQ(GetControlValue(v), 50);
  context->SetScrollH(30, true, false);
  EXPECT_EQ(GetControlValue(h), 30);

  // Dropping the scroller disposes the bars and redraws where they were.
  context->SetScroller(nullptr);
  EXPECT_FALSE(IsValidControlHandle(v));
  EXPECT_FALSE(IsValidControlHandle(h));
  EXPECT_TRUE(shell::WindowHasPendingUpdate(ref));
  EXPECT_EQ(context->GetVScrollBarWidth(), 0);
}

TEST_F(FormScrollerTest, NoBarsWithoutAWindowOrWhenTheFormAllowsNone) {
  struct Case {
    const char* what;
    bool window;
    UInt8 resizable;
    UInt8 hMode, vMode;
    bool vertical, horizontal;
  };
  // With mode 0 a bar appears because the page is larger than the area. Mode 2 suppresses it, and
  // mode 1 does not bring it back on a form that is not resizable. The row without a window has to
  // be last, because the window is not restored.
  const Case cases[] = {
      {"both wanted", true, 1, 0, 0, true, true},
      {"the horizontal bar hidden", true, 1, 2, 0, true, false},
      {"both asked for by mode", true, 1, 1, 1, true, true},
      {"a form without scroll bars", true, 0, 1, 1, false, false},
      {"no window", false, 1, 0, 0, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    if (!k.window) context->SetFormWindow(nullptr);
    FormRecord::resizable::Set(context->form, k.resizable);
    context->hScrollBarMode = k.hMode;
    context->vScrollBarMode = k.vMode;
    // Each call drops the scroller of the row before, so no bar is carried over between rows.
    context->MakeScrollBars(false);
    VFormScroller* s = context->scroller;
    EXPECT_EQ(s != nullptr && s->verticalBar != nullptr, k.vertical);
    EXPECT_EQ(s != nullptr && s->horizontalBar != nullptr, k.horizontal);
    if (s != nullptr && s->verticalBar != nullptr) {
      EXPECT_FALSE(IsControlVisible(s->verticalBar)) << "made hidden";
    }
  }
}

TEST_F(FormScrollerTest, ClicksInTheBarsScrollTheFormAlongTheMouse) {
  struct Case {
    const char* what;
    SInt16 stepV;
    SInt32 startV;
    Point press;              // in the window
    std::vector<Point> held;  // further polls with the button down
    SInt32 expectedV;
    bool windowOfAnotherProcess;  // the window belongs to process 1
  };
  // Seven pixels in from the vertical bar's left edge at 104.
  const SInt16 barH = SInt16(104 + 7);
  // The bar runs from 4 to 84, so a press at 6 hits the up arrow and one at 81 the down arrow. At
  // offset 0 the thumb is at the top and 60 lies in the page area below it. Held for two more
  // polls, the arrow steps three times: 3 * 16 = 48.
  const Case cases[] = {
      {"the up arrow at 5 with a step of 16 stops at 0", 16, 5, {6, barH}, {}, 0, false},
      {"the down arrow, one step", 16, 0, {81, barH}, {}, 16, false},
      {"the down arrow held for two more polls",
       16,
       0,
       {81, barH},
       {{81, barH}, {81, barH}},
       48,
       false},
      {"the mouse leaves the arrow: no more steps",
       16,
       0,
       {81, barH},
       {{40, 40}, {40, 40}},
       16,
       false},
      {"the page below the thumb scrolls by the visible height", 16, 0, {60, barH}, {}, 80, false},
      {"tracking in another process than the window's scrolls nothing",
       16,
       5,
       {6, barH},
       {},
       5,
       true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    VFormScroller* scroller = MakeBars();
    context->stepV = k.stepV;
    // The bar has to follow this starting scroll, since TrackAction works out its step from the
    // bar's value. The scrolls recorded so far are then cleared, so the checks below see those of
    // the click alone.
    context->SetScrollV(k.startV, true, false);
    context->scrolls.clear();
    // As the main window it belongs to another process than the current one, which makes
    // TrackAction return before it scrolls.
    shell::WindowList().mainWindow = k.windowOfAnotherProcess ? ref : nullptr;
    std::vector<platform::sim::MouseStep> steps;
    for (Point p : k.held) steps.push_back({Global(p), true, 1});
    platform::sim::QueueMousePath(steps);
    // True is expected in every row, including the one where nothing scrolls: the click was in a
    // bar.
    EXPECT_TRUE(context->ClickScrollBars(PressAt(k.press)));
    EXPECT_EQ(context->scrollV, k.expectedV);
    EXPECT_EQ(GetControlValue(scroller->verticalBar), k.expectedV) << "the bar in step";
    for (const SteppedContext::Scroll& s : context->scrolls) {
      EXPECT_TRUE(s.redrawNow) << "tracking redraws at once";
      EXPECT_EQ(s.trackingDepth, 1) << "the scroll runs inside the control tracking";
    }
    // The depth is back at zero, so Click has balanced its two calls.
    EXPECT_EQ(shell::AppWindows().controlTracking, 0);
  }
  // The window list is shared state and would otherwise keep pointing at this test's window.
  shell::WindowList().mainWindow = nullptr;
  EXPECT_FALSE(context->ClickScrollBars(PressAt(Point{40, 40}))) << "a click in the form";
}

TEST_F(FormScrollerTest, DraggingTheThumbScrollsAtEveryMove) {
  VFormScroller* scroller = MakeBars();
  ControlRef v = scroller->verticalBar;
  const SInt16 barH = SInt16(104 + 7);
  // The thumb's place and size depend on how the bar is drawn, so it is searched for from the top
  // down. The limit of 84 is the bar's bottom edge and ends the search if there is none.
  SInt16 thumbTop = 0;
  while (thumbTop < 84 && TestControl(v, Point{thumbTop, barH}) != kControlIndicatorPart)
    ++thumbTop;
  ASSERT_LT(thumbTop, 84) << "no thumb";
  // Two pixels below the thumb's top edge, so the press is inside it.
  const Point press{SInt16(thumbTop + 2), barH};
  // The last move goes 400 pixels down, far beyond the bar, to show that the value stops at the
  // maximum.
  platform::sim::QueueMousePath({{Global(Point{SInt16(press.v + 5), barH}), true, 1},
                                 {Global(Point{SInt16(press.v + 10), barH}), true, 1},
                                 {Global(Point{SInt16(press.v + 400), barH}), true, 1}});
  EXPECT_TRUE(context->ClickScrollBars(PressAt(press)));
  // One scroll for each queued move; the press and the release add none.
  ASSERT_EQ(context->scrolls.size(), 3u) << "the form follows each move";
  EXPECT_GT(context->scrolls[0].dy, 0);
  EXPECT_GT(context->scrolls[1].dy, 0);
  EXPECT_EQ(context->scrollV, context->GetMaxScrollV()) << "dragged past the end: the bottom";
  EXPECT_EQ(GetControlValue(v), context->scrollV);
}

TEST_F(FormScrollerTest, TheWheelScrollsByLinesAndShiftGoesHorizontal) {
  struct Case {
    const char* what;
    bool horizontalBar;
    SInt16 count;
    UInt16 modifiers;
    SInt32 startH, startV;
    SInt32 expectedH, expectedV;
  };
  // A positive count goes up: 50 - 3 * 10 = 20, while 20 - 30 stops at 0. With Shift the same sum
  // applies to the horizontal offset, 30 - 10 = 20, and the vertical one stays. The 10000 stands
  // for any target past the end and is cut to the maximum in the check below.
  const Case cases[] = {
      {"+3 turns up by 30", true, 3, 0, 0, 50, 0, 20},
      {"+3 with a step of 10 at 20 stops at 0", true, 3, 0, 0, 20, 0, 0},
      {"-2 turns down by 20", true, -2, 0, 0, 20, 0, 40},
      {"far down stops at the maximum", true, -100, 0, 0, 0, 0, 10000},
      {"shift goes horizontal", true, 1, shiftKey, 30, 20, 20, 20},
      {"shift without a horizontal bar moves nothing", false, 1, shiftKey, 0, 20, 0, 20},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    VFormScroller* scroller = MakeBars(k.horizontalBar);
    context->SetScrollH(k.startH, true, false);
    context->SetScrollV(k.startV, true, false);
    EventRecord wheel;
    wheel.what = kWheelEventKind;
    // The count fills the low half only: -2 is stored as 0xFFFE with zeros above it, so Wheel has
    // to restore the sign.
    wheel.message = UInt16(k.count);
    wheel.modifiers = k.modifiers;
    // Handled even in the row where Shift asks for a bar that is not there.
    EXPECT_TRUE(context->WheelScrollBars(wheel));
    EXPECT_EQ(context->scrollH, k.expectedH);
    EXPECT_EQ(context->scrollV, std::min<SInt32>(k.expectedV, context->GetMaxScrollV()));
    EXPECT_EQ(GetControlValue(scroller->verticalBar), context->scrollV);
  }
  context->SetScroller(nullptr);
  EventRecord wheel;
  wheel.what = kWheelEventKind;
  EXPECT_FALSE(context->WheelScrollBars(wheel)) << "no scroller";
}

TEST_F(FormScrollerTest, NavigationKeysMoveTheBarsAndOtherKeysNothing) {
  VFormScroller* scroller = MakeBars();
  const SInt32 maxV = context->GetMaxScrollV();
  struct Case {
    SInt16 key;
    SInt32 expectedH, expectedV;
    bool handled;
  };
  // Each starts at 30, 100.
  const Case cases[] = {
      {kKeyCharEnd, 30, maxV, true},
      {kKeyCharHome, 30, 0, true},
      {kKeyCharPageUp, 30, 20, true},
      {kKeyCharPageDown, 30, 180, true},
      {kKeyCharLeftArrow, 20, 100, true},
      {kKeyCharRightArrow, 40, 100, true},
      {kKeyCharUpArrow, 30, 90, true},
      {kKeyCharDownArrow, 30, 110, true},
      {146, 30, 100, false},
      {137, 30, 100, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.key);
    // Both offsets are set again for every row, with the bars following, so no row depends on the
    // one before.
    context->SetScrollH(30, true, false);
    context->SetScrollV(100, true, false);
    VKeySwitch key(0, k.key, false, false, false);
    EXPECT_EQ(context->KeyScrollBars(key), k.handled);
    EXPECT_EQ(context->scrollH, k.expectedH);
    // Keeps the expectation right if a wide bar brings the maximum below a row's target.
    EXPECT_EQ(context->scrollV, std::min(k.expectedV, maxV));
    EXPECT_EQ(GetControlValue(scroller->verticalBar), context->scrollV);
    EXPECT_EQ(GetControlValue(scroller->horizontalBar), context->scrollH);
  }
  context->SetScrollV(100, true, false);
  // Calls the scroller directly, past the range check in KeyScrollBars, to reach its own default
  // case.
  scroller->Scroll(VKeySwitch(0, 146, false, false, false));
  EXPECT_EQ(context->scrollV, 100) << "146 is no navigation key";
}

TEST_F(FormScrollerTest, ShrinkingContentClampsTheOffsetBeforeTheBar) {
  VFormScroller* scroller = MakeBars();
  context->SetScrollV(150, true, false);
  context->scrolls.clear();
  // The far object comes up: the page now reaches 200 down.
  Handle far = FormObjectRecord::next::GetHandle(context->pageObjects);
  // The bottom edge moves from 300 to 200 while the right edge stays at 250, so only the vertical
  // limit shrinks.
  FormObjectRecord::SetRect(far, Rect{160, 200, 200, 250});
  context->MarkSizeChanged();
  context->UpdateFormScrollLimits(false);
  // With a bar width of 15 this would be 105, below the current offset of 150, so the form has to
  // scroll back.
  const SInt32 maxV = 200 - w - 80;
  EXPECT_EQ(context->GetMaxScrollV(), maxV);
  EXPECT_EQ(context->scrollV, maxV);
  ASSERT_EQ(context->scrolls.size(), 1u);
  // The distance is negative, as the form scrolls back up. A second entry would mean that updating
  // the bar had scrolled the form again.
  EXPECT_EQ(context->scrolls[0].dy, maxV - 150) << "one scroll, straight to the new bottom";
  EXPECT_EQ(GetControlValue(scroller->verticalBar), maxV);
  EXPECT_EQ(GetControlMaximum(scroller->verticalBar), maxV);

  // A wider area moves the bars and redraws where they were and are.
  shell::DropWindowUpdateRecord(ref);
  context->SetAreaWidth(120);
  context->UpdateFormScrollLimits(true);
  Rect r;
  GetControlBounds(scroller->verticalBar, &r);
  // The area starts at 4 and is now 120 wide, so its right edge is 124. That is the left edge of
  // the vertical bar and the right end of the horizontal one.
  EXPECT_EQ(r.left, 124);
  GetControlBounds(scroller->horizontalBar, &r);
  EXPECT_EQ(r.right, 124);
  RgnHandle pending = shell::GetWindowUpdateRegion(ref);
  ASSERT_NE(pending, nullptr);
  // Each point lies two pixels in from the left edge of the vertical bar, before and after the
  // move.
  const Point oldBar{40, SInt16(104 + 2)}, newBar{40, SInt16(124 + 2)};
  EXPECT_TRUE(PtInRgn(oldBar, pending));
  EXPECT_TRUE(PtInRgn(newBar, pending));
}

TEST_F(FormScrollerTest, AScrollerKeptPastItsContextScrollsNothing) {
  // A pane layout may hold the scroller while the window closes.
  VFormScroller* kept = MakeBars();
  // This second reference keeps the scroller alive when the context gives up its own.
  kept->Retain();
  delete context;
  // TearDown deletes the context too, so the pointer must not be left dangling.
  context = nullptr;
  EXPECT_EQ(kept->context, nullptr);
  EventRecord wheel;
  wheel.what = kWheelEventKind;
  wheel.message = 1;
  // With the context gone, each of these calls has to return at its null check; a missing check
  // would read freed memory.
  kept->Wheel(wheel);
  kept->Scroll(VKeySwitch(0, kKeyCharEnd, false, false, false));
  kept->Relayout();
  kept->UpdateVertical();
  // The last reference goes here, which frees the slot id before TearDown counts those still live.
  kept->Release();
}

TEST_F(FormScrollerTest, BothBarsAreDrawnWithTheForm) {
  MakeBars();
  // The near object, scrolled, is cut to the form's top left.
  context->SetScrollV(20, true, false);
  context->SetScrollH(20, true, false);
  // Large enough for the form area, which ends at 104 across and 84 down, with room for the bars
  // beyond it.
  GWorldPtr world = MakeWorld(128, 104);
  SetGWorld(world, nullptr);
  // The drawing goes to the world made current above and not to the window, so the comparison
  // covers the form and both bars in one picture.
  context->DrawForm(nullptr);
  platform::draw::test::ExpectPortMatchesGolden(world, "form-scroll-bars",
                                                "forms/runtime/ui/testdata/golden");
}

}  // namespace
}  // namespace forms
