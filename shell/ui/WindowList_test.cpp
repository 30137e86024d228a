/*
 * Checks the window list against a simulated platform, from registration and growth to focus
 * moves, hiding and removal. The tests create windows through the fixture, which lists them for a
 * given process, or directly through the platform when an unlisted window is needed. Results are
 * read from entry copies and from the event queues of the processes, which are cleared first where
 * earlier steps could have left events. Tests that alter simulated system values put them back
 * before they go on.
 */
#include "shell/ui/WindowList.h"

#include "platform/Gestalt.h"
#include "platform/Memory.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessEvents.h"
#include "shell/ui/WindowTestSupport.h"

namespace shell::test {
namespace {

class WindowListTest : public WindowFixture {};

// Does nothing; the test only needs a non-null address to recognise in the entry.
void DrawNothing(WindowRef, void*) {}

TEST_F(WindowListTest, RegisteringAgainOnlyChangesOwnerAndLayer) {
  WindowRef w = Window(3);
  // These four calls give the entry values that a freshly cleared one would not have, so a second
  // registration that started over would show up below.
  SetWindowUpdateProc(w, DrawNothing, w, nullptr, nullptr);
  SetWindowHiddenByOwner(w, true);
  SetWindowAttachedObject(this, w);
  BlockWindowUpdates(w, false);
  // Option 1 differs from the stored 0 on purpose, to show that it is ignored for a listed window.
  ASSERT_TRUE(RegisterAppWindow(w, 4, kLayerFloating, nullptr, 1));
  WindowListEntry entry;
  ASSERT_TRUE(GetWindowListEntryCopy(w, &entry));
  EXPECT_EQ(entry.owner, 4);
  EXPECT_EQ(entry.layer, kLayerFloating);
  EXPECT_EQ(entry.updateProc, &DrawNothing);
  EXPECT_EQ(entry.hiddenByOwner, 1);
  EXPECT_EQ(entry.attachedObject, this);
  EXPECT_EQ(entry.updateBlocks, 1);
  EXPECT_EQ(entry.registrationOption, 0);  // kept from the first registration
  EXPECT_EQ(entry.activatable, 1);         // set by the first registration's layer
  EXPECT_EQ(GetWindowListCount(), 1);
}

TEST_F(WindowListTest, NewEntriesStartFromTheLayerRule) {
  struct {
    WindowClass windowClass;
    SInt32 expectedLayer;
    bool activatable;
  } cases[] = {
      {kDocumentWindowClass, 1, true},     {kPlainWindowClass, 1, true},
      {kToolbarWindowClass, 2, false},     {kFloatingWindowClass, 3, true},
      {kMovableModalWindowClass, 4, true}, {kAlertWindowClass, 4, true},
      {kSheetWindowClass, 4, true},        {kHelpWindowClass, 8, false},
      {kUtilityWindowClass, 9, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.windowClass);
    WindowRef w = Window(3, c.windowClass);
    WindowListEntry entry;
    ASSERT_TRUE(GetWindowListEntryCopy(w, &entry));
    EXPECT_EQ(entry.layer, c.expectedLayer);
    // Toolbar, help and utility windows (2, 8 and 9) start unable to take the focus, while
    // floating windows (3) can.
    EXPECT_EQ(entry.activatable != 0, c.activatable);
    EXPECT_EQ(entry.sizeLimits[1], 32767);
    EXPECT_EQ(entry.sizeLimits[3], 32767);
  }
  // Class 21 windows are never listed; an unlisted window reads as layer 1.
  WindowRef overlay = nullptr;
  const Rect r{0, 0, 10, 10};
  CreateNewWindow(kSystemOverlayWindowClass, 0, &r, &overlay);
  EXPECT_FALSE(RegisterAppWindow(overlay, 3, 0, nullptr, 0));
  WindowListEntry entry;
  EXPECT_FALSE(GetWindowListEntryCopy(overlay, &entry));
  // The failed copy still fills the structure, so the caller can read it without checking the
  // answer.
  EXPECT_EQ(entry.layer, 1);
  EXPECT_EQ(entry.owner, 0);
}

void EventA(EventRecord*, void*) {}
void EventB(EventRecord*, void*) {}

// A handler suspended with an empty pair and restored with the pair the
// suspension answered is the one installed before.
TEST_F(WindowListTest, SetWindowEventHandlerAnswersThePairItReplaces) {
  WindowRef w = Window(3);
  int a = 0, b = 0;
  WindowEventHandler first = SetWindowEventHandler(w, EventA, &a);
  EXPECT_EQ(first.proc, nullptr);
  EXPECT_EQ(first.data, nullptr);
  WindowEventHandler previous = SetWindowEventHandler(w, EventB, &b);
  EXPECT_EQ(previous.proc, &EventA);
  EXPECT_EQ(previous.data, &a);
  // The empty pair replaces EventB, and the answer holds all that is needed to put it back.
  const WindowEventHandler suspended = SetWindowEventHandler(w, nullptr, nullptr);
  WindowListEntry entry;
  ASSERT_TRUE(GetWindowListEntryCopy(w, &entry));
  EXPECT_EQ(entry.eventProc, nullptr);
  SetWindowEventHandler(w, suspended.proc, suspended.data);
  ASSERT_TRUE(GetWindowListEntryCopy(w, &entry));
  EXPECT_EQ(entry.eventProc, &EventB);
  EXPECT_EQ(entry.eventData, &b);
  // An unlisted window is registered for the running process first.
  WindowRef loose = nullptr;
  const Rect r{0, 0, 10, 10};
  CreateNewWindow(kDocumentWindowClass, 0, &r, &loose);
  // Makes process 2 the running one, so that the owner checked below can only come from
  // registration on demand.
  SetCurrentProcessNumber(2);
  EXPECT_EQ(SetWindowEventHandler(loose, EventA, &a).proc, nullptr);
  SetCurrentProcessNumber(0);
  ASSERT_TRUE(GetWindowListEntryCopy(loose, &entry));
  EXPECT_EQ(entry.owner, 2);
  EXPECT_EQ(entry.eventProc, &EventA);
}

// Ten entries fill the first block exactly; the eleventh finds count equal to capacity and adds
// another 10.
TEST_F(WindowListTest, TheEleventhRegistrationGrowsTheListToTwenty) {
  for (int i = 0; i < 10; ++i) Window(2);
  EXPECT_EQ(GetWindowListCapacity(), 10);
  Window(2);
  EXPECT_EQ(GetWindowListCount(), 11);
  EXPECT_EQ(GetWindowListCapacity(), 20);
}

TEST_F(WindowListTest, AListThatCannotGrowLeavesTheWindowUnregistered) {
  for (int i = 0; i < 10; ++i) Window(2);
  WindowRef w = nullptr;
  const Rect r{0, 0, 10, 10};
  CreateNewWindow(kDocumentWindowClass, 0, &r, &w);
  // Makes the allocation inside Grow fail, which is reached because the list is full at 10 of 10.
  platform::sim::FailAllocationAfter(1);
  EXPECT_FALSE(RegisterAppWindow(w, 2, 0, nullptr, 0));
  platform::sim::FailAllocationAfter(0);
  EXPECT_EQ(GetWindowProcess(w), 0);
  EXPECT_EQ(GetWindowListCount(), 10);
  // The same call succeeds once memory is available, so the failure left the list in working
  // order.
  EXPECT_TRUE(RegisterAppWindow(w, 2, 0, nullptr, 0));
}

TEST_F(WindowListTest, AModalWindowKeepsTheFocusWithoutFocusEvents) {
  WindowRef doc = Window(3);
  WindowRef dialog = Window(4, kMovableModalWindowClass);
  SetModalWindow(dialog);
  ClearQueue(3);
  ClearQueue(4);
  // Force is set, yet the modal window still wins: force skips only the layer comparison.
  EXPECT_FALSE(ActivateAppWindow(doc, false, true));
  EXPECT_TRUE(Queue(3).empty());
  EXPECT_TRUE(Queue(4).empty());
  EXPECT_TRUE(ActivateAppWindow(dialog, false, false));
  EXPECT_EQ(GetUserFocusWindow(), dialog);
  EXPECT_TRUE(Queue(4).empty());  // the modal window only takes the platform focus
  EXPECT_EQ(GetFrontModalWindow(), dialog);
  EXPECT_TRUE(IsModalAppWindow(dialog));
  EXPECT_FALSE(IsModalAppWindow(doc));
}

TEST_F(WindowListTest, AFocusMoveTellsTheOldOwnerAndTheNewOne) {
  WindowRef a = Window(3);
  ASSERT_TRUE(ActivateAppWindow(a, false, false));
  WindowRef b = Window(4);
  // Focusing the first window already posted a gain to process 3, which would spoil the counts
  // below.
  ClearQueue(3);
  ClearQueue(4);
  ASSERT_TRUE(ActivateAppWindow(b, false, false));
  const auto lost = Queue(3), gained = Queue(4);
  ASSERT_EQ(lost.size(), 1u);
  ASSERT_EQ(gained.size(), 1u);
  EXPECT_EQ(lost[0].what, kQ7FocusEvent);
  EXPECT_EQ(lost[0].message, WindowToMessage(a));
  // The loser learns from the time field which window took the focus.
  EXPECT_EQ(lost[0].when, WindowToMessage(b));
  EXPECT_EQ(lost[0].modifiers, 0);
  EXPECT_EQ(gained[0].what, kQ7FocusEvent);
  EXPECT_EQ(gained[0].message, WindowToMessage(b));
  EXPECT_EQ(gained[0].modifiers, 1);
  // With no modal window set, this answers the focused visible entry, which makes it a handy probe
  // for the focus.
  EXPECT_EQ(GetFrontModalWindow(), b);
  // Already focused: nothing more.
  EXPECT_FALSE(ActivateAppWindow(b, false, false));
}

TEST_F(WindowListTest, AWindowOfALowerLayerInFrontKeepsTheFocus) {
  // The class is plain document, but the explicit layer 4 overrides it, so the window created next
  // stands in front with the lower layer 1.
  WindowRef dialog = Window(4, kDocumentWindowClass, Rect{100, 100, 300, 400}, kLayerModal);
  WindowRef doc = Window(3);
  ASSERT_EQ(GetWindowList(), doc);
  EXPECT_FALSE(ActivateAppWindow(dialog, false, false));
  // Force passes over the layer comparison that refused the same call just before.
  EXPECT_TRUE(ActivateAppWindow(dialog, false, true));
  // Windows that may not take the focus do not block it, nor does the main
  // window in front of everything.
  SetWindowActivatable(doc, false);
  // Switching the mark off and on again drops the focus, as a window that already has it would be
  // refused.
  SetWindowActivatable(dialog, false);
  SetWindowActivatable(dialog, true);
  EXPECT_TRUE(ActivateAppWindow(dialog, false, false));
  SetWindowActivatable(doc, true);
  WindowList().mainWindow = doc;
  // This hands the focus to doc, the only window left that can take it. The last activation then
  // takes it back, because doc, as the leading main window, is passed over in the layer test.
  SetWindowActivatable(dialog, false);
  SetWindowActivatable(dialog, true);
  EXPECT_TRUE(ActivateAppWindow(dialog, false, false));
}

TEST_F(WindowListTest, ClearingActivatableOnTheFocusedWindowPassesTheFocusOn) {
  WindowRef back = Window(3);
  WindowRef front = Window(4);
  ASSERT_TRUE(ActivateAppWindow(front, false, false));
  SetWindowActivatable(front, false);
  // The front window is still in front and visible, but no longer activatable, so it neither takes
  // the focus nor blocks the one behind.
  EXPECT_EQ(GetFrontModalWindow(), back);
}

TEST_F(WindowListTest, AWindowHiddenByItsOwnerStaysHiddenWhenItsProcessIsShown) {
  WindowRef kept = Window(3);
  WindowRef hidden = Window(3);
  SetWindowHiddenByOwner(hidden, true);
  HideWindow(hidden);
  HideProcess(3);
  EXPECT_FALSE(IsWindowVisible(kept));
  // Showing a window of a hidden process only clears its mark.
  ShowAppWindow(hidden);
  EXPECT_FALSE(IsWindowVisible(hidden));
  // ShowAppWindow cleared the mark although nothing appeared, so it has to be set again before the
  // process is shown.
  SetWindowHiddenByOwner(hidden, true);
  ShowProcess(3);
  EXPECT_TRUE(IsWindowVisible(kept));
  EXPECT_FALSE(IsWindowVisible(hidden));
  ShowAppWindow(hidden);
  EXPECT_TRUE(IsWindowVisible(hidden));
}

TEST_F(WindowListTest, UnregisteringDropsTheWindowsPendingWork) {
  WindowRef gone = Window(3);
  WindowRef other = Window(3);
  SetModalWindow(gone);
  const Rect r{0, 0, 10, 10};
  AddWindowUpdateRect(gone, &r);
  ClearQueue(3);
  // Three events tell the cases apart: an activate for the closing window, which must go, one for
  // another window, and a key event with the same message value. The last two must stay.
  PostProcessEvent(EventRecord{activateEvt, WindowToMessage(gone), 0, {0, 0}, 1}, 3);
  PostProcessEvent(EventRecord{activateEvt, WindowToMessage(other), 0, {0, 0}, 1}, 3);
  PostProcessEvent(EventRecord{keyDown, WindowToMessage(gone), 0, {0, 0}, 0}, 3);
  DisposeWindow(gone);  // the platform's close reaches the list
  EXPECT_EQ(GetModalWindow(), nullptr);
  EXPECT_EQ(FindWindowUpdateRecord(gone), nullptr);
  // Only the other window is left, although the test never unregistered anything itself.
  EXPECT_EQ(GetWindowListCount(), 1);
  const auto left = Queue(3);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].message, WindowToMessage(other));
  EXPECT_EQ(left[1].what, keyDown);
}

TEST_F(WindowListTest, ProcessesOwnTheirWindows) {
  WindowRef w = Window(3);
  EXPECT_EQ(GetWindowProcess(w), 3);
  EXPECT_EQ(GetWindowProcess(nullptr), 0);
  WindowRef main = nullptr;
  const Rect r{0, 0, 10, 10};
  CreateNewWindow(kDocumentWindowClass, 0, &r, &main);
  WindowList().mainWindow = main;
  EXPECT_EQ(GetWindowProcess(main), 1);  // not even registered
  WindowRef server = nullptr;
  CreateNewWindow(kDocumentWindowClass, 0, &r, &server);
  WindowList().serverWindow = server;
  EXPECT_EQ(GetWindowProcess(server), 1);
  SetWindowProcess(w, 4);
  EXPECT_EQ(GetWindowProcess(w), 4);
  CloseProcessWindows(4);
  EXPECT_FALSE(IsValidWindowPtr(w));
  // The main and server windows still exist but were never listed, so closing process 4 empties
  // the list.
  EXPECT_EQ(GetWindowListCount(), 0);
}

TEST_F(WindowListTest, NextWindowOptionSixBecomesFourFromTenFour) {
  struct {
    // The three cases are the first version that converts 6 to 4, one just below it that keeps 6,
    // and an option that is left alone on any version.
    SInt32 version, option, stored;
  } cases[] = {{0x1040, 6, 4}, {0x1039, 6, 6}, {0x1040, 5, 5}};
  for (const auto& c : cases) {
    platform::sim::SetGestalt(MakeOSType("sysv"), c.version);
    SetNextWindowOption(c.option);
    EXPECT_EQ(GetNextWindowOption(), c.stored) << std::hex << c.version;
  }
  platform::sim::ResetGestalt();
  Window(3);
  EXPECT_EQ(GetNextWindowOption(), 0);  // every registration resets it
}

TEST_F(WindowListTest, FrontDocumentWindowSkipsOtherLayers) {
  WindowRef doc = Window(3);
  // Both are created after the document window and belong to layers 3 and 2, which the search
  // passes over.
  Window(3, kFloatingWindowClass);
  Window(3, kToolbarWindowClass);
  EXPECT_EQ(GetFrontDocumentWindow(), doc);
  WindowRef found = nullptr;
  EXPECT_EQ(GetFrontVisibleAppWindow(&found), 1);
  EXPECT_EQ(found, doc);
  HideWindow(doc);
  // A hidden document window does not count, and the two visible windows left are of the wrong
  // layers.
  EXPECT_EQ(GetFrontDocumentWindow(), nullptr);
}

}  // namespace
}  // namespace shell::test
