// Capturing a keyboard shortcut for a button: the program dialog "GetKeys"
// shows a key and four modifier check boxes; a key pressed while it is up
// becomes the shortcut (it is not typed into the dialog), the check boxes
// set or clear their modifier, and an object whose name ends in 5 clears
// the shortcut.
//
// The dialog itself belongs to the form layer, reached through
// ShortcutDialogServices. Without it nobody can be asked: the capture is
// logged and answers "cancelled" at once, the record untouched.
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

}  // namespace shell
