#include "framework/system/SystemServices.h"

#include "platform/Clock.h"
#include "platform/Resources.h"
#include "platform/SystemInfo.h"

namespace {
// The desktop system's defaults, which the program's own timings assume.
constexpr UInt32 kDoubleClickTicks = 30;
constexpr UInt32 kCaretTicks = 32;
constexpr UInt32 kTipDelayTicks = 30;
constexpr SInt16 kSystemFontSize = 12;
}  // namespace

UInt32 SysTickCount() { return TickCount(); }
bool SysIsShiftKeyDown() { return false; }
bool SysIsCommandKeyDown() { return false; }
bool SysIsOptionKeyDown() { return false; }
bool SysIsCapsLockDown() { return false; }
bool SysIsClearKeyDown() { return false; }
bool SysIsAnyKeyDown(bool) { return false; }
bool SysStillDown(bool) { return false; }
bool SysPlainMouseDown(bool) { return false; }
bool SysControlMouseDown(bool) { return false; }
UInt32 SysDoubleClickTime() { return kDoubleClickTicks; }
UInt32 SysCaretTime() { return kCaretTicks; }
UInt32 SysTipDelayTicks() { return kTipDelayTicks; }
SInt16 SysFontSize() { return kSystemFontSize; }

UInt32 GetCurrentProcessSize() {
  const UInt64 bytes = platform::ProcessMemoryBytes();
  return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : UInt32(bytes);
}

Handle GetPluginResource(bool lowerCase, SInt16 id) {
  return GetResource(lowerCase ? 'Q7px' : 'Q7PX', id);
}
