#include "framework/system/SystemServices.h"

#include "framework/system/VSystem.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Resources.h"
#include "platform/SystemInfo.h"

namespace {

constexpr UInt32 kTipDelayTicks = 30;
// Tracking asks the platform for at most this long before deciding.
constexpr double kTrackingSeconds = 0.03;

bool KeyIsDown(const KeyMapByteArray keys, UInt8 keyCode) {
  return (keys[keyCode / 8] >> (keyCode % 8)) & 1;
}

bool KeyIsDown(UInt8 keyCode) {
  KeyMapByteArray keys;
  GetKeys(keys);
  return KeyIsDown(keys, keyCode);
}

// The platform's short mouse tracking: false when it ended with the button
// released or was cancelled.
bool TrackingSaysStillDown() {
  UInt16 result = 0;
  TrackMouseLocationWithOptions(nullptr, 0, kTrackingSeconds, nullptr, nullptr, &result);
  return result != kMouseTrackingMouseUp && result != kMouseTrackingUserCancelled;
}

// The toolbox helpers' StillDown without a window (framework/ui): whether the
// button is still held.
bool StillDown() { return Button(); }

bool ControlKeyHeld() { return (GetCurrentKeyModifiers() & controlKey) != 0; }

// The button test shared by the plain and the control click: on systems from
// 0x10 on, tracking decides without testing the button first.
bool TrackedButtonDown(bool tracking) {
  if (tracking && VSystem::GetSystemVersion() >= 0x10) return TrackingSaysStillDown();
  return tracking ? StillDown() : Button();
}

}  // namespace

UInt32 SysTickCount() { return TickCount(); }
bool SysIsShiftKeyDown() { return KeyIsDown(kShiftKeyCode); }
bool SysIsCommandKeyDown() { return KeyIsDown(kCommandKeyCode); }
bool SysIsOptionKeyDown() { return KeyIsDown(kOptionKeyCode); }
bool SysIsCapsLockDown() { return KeyIsDown(kCapsLockKeyCode); }
bool SysIsClearKeyDown() { return KeyIsDown(kClearKeyCode); }
bool SysIsAnyKeyDown(bool ignoreModifiers) { return VSystem::IsAnyKeyDown(ignoreModifiers); }

bool VSystem::IsAnyKeyDown(bool ignoreModifiers) {
  KeyMapByteArray keys;
  GetKeys(keys);
  for (UInt8 k = 0; k < 128; ++k) {
    // 56-63 are the modifier keys and 65 the keypad's decimal point, which
    // the desktop reported among them.
    if (ignoreModifiers && ((k >= 56 && k <= 63) || k == 65)) continue;
    if (KeyIsDown(keys, k)) return true;
  }
  return false;
}

void GetGlobalMousePos(SInt32* h, SInt32* v) {
  Point where{0, 0};
  GetGlobalMouse(&where);
  if (h) *h = where.h;
  if (v) *v = where.v;
}

bool SysStillDown(bool tracking) {
  if (tracking && VSystem::GetSystemVersion() >= 0x1000) {
    if (!Button()) return false;
    return TrackingSaysStillDown();
  }
  return tracking ? StillDown() : Button();
}

bool SysPlainMouseDown(bool tracking) { return !ControlKeyHeld() && TrackedButtonDown(tracking); }
bool SysControlMouseDown(bool tracking) { return ControlKeyHeld() && TrackedButtonDown(tracking); }
UInt32 SysDoubleClickTime() { return GetDblTime(); }
UInt32 SysCaretTime() { return GetCaretTime(); }
UInt32 SysTipDelayTicks() { return kTipDelayTicks; }

UInt32 GetCurrentProcessSize() {
  const UInt64 bytes = platform::ProcessMemoryBytes();
  return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : UInt32(bytes);
}

Handle GetPluginResource(bool lowerCase, SInt16 id) {
  return GetResource(lowerCase ? 'Q7px' : 'Q7PX', id);
}
