// The process's window stack: pushing makes a window current, unwinding
// makes each window below current again with its activatable flag and its
// modal level and closes the one left, the search finds the last entry, and
// the stack switches with the process's save area.
#include "language/ui/ProcessWindowStack.h"

#include <string>
#include <vector>

#include "language/core/LanguageTestSupport.h"
#include "platform/Memory.h"
#include "platform/ui/Windows.h"
#include "shell/TaskUser.h"
#include "shell/ui/WindowList.h"
#include "shell/ui/WindowTestSupport.h"

namespace language {
namespace {

class ProcessWindowStackTest : public test::LanguageFixture {
 protected:
  void SetUp() override {
    LanguageFixture::SetUp();
    shell::InitWindowList();
  }
  void TearDown() override {
    // The stack is cleared before the window list is disposed, so it names no window that is
    // already gone.
    ProcessWindowStack() = {};
    shell::DisposeWindowList();
    platform::sim::ResetWindows();
    LanguageFixture::TearDown();
  }

  // Makes a window registered for process 1 that cannot be activated at first. A push does not
  // touch that flag, so finding it set later proves that an unwind applied the entry's own value.
  WindowRef NewStackWindow() {
    WindowRef w = nullptr;
    const Rect bounds{100, 100, 300, 400};
    EXPECT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowCloseBoxAttribute, &bounds, &w), noErr);
    EXPECT_TRUE(shell::RegisterAppWindow(w, 1, shell::kLayerDocument, nullptr, 0));
    shell::SetWindowActivatable(w, false);
    return w;
  }
};

TEST_F(ProcessWindowStackTest, UnwindingMakesEachWindowBelowCurrentAndClosesTheOneLeft) {
  // The number of handles at the start is compared at the end, to show that the stack's handle is
  // freed along with its last entry.
  const SInt32 handles = NewHandles();
  WindowRef a = NewStackWindow();
  WindowRef b = NewStackWindow();
  WindowRef c = NewStackWindow();
  ASSERT_EQ(PushProcessWindow(a, 0, true), noErr);
  // A negative modal level does not block unwinding; only levels above 0 do.
  ASSERT_EQ(PushProcessWindow(b, -2, false), noErr);
  ASSERT_EQ(PushProcessWindow(c, 0, true), noErr);
  EXPECT_EQ(ProcessWindowStackCount(), 3);
  EXPECT_EQ(ProcessCurrentWindow(), c);

  // Takes two pops: c closes while b becomes current at level -2, then b closes and a is current
  // at level 0.
  UnwindProcessWindowStack(1);
  EXPECT_EQ(ProcessWindowStackCount(), 1);
  EXPECT_EQ(ProcessCurrentWindow(), a);
  EXPECT_EQ(ProcessWindowStack().modalLevel, 0);
  EXPECT_FALSE(IsValidWindowPtr(c));
  EXPECT_FALSE(IsValidWindowPtr(b));
  ASSERT_TRUE(IsValidWindowPtr(a));
  EXPECT_TRUE(shell::IsWindowActivatable(a)) << "the entry's flag is applied";

  // One step at a time: the new top's level becomes the process's.
  ASSERT_EQ(PushProcessWindow(b = NewStackWindow(), -2, false), noErr);
  ASSERT_EQ(PushProcessWindow(c = NewStackWindow(), 0, true), noErr);
  UnwindProcessWindowStack(2);
  EXPECT_EQ(ProcessCurrentWindow(), b);
  EXPECT_EQ(ProcessWindowStack().modalLevel, -2);
  // The entry of b was pushed with the flag off, and that is what the unwind applies.
  EXPECT_FALSE(shell::IsWindowActivatable(b));
  EXPECT_FALSE(IsValidWindowPtr(c));

  // To 0: the stack goes, with the last window.
  UnwindProcessWindowStack(0);
  EXPECT_EQ(ProcessWindowStackCount(), 0);
  // An emptied stack has no handle at all, so the next push allocates a new one.
  EXPECT_EQ(ProcessWindowStack().entries, nullptr);
  EXPECT_EQ(ProcessCurrentWindow(), nullptr);
  EXPECT_EQ(ProcessWindowStack().modalLevel, 0);
  EXPECT_FALSE(IsValidWindowPtr(b));
  EXPECT_FALSE(IsValidWindowPtr(a));
  EXPECT_EQ(NewHandles(), handles);
}

TEST_F(ProcessWindowStackTest, NothingUnwindsWithoutAStackOrAboveModalLevel0) {
  UnwindProcessWindowStack(0);  // no stack: nothing to do
  EXPECT_EQ(ProcessWindowStackCount(), 0);

  WindowRef a = NewStackWindow();
  WindowRef b = NewStackWindow();
  ASSERT_EQ(PushProcessWindow(a, 0, true), noErr);
  // The top entry's level of 1 becomes the process's level, and this makes the unwind below return
  // at once although depth 0 asks for every entry to go.
  ASSERT_EQ(PushProcessWindow(b, 1, true), noErr);
  UnwindProcessWindowStack(0);
  EXPECT_EQ(ProcessWindowStackCount(), 2);
  EXPECT_EQ(ProcessCurrentWindow(), b);
  EXPECT_TRUE(IsValidWindowPtr(b));
  // A depth at or above the count pops nothing.
  ProcessWindowStack().modalLevel = 0;
  UnwindProcessWindowStack(2);
  UnwindProcessWindowStack(5);
  EXPECT_EQ(ProcessWindowStackCount(), 2);
  EXPECT_TRUE(IsValidWindowPtr(b));
}

TEST_F(ProcessWindowStackTest, AWindowInTwoEntriesStaysOpenWhileCurrentAgain) {
  WindowRef a = NewStackWindow();
  ASSERT_EQ(PushProcessWindow(a, 0, true), noErr);
  ASSERT_EQ(PushProcessWindow(a, 0, false), noErr);
  // The pop finds a both as the window that was current and as the one now current, so it is not
  // closed. The flag changes from the upper entry's false to the lower entry's true.
  UnwindProcessWindowStack(1);
  EXPECT_EQ(ProcessCurrentWindow(), a);
  EXPECT_TRUE(IsValidWindowPtr(a));
  EXPECT_TRUE(shell::IsWindowActivatable(a));
}

TEST_F(ProcessWindowStackTest, TheSearchAnswersTheLastEntryHoldingTheWindow) {
  WindowRef a = NewStackWindow();
  WindowRef b = NewStackWindow();
  WindowRef absent = NewStackWindow();
  // The entries are 1 a, 2 b, 3 a, 4 b, 5 b, so the last a is at 3 and the last b at 5.
  for (WindowRef w : {a, b, a, b, b}) ASSERT_EQ(PushProcessWindow(w, 0, true), noErr);
  struct Case {
    WindowRef window;
    SInt16 position;
  } cases[] = {{a, 3}, {b, 5}, {absent, 0}, {nullptr, 0}};
  for (const Case& c : cases) EXPECT_EQ(FindWindowInProcessStack(c.window), c.position);
  WindowStackEntry entry;
  // Position 6 lies just past the five entries; the entry is emptied as well, so a caller that
  // ignores the result finds no window from before.
  EXPECT_FALSE(GetProcessWindowStackEntry(6, &entry));
  EXPECT_EQ(entry.window, nullptr);
  ASSERT_TRUE(GetProcessWindowStackEntry(3, &entry));
  EXPECT_EQ(entry.window, a);
}

TEST_F(ProcessWindowStackTest, TheStackSwitchesWithTheProcessAndAFailedPushChangesNothing) {
  WindowRef a = NewStackWindow();
  ASSERT_EQ(PushProcessWindow(a, 0, true), noErr);
  // Holds the first process's stack, handle included, while the other process's globals are live.
  platform::ProcessGlobals first;
  platform::SaveProcessGlobals(&first);
  // Another process starts with an empty stack of its own.
  platform::RestoreProcessGlobals(platform::FreshProcessGlobals());
  EXPECT_EQ(ProcessWindowStackCount(), 0);
  EXPECT_EQ(FindWindowInProcessStack(a), 0);
  // Bringing the saved globals back is enough to find the window again, because the stack has no
  // state outside them.
  platform::RestoreProcessGlobals(first);
  EXPECT_EQ(FindWindowInProcessStack(a), 1);

  WindowRef b = NewStackWindow();
  // The failure is armed for this push alone. The handle already exists, so it is the growth from
  // one entry to two that fails, not a first allocation.
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(PushProcessWindow(b, 3, false), memFullErr);
  platform::sim::FailAllocationAfter(0);
  // Count, current window and level still describe a alone, although the failed push asked for
  // level 3.
  EXPECT_EQ(ProcessWindowStackCount(), 1);
  EXPECT_EQ(ProcessCurrentWindow(), a);
  EXPECT_EQ(ProcessWindowStack().modalLevel, 0);
  UnwindProcessWindowStack(0);
  EXPECT_FALSE(IsValidWindowPtr(a));
}

TEST_F(ProcessWindowStackTest, EntriesKeepTheCloseMethodAndTheContextFollowsTheCurrentWindow) {
  shell::taskuser process;
  // With a context installed, each change of the current window is mirrored there as a window
  // number.
  platform::gProcessGlobals.processContext = &process;
  WindowRef a = NewStackWindow();
  WindowRef b = NewStackWindow();
  // The length byte, 0x28, is 40 and so lies past the limit of 31. It stands in a literal of its
  // own because a hex escape takes every hex digit that follows, and the C of "Close" would be
  // read as part of it.
  const unsigned char longName[] =
      "\x28"
      "CloseMethodWhoseNameRunsPastThirtyOneChars";
  ASSERT_EQ(PushProcessWindow(a, 0, true, longName), noErr);
  EXPECT_EQ(process.currentWindow, SInt32(WindowToMessage(a)));
  ASSERT_EQ(PushProcessWindow(b, 0, true), noErr);
  EXPECT_EQ(process.currentWindow, SInt32(WindowToMessage(b)));
  WindowStackEntry entry;
  ASSERT_TRUE(GetProcessWindowStackEntry(1, &entry));
  EXPECT_EQ(entry.closeMethod[0], 31);  // cut to a method name's length
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry.closeMethod + 1), 31),
            std::string(reinterpret_cast<const char*>(longName + 1), 31));
  ASSERT_TRUE(GetProcessWindowStackEntry(2, &entry));
  // A push without a close method stores an empty name.
  EXPECT_EQ(entry.closeMethod[0], 0);

  UnwindProcessWindowStack(1);
  // The mirrored number goes back to a when b is popped, and to 0 when no window is left.
  EXPECT_EQ(process.currentWindow, SInt32(WindowToMessage(a)));
  UnwindProcessWindowStack(0);
  EXPECT_EQ(process.currentWindow, 0);
  // The context is a local of this test, so the global pointer must be cleared before it goes out
  // of scope.
  platform::gProcessGlobals.processContext = nullptr;
}

TEST_F(ProcessWindowStackTest, TheRunningProcessLosesItsStackAndItsWindowsAtItsEnd) {
  const SInt32 handles = NewHandles();
  shell::taskuser process;
  platform::gProcessGlobals.processContext = &process;
  WindowRef a = NewStackWindow();
  WindowRef b = NewStackWindow();
  WindowRef kept = NewStackWindow();  // on no stack, owned by process 1
  // Window a stands in two entries but may be closed only once.
  for (WindowRef w : {a, b, a}) ASSERT_EQ(PushProcessWindow(w, 0, true), noErr);
  // A modal level above 0 stops an unwind, never the end.
  ProcessWindowStack().modalLevel = 2;
  // Set to values other than 0 so that the clearing can be seen.
  process.textH = 30;
  process.textV = 45;
  DisposeProcessWindows(&process);
  EXPECT_FALSE(IsValidWindowPtr(a));
  EXPECT_FALSE(IsValidWindowPtr(b));
  // Ending a process closes the windows on its stack and those registered for its number; this one
  // is neither, so the test closes it itself before it compares the handle counts.
  EXPECT_TRUE(IsValidWindowPtr(kept));
  EXPECT_EQ(ProcessWindowStack().entries, nullptr);
  EXPECT_EQ(ProcessWindowStackCount(), 0);
  EXPECT_EQ(ProcessCurrentWindow(), nullptr);
  EXPECT_EQ(ProcessWindowStack().modalLevel, 0);
  EXPECT_EQ(process.currentWindow, 0);
  EXPECT_EQ(process.textH, 0);
  EXPECT_EQ(process.textV, 0);
  // The first call left the stack and the context's window fields cleared, which is why repeating
  // it is harmless.
  DisposeProcessWindows(&process);  // a second time: nothing left to do
  DisposeProcessWindows(nullptr);
  shell::DisposeAppWindow(kept);
  EXPECT_EQ(NewHandles(), handles);
  platform::gProcessGlobals.processContext = nullptr;
}

// A process ended from outside (the quit, an abort) keeps its stack in its
// table entry's save area: that stack is freed, and every window registered
// for it closes, while the running process's stack and other processes'
// windows stay.
class EndedProcessWindowsTest : public shell::test::WindowFixture {};

// The three windows cover the three outcomes: one of process 2 on no stack, one of process 2 on
// its saved stack, and one of process 3 that must survive.
TEST_F(EndedProcessWindowsTest, AnotherProcessLosesItsSavedStackAndItsWindows) {
  WindowRef mine = Window(2);
  WindowRef stacked = Window(2);
  WindowRef others = Window(3);
  shell::ProcessEntry* entry = shell::GetProcessEntry(2);
  ASSERT_NE(entry, nullptr);
  // The saved stack is filled in by hand, since a push reaches only the live one.
  auto& saved = entry->savedGlobals.windowStack;
  saved.entries = NewHandle(Size(sizeof(WindowStackEntry)));
  ASSERT_NE(saved.entries, nullptr);
  *reinterpret_cast<WindowStackEntry*>(*saved.entries) = WindowStackEntry{stacked, 0, 1, {0}};
  saved.count = 1;
  saved.currentWindow = stacked;
  // The running one's (the main fiber's) stack is not touched.
  WindowRef running = Window(1);
  ASSERT_EQ(PushProcessWindow(running, 0, true), noErr);

  shell::taskuser ending;
  // This number differs from the running process's, so the stack in the table entry is used and
  // not the live one.
  ending.processNumber = 2;
  ending.currentWindow = SInt32(WindowToMessage(stacked));
  DisposeProcessWindows(&ending);
  // This window is on no stack and closes only because it is registered for process 2.
  EXPECT_FALSE(IsValidWindowPtr(mine));
  EXPECT_FALSE(IsValidWindowPtr(stacked));
  EXPECT_TRUE(IsValidWindowPtr(others));
  EXPECT_EQ(saved.entries, nullptr);
  EXPECT_EQ(saved.count, 0);
  EXPECT_EQ(saved.currentWindow, nullptr);
  EXPECT_EQ(ending.currentWindow, 0);
  // The live stack keeps its entry and its current window, which shows that only the saved copy
  // was cleared.
  EXPECT_EQ(ProcessWindowStackCount(), 1);
  EXPECT_EQ(ProcessCurrentWindow(), running);
  ProcessWindowStack() = {};
  UnwindProcessWindowStack(0);
}

}  // namespace
}  // namespace language
