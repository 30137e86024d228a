// The host's event queue of the running process, as the chart module's
// mouse tracking reads it between polls of the button.
#include "chart/base/ChartCallHost.h"
#include "chart/base/ChartHostWrappers.h"
#include "framework/system/HostCallback.h"
#include "platform/Events.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"

bool ChartHostNextEvent(UInt16 mask, EventRecord* event) {
  if (event == nullptr) return false;
  *event = EventRecord{};
  // The host may draw (an update it handles, a window it brings forward):
  // the feedback being tracked needs its port and clip as they were.
  GrafPtr port = nullptr;
  GetPort(&port);
  RgnHandle clip = NewRgn();
  if (clip) GetClip(clip);
  EntryPointParams block;
  epHandle(block) = event;
  epLong1(block) = mask;
  epLong2(block) = 0;  // the running process only, no waiting
  ChartCallHost(kHostSelNextProcessEvent, &block);
  SetPort(port);
  if (clip) {
    SetClip(clip);
    DisposeRgn(clip);
  }
  const bool taken = epError(block) == 0 && epLong4(block) != 0;
  if (!taken) *event = EventRecord{};
  return taken;
}
