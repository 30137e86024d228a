#include "language/commands/ui/InputCommands.h"

#include <array>

#include "language/commands/CommandConventions.h"
#include "language/commands/ui/UiCommandFamilies.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Keyboard.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Windows.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessEvents.h"
#include "shell/ProcessTable.h"
#include "shell/ui/AppWindowHelpers.h"
#include "shell/ui/EventRouting.h"
#include "shell/ui/WindowList.h"

namespace language::commands {

namespace {

constexpr UInt8 kStarOperator = 3;
// The states the key code table is built over, in order.
constexpr UInt16 kKeyTableModifiers[] = {0, kKeyTranslateShift, kKeyTranslateOption,
                                         kKeyTranslateShift | kKeyTranslateOption};
constexpr UInt16 kLastKeyCode = 127;
// Button states 468 reports as they are; anything else reads as 0.
constexpr UInt32 kLastReportedButtonState = 3;

std::array<UInt8, 256> BuildKeyCodeTable() {
  std::array<UInt8, 256> table{};
  for (UInt16 modifiers : kKeyTableModifiers) {
    for (UInt16 key = 1; key <= kLastKeyCode; ++key) {
      UInt32 state = 0;
      const UInt8 character = UInt8(KeyTranslate(nullptr, UInt16(modifiers | key), &state));
      // 0 is what keys without a character answer.
      if (character != 0 && table[character] == 0) table[character] = UInt8(key);
    }
  }
  return table;
}

bool KeyIsDown(UInt8 keyCode) {
  KeyMapByteArray keys;
  GetKeys(keys);
  return (keys[keyCode / 8] >> (keyCode % 8)) & 1;
}

bool IsStar(const CommandArgs* args, SInt16 i) { return OperatorMarker(args, i) == kStarOperator; }

void PostTo(SInt16 process, UInt16 what, UInt32 message, UInt32 when, Point where,
            UInt16 modifiers) {
  EventRecord record;
  record.what = what;
  record.message = message;
  record.when = when;
  record.where = where;
  record.modifiers = modifiers;
  shell::PostProcessEvent(record, process);
}

// The first visible window of the platform's list that the process owns.
WindowRef FirstVisibleWindowOf(SInt16 process) {
  for (WindowRef w = GetWindowList(); w != nullptr; w = GetNextWindow(w))
    if (IsWindowVisible(w) && shell::GetWindowProcess(w) == process) return w;
  return nullptr;
}

// The point local to the window, made global in the window's port; the
// current port stays.
Point WindowPointToGlobal(WindowRef window, Point local) {
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortWindowPort(window);
  LocalToGlobal(&local);
  SetPort(saved);
  return local;
}

WindowRef WindowUnder(Point global) {
  WindowRef window = nullptr;
  FindWindow(global, &window);
  return window;
}

}  // namespace

UInt8 KeyCodeForCharacter(UInt8 character) {
  static const std::array<UInt8, 256> table = BuildKeyCodeTable();
  return table[character];
}

UInt32 KeyMessageForCharacter(SInt32 character) {
  if (character < 0) return (UInt32(-character) & 0xFF) << 8 | kFunctionKeyCharacter;
  const UInt8 c = UInt8(character);
  return UInt32(KeyCodeForCharacter(c)) << 8 | c;
}

// MILLISECONDS: the microsecond clock in milliseconds, kept to 32 bits.
void Command459(CommandArgs* args, const CommandConstants&) {
  UnsignedWide micros;
  Microseconds(&micros);
  const UInt64 count = UInt64(micros.hi) << 32 | micros.lo;
  SetNumber(args, SInt32(UInt32(count / 1000)));
}

// POST KEY: without a process, to the front process, else the owner of the
// window the key would go to, else the running process.
void Command465(CommandArgs* args, const CommandConstants&) {
  EventRecord record;
  record.what = keyDown;
  record.message = KeyMessageForCharacter(ParamLong(args, 1));
  record.when = TickCount();
  record.modifiers = args->count >= 2 ? UInt16(ParamLong(args, 2)) : 0;
  SInt16 process = 0;
  if (args->count >= 3) {
    process = SInt16(ParamLong(args, 3));
  } else {
    process = shell::GetFrontProcessNumber();
    if (process == 0) process = shell::GetWindowProcess(shell::GetKeyEventWindow(record));
    if (process == 0) process = shell::GetCurrentProcessNumber();
  }
  shell::PostProcessEvent(record, process);
}

// POST CLICK: a mouse-down posted only when the point falls into the window
// the form asks for.
void Command466(CommandArgs* args, const CommandConstants&) {
  const Point given{SInt16(ParamLong(args, 2)), SInt16(ParamLong(args, 1))};
  SInt16 process = 0;
  Point where = given;
  if (args->count == 3 && IsStar(args, 3)) {
    // A global point, to whoever owns the window there.
    WindowRef under = WindowUnder(given);
    if (under == nullptr) return;
    process = shell::GetWindowProcess(under);
  } else if (args->count == 3) {
    // A point in the process's first visible window.
    process = SInt16(ParamLong(args, 3));
    WindowRef window = FirstVisibleWindowOf(process);
    if (window == nullptr) return;
    where = WindowPointToGlobal(window, given);
    if (WindowUnder(where) != window) return;
  } else if (args->count >= 4) {
    // A global point, posted when the process owns the window there.
    process = SInt16(ParamLong(args, 3));
    WindowRef under = WindowUnder(given);
    if (under == nullptr || shell::GetWindowProcess(under) != process) return;
  } else {
    // Two parameters: a point in the target form's window. No form runs in
    // a window yet, so there is no such window and nothing is posted.
    return;
  }
  if (process == 0) return;
  PostTo(process, mouseDown, 0, TickCount(), where, 0);
}

// POST EVENT: any kind, to the running process unless one is named; a key
// event's message is made from the character in parameter 2's low byte.
void Command467(CommandArgs* args, const CommandConstants&) {
  const UInt16 what = UInt16(ParamLong(args, 1));
  UInt32 message = UInt32(ParamLong(args, 2));
  if (what == keyDown) message = KeyMessageForCharacter(message & charCodeMask);
  const Point where{SInt16(ParamLong(args, 5)), SInt16(ParamLong(args, 4))};
  const SInt16 process =
      args->count >= 7 ? SInt16(ParamLong(args, 7)) : shell::GetCurrentProcessNumber();
  PostTo(process, what, message, UInt32(ParamLong(args, 3)), where, UInt16(ParamLong(args, 6)));
}

// GET MOUSE: local to the current port, global with *.
void Command468(CommandArgs* args, const CommandConstants&) {
  Point mouse{0, 0};
  if (IsStar(args, 4))
    GetGlobalMouse(&mouse);
  else
    GetMouse(&mouse);
  const UInt32 buttons = GetCurrentEventButtonState();
  SetArgumentLong(*args, 1, mouse.h);
  SetArgumentLong(*args, 2, mouse.v);
  SetArgumentLong(*args, 3, buttons <= kLastReportedButtonState ? SInt32(buttons) : 0);
}

// SET CURSOR: the arrow for 0 or none, a cursor resource otherwise; a
// number without one changes nothing.
void Command469(CommandArgs* args, const CommandConstants&) {
  const SInt32 number = args->count >= 1 ? ParamLong(args, 1) : 0;
  if (number == 0) {
    shell::SetCursorOverWindow(nullptr, nullptr);
    return;
  }
  Cursor cursor;
  if (number >= -32768 && number <= 32767 && shell::GetCursorResource(SInt16(number), &cursor))
    shell::SetCursorOverWindow(&cursor, nullptr);
}

// INTERFACE LOOK: the stored look is the language's plus 1, -1 as it is.
void Command470(CommandArgs* args, const CommandConstants&) {
  const SInt32 look = SInt8(shell::AppGlobals().interfaceLook);
  SetNumber(args, look > 0 ? look - 1 : look);
}

void Command543(CommandArgs* args, const CommandConstants&) {
  SetBoolean(args, KeyIsDown(kShiftKeyCode));
}
void Command544(CommandArgs* args, const CommandConstants&) {
  SetBoolean(args, KeyIsDown(kControlKeyCode));
}
// Also OPTION KEY PRESSED (563).
void Command545(CommandArgs* args, const CommandConstants&) {
  SetBoolean(args, KeyIsDown(kOptionKeyCode));
}
// Also COMMAND KEY PRESSED (562).
void Command546(CommandArgs* args, const CommandConstants&) {
  SetBoolean(args, KeyIsDown(kCommandKeyCode));
}
void Command547(CommandArgs* args, const CommandConstants&) {
  SetBoolean(args, KeyIsDown(kCapsLockKeyCode));
}

void RegisterInputCommands() {
  RegisterCommandRoutine(459, Command459);
  RegisterCommandRoutine(465, Command465);
  RegisterCommandRoutine(466, Command466);
  RegisterCommandRoutine(467, Command467);
  RegisterCommandRoutine(468, Command468);
  RegisterCommandRoutine(469, Command469);
  RegisterCommandRoutine(470, Command470);
  RegisterCommandRoutine(543, Command543);
  RegisterCommandRoutine(544, Command544);
  RegisterCommandRoutine(545, Command545);
  RegisterCommandRoutine(546, Command546);
  RegisterCommandRoutine(547, Command547);
}

}  // namespace language::commands
