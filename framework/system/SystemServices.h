// Small questions about the machine that the framework asks beside its
// system object: ticks, the state of the keyboard and the mouse, and the
// user's timing settings. A server has no keyboard or mouse of its own: the
// platform's key map and button report nothing held unless platform::sim
// holds it (tests, scripted input).
#pragma once

#include "platform/MacTypes.h"

// Key codes of the key map.
enum : UInt8 {
  kCommandKeyCode = 55,
  kShiftKeyCode = 56,
  kCapsLockKeyCode = 57,
  kOptionKeyCode = 58,
  kControlKeyCode = 59,
  kClearKeyCode = 71
};

// Ticks (1/60 s) since start-up.
UInt32 SysTickCount();
// Whether key 56 (shift), 55 (command), 58 (option), 57 (caps lock) or 71
// (clear) is down in the platform's key map.
bool SysIsShiftKeyDown();
bool SysIsCommandKeyDown();
bool SysIsOptionKeyDown();
bool SysIsCapsLockDown();
bool SysIsClearKeyDown();
// VSystem::IsAnyKeyDown.
bool SysIsAnyKeyDown(bool ignoreModifiers);
// The mouse in global coordinates.
void GetGlobalMousePos(SInt32* h, SInt32* v);
// Whether the button is still held. With tracking on systems from 0x1000: up
// is false, else a tracking of at most 0.03 s decides (released or cancelled
// is false). Otherwise StillDown when tracking, Button when not.
bool SysStillDown(bool tracking);
// As SysStillDown (tracking from system 0x10 on, without testing the button
// first), but false while the Control key is held; the control form needs
// the Control key held.
bool SysPlainMouseDown(bool tracking);
bool SysControlMouseDown(bool tracking);
// The platform's double-click and caret-blink times in ticks and the help-tip
// delay (30 ticks); the system font size is the window code's
// (framework/ui/VSystemFonts.h).
UInt32 SysDoubleClickTime();
UInt32 SysCaretTime();
UInt32 SysTipDelayTicks();

// The running program's memory size in bytes (its address space), at most
// 0xFFFFFFFF; 0 when unknown.
UInt32 GetCurrentProcessSize();

// A plug-in's resource: 'Q7px' id when `lowerCase` is set, else 'Q7PX' id,
// searched along the resource chain; nil when missing.
Handle GetPluginResource(bool lowerCase, SInt16 id);
