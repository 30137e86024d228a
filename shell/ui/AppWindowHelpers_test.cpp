/*
 * Checks the window helpers against the simulated platform, mostly with tables of cases that set
 * up the shared state, make one call and compare the outcome. The current process, application
 * globals, engine hooks, kind handlers and menu bar table outlive a single call, so the tests that
 * change them put them back before they end.
 */
#include "shell/ui/AppWindowHelpers.h"

#include "framework/core/FrameworkTestFixture.h"
#include "platform/Events.h"
#include "shell/ApplicationGlobals.h"
#include "shell/EngineHooks.h"
#include "shell/ui/Q7MenuBar.h"
#include "shell/ui/WindowTestSupport.h"

namespace shell::test {
namespace {

class AppWindowHelpersTest : public WindowFixture {
 protected:
  // The cursor test moves the simulated mouse. Resetting the input here keeps that from the next
  // test even when a failed assertion ends a test early.
  void TearDown() override {
    platform::sim::ResetInputState();
    WindowFixture::TearDown();
  }
};

TEST_F(AppWindowHelpersTest, TheCursorFollowsOnlyTheRunningProcesssWindows) {
  // Rect runs top, left, bottom, right and Point runs vertical, horizontal. So {150, 150} falls in
  // the document (rows 100 to 300) and {450, 150} in the palette (rows 400 to 500).
  Window(3, kDocumentWindowClass, Rect{100, 100, 300, 400});
  WindowRef palette = Window(4, kFloatingWindowClass, Rect{400, 100, 500, 300});
  const Cursor hand{};
  struct {
    const char* name;
    Point mouse;
    SInt16 running;
    bool changes;
  } cases[] = {
      {"own document", {150, 150}, 3, true},
      {"another process's document", {150, 150}, 4, false},
      {"own palette", {450, 150}, 4, true},
      {"another process's palette", {450, 150}, 3, false},
      {"desk: the front document's owner decides", {700, 900}, 3, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::sim::SetMouse(c.mouse, false);
    SetCurrentProcessNumber(c.running);
    // The counter is compared around the call, because a call that is held back leaves no other
    // trace.
    const int before = platform::sim::CursorChanges();
    SetCursorOverWindow(&hand, nullptr);
    EXPECT_EQ(platform::sim::CursorChanges() - before, c.changes ? 1 : 0);
    SetCurrentProcessNumber(0);
  }
  (void)palette;
}

TEST_F(AppWindowHelpersTest, TitlesAreSetOnlyWhenTheyChange) {
  WindowRef w = Window(3);
  SetWindowTitleIfChanged(w, reinterpret_cast<const unsigned char*>("\x03"
                                                                    "abc"));
  Str255 t;
  GetWTitle(w, t);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(t + 1), t[0]), "abc");
  // The new title is a prefix of the old one, so only the length byte tells them apart.
  SetWindowTitleIfChanged(w, reinterpret_cast<const unsigned char*>("\x02"
                                                                    "ab"));
  GetWTitle(w, t);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(t + 1), t[0]), "ab");
}

TEST_F(AppWindowHelpersTest, TitlesFromAListNameTheTableOnlyWhenAllowed) {
  FakeResourceStore store;
  store.SetStringList(900, {"Records of ", "Query in "});
  // The open structure's tables: "People" and a name of 31 characters.
  EngineCalls().tableName = [](SInt16 table) {
    return table == 1 ? std::string("People") : table == 2 ? std::string(31, 'N') : std::string();
  };
  WindowRef w = Window(1);
  auto title = [&] {
    Str255 t;
    GetWTitle(w, t);
    return std::string(reinterpret_cast<char*>(t + 1), t[0]);
  };
  struct Case {
    const char* what;
    UInt8 done;
    SInt16 process;
    SInt32 held;
    SInt16 table, item;
    std::string expected;
  } cases[] = {
      {"before start-up and opening are done", 0, 1, 0, 1, 1, "Old"},
      {"another process", 1, 2, 0, 1, 1, "Old"},
      {"titles held", 1, 1, 5, 1, 1, "Old"},
      {"set", 1, 1, 0, 1, 1, "Records of People"},
      {"second item, second table", 1, 1, 0, 2, 2, "Query in " + std::string(31, 'N')},
      {"no such table: the item alone", 1, 1, 0, 9, 1, "Records of "},
  };
  for (const Case& c : cases) {
    // Each case starts from "Old", set past the helper, so finding "Old" afterwards shows that a
    // guard returned early.
    SetWTitle(w, reinterpret_cast<const unsigned char*>("\x03Old"));
    AppGlobals().startupAndOpeningDone = c.done;
    AppGlobals().listTitlesHeld = c.held;
    SetCurrentProcessNumber(c.process);
    SetWindowTitleFromList(w, c.table, 900, c.item);
    SetCurrentProcessNumber(0);
    EXPECT_EQ(title(), c.expected) << c.what;
  }
  ResetApplicationGlobals();
  EngineCalls() = EngineHooks{};
}

TEST_F(AppWindowHelpersTest, SwitchingServerMenuBarsGivesTheRunningProcessOne) {
  auto* first = new VQ7MenuBar(0);
  auto* second = new VQ7MenuBar(0);
  ServerMenuBars = {first, second};
  SetCurrentProcessNumber(3);
  SwitchServerMenuBar(2);
  EXPECT_EQ(GetProcessMenuBar(3), second);
  SwitchServerMenuBar(3);  // no such bar: nothing
  EXPECT_EQ(GetProcessMenuBar(3), second);
  SetCurrentProcessNumber(0);
  // Process 3 and the table let go of the bars before the test releases its own references, so
  // neither is left pointing at a released bar.
  SetProcessMenuBar(3, nullptr);
  ServerMenuBars.clear();
  ReleaseMenuBar(first);
  ReleaseMenuBar(second);
}

TEST_F(AppWindowHelpersTest, FormDialogWindowsAreToldByTheirContextOrTheirKind) {
  // Static, so that the handler below can compare with it without a capture. The other context is
  // only passed by address and can be an ordinary local.
  static int dialogContext;
  int windowContext = 0;
  CurrentWindowKindHandlers().formContextIsDialog = [](void* context) {
    return context == &dialogContext;
  };
  struct Case {
    const char* name;
    SInt32 layer;
    bool documentKind;
    void* context;
    bool expected;
  };
  const Case cases[] = {
      {"a plain document window", 1, false, nullptr, false},
      {"a window of a form kind", 1, true, nullptr, true},
      {"a modal window of a form kind", 4, true, nullptr, true},
      {"a form dialog's context", 1, false, &dialogContext, true},
      {"a form window's context wins over the kind", 1, true, &windowContext, false},
      {"a floating form window", 3, true, &dialogContext, false},
      {"a tool bar", 2, true, nullptr, false},
      {"a help window", 8, true, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowRef w = Window(3, kDocumentWindowClass, Rect{100, 100, 300, 400}, c.layer);
    WindowListEntry* entry = nullptr;
    ASSERT_TRUE(GetWindowListEntry(w, &entry, false));
    // The flag is written straight into the entry, where InstallKindProcs would derive it from the
    // kind code, so a case can pair it with any layer and context.
    entry->documentKind = c.documentKind ? 1 : 0;
    SetWindowAttachedObject(c.context, w);
    EXPECT_EQ(IsFormDialogWindow(w), c.expected);
    // The entry goes before the window, so the list does not keep a disposed window for the next
    // case.
    UnregisterAppWindow(w);
    DisposeWindow(w);
  }
  // This window comes straight from the platform and was not registered, so the entry lookup fails
  // and the answer has to be false.
  WindowRef loose = nullptr;
  const Rect bounds{100, 100, 300, 400};
  ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &loose), noErr);
  EXPECT_FALSE(IsFormDialogWindow(loose));
  EXPECT_FALSE(GetWindowListEntry(loose, nullptr, false)) << "asking registers nothing";
  DisposeWindow(loose);
  CurrentWindowKindHandlers().formContextIsDialog = nullptr;
}

}  // namespace
}  // namespace shell::test
