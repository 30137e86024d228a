// The mouse, modifier keys, clock, cursor and look readers, and the posted
// key, click and other events, read back from the processes' queues.
#include "language/commands/ui/InputCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/commands/BlobTestSupport.h"
#include "language/commands/ui/ScreenInputTestSupport.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ProcessControl.h"

namespace language::commands::input_test {

using language::test::MakeLongint;

class InputCommandsTest : public test::ScreenInputFixture {
 protected:
  bool BooleanOf(const std::string& line) {
    EXPECT_EQ(Run("b:=" + line), 0) << line;
    const LangValue v = Get("b");
    EXPECT_EQ(v.type, kBooleanType) << line;
    return v.boolean != 0;
  }
  // Runs the routine of `number` over numbers, as process n would: the
  // method runs on the test's own stack, so only the call is made there.
  SInt16 CallAsProcess(SInt16 n, SInt16 number, std::vector<SInt32> params) {
    test::CaseSlots make;
    std::vector<CommandSlot> slots;
    for (SInt32 p : params) slots.push_back(make(MakeLongint(p)));
    shell::SetCurrentProcessNumber(n);
    const SInt16 error = test::CallRegisteredRoutine(number, slots, nullptr, &frame_);
    shell::SetCurrentProcessNumber(0);
    return error;
  }
};

TEST_F(InputCommandsTest, ModifierKeysReadTheirOwnKey) {
  struct Case {
    const char* command;
    UInt8 keyCode;
  };
  const Case cases[] = {
      {"SHIFT DOWN", 56},          {"CONTROL DOWN", 59},   {"OPTION DOWN", 58},
      {"COMMAND DOWN", 55},        {"CAPS LOCK DOWN", 57}, {"OPTION KEY PRESSED", 58},
      {"COMMAND KEY PRESSED", 55},
  };
  const UInt8 modifiers[] = {55, 56, 57, 58, 59};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    platform::sim::ResetInputState();
    EXPECT_FALSE(BooleanOf(c.command));
    platform::sim::SetKeyDown(c.keyCode, true);
    EXPECT_TRUE(BooleanOf(c.command));
    // Every other modifier held, this one released.
    for (UInt8 k : modifiers) platform::sim::SetKeyDown(k, k != c.keyCode);
    EXPECT_FALSE(BooleanOf(c.command));
  }
}

TEST_F(InputCommandsTest, MouseIsLocalToTheCurrentPortOrGlobal) {
  WindowRef w = Window(1, Rect{100, 50, 300, 400});
  SetPortWindowPort(w);
  struct Case {
    UInt32 buttons;
    SInt32 reported;
  };
  const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {5, 0}, {0x80, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buttons);
    platform::sim::SetMouse(Point{130, 80}, false);
    platform::sim::SetMouseButtons(c.buttons);
    ASSERT_EQ(Run("GET MOUSE(x;y;button)"), 0);
    EXPECT_EQ(test::LongOf("x"), 30);
    EXPECT_EQ(test::LongOf("y"), 30);
    EXPECT_EQ(test::LongOf("button"), c.reported);
    ASSERT_EQ(Run("GET MOUSE(x;y;button;*)"), 0);
    EXPECT_EQ(test::LongOf("x"), 80);
    EXPECT_EQ(test::LongOf("y"), 130);
    EXPECT_EQ(test::LongOf("button"), c.reported);
  }
}

TEST_F(InputCommandsTest, MillisecondsFollowTheClockInThirtyTwoBits) {
  struct Case {
    UInt64 advance;
    SInt32 expected;  // since the clock started at 0
  };
  const Case cases[] = {
      {0, 0},
      {5'123'456, 5'123},
      {(UInt64(1) << 32) * 1000 - 5'123'456, 0},  // 2^32 ms wraps to 0
      {7'999, 7},
  };
  for (const Case& c : cases) {
    clock_.AdvanceMicroseconds(c.advance);
    ASSERT_EQ(Run("n:=MILLISECONDS"), 0);
    EXPECT_EQ(test::LongOf("n"), c.expected) << c.advance;
  }
}

TEST_F(InputCommandsTest, InterfaceLookUndoesTheStoredOffset) {
  const std::pair<UInt8, SInt32> cases[] = {{5, 4}, {1, 0}, {0, 0}, {6, 5}, {UInt8(-1), -1}};
  for (const auto& [stored, look] : cases) {
    shell::AppGlobals().interfaceLook = stored;
    ASSERT_EQ(Run("n:=INTERFACE LOOK"), 0);
    EXPECT_EQ(test::LongOf("n"), look) << int(stored);
  }
}

TEST_F(InputCommandsTest, SetCursorTakesTheArrowOrAResource) {
  // A 'CURS' 600 in a file of the case's own, above the program's.
  const std::string folder = platform::test::MakeTempFolder("cursor");
  const std::string path = folder + "/cursor.rsrc";
  ASSERT_EQ(platform::CreateResFileAtPath(path), noErr);
  const SInt16 ref = platform::OpenResFileAtPath(path, fsRdWrPerm);
  ASSERT_GT(ref, 0);
  std::string bytes(68, '\0');
  bytes[0] = char(0xAB);  // the first data word
  bytes[65] = 3;          // hot spot v
  bytes[67] = 4;          // hot spot h
  Handle h = nullptr;
  ASSERT_EQ(PtrToHand(bytes.data(), &h, Size(bytes.size())), noErr);
  AddResource(h, 'CURS', 600, nullptr);

  ASSERT_EQ(Run("SET CURSOR(600)"), 0);
  EXPECT_FALSE(platform::sim::CursorIsArrow());
  EXPECT_EQ(platform::sim::CurrentCursor().data[0], 0xAB00);
  EXPECT_EQ(platform::sim::CurrentCursor().hotSpot.v, 3);
  EXPECT_EQ(platform::sim::CurrentCursor().hotSpot.h, 4);
  // A number with no cursor changes nothing.
  const int changes = platform::sim::CursorChanges();
  ASSERT_EQ(Run("SET CURSOR(601)"), 0);
  EXPECT_EQ(platform::sim::CursorChanges(), changes);
  EXPECT_FALSE(platform::sim::CursorIsArrow());
  for (const char* line : {"SET CURSOR(0)", "SET CURSOR"}) {
    ASSERT_EQ(Run("SET CURSOR(600)"), 0);
    ASSERT_EQ(Run(line), 0);
    EXPECT_TRUE(platform::sim::CursorIsArrow()) << line;
  }
  CloseResFile(ref);
  platform::test::RemoveTempFolder(folder);
}

TEST_F(InputCommandsTest, KeyMessagesCarryTheKeyThatTypesTheCharacter) {
  struct Case {
    SInt32 code;
    UInt32 message;
  };
  const Case cases[] = {
      {-122, 122 << 8 | 16},  // a function key
      {'b', 11 << 8 | 'b'},
      {'B', 11 << 8 | 'B'},  // shifted: the same key
      {' ', 49 << 8 | ' '},
      {'1', 18 << 8 | '1'},
      {0x8E, 0x8E},  // no key types it: key code 0
      {1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(KeyMessageForCharacter(c.code), c.message);
    ASSERT_EQ(Run("POST KEY(" + std::to_string(c.code) + ";" + std::to_string(shiftKey) + ";3)"),
              0);
    const std::vector<EventRecord> queued = TakeQueue(3);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].what, keyDown);
    EXPECT_EQ(queued[0].message, c.message);
    EXPECT_EQ(queued[0].modifiers, shiftKey);
    EXPECT_EQ(queued[0].where.h, 0);
    EXPECT_EQ(queued[0].where.v, 0);
  }
}

TEST_F(InputCommandsTest, KeysWithoutAProcessGoToTheFrontOrTheRunningProcess) {
  clock_.AdvanceTicks(40);
  shell::SetFrontProcessNumber(2);
  ASSERT_EQ(CallAsProcess(1, 465, {98}), 0);
  std::vector<EventRecord> queued = TakeQueue(2);
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].when, TickCount());
  EXPECT_EQ(queued[0].modifiers, 0);
  EXPECT_TRUE(TakeQueue(1).empty());
  // No front process: the owner of the window keys go to.
  shell::SetFrontProcessNumber(0);
  WindowRef modal = Window(4, Rect{100, 100, 200, 200});
  shell::SetModalWindow(modal);
  ASSERT_EQ(CallAsProcess(1, 465, {98}), 0);
  EXPECT_EQ(TakeQueue(4).size(), 1u);
  EXPECT_TRUE(TakeQueue(1).empty());
  // Nor such a window: the running process.
  DisposeWindow(modal);
  ASSERT_EQ(CallAsProcess(1, 465, {98}), 0);
  EXPECT_EQ(TakeQueue(1).size(), 1u);
  EXPECT_TRUE(TakeQueue(2).empty());
  EXPECT_TRUE(TakeQueue(4).empty());
}

TEST_F(InputCommandsTest, ClicksLandOnlyInTheWindowTheFormNames) {
  // Process 2's window, partly covered by process 3's.
  Window(2, Rect{100, 100, 200, 300});
  Window(3, Rect{150, 150, 250, 350});
  struct Case {
    std::string params;
    SInt16 process;  // 0: nothing posted
    Point global;
  };
  const Case cases[] = {
      {"110;110;*", 2, {110, 110}},    // global, to whoever owns the window there
      {"160;160;*", 3, {160, 160}},    //
      {"500;5;*", 0, {}},              // no window there
      {"10;10;2", 2, {110, 110}},      // local to process 2's window
      {"60;60;2", 0, {}},              // ... but covered by process 3's
      {"10;10;4", 0, {}},              // a process without a window
      {"110;110;2;*", 2, {110, 110}},  // global, when process 2 owns the window
      {"160;160;2;*", 0, {}},          // ... which it does not there
      {"110;110", 0, {}},              // no form runs in a window yet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    ASSERT_EQ(Run("POST CLICK(" + c.params + ")"), 0);
    for (SInt16 n = 1; n <= 4; ++n) {
      const std::vector<EventRecord> queued = TakeQueue(n);
      if (n != c.process) {
        EXPECT_TRUE(queued.empty()) << n;
        continue;
      }
      ASSERT_EQ(queued.size(), 1u);
      EXPECT_EQ(queued[0].what, mouseDown);
      EXPECT_EQ(queued[0].message, 0u);
      EXPECT_EQ(queued[0].where.v, c.global.v);
      EXPECT_EQ(queued[0].where.h, c.global.h);
      EXPECT_EQ(queued[0].modifiers, 0);
    }
  }
}

TEST_F(InputCommandsTest, PostEventSendsAnyKindToTheRunningProcessByDefault) {
  ASSERT_EQ(CallAsProcess(1, 467, {1, 77, 500, 30, 40, 256}), 0);
  std::vector<EventRecord> queued = TakeQueue(1);
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].what, mouseDown);
  EXPECT_EQ(queued[0].message, 77u);
  EXPECT_EQ(queued[0].when, 500u);
  EXPECT_EQ(queued[0].where.v, 40);
  EXPECT_EQ(queued[0].where.h, 30);
  EXPECT_EQ(queued[0].modifiers, 256);
  struct Case {
    std::string params;
    SInt16 process;
    EventRecord record;
  };
  const Case cases[] = {
      {"3;" + std::to_string(0x4162) + ";9;0;0;0;4", 4, {keyDown, 11 << 8 | 'b', 9, {0, 0}, 0}},
      {"38;5;1;2;3;0;2", 2, {38, 5, 1, {3, 2}, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    ASSERT_EQ(Run("POST EVENT(" + c.params + ")"), 0);
    const std::vector<EventRecord> queued = TakeQueue(c.process);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].what, c.record.what);
    EXPECT_EQ(queued[0].message, c.record.message);
    EXPECT_EQ(queued[0].when, c.record.when);
    EXPECT_EQ(queued[0].where.v, c.record.where.v);
    EXPECT_EQ(queued[0].where.h, c.record.where.h);
    EXPECT_EQ(queued[0].modifiers, c.record.modifiers);
  }
}

}  // namespace language::commands::input_test
