/*
 * Sends selectors 307, 357, 361, 379, 445 and 446 through the host entry point and checks what
 * they do to menus, windows and stored settings. Each test fills a parameter block, passes it
 * through Host, then looks at the returned block, the shell's state or both. That state is global
 * and outlives a test, so the fixture installs the selectors and an Edit menu beforehand and
 * resets what the handlers changed afterwards. Selector 361 takes events of the current process,
 * so its event test issues the requests from inside a process body and the main fiber only
 * prepares the window and walks.
 */
#include "app/HostWindowServices.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/ui/Windows.h"
#include "plugins/host/HostEntryPoint.h"
#include "shell/ProcessEvents.h"
#include "shell/ProcessTable.h"
#include "shell/ui/Q7MenuBar.h"
#include "shell/ui/WindowList.h"
#include "shell/ui/WindowTestSupport.h"
#include "shell/ui/WindowUpdates.h"

namespace app {
namespace {

// Works on its own copy of the block, so a caller sees the handler's answers only in the returned
// value; the block it passed in keeps its old contents.
HostParamBlock Host(SInt32 selector, HostParamBlock b = HostParamBlock{}) {
  plugins::HostEntryPoint(selector, &b);
  return b;
}

class HostWindowServicesTest : public shell::test::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    InstallHostWindowServices();
    appBar_ = new shell::VQ7MenuBar(0);
    // The length byte stands in a separate literal because E and d are hex digits: written
    // together, the escape would run on into the title.
    edit_ = NewMenu(shell::kEditMenuID, reinterpret_cast<const unsigned char*>("\x04"
                                                                               "Edit"));
    for (int i = 0; i < 11; ++i)
      AppendMenuItemText(edit_, reinterpret_cast<const unsigned char*>("\x04item"));
    appBar_->InsertSubmenu(edit_, 0);
    shell::ApplicationMenuBar = appBar_;
  }
  void TearDown() override {
    // The global pointer is cleared before the menu and the bar it names are released, so it never
    // refers to a freed bar.
    shell::ApplicationMenuBar = nullptr;
    ReleaseMenu(edit_);
    shell::ReleaseMenuBar(appBar_);
    shell::WindowList().mainWindow = nullptr;
    shell::WindowList().nextWindowFirstFlag = shell::WindowList().nextWindowSecondFlag = 0;
    shell::SetNextWindowOption(0);
    // The words live in one array for the whole program; without the reset, a rectangle written by
    // one test would still be there in the next.
    DisplaySettings().fill(0);
    RemoveHostWindowServices();
    plugins::ResetHostSelectorsForTests();
    WindowFixture::TearDown();
  }
  shell::VQ7MenuBar* appBar_ = nullptr;
  MenuRef edit_ = nullptr;
};

TEST_F(HostWindowServicesTest, EditItemsFollowTheirBits) {
  // Menu 262's items 1 and 3 to 7 carry bits 0 and 2 to 6; items 2 and 8
  // belong to no bit and keep their state.
  struct Case {
    SInt32 bits;
    bool enabled[8];
  };
  // Bits 0 and 2 alone, 0x05, enable items 1 and 3, while 0x7F & ~0x04 is 0x7B and turns off only
  // item 3. Bit 1 goes to position 31, which is none of the eight items checked.
  const Case cases[] = {
      {0x7F, {true, false, true, true, true, true, true, true}},
      {0, {false, false, false, false, false, false, false, true}},
      {0x05, {true, false, true, false, false, false, false, true}},
      {0x7F & ~0x04, {true, false, false, true, true, true, true, true}},
  };
  // The two items without a bit start in opposite states: 0x7F would expose a handler that enables
  // item 2, and 0 one that disables item 8.
  DisableMenuItem(edit_, 2);
  EnableMenuItem(edit_, 8);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    HostParamBlock b;
    b.longs[0] = c.bits;
    Host(307, b);
    for (MenuItemIndex item = 1; item <= 8; ++item)
      EXPECT_EQ(IsMenuItemEnabled(edit_, item), c.enabled[item - 1]) << "item " << item;
  }
}

TEST_F(HostWindowServicesTest, NextWindowKinds) {
  struct Case {
    SInt32 kind, option;
    UInt8 first, second;
  };
  // The last row has a valid kind, 4, in its low 16 bits; it must still be refused because the
  // whole 32-bit value is compared with the table's size.
  const Case cases[] = {
      {0, 0, 0, 0},
      {1, 1, 0, 0},
      {2, 3, 1, 0},
      {3, 4, 0, 0},
      {4, 4, 0, 0},
      {5, 4, 0, 0},
      {6, 5, 0, 0},
      {7, 2, 0, 0},
      {8, 7, 1, 1},
      {9, 8, 0, 0},
      {10, 6, 0, 0},
      {11, 9, 0, 0},
      // Past the table, and negative: the next window stays as it was.
      {12, 99, 1, 1},
      {-1, 99, 1, 1},
      {0x10004, 99, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // No kind in the table gives option 99, so finding it afterwards proves that the handler
    // returned early.
    shell::SetNextWindowOption(99);
    shell::WindowList().nextWindowFirstFlag = shell::WindowList().nextWindowSecondFlag = 1;
    HostParamBlock b;
    b.longs[0] = c.kind;
    Host(357, b);
    EXPECT_EQ(shell::GetNextWindowOption(), c.option);
    EXPECT_EQ(shell::WindowList().nextWindowFirstFlag, c.first);
    EXPECT_EQ(shell::WindowList().nextWindowSecondFlag, c.second);
  }
}

// The running process takes its update event and the window's pending area
// goes to the window once: a second update finds nothing pending.
TEST_F(HostWindowServicesTest, TheNextEventBringsThePendingUpdateOnce) {
  HostParamBlock answers[2];
  EventRecord records[2] = {};
  int step = 0;
  bool go = false;
  bool invalidated = false;
  WindowRef window = nullptr;
  const SInt16 n = shell::NewProcessEntry(
      [&] {
        // The body never returns: it makes at most one request per pass and then yields, so each
        // step needs its own turn from the main fiber.
        for (;;) {
          if (go && step < 2) {
            answers[step].handleOrPtr = &records[step];
            answers[step].longs[0] = everyEvent;
            // The block is copied back to keep the answer, but the event record is filled directly
            // through the pointer stored in the block.
            answers[step] = Host(361, answers[step]);
            if (step == 0) {
              // Checked in the same pass as the take, before yielding, so nothing run by the main
              // fiber can touch the update region in between.
              RgnHandle update = NewRgn();
              GetWindowUpdateRgn(window, update);
              invalidated = !EmptyRgn(update);
              DisposeRgn(update);
            }
            ++step;
          }
          shell::YieldToMainFiber();
        }
      },
      1, 0, 0);
  window = Window(n);
  const Rect area{10, 10, 20, 30};
  shell::AddWindowUpdateRect(window, &area);
  ASSERT_TRUE(shell::WindowHasPendingUpdate(window));
  // The process captures these locals by reference; the flag holds it back until the window exists
  // and has an area pending.
  go = true;
  Walk(3);
  ASSERT_EQ(step, 2);
  EXPECT_EQ(answers[0].longs[3], 1);
  EXPECT_EQ(answers[0].answer, 1) << "the answer the framework's task loop reads";
  EXPECT_EQ(records[0].what, updateEvt);
  EXPECT_EQ(MessageToWindow(records[0].message), window);
  EXPECT_TRUE(invalidated) << "the pending area went to the window's update region";
  EXPECT_EQ(shell::FindWindowUpdateRecord(window), nullptr) << "and was forgotten";
  EXPECT_EQ(answers[1].longs[3], 0) << "taken once: nothing left";
  EXPECT_EQ(answers[1].answer, 0);
  // The missing record is refused before any queue is consulted, so this call needs no running
  // process.
  EXPECT_EQ(Host(361).error, -2) << "no event record";
}

TEST_F(HostWindowServicesTest, PlainWindowBecomesThePort) {
  GrafPtr before = nullptr;
  GetPort(&before);
  HostParamBlock none;
  // Starts non-null, so the null read back shows that the selector clears the field even when it
  // creates nothing.
  none.handleOrPtr = &none;
  none = Host(379, none);
  EXPECT_EQ(none.handleOrPtr, nullptr) << "no bounds: no window";
  GrafPtr after = nullptr;
  GetPort(&after);
  EXPECT_EQ(after, before);

  // A Rect runs top, left, bottom, right: 260 - 60 gives the width of 200 and 150 - 50 the height
  // of 100 expected below.
  const Rect bounds{50, 60, 150, 260};
  HostParamBlock b;
  b.longAddresses[0] = const_cast<Rect*>(&bounds);
  // A Pascal string: one length byte and five characters make the six bytes copied.
  std::memcpy(b.text, "\x05Tools", 6);
  b.longs[2] = 1;
  b.longs[3] = 1234;
  b = Host(379, b);
  auto window = static_cast<WindowRef>(b.handleOrPtr);
  ASSERT_NE(window, nullptr);
  GetPort(&after);
  EXPECT_EQ(after, reinterpret_cast<GrafPtr>(GetWindowPort(window)));
  EXPECT_EQ(GetWRefCon(window), 1234);
  Rect content{};
  GetWindowBounds(window, kWindowContentRgn, &content);
  EXPECT_EQ(content.right - content.left, 200);
  EXPECT_EQ(content.bottom - content.top, 100);
  // The handler keeps no reference to the window it returns, so disposing of it falls to the
  // caller.
  DisposeWindow(window);
}

TEST_F(HostWindowServicesTest, DisplaySettingWordsAndTheMainWindow) {
  WindowRef main = Window(1, kDocumentWindowClass, Rect{40, 40, 240, 340});
  shell::WindowList().mainWindow = main;
  Rect before{};
  GetWindowBounds(main, kWindowContentRgn, &before);

  HostParamBlock b;
  b.tableNumber = 3;
  b.fieldNumber = 77;
  Host(446, b);
  // Cleared in the request, so the 77 read back can only come from the stored word.
  b.fieldNumber = 0;
  EXPECT_EQ(Host(445, b).fieldNumber, 77);
  Rect now{};
  GetWindowBounds(main, kWindowContentRgn, &now);
  EXPECT_EQ(std::memcmp(&now, &before, sizeof now), 0) << "word 3 leaves the window";

  const SInt16 rect[4] = {60, 80, 260, 480};  // top, left, bottom, right
  // Each write applies all four words at once, so the window passes through unfinished rectangles:
  // after the top alone the height is 0 - 60 = -60. Only the fourth write gives 480 - 80 = 400 by
  // 260 - 60 = 200, which is why the bounds are read after the loop.
  for (SInt16 i = 0; i < 4; ++i) {
    b.tableNumber = SInt16(14 + i);
    b.fieldNumber = rect[i];
    Host(446, b);
  }
  GetWindowBounds(main, kWindowContentRgn, &now);
  EXPECT_EQ(now.top, 60);
  EXPECT_EQ(now.left, 80);
  EXPECT_EQ(now.bottom - now.top, 200);
  EXPECT_EQ(now.right - now.left, 400);

  // Valid indexes are 0 to 45, so 46 is the first one past the end.
  for (SInt16 index : {SInt16(-1), SInt16(46), SInt16(300)}) {
    SCOPED_TRACE(index);
    // A copy, not a reference to the live array; otherwise the final comparison would set the
    // array against itself.
    const auto saved = DisplaySettings();
    HostParamBlock out;
    out.tableNumber = index;
    out.fieldNumber = -5;
    // An index out of range leaves the field as the caller set it, so -5 comes back and no error
    // is reported in its place.
    EXPECT_EQ(Host(445, out).fieldNumber, -5);
    out.fieldNumber = 9;
    Host(446, out);
    EXPECT_EQ(DisplaySettings(), saved);
  }
}

}  // namespace
}  // namespace app
