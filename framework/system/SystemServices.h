// Small questions about the machine that the framework asks beside its
// system object: ticks, the state of the keyboard and the mouse, and the
// user's timing settings. A server has no keyboard or mouse of its own, so
// no key is ever down and the button is always up.
#pragma once

#include "platform/MacTypes.h"

// Ticks (1/60 s) since start-up.
UInt32 SysTickCount();
bool SysIsShiftKeyDown();
bool SysIsCommandKeyDown();
bool SysIsOptionKeyDown();
bool SysIsCapsLockDown();
bool SysIsClearKeyDown();
bool SysIsAnyKeyDown(bool ignoreModifiers);
bool SysStillDown(bool tracking);
bool SysPlainMouseDown(bool tracking);
bool SysControlMouseDown(bool tracking);
// The double-click and caret-blink times in ticks, the help-tip delay (30
// ticks) and the system font size.
UInt32 SysDoubleClickTime();
UInt32 SysCaretTime();
UInt32 SysTipDelayTicks();
SInt16 SysFontSize();

// The running program's memory size in bytes (its address space), at most
// 0xFFFFFFFF; 0 when unknown.
UInt32 GetCurrentProcessSize();

// A plug-in's resource: 'Q7px' id when `lowerCase` is set, else 'Q7PX' id,
// searched along the resource chain; nil when missing.
Handle GetPluginResource(bool lowerCase, SInt16 id);
