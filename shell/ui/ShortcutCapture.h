// Capturing a keyboard shortcut for a button: the program dialog "GetKeys"
// shows a key and four modifier check boxes; a key pressed while it is up
// becomes the shortcut (it is not typed into the dialog), the check boxes
// set or clear their modifier, and an object whose name ends in 5 clears
// the shortcut.
//
// The dialog itself belongs to the form layer, reached through
// ShortcutDialogServices. Without it the question goes to the Responder like
// every other one: OK (kShortcutOKItem) or Cancel, with the keys pressed as
// the answer's text in the form ParseShortcut reads. The daemon's policy
// takes OK with no keys: the record stays as it was.
#pragma once

#include <string>

#include "platform/Events.h"
#include "platform/MacTypes.h"

namespace shell {

struct ShortcutRecord {
  UInt8 character = 0;
  UInt8 keyCode = 0;
  UInt16 modifiers = 0;  // the platform's event modifier bits
};

// The modifier of check box n ("mod1" to "mod4"): Command, Shift, Option,
// Control.
inline constexpr UInt16 kShortcutModifiers[4] = {0x0100, 0x0200, 0x0800, 0x1000};

// Installed nowhere yet: the application's forms hold no "GetKeys" form for
// the form dialog toolkit to run. Empty: the dialog cannot be shown, and the
// shortcut stays as it was.
struct ShortcutDialogServices {
  // Opens "GetKeys" for the record; false when it cannot be shown.
  bool (*open)(ShortcutRecord* record) = nullptr;
  // Shows the record in the dialog (one form-dialog nesting level).
  void (*display)(const ShortcutRecord& record) = nullptr;
  // Passes an event (null: an idle turn) to the dialog; *object receives
  // the name of the object it acted on (empty when none) and *value that
  // object's value.
  void (*handleEvent)(const EventRecord* event, std::string* object, SInt32* value) = nullptr;
  // Whether the dialog has closed; *cancelled tells how.
  bool (*closed)(bool* cancelled) = nullptr;
  void (*dispose)() = nullptr;
};
ShortcutDialogServices& CurrentShortcutDialogServices();

// Runs the dialog in the running process until it closes; true unless it
// was cancelled. The record holds what the person chose.
bool CaptureShortcutKey(ShortcutRecord* record);

inline constexpr SInt32 kShortcutOKItem = 1;
inline constexpr SInt32 kShortcutCancelItem = 2;

// A shortcut as text: the modifier names (Command or Cmd, Shift, Option or
// Alt, Control or Ctrl, in any case), each followed by '-' or '+', then the
// character, e.g. "Command-Shift-K"; "none" for the empty record. No key was
// pressed, so the key code is 0. False, the record untouched, for anything
// else.
bool ParseShortcut(const std::string& text, ShortcutRecord* record);
// The record in that form ("none" when empty).
std::string DescribeShortcut(const ShortcutRecord& record);

}  // namespace shell
