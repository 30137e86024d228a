/*
 * Fills a click either from the live mouse and keyboard or from an event record, and counts it in
 * a run of clicks through the framework's system object. Both ways start the moving point and
 * clickH/clickV at the same place. Filling from an event sets the count back to 0, so
 * ComputeClickCount must run after it.
 */
#include "framework/ui/views/VClic.h"

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/SystemServices.h"
#include "framework/system/VSystem.h"
#include "platform/Clock.h"
#include "platform/draw/QuickDraw.h"

VClic::VClic() {
  SInt32 h = 0, v = 0;
  GetGlobalMousePos(&h, &v);
  Set(h, v);
  clickH = h;
  clickV = v;
  when = TickCount();
  const bool buttonDown = SysStillDown(false);
  released = !buttonDown;
  contextual = buttonDown && (GetCurrentKeyModifiers() & ::controlKey) != 0;
  commandKey = SysIsCommandKeyDown();
  optionKey = SysIsOptionKeyDown();
  shiftKey = SysIsShiftKeyDown();
}

VClic::VClic(const EventRecord& record, WindowRef window) { SetFromEvent(record, window); }

void VClic::SetFromEvent(const EventRecord& record, WindowRef window) {
  if (!window) FindWindow(record.where, &window);
  Point where = record.where;
  if (window) {
    // The conversion needs the window's port current; the caller's port
    // comes back afterwards.
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortWindowPort(window);
    GlobalToLocal(&where);
    SetPort(saved);
  }
  Set(where.h, where.v);
  clickH = where.h;
  clickV = where.v;
  when = record.when;
  wheelDelta = 0;
  switch (record.what) {
    case mouseDown: released = false; break;
    case mouseUp: released = true; break;
    case kWheelEventKind:
      released = false;
      // The low 16 bits are read as a signed turn: message 0x1234FFFD gives 0xFFFD, which is -3.
      wheelDelta = SInt16(UInt16(record.message & 0xFFFF));
      break;
    // Other event kinds say nothing of the button, so its live state is asked.
    default: released = !Button(); break;
  }
  contextual = (record.modifiers & ::controlKey) != 0;
  commandKey = (record.modifiers & ::cmdKey) != 0;
  optionKey = (record.modifiers & ::optionKey) != 0;
  shiftKey = (record.modifiers & ::shiftKey) != 0;
  event = record;
  hasEvent = true;
  clickCount = 0;
}

SInt16 VClic::ComputeClickCount() {
  if (released) {
    clickCount = 0;
    return 0;
  }
  SInt32 h = 0, v = 0;
  Get(&h, &v);
  VSystem* system = Framework().system;
  // With no system object there is no tracker, and a pressed click counts as single.
  clickCount = system ? SInt16(system->CountClicks(h, v, when)) : 1;
  return clickCount;
}
