// The process's window stack: pushing makes a window current, unwinding
// makes each window below current again with its activatable flag and its
// modal level and closes the one left, the search finds the last entry, and
// the stack switches with the process's save area.
#include "language/ui/ProcessWindowStack.h"

#include <vector>

#include "language/core/LanguageTestSupport.h"
#include "platform/ui/Windows.h"
#include "shell/ui/WindowList.h"

namespace language {
namespace {

class ProcessWindowStackTest : public test::LanguageFixture {
 protected:
  void SetUp() override {
    LanguageFixture::SetUp();
    shell::InitWindowList();
  }
  void TearDown() override {
    ProcessWindowStack() = {};
    shell::DisposeWindowList();
    platform::sim::ResetWindows();
    LanguageFixture::TearDown();
  }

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
  const SInt32 handles = NewHandles();
  WindowRef a = NewStackWindow();
  WindowRef b = NewStackWindow();
  WindowRef c = NewStackWindow();
  ASSERT_EQ(PushProcessWindow(a, 0, true), noErr);
  ASSERT_EQ(PushProcessWindow(b, -2, false), noErr);
  ASSERT_EQ(PushProcessWindow(c, 0, true), noErr);
  EXPECT_EQ(ProcessWindowStackCount(), 3);
  EXPECT_EQ(ProcessCurrentWindow(), c);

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
  EXPECT_FALSE(shell::IsWindowActivatable(b));
  EXPECT_FALSE(IsValidWindowPtr(c));

  // To 0: the stack goes, with the last window.
  UnwindProcessWindowStack(0);
  EXPECT_EQ(ProcessWindowStackCount(), 0);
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
  UnwindProcessWindowStack(1);
  EXPECT_EQ(ProcessCurrentWindow(), a);
  EXPECT_TRUE(IsValidWindowPtr(a));
  EXPECT_TRUE(shell::IsWindowActivatable(a));
}

TEST_F(ProcessWindowStackTest, TheSearchAnswersTheLastEntryHoldingTheWindow) {
  WindowRef a = NewStackWindow();
  WindowRef b = NewStackWindow();
  WindowRef absent = NewStackWindow();
  for (WindowRef w : {a, b, a, b, b}) ASSERT_EQ(PushProcessWindow(w, 0, true), noErr);
  struct Case {
    WindowRef window;
    SInt16 position;
  } cases[] = {{a, 3}, {b, 5}, {absent, 0}, {nullptr, 0}};
  for (const Case& c : cases) EXPECT_EQ(FindWindowInProcessStack(c.window), c.position);
  WindowStackEntry entry;
  EXPECT_FALSE(GetProcessWindowStackEntry(6, &entry));
  EXPECT_EQ(entry.window, nullptr);
  ASSERT_TRUE(GetProcessWindowStackEntry(3, &entry));
  EXPECT_EQ(entry.window, a);
}

TEST_F(ProcessWindowStackTest, TheStackSwitchesWithTheProcessAndAFailedPushChangesNothing) {
  WindowRef a = NewStackWindow();
  ASSERT_EQ(PushProcessWindow(a, 0, true), noErr);
  platform::ProcessGlobals first;
  platform::SaveProcessGlobals(&first);
  // Another process starts with an empty stack of its own.
  platform::RestoreProcessGlobals(platform::FreshProcessGlobals());
  EXPECT_EQ(ProcessWindowStackCount(), 0);
  EXPECT_EQ(FindWindowInProcessStack(a), 0);
  platform::RestoreProcessGlobals(first);
  EXPECT_EQ(FindWindowInProcessStack(a), 1);

  WindowRef b = NewStackWindow();
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(PushProcessWindow(b, 3, false), memFullErr);
  platform::sim::FailAllocationAfter(0);
  EXPECT_EQ(ProcessWindowStackCount(), 1);
  EXPECT_EQ(ProcessCurrentWindow(), a);
  EXPECT_EQ(ProcessWindowStack().modalLevel, 0);
  UnwindProcessWindowStack(0);
  EXPECT_FALSE(IsValidWindowPtr(a));
}

}  // namespace
}  // namespace language
