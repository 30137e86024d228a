/*
 * Checks which process number the router answers for each kind of platform event, 0 meaning
 * nobody, and what routing leaves behind: the typed-key buffer, the suspended flag, the menu-bar
 * owner and the queued events. Tests open windows for numbered processes through the window
 * fixture, send hand-built event records and compare the answers. Order matters inside a test,
 * because a click can bring another window forward and a key can clear the front process, and
 * later expectations read that changed state.
 */
#include "shell/ui/EventRouting.h"

#include "shell/ProcessControl.h"
#include "shell/ProcessEvents.h"
#include "shell/Scheduler.h"
#include "shell/ui/Q7MenuBar.h"
#include "shell/ui/WindowTestSupport.h"

namespace shell::test {
namespace {

class EventRoutingTest : public WindowFixture {
 protected:
  static EventRecord Click(Point where, UInt16 modifiers = 0, UInt16 what = mouseDown) {
    return EventRecord{what, 0, 0, where, modifiers};
  }
  // The message carries the character in its low byte and the key code in the next one, so
  // character 0x10 with key code 0x65 gives 0x6510.
  static EventRecord Key(UInt8 ch, UInt16 modifiers, UInt8 keyCode = 0) {
    return EventRecord{keyDown, UInt32(ch) | (UInt32(keyCode) << 8), 0, {0, 0}, modifiers};
  }
  // The middle of a window's content and of its title bar.
  static Point ContentOf(WindowRef w) {
    // Points and rectangles start with the vertical value: a content of {100, 100, 300, 400} gives
    // the point {200, 250}.
    Rect r;
    GetWindowBounds(w, kWindowContentRgn, &r);
    return Point{SInt16((r.top + r.bottom) / 2), SInt16((r.left + r.right) / 2)};
  }
  static Point TitleOf(WindowRef w) {
    Rect r;
    GetWindowBounds(w, kWindowContentRgn, &r);
    // Ten pixels above the content, so the window needs a title bar at least that high. A content
    // top of 100 gives 90.
    return Point{SInt16(r.top - 10), SInt16((r.left + r.right) / 2)};
  }
};

TEST_F(EventRoutingTest, ClicksBehindAModalWindowAreDeskClicksOfIt) {
  WindowRef doc = Window(3, kDocumentWindowClass, Rect{100, 100, 300, 400});
  WindowRef dialog = Window(4, kMovableModalWindowClass, Rect{400, 500, 500, 700});
  // Only this call separates this test from the next one, where the same two windows make the
  // click beep instead of passing it to the dialog's process.
  SetModalWindow(dialog);
  EXPECT_EQ(RouteEventToProcess(Click(ContentOf(doc))), 4);
  EXPECT_EQ(RouteEventToProcess(Click(TitleOf(doc))), 4);  // no drag either
  EXPECT_EQ(platform::sim::BeepCount(), 0);
  // A click on the desk without a modal window goes nowhere.
  SetModalWindow(nullptr);
  EXPECT_EQ(RouteEventToProcess(Click(Point{700, 20})), 0);
}

TEST_F(EventRoutingTest, ADragBehindAModalLayerWindowBeeps) {
  // The dialog is in front by its class alone and is never set as the modal window. Both clicks
  // are then swallowed with one beep each, so the running count reads 1 and then 2.
  WindowRef doc = Window(3, kDocumentWindowClass, Rect{100, 100, 300, 400});
  Window(4, kMovableModalWindowClass, Rect{400, 500, 500, 700});
  EXPECT_EQ(RouteEventToProcess(Click(TitleOf(doc))), 0);
  EXPECT_EQ(platform::sim::BeepCount(), 1);
  EXPECT_EQ(RouteEventToProcess(Click(ContentOf(doc))), 0);
  EXPECT_EQ(platform::sim::BeepCount(), 2);
}

TEST_F(EventRoutingTest, WindowClicksByLayer) {
  WindowRef back = Window(3, kDocumentWindowClass, Rect{100, 100, 300, 400});
  WindowRef front = Window(4, kDocumentWindowClass, Rect{100, 500, 300, 800});
  WindowRef palette = Window(2, kFloatingWindowClass, Rect{400, 100, 500, 200});
  ActivateAppWindow(front, false, false);
  struct {
    const char* name;
    WindowRef window;
    SInt16 expected;
  } cases[] = {
      {"front document: passed on", front, 4},
      {"floating palette: passed on", palette, 2},
      {"background document: only brought forward", back, 0},
  };
  // The background document has to come last: its click reorders the windows, and the checks after
  // the loop read that new order.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RouteEventToProcess(Click(ContentOf(c.window))), c.expected);
  }
  EXPECT_EQ(GetFrontNonFloatingWindow(), back);
  EXPECT_EQ(GetFrontModalWindow(), back);  // it took the focus
  // Now in front, the next click reaches it.
  EXPECT_EQ(RouteEventToProcess(Click(ContentOf(back))), 3);
}

TEST_F(EventRoutingTest, CommandKeysGoToTheFocusOrToTheFrontDocument) {
  // The length byte is a separate literal because a hex escape takes in every hex digit after it:
  // written in one piece, the F of File would become part of the number.
  MenuRef file = NewMenu(400, reinterpret_cast<const unsigned char*>("\x04"
                                                                     "File"));
  AppendMenuItemText(file, reinterpret_cast<const unsigned char*>("\x05"
                                                                  "Print"));
  SetItemCmd(file, 1, 'P');
  AppendMenuItemText(file, reinterpret_cast<const unsigned char*>("\x04"
                                                                  "Copy"));
  // Both letters are menu shortcuts, so the different answers for them below come from C being an
  // editing key and not from a missing menu item.
  SetItemCmd(file, 2, 'C');
  InsertMenu(file, 0);
  WindowRef doc = Window(3);
  WindowRef palette = Window(4, kFloatingWindowClass, Rect{400, 100, 500, 200});
  ActivateAppWindow(doc, false, false);
  ActivateAppWindow(palette, false, true);  // the palette has the focus
  struct {
    const char* name;
    EventRecord key;
    SInt16 expected;
  } cases[] = {
      {"Command-C: an editing key, to the focus", Key('c', cmdKey), 4},
      {"Command-P: a menu command, to the front document", Key('p', cmdKey), 3},
      {"plain key: to the focus", Key('p', 0), 4},
      {"Control-Escape: nowhere", Key(0x1B, controlKey), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RouteEventToProcess(c.key), c.expected);
  }
  DisposeMenu(file);
}

TEST_F(EventRoutingTest, KeysWithoutAWindowGoToProcessOne) {
  EXPECT_EQ(RouteEventToProcess(Key('a', 0)), 1);
  // With no window open, the front process number decides, and process 1 is used only while that
  // number is 0.
  Scheduler().frontProcessNumber = 3;
  EXPECT_EQ(RouteEventToProcess(Key('a', 0)), 3);
  // Command-Shift-Control-Delete clears the front process.
  EXPECT_EQ(RouteEventToProcess(Key('h', cmdKey | shiftKey | controlKey)), 3);
  // The line above sends the same modifiers with another character and still reaches process 3, so
  // it is the Delete character 0x08 that triggers the clearing.
  EXPECT_EQ(RouteEventToProcess(Key(0x08, cmdKey | shiftKey | controlKey)), 0);
  EXPECT_EQ(Scheduler().frontProcessNumber, 0);
}

TEST_F(EventRoutingTest, ExplorerKeyOpensTheRuntimeExplorer) {
  // The hook is a plain function pointer, so its lambda cannot capture anything and the counter
  // has to be static. It is zeroed by hand in case the test runs more than once.
  static int opened;
  opened = 0;
  CurrentEventRoutingHooks().openRuntimeExplorer = [] { ++opened; };
  EXPECT_EQ(RouteEventToProcess(Key(0x10, cmdKey | shiftKey, 0x65)), 0);
  EXPECT_EQ(RouteEventToProcess(Key(0x10, cmdKey, 0x65)), 1);  // Shift is needed
  EXPECT_EQ(opened, 1);
  // The hooks are global and would otherwise stay installed for the tests that follow.
  CurrentEventRoutingHooks() = EventRoutingHooks{};
}

TEST_F(EventRoutingTest, TypedKeysStopAtTwentyUntilTheNextClick) {
  // Sends 'a' to 'y'. Byte 0 of the buffer holds the length and the text starts at byte 1, so the
  // twentieth and last character kept is 'a' + 19, which is 't'.
  for (int i = 0; i < 25; ++i) RouteEventToProcess(Key(UInt8('a' + i), 0));
  EXPECT_EQ(Routing().typedKeys[0], 20);
  EXPECT_EQ(Routing().typedKeys[20], 't');
  RouteEventToProcess(Click(Point{700, 20}));
  EXPECT_EQ(Routing().typedKeys[0], 0);
}

TEST_F(EventRoutingTest, MenuBarClicksOfTheServerWindowsBackgroundProcess) {
  WindowList().serverWindowProcess = 2;
  WindowList().serverBackgroundProcess = 3;
  const EventRecord inBar = Click(Point{5, 300});
  EXPECT_EQ(RouteEventToProcess(inBar), 1);  // no window: process 1
  Window(3);
  // The bar's owner is process 3, the server background process, and its clicks are handed to the
  // server window process 2. An ordinary owner such as 4 below gets its own clicks.
  EXPECT_EQ(RouteEventToProcess(inBar), 2);
  Window(4);
  EXPECT_EQ(RouteEventToProcess(inBar), 4);
}

TEST_F(EventRoutingTest, OtherKindsByWindow) {
  WindowRef doc = Window(3);
  // This window opens last but is a tool bar, so the null event has to pass over it to reach
  // process 3.
  Window(4, kToolbarWindowClass, Rect{30, 0, 80, 1024});
  struct {
    const char* name;
    EventRecord event;
    SInt16 expected;
  } cases[] = {
      {"high-level", EventRecord{kHighLevelEvent, 0, 0, {0, 0}, 0}, 1},
      {"activate", EventRecord{activateEvt, WindowToMessage(doc), 0, {0, 0}, 1}, 3},
      {"null: the front window that is no tool bar", EventRecord{}, 3},
      {"mouse up over the window", Click(ContentOf(doc), 0, mouseUp), 3},
      {"mouse up on the desk", Click(Point{700, 900}, 0, mouseUp), 0},
      {"update of a window nobody owns", EventRecord{updateEvt, 12345, 0, {0, 0}, 0}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RouteEventToProcess(c.event), c.expected);
  }
}

TEST_F(EventRoutingTest, SuspendHidesFloatingWindowsThatFollowAKind) {
  WindowRef doc = Window(3);
  WindowRef palette = Window(3, kFloatingWindowClass, Rect{400, 100, 500, 200});
  BuildWindowKindTable();
  // Ties the palette to a window kind; the test covers the hiding of floating windows set up this
  // way.
  SetFloatingWindowProcs(palette, MakeOSType("PROC"), MakeOSType("PROC"));
  const EventRecord suspend{osEvt, UInt32(suspendResumeMessage) << 24, 0, {0, 0}, 0};
  EXPECT_EQ(RouteEventToProcess(suspend), 3);
  EXPECT_EQ(Routing().appSuspended, 1);
  EXPECT_FALSE(IsWindowVisible(palette));
  // The high byte of the message marks a suspend or resume event, and bit 0 tells them apart: set
  // means resume.
  const EventRecord resume{osEvt, (UInt32(suspendResumeMessage) << 24) | 1, 0, {0, 0}, 0};
  RouteEventToProcess(resume);
  EXPECT_EQ(Routing().appSuspended, 0);
  (void)doc;
}

TEST_F(EventRoutingTest, AChangeOfMenuOwnerPostsChtbToProcessOne) {
  ClearQueue(1);
  WindowRef a = Window(3);
  RecomputeMenuOwner();
  EXPECT_EQ(Routing().menuOwnerProcess, 3);
  auto queued = Queue(1);
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].what, kQ7CommandEvent);
  EXPECT_EQ(queued[0].message, MakeOSType("CHTB"));
  EXPECT_EQ(queued[0].modifiers, 0);
  // The same owner again posts nothing.
  RecomputeMenuOwner();
  EXPECT_EQ(Queue(1).size(), 1u);
  // The owner's bar is installed when it changes.
  Window(4);
  // Opening a window does not touch the stored owner. Passing false returns the stored value, and
  // true works it out again and installs the new owner's bar.
  EXPECT_EQ(GetMenuOwnerProcess(false), 3);  // recomputed lazily
  EXPECT_EQ(GetMenuOwnerProcess(true), 4);
  EXPECT_TRUE(GetProcessMenuBar(4)->IsInstalled());
  (void)a;
}

// The owner's last document window goes: commands for the menu owner reach
// process 1 again, not the process that showed it (which may end without
// reading them).
TEST_F(EventRoutingTest, TheMenuBarHasNoOwnerOnceTheLastDocumentWindowWent) {
  WindowRef doc = Window(3);
  RecomputeMenuOwner();
  ASSERT_EQ(Routing().menuOwnerProcess, 3);
  ClearQueue(1);
  ClearQueue(3);
  DisposeWindow(doc);
  // The field is read without asking for a recompute, so disposing of the window must itself have
  // updated it.
  EXPECT_EQ(Routing().menuOwnerProcess, 0);
  // Process 0 here stands for whoever owns the menu bar, and with no owner that is process 1. CHTB
  // comes first because the owner changed before the command was posted.
  PostCommandEvent(0, MakeOSType("QUIT"), 0);
  EXPECT_TRUE(Queue(3).empty());
  const auto queued = Queue(1);
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued[0].message, MakeOSType("CHTB"));
  EXPECT_EQ(queued[1].message, MakeOSType("QUIT"));
}

TEST_F(EventRoutingTest, CommandsForTheMenuOwnerReachProcessOneWithoutWindows) {
  ClearQueue(1);
  PostCommandEvent(0, MakeOSType("QUIT"), 0);
  const auto queued = Queue(1);
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].message, MakeOSType("QUIT"));
}

TEST_F(EventRoutingTest, ShownMenuBarOwnership) {
  SetCurrentProcessNumber(1);
  EXPECT_TRUE(ProcessOwnsShownMenuBar());  // no owner yet
  SetCurrentProcessNumber(3);
  EXPECT_FALSE(ProcessOwnsShownMenuBar());
  WindowRef w = Window(4);
  RecomputeMenuOwner();
  EXPECT_FALSE(ProcessOwnsShownMenuBar());
  SetCurrentProcessNumber(4);
  EXPECT_TRUE(ProcessOwnsShownMenuBar());
  // Process number 0 counts as owning the bar even while process 4 is the owner.
  SetCurrentProcessNumber(0);
  EXPECT_TRUE(ProcessOwnsShownMenuBar());
  (void)w;
}

TEST_F(EventRoutingTest, SettingAProcessMenuBarKeepsReferencesRight) {
  auto* bar = new VQ7MenuBar(0);
  SetProcessMenuBar(3, bar);
  EXPECT_EQ(GetProcessMenuBar(3), bar);
  // One reference belongs to the test, from the constructor, and one to the process table.
  // Replacing the bar drops the second, and ReleaseMenuBar gives back the first.
  EXPECT_EQ(bar->RefCount(), 2);
  SetProcessMenuBar(3, nullptr);  // a new empty bar replaces it
  EXPECT_NE(GetProcessMenuBar(3), bar);
  EXPECT_EQ(bar->RefCount(), 1);
  ReleaseMenuBar(bar);
  EXPECT_EQ(GetProcessMenuBar(77), nullptr);
}

TEST_F(EventRoutingTest, DispatchQueuesForTheAnsweredProcess) {
  WindowRef doc = Window(3);
  ActivateAppWindow(doc, false, false);
  ClearQueue(3);
  EXPECT_EQ(DispatchMouseEvent(Click(ContentOf(doc))), 3);
  const auto queued = Queue(3);
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].what, mouseDown);
  Scheduler().frontProcessNumber = 3;
  DispatchMouseEvent(Click(ContentOf(doc)));
  EXPECT_EQ(Queue(3).size(), 1u);  // the front process gets it another way
}

}  // namespace
}  // namespace shell::test
