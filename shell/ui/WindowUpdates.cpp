#include "shell/ui/WindowUpdates.h"

#include <new>

#include "platform/Clock.h"
#include "platform/ProcessGlobals.h"
#include "shell/ProcessTable.h"
#include "shell/Scheduler.h"
#include "shell/ui/WindowList.h"

namespace shell {
namespace {

// The port bounds' top-left: where the pending region's 0,0 lies.
Point PortOrigin(WindowRef window) {
  Rect port;
  GetWindowPortBounds(window, &port);
  return Point{port.top, port.left};
}

void Unlink(WindowUpdateRecord* r) {
  if (r->previous)
    r->previous->next = r->next;
  else
    PendingUpdates = r->next;
  if (r->next) r->next->previous = r->previous;
}

}  // namespace

WindowUpdateRecord* FindWindowUpdateRecord(WindowRef window) {
  for (WindowUpdateRecord* r = PendingUpdates; r; r = r->next)
    if (r->window == window) return r;
  return nullptr;
}

WindowUpdateRecord* GetWindowUpdateRecord(WindowRef window) {
  if (WindowUpdateRecord* r = FindWindowUpdateRecord(window)) return r;
  auto* r = new (std::nothrow)
      WindowUpdateRecord{window, NewRgn(), PendingUpdates, nullptr, GetWindowProcess(window)};
  if (!r) return nullptr;
  if (!r->region) {
    delete r;
    return nullptr;
  }
  if (PendingUpdates) PendingUpdates->previous = r;
  PendingUpdates = r;
  return r;
}

RgnHandle GetPendingUpdateRegion(WindowRef window) {
  WindowUpdateRecord* r = FindWindowUpdateRecord(window);
  return r ? r->region : nullptr;
}

void FreeWindowUpdateRecord(WindowUpdateRecord* record) {
  if (!record) return;
  Unlink(record);
  DisposeRgn(record->region);
  delete record;
}

void DropWindowUpdateRecord(WindowRef window) {
  FreeWindowUpdateRecord(FindWindowUpdateRecord(window));
}

void DiscardAllWindowUpdateRecords() {
  while (PendingUpdates) FreeWindowUpdateRecord(PendingUpdates);
}

void AddWindowUpdateRegion(WindowRef window, RgnHandle rgn) {
  if (!window || !rgn) return;
  ++GlobalUpdateHolds;
  if (WindowUpdateRecord* r = GetWindowUpdateRecord(window)) {
    Rect port;
    GetWindowPortBounds(window, &port);
    RgnHandle inside = NewRgn();
    RgnHandle bounds = NewRgn();
    if (inside && bounds) {
      RectRgn(bounds, &port);
      SectRgn(rgn, bounds, inside);
      OffsetRgn(inside, SInt16(-port.left), SInt16(-port.top));
      UnionRgn(r->region, inside, r->region);
    }
    DisposeRgn(inside);
    DisposeRgn(bounds);
  }
  --GlobalUpdateHolds;
}

void AddWindowUpdateRect(WindowRef window, const Rect* r) {
  if (!r) return;
  RgnHandle rgn = NewRgn();
  if (!rgn) return;
  RectRgn(rgn, r);
  AddWindowUpdateRegion(window, rgn);
  DisposeRgn(rgn);
}

void InvalidatePendingUpdate(WindowRef window) {
  WindowUpdateRecord* r = FindWindowUpdateRecord(window);
  if (!r) return;
  const Point origin = PortOrigin(window);
  OffsetRgn(r->region, origin.h, origin.v);
  InvalWindowRgn(window, r->region);
  FreeWindowUpdateRecord(r);
}

bool WindowHasPendingUpdate(WindowRef window) {
  if (FindWindowUpdateRecord(window)) return true;
  RgnHandle rgn = NewRgn();
  GetWindowUpdateRgn(window, rgn);
  const bool any = !EmptyRgn(rgn);
  DisposeRgn(rgn);
  return any;
}

void BeginWindowUpdate(WindowRef window) {
  ++DirectUpdates;
  ++GlobalUpdateHolds;
  WindowListEntry* e = nullptr;
  if (GetWindowListEntry(window, &e, false)) ++e->updateDepth;
  if (WindowUpdateRecord* r = FindWindowUpdateRecord(window)) {
    const Point origin = PortOrigin(window);
    OffsetRgn(r->region, SInt16(-origin.h), SInt16(-origin.v));
    InvalWindowRgn(window, r->region);
    FreeWindowUpdateRecord(r);
  }
  BeginUpdate(window);
  --GlobalUpdateHolds;
}

SInt16 EndWindowUpdate(WindowRef window) {
  WindowListEntry* e = nullptr;
  if (GetWindowListEntry(window, &e, false)) --e->updateDepth;
  EndUpdate(window);
  --DirectUpdates;
  return 1;
}

void DiscardWindowUpdates(WindowRef window) {
  WindowListEntry* e = nullptr;
  if (!GetWindowListEntry(window, &e, false) || e->updateDepth != 0) {
    DropWindowUpdateRecord(window);
    return;
  }
  BeginWindowUpdate(window);
  EndWindowUpdate(window);
}

bool CanUpdateWindowNow(WindowRef window) {
  WindowListEntry* e = nullptr;
  if (!GetWindowListEntry(window, &e, false)) return true;
  if (e->updateBlocks != 0 || e->updateDepth != 0) return false;
  const SInt16 n = e->owner;
  if (n < 1 || n > GetProcessCount()) return false;
  const ProcessEntry* p = GetProcessEntry(n);
  return p->alive && !p->waitCounter && !p->inCallback && (!p->paused || p->waitsForEvent) &&
         !p->hidden && p->updateHolds == 0 && GlobalUpdateHolds == 0;
}

VQ7Event* MakeUpdateEvent(SInt16 n) {
  for (WindowUpdateRecord* r = PendingUpdates; r; r = r->next) {
    if (r->owner != n) continue;
    WindowListEntry* e = nullptr;
    if (!GetWindowListEntry(r->window, &e, false)) continue;
    if (e->updateBlocks != 0 || e->updateDepth != 0) continue;
    return new (std::nothrow) VQ7UpdateEvent(r->window, TickCount());
  }
  return nullptr;
}

void HoldProcessUpdates(SInt16 n, bool release) {
  if (n == 0) {
    GlobalUpdateHolds = SInt16(GlobalUpdateHolds + (release ? -1 : 1));
    return;
  }
  if (ProcessEntry* e = GetProcessEntry(n)) e->updateHolds += release ? -1 : 1;
}

void HoldWindowUpdates() {
  if (DiscardOnNextHold) DiscardAllWindowUpdateRecords();
  DiscardOnNextHold = 0;
  ++GlobalUpdateHolds;
}

void ReleaseWindowUpdates() {
  DiscardOnNextHold = 1;
  if (GlobalUpdateHolds > 0) --GlobalUpdateHolds;
}

void SetDirectUpdate(bool end) { DirectUpdates += end ? -1 : 1; }

VQ7UpdateEvent::VQ7UpdateEvent(WindowRef window, UInt32 now) {
  what = updateEvt;
  message = WindowToMessage(window);
  when = now;
}

bool VQ7UpdateEvent::HandleInProcess(SInt16 n) {
  if (what != updateEvt) return false;
  WindowRef window = MessageToWindow(message);
  if (!window) return false;
  if (!IsWindowVisible(window)) {
    BeginWindowUpdate(window);
    EndWindowUpdate(window);
    return true;
  }
  WindowListEntry* e = nullptr;
  if (!GetWindowListEntry(window, &e, false) || !e->updateProc || e->updateDepth != 0 ||
      e->updateBlocks != 0 || n != GetCurrentProcessNumber() || !CanUpdateWindowNow(window))
    return false;
  // The drawing may run methods: the words a process relies on between two
  // of its own statements are put back afterwards.
  auto& g = platform::gProcessGlobals;
  const SInt16 languageError = g.languageError;
  const OSErr lastError = g.lastFileError;
  const UInt8 flagA = g.engineFlagA, flagB = g.engineFlagB;
  const SInt32 interpreterWord = g.interpreterWords[0];
  ProcessEntry* p = GetProcessEntry(n);
  const WindowUpdateProc proc = e->updateProc;
  void* const data = e->updateData;
  p->inCallback = 1;
  proc(window, data);
  p = GetProcessEntry(n);
  if (p) p->inCallback = 0;
  g.languageError = languageError;
  g.lastFileError = lastError;
  g.engineFlagA = flagA;
  g.engineFlagB = flagB;
  g.interpreterWords[0] = interpreterWord;
  return true;
}

}  // namespace shell
