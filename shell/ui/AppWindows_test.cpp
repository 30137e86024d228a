/*
 * Exercises the application window functions against a simulated platform: how type and layer
 * codes become windows, how controls draw, how floating windows follow the front window, and how
 * kind handlers, placement, zooming and growing behave. Most tests open windows through the
 * fixture's Open helper, which registers them for process 3 and leaves process 0 current. Tests
 * that depend on ownership therefore select a process again after opening. Process number, kind
 * handlers, tool bar and tracking answers are shared state, set before the call under test and in
 * several tests put back afterwards.
 */
#include "shell/ui/AppWindows.h"

#include "shell/ui/WindowTestSupport.h"

namespace shell::test {
namespace {

class AppWindowsTest : public WindowFixture {
 protected:
  // Makes a window in front of all others with fixed bounds, 300 wide and 200 high. Later tests
  // rely on that size, and on each newly opened window lying in front of the earlier ones of its
  // group.
  WindowRef Open(SInt32 type, SInt32 layer, bool closeBox = false, WindowRef parent = nullptr,
                 bool visible = true) {
    const Rect bounds{100, 100, 300, 400};
    // The owner is the process current during NewAppWindow, so 3 is set just for this call. Going
    // back to 0 afterwards means a caller acts from outside the owning process until it selects 3
    // itself.
    SetCurrentProcessNumber(3);
    WindowRef w = NewAppWindow(&bounds, false, reinterpret_cast<const unsigned char*>("\x01T"),
                               visible, type, layer, parent, WindowRef(-1), closeBox, 0);
    SetCurrentProcessNumber(0);
    return w;
  }
};

// A layer other than 0 is kept, as in 16 with layer 6. With layer 0 the type decides: 1990 and 730
// give 3, 255 gives 8, 5 and 1 give 4, while 16 and 0 fall to 1.
TEST_F(AppWindowsTest, LayerFromTypeCode) {
  struct {
    SInt32 type, layer, expected;
  } cases[] = {{1990, 0, 3}, {730, 0, 3}, {255, 0, 8}, {5, 0, 4},
               {1, 0, 4},    {16, 0, 1},  {16, 6, 6},  {0, 0, 1}};
  for (const auto& c : cases)
    EXPECT_EQ(GetWindowLayerCode(c.type, c.layer), c.expected) << c.type << "/" << c.layer;
}

TEST_F(AppWindowsTest, NewAppWindowChoosesClassAttributesAndStyle) {
  struct {
    const char* name;
    SInt32 type, layer;
    // The close box flag is a request that the window class can override: the help window asks for
    // one, yet its expected attributes equal those of the alert and the tool bar, which do not
    // ask.
    bool closeBox;
    WindowClass windowClass;  // of the group for old-style windows
    WindowAttributes attributes;
    SInt16 procID;
    SInt32 registeredLayer;
  } cases[] = {
      {"document type 8 with close box", 8, 1, true, kDocumentWindowClass, 0x1000001F, 0, 1},
      {"document type 0", 0, 1, false, kDocumentWindowClass, 0x10000018, 0, 1},
      {"old-style floating procID", 1985, 1, false, kDocumentWindowClass, 0x10000000, 1057, 1},
      {"floating 1990", 1990, 0, false, kFloatingWindowClass, 0x10000016, 0, 3},
      {"floating 730", 730, 0, false, kFloatingWindowClass, 0x10000006, 0, 3},
      {"movable modal", 5, 0, true, kMovableModalWindowClass, 0x10000000, 0, 4},
      {"modal type 0 without close box", 0, 4, false, kMovableModalWindowClass, 0x10000010, 0, 4},
      {"alert", 7, 4, false, kAlertWindowClass, 0x10000000, 0, 4},
      {"tool bar", 0, 2, false, kToolbarWindowClass, 0x10000000, 0, 2},
      {"help without close box", 0, 8, true, kHelpWindowClass, 0x10000000, 0, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WindowRef w = Open(c.type, c.layer, c.closeBox);
    ASSERT_NE(w, nullptr);
    WindowClass windowClass = 0;
    WindowAttributes attributes = 0;
    GetWindowAttributes(w, &attributes);
    // A window with a procID is judged by the class of its group instead of its own. Testing the
    // expected procID as well sends the old-style case here even if the window reports 0, so the
    // procID check below is what then fails.
    if (GetWindowProcID(w) != 0 || c.procID != 0)
      windowClass = GetWindowGroupClass(GetWindowGroup(w));
    else
      GetWindowClass(w, &windowClass);
    EXPECT_EQ(windowClass, c.windowClass);
    EXPECT_EQ(attributes, c.attributes);
    EXPECT_EQ(GetWindowProcID(w), c.procID);
    // The registered layer is the resolved one, not the argument: type 1990 passed with layer 0
    // must be registered as 3.
    EXPECT_EQ(GetRegisteredWindowLayer(w), c.registeredLayer);
    EXPECT_EQ(GetWindowProcess(w), 3);
    EXPECT_TRUE(IsWindowVisible(w));
  }
}

TEST_F(AppWindowsTest, EveryNewWindowHasARootForItsControls) {
  WindowRef w = Open(8, 1);
  ControlRef root = nullptr;
  ASSERT_EQ(GetRootControl(w, &root), noErr);
  const Rect r{10, 10, 30, 80};
  // The button is never embedded explicitly. Its super control must still be the root, which shows
  // that the window already had one when the control was made.
  ControlRef button = NewControl(w, &r, nullptr, true, 0, 0, 1, 0, 0);
  ControlRef super = nullptr;
  EXPECT_EQ(GetSuperControl(button, &super), noErr);
  EXPECT_EQ(super, root);
  DisposeWindow(w);
  // Disposing the window disposes its controls too, so from here the reference may be tested for
  // validity but not used.
  EXPECT_FALSE(IsValidControlHandle(button));
}

TEST_F(AppWindowsTest, ControlHelpersDrawWhereTheCurrentPortIs) {
  WindowRef front = Open(8, 1);
  WindowRef back = Open(8, 1);
  // The back window was opened last and so lies in front. Selecting the other one gives the
  // highlighted and unhighlighted pair that the inactive cases need.
  SelectWindow(front);
  ASSERT_TRUE(IsWindowHilited(front));
  ASSERT_FALSE(IsWindowHilited(back));
  const Rect r{10, 10, 30, 80};
  auto make = [&](WindowRef w, bool visible) {
    return NewControl(w, &r, nullptr, visible, 0, 0, 1, 0, 0);
  };
  CGrafPtr offscreen = CreateNewPort();
  using platform::sim::ControlDrawWay;
  enum Port { kOwn, kOtherWindow, kOffscreen };
  auto setPort = [&](Port p, WindowRef own) {
    if (p == kOwn) SetPortWindowPort(own);
    if (p == kOtherWindow) SetPortWindowPort(own == front ? back : front);
    if (p == kOffscreen) SetPort(offscreen);
  };

  struct DrawCase {
    const char* what;
    bool visible;
    Port port;
    size_t draws;
    // Compared only when a draw is expected; for cases with 0 draws the value is a filler.
    ControlDrawWay way;
  } draws[] = {
      {"own window's port", true, kOwn, 1, ControlDrawWay::kDraw1Control},
      {"another window's port", true, kOtherWindow, 1, ControlDrawWay::kInCurrentPort},
      {"a port of no window", true, kOffscreen, 1, ControlDrawWay::kInCurrentPort},
      {"invisible", false, kOwn, 0, ControlDrawWay::kDraw1Control},
  };
  for (const DrawCase& c : draws) {
    // A fresh control for each case starts with an empty log, so the count covers just the one
    // call below.
    ControlRef ctl = make(front, c.visible);
    setPort(c.port, front);
    DrawControlIfVisible(ctl);
    const auto log = platform::sim::ControlDrawLog(ctl);
    ASSERT_EQ(log.size(), c.draws) << c.what;
    if (c.draws) {
      EXPECT_EQ(log[0].way, c.way) << c.what;
    }
  }
  // There is nothing to compare for a null control; the call simply has to return.
  DrawControlIfVisible(nullptr);

  struct InactiveCase {
    const char* what;
    bool inFront, visible, startInactive, inactive;
    Port port;
    UInt16 hilite;
    size_t draws;
    ControlDrawWay way;
  } inactive[] = {
      {"front window: the highlight draws", true, true, false, true, kOwn, 255, 1,
       ControlDrawWay::kDraw1Control},
      {"back window: drawn once where the port is", false, true, false, true, kOffscreen, 255, 1,
       ControlDrawWay::kInCurrentPort},
      {"back window, own port", false, true, false, true, kOwn, 255, 1,
       ControlDrawWay::kDraw1Control},
      {"back window, invisible: stays hidden, undrawn", false, false, false, true, kOwn, 255, 0,
       ControlDrawWay::kDraw1Control},
      {"active again", true, true, true, false, kOwn, 0, 1, ControlDrawWay::kDraw1Control},
      {"already active", true, true, false, false, kOwn, 0, 0, ControlDrawWay::kDraw1Control},
  };
  for (const InactiveCase& c : inactive) {
    WindowRef w = c.inFront ? front : back;
    ControlRef ctl = make(w, c.visible);
    if (c.startInactive) HiliteControl(ctl, kControlInactivePart);
    // HiliteControl in the setup draws and is logged. Without this clearing, the case "active
    // again" would count two draws instead of one.
    platform::sim::ClearControlDrawLog(ctl);
    setPort(c.port, w);
    SetControlInactive(ctl, c.inactive);
    EXPECT_EQ(GetControlHilite(ctl), c.hilite) << c.what;
    // Visibility must be the same after the call as before. In the back window the highlight may
    // not draw by itself, so whatever suppresses that drawing has to be undone, and an invisible
    // control must not become visible.
    EXPECT_EQ(IsControlVisible(ctl), c.visible) << c.what;
    const auto log = platform::sim::ControlDrawLog(ctl);
    ASSERT_EQ(log.size(), c.draws) << c.what;
    if (c.draws) {
      EXPECT_EQ(log[0].way, c.way) << c.what;
    }
  }
}

TEST_F(AppWindowsTest, MarkerTitleIsExactlyTheThreeBytes) {
  WindowRef w = Open(8, 1);
  const Rect r{10, 10, 30, 80};
  // The first byte is the length, so the near misses cover an empty title, the marker cut to two
  // bytes, the marker with a trailing space (length 4), and a wrong last byte. The literal for
  // "abc" is split because a, b and c would otherwise be read as further digits of the hex escape.
  struct {
    const char* title;  // length-prefixed
    bool marker;
  } cases[] = {
      {"\x00", false},
      {"\x03\xC5\xB9\xBE", true},
      {"\x02\xC5\xB9", false},
      {"\x04\xC5\xB9\xBE ", false},
      {"\x03\xC5\xB9\xBF", false},
      {"\x03"
       "abc",
       false},
  };
  for (const auto& c : cases) {
    ControlRef ctl =
        NewControl(w, &r, reinterpret_cast<const unsigned char*>(c.title), true, 0, 0, 1, 0, 0);
    EXPECT_EQ(ControlHasMarkerTitle(ctl), c.marker) << int(UInt8(c.title[0]));
  }
}

TEST_F(AppWindowsTest, ApplicationModalGroupLiesInFrontOfAlerts) {
  WindowRef alert = Open(7, 4);
  WindowRef own = Open(16, 6);
  EXPECT_EQ(GetRegisteredWindowLayer(own), 6);
  // Selecting the alert brings it forward only within its own group. The layer 6 window must
  // remain first in the window list, so the order comes from the groups and not from the latest
  // selection.
  SelectWindow(alert);
  EXPECT_EQ(GetWindowList(), own);
}

TEST_F(AppWindowsTest, AWindowOfAHiddenProcessIsMadeHidden) {
  // Open passes visible as true and makes process 3 current, so the hidden flag of that process is
  // what keeps the window from being shown.
  GetProcessEntry(3)->hidden = 1;
  WindowRef w = Open(0, 1);
  EXPECT_FALSE(IsWindowVisible(w));
  GetProcessEntry(3)->hidden = 0;
}

TEST_F(AppWindowsTest, FloatingWindowsFollowTheKindOfTheFrontWindow) {
  BuildWindowKindTable();
  WindowRef palette = Open(1990, 0);
  // The palette's own kind is USER, but the last argument ties it to front windows of kind PROC.
  // That owner id decides its visibility below.
  SetFloatingWindowProcs(palette, MakeOSType("USER"), MakeOSType("PROC"));
  WindowRef form = Open(0, 1);
  SetWindowEventProcs(form, MakeOSType("FORM"));
  UpdateFloatingWindows(true);
  EXPECT_FALSE(IsWindowVisible(palette));
  WindowListEntry entry;
  // The entry is a copy, so it must be fetched again after each change; reading the old copy would
  // show the earlier state.
  GetWindowListEntryCopy(palette, &entry);
  // The mark records that the palette was hidden because the front kind is FORM, not its owner
  // PROC. It is shown again once a PROC window is in front.
  EXPECT_EQ(entry.hiddenByOwner, 1);
  WindowRef method = Open(0, 1);
  SetWindowEventProcs(method, MakeOSType("PROC"));
  UpdateFloatingWindows(false);
  EXPECT_TRUE(IsWindowVisible(palette));
  GetWindowListEntryCopy(method, &entry);
  EXPECT_EQ(entry.documentKind, 1);
  EXPECT_EQ(entry.kindIndex, 0);  // not in the table: the first entry

  // Relinked to another owner id and back.
  RelinkFloatingOwners(MakeOSType("PROC"), MakeOSType("FORM"), false);
  GetWindowListEntryCopy(palette, &entry);
  EXPECT_EQ(entry.floatingOwnerId, SInt32(MakeOSType("FORM")));
  EXPECT_EQ(entry.savedFloatingOwnerId, SInt32(MakeOSType("PROC")));
  // At this point the palette's owner id is FORM and its saved id PROC. Restoring passes the saved
  // id as the old one; the 0 given as new id must not become the owner, and the saved id is
  // cleared.
  RelinkFloatingOwners(MakeOSType("PROC"), 0, true);
  GetWindowListEntryCopy(palette, &entry);
  EXPECT_EQ(entry.floatingOwnerId, SInt32(MakeOSType("PROC")));
  EXPECT_EQ(entry.savedFloatingOwnerId, 0);
}

// A kind handler is a plain function pointer and cannot capture test state, so it reports through
// these globals.
SInt32 gLastMessage = 0;
GrafPtr gPortAtMessage = nullptr;
SInt32 RecordMessage(WindowRef, SInt32, SInt32 message, ConstStr255Param, EventRecord*) {
  gLastMessage = message;
  GetPort(&gPortAtMessage);
  // A distinctive result, so that a caller's 0 for "not handled" cannot be mistaken for the
  // handler's answer.
  return 42;
}

TEST_F(AppWindowsTest, KindHandlersReceiveMessagesOnlyForTheRunningProcess) {
  CurrentWindowKindHandlers().toolBar = RecordMessage;
  BuildWindowKindTable();
  EXPECT_EQ(CountWindowKinds(), 5);
  EXPECT_EQ(GetWindowKindEntry(1)->flag, 1);
  WindowRef w = Open(0, 1);
  SetWindowEventProcs(w, MakeOSType("TBQ7"));
  SInt32 result = 0;
  // Open left process 0 current while the window belongs to 3, so the message is refused although
  // the kind has a handler.
  EXPECT_FALSE(SendWindowKindMessage(w, 7, nullptr, nullptr, &result));  // main fiber
  SetCurrentProcessNumber(3);
  EXPECT_TRUE(SendWindowKindMessage(w, 7, nullptr, nullptr, &result));
  EXPECT_EQ(result, 42);
  EXPECT_EQ(gLastMessage, 7);
  // Draws and events reach the handler with the window's port current.
  SetPort(nullptr);
  KindUpdateProc(w, w);
  EXPECT_EQ(gLastMessage, kKindMessageDraw);
  EXPECT_EQ(gPortAtMessage, GetWindowPort(w));
  SetPort(nullptr);
  // A null event is turned into the idle message, 18, instead of an event message.
  KindEventProc(nullptr, w);
  EXPECT_EQ(gLastMessage, kKindMessageIdle);
  EXPECT_EQ(gPortAtMessage, GetWindowPort(w));
  SetCurrentProcessNumber(0);
  CurrentWindowKindHandlers() = WindowKindHandlers{};
}

// Kinds outside the table are stored with index 0, the first kind's place:
// they must still reach no handler, drawing, events and activation alike.
TEST_F(AppWindowsTest, KindsOutsideTheTableReachNoHandler) {
  // RtEx is the first table entry. Giving it a handler exposes any lookup that trusts the stored
  // index 0 alone, since CLIP and PROC would then reach RecordMessage.
  CurrentWindowKindHandlers().runtimeExplorer = RecordMessage;
  CurrentWindowKindHandlers().toolBar = RecordMessage;
  BuildWindowKindTable();
  struct Case {
    OSType kind;
    bool reachesHandler;
  } cases[] = {{MakeOSType("RtEx"), true},
               {MakeOSType("TBQ7"), true},
               {MakeOSType("CLIP"), false},
               {MakeOSType("PROC"), false},
               {MakeOSType("USER"), false}};
  for (const Case& c : cases) {
    WindowRef w = Open(0, 1);
    // Must follow Open, which resets the process to 0. Otherwise even RtEx and TBQ7 would be
    // refused for ownership, and the cases would not test the kind.
    SetCurrentProcessNumber(3);  // the window's own process
    SetWindowEventProcs(w, c.kind);
    // Cleared before each message, so a 0 afterwards proves that no handler ran rather than
    // showing a value left by the previous step.
    gLastMessage = 0;
    SInt32 result = 0;
    EXPECT_EQ(SendWindowKindMessage(w, 7, nullptr, nullptr, &result), c.reachesHandler) << c.kind;
    EXPECT_EQ(gLastMessage, c.reachesHandler ? 7 : 0) << c.kind;
    gLastMessage = 0;
    KindUpdateProc(w, w);
    EXPECT_EQ(gLastMessage, c.reachesHandler ? kKindMessageDraw : 0) << c.kind;
    EventRecord activate{activateEvt, 0, 0, {0, 0}, 0};
    EXPECT_EQ(SendKindActivateMessage(w, &activate), c.reachesHandler ? 42 : 0) << c.kind;
    DisposeWindow(w);
  }
  SetCurrentProcessNumber(0);
  CurrentWindowKindHandlers() = WindowKindHandlers{};
}

TEST_F(AppWindowsTest, NewWindowsKeepClearOfTheToolBar) {
  const Rect barBounds{44, 0, 99, 1024};
  WindowRef bar = nullptr;
  ASSERT_EQ(CreateNewWindow(kToolbarWindowClass, 0, &barBounds, &bar), noErr);
  struct Case {
    const char* what;
    bool toolBar, hidden, constrain;
    SInt16 top;
    SInt16 expectedTop;
  } cases[] = {
      {"over the tool bar", true, false, true, 60, 90},
      {"below it", true, false, true, 150, 150},
      {"tool bar marked hidden", true, true, true, 60, 60},
      {"no tool bar", false, false, true, 60, 60},
      {"not constrained", true, false, false, 60, 60},
  };
  for (const Case& c : cases) {
    // The bar window exists throughout the loop; what placement looks at is this record, its
    // window and its hidden flag.
    AppToolBar().window = c.toolBar ? bar : nullptr;
    AppToolBar().hidden = c.hidden;
    const Rect bounds{c.top, 100, SInt16(c.top + 200), 400};
    WindowRef w =
        NewAppWindow(&bounds, c.constrain, nullptr, true, 0, 1, nullptr, WindowRef(-1), false, 0);
    ASSERT_NE(w, nullptr) << c.what;
    Rect now;
    GetWindowBounds(w, kWindowContentRgn, &now);
    EXPECT_EQ(now.top, c.expectedTop) << c.what;
    // The window is moved down as a whole: a top of 60 becomes 90 and the height stays 200, so the
    // bottom moves by the same 30.
    EXPECT_EQ(now.bottom - now.top, 200) << c.what;
    DisposeWindow(w);
  }
}

TEST_F(AppWindowsTest, ZoomedWindowsStopBelowTheToolBar) {
  struct {
    // Modes 0 and 1 give 55 and mode 2 gives 30; numbers outside these, such as 3 and -5, give 0.
    // The exception is -1, checked below, which stands for the bar's own current mode.
    SInt16 mode, height;
  } heights[] = {{0, 55}, {1, 55}, {2, 30}, {3, 0}, {-5, 0}};
  for (const auto& h : heights) EXPECT_EQ(GetToolBarHeight(AppToolBar(), h.mode), h.height);
  AppToolBar().mode = 2;
  EXPECT_EQ(GetToolBarHeight(AppToolBar(), -1), 30);

  const Rect barBounds{44, 0, 99, 1024};
  WindowRef bar = nullptr;
  ASSERT_EQ(CreateNewWindow(kToolbarWindowClass, 0, &barBounds, &bar), noErr);
  // The standard state of a zoomable window (type 8) is lowered by the tool
  // bar's height; a window without zoom box (type 0) keeps its own.
  Rect without, with, plain;
  WindowRef first = Open(8, 1);
  GetWindowStandardState(first, &without);
  AppToolBar().window = bar;
  // The standard state counts a hidden bar as long as its window exists, unlike the placement of
  // new windows, which ignores a bar marked hidden.
  AppToolBar().hidden = true;  // it still exists
  WindowRef second = Open(8, 1);
  GetWindowStandardState(second, &with);
  EXPECT_EQ(with.top - without.top, 30);
  WindowRef third = Open(0, 1);
  GetWindowStandardState(third, &plain);
  EXPECT_EQ(plain.top, without.top);

  // Zooming: the ideal area starts below the menu bar, the tool bar and the
  // window's own frame and title bar.
  ZoomToIdeal(second, inZoomOut, 0, 0);
  Rect state;
  GetWindowStandardState(second, &state);
  // The parts add up because the state describes the content area, while frame and title bar lie
  // above it. Once the bar's window is cleared below, only the 30 drops out.
  EXPECT_EQ(state.top, kMenuBarHeight + 30 + kWindowFrameWidth + kWindowTitleBarHeight);
  AppToolBar().window = nullptr;
  ZoomToIdeal(first, inZoomOut, 0, 0);
  GetWindowStandardState(first, &state);
  EXPECT_EQ(state.top, kMenuBarHeight + kWindowFrameWidth + kWindowTitleBarHeight);
}

TEST_F(AppWindowsTest, GrowingWithinLimits) {
  WindowRef w = Open(0, 1);
  // The point is vertical 290, horizontal 390, which is 10 in from the bottom right corner of the
  // window Open makes.
  EventRecord click{mouseDown, 0, 0, Point{290, 390}, 0};
  auto& answers = platform::sim::CurrentTrackingAnswers();
  // The simulated tracking answer packs the height in the high word and the width in the low word:
  // 500 high and 50 wide, one beyond each limit used below.
  answers.grows = {(SInt32(500) << 16) | 50};
  // Limits equal to the current size: no tracking at all.
  EXPECT_FALSE(GrowAppWindowBounded(click, 300, 300, 200, 200));
  // The queued answer is still there, which shows that tracking was never started; the next call
  // consumes it.
  EXPECT_EQ(answers.grows.size(), 1u);
  EXPECT_TRUE(GrowAppWindowBounded(click, 100, 600, 100, 400));
  Rect port;
  GetWindowPortBounds(w, &port);
  EXPECT_EQ(port.right, 100);   // width clamped up to the minimum
  EXPECT_EQ(port.bottom, 400);  // height clamped down to the maximum
  EXPECT_NE(FindWindowUpdateRecord(w), nullptr);
  EXPECT_FALSE(GrowAppWindow(click, nullptr));  // nobody grows it
  // A maximum below its minimum stands for the minimum (a new window of
  // the first one's size, in front, under the same click).
  WindowRef front = Open(0, 1);
  answers.grows = {(SInt32(500) << 16) | 50};
  // The limits are width 150 to 120 and height 300 to 250. Each maximum is raised to its minimum,
  // so the answer of 50 by 500 ends as 150 wide and 300 high.
  EXPECT_TRUE(GrowAppWindowBounded(click, 150, 120, 300, 250));
  GetWindowPortBounds(front, &port);
  EXPECT_EQ(port.right, 150);
  EXPECT_EQ(port.bottom, 300);
}

TEST_F(AppWindowsTest, FrontWindowQueries) {
  WindowRef doc = Open(0, 1);
  WindowRef palette = Open(1990, 0);
  WindowRef bar = Open(0, 2);
  // The bar was opened last but is skipped as a tool bar, which leaves the palette. The next query
  // also skips the palette, since layer 3 is neither 1 nor 4.
  EXPECT_EQ(GetFrontVisibleNonToolbarWindow(), palette);
  EXPECT_EQ(GetFrontNonFloatingWindow(), doc);
  EXPECT_EQ(GetFrontDocumentOrMarkedWindow(), doc);
  SetWRefCon(bar, kMarkedWindowRefCon);
  EXPECT_EQ(GetFrontDocumentOrMarkedWindow(), bar);
  CollapseWindow(doc, true);
  // Collapsing the document removes the last candidate: the remaining windows are in layers 3 and
  // 2, so the answer is null and not a floating window.
  EXPECT_EQ(GetFrontNonFloatingWindow(), nullptr);
  SetCurrentProcessNumber(3);
  // The process query still answers the collapsed document, and passes over the palette and the
  // bar although process 3 owns them too.
  EXPECT_EQ(GetFrontProcessWindow(), doc);
  SetCurrentProcessNumber(4);
  EXPECT_EQ(GetFrontProcessWindow(), nullptr);
  EXPECT_EQ(GetFrontWindowOfCurrentProcess(), doc);  // layer 1 counts for everyone
  SetCurrentProcessNumber(0);
}

}  // namespace
}  // namespace shell::test
