/*
 * Keeps a doubly linked list with one pending record per window, and decides when a window's
 * update may be drawn. Areas enter through AddWindowUpdateRegion; MakeUpdateEvent builds an event
 * from a record without consuming it, and HandleInProcess runs the window's update procedure if
 * CanUpdateWindowNow agrees. The list and the global hold count live in gUpdates, which has no
 * lock. A BeginWindowUpdate needs its EndWindowUpdate, because the second lowers the window's
 * depth and the scheduler's direct update count that the first raised.
 */
#include "shell/ui/WindowUpdates.h"

#include <new>

#include "platform/Clock.h"
#include "platform/ProcessGlobals.h"
#include "shell/ProcessTable.h"
#include "shell/Scheduler.h"
#include "shell/ui/WindowList.h"

namespace shell {
namespace {

WindowUpdateState gUpdates;

// The port bounds' top-left: where the pending region's 0,0 lies.
Point PortOrigin(WindowRef window) {
  Rect port;
  GetWindowPortBounds(window, &port);
  return Point{port.top, port.left};
}

// Leaves the record's own links and memory alone. A record without a previous one is the head, so
// the list then starts at its next.
void Unlink(WindowUpdateRecord* r) {
  if (r->previous)
    r->previous->next = r->next;
  else
    gUpdates.pending = r->next;
  if (r->next) r->next->previous = r->previous;
}

}  // namespace

WindowUpdateState& WindowUpdates() { return gUpdates; }

WindowUpdateRecord* FindWindowUpdateRecord(WindowRef window) {
  for (WindowUpdateRecord* r = gUpdates.pending; r; r = r->next)
    if (r->window == window) return r;
  return nullptr;
}

WindowUpdateRecord* GetWindowUpdateRecord(WindowRef window) {
  if (WindowUpdateRecord* r = FindWindowUpdateRecord(window)) return r;
  auto* r = new (std::nothrow)
      WindowUpdateRecord{window, NewRgn(), gUpdates.pending, nullptr, GetWindowProcess(window)};
  if (!r) return nullptr;
  if (!r->region) {
    delete r;
    return nullptr;
  }
  // Linked in after the region is known to exist, so the failure path above can delete the record
  // without unlinking it.
  if (gUpdates.pending) gUpdates.pending->previous = r;
  gUpdates.pending = r;
  return r;
}

RgnHandle GetWindowUpdateRegion(WindowRef window) {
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

// The loop ends because freeing a record unlinks it, which moves the head on to the next one.
void DiscardAllWindowUpdateRecords() {
  while (gUpdates.pending) FreeWindowUpdateRecord(gUpdates.pending);
}

void AddWindowUpdateRegion(WindowRef window, RgnHandle rgn) {
  if (!window || !rgn) return;
  // While the record changes, this hold makes CanUpdateWindowNow answer false for listed windows.
  ++gUpdates.globalHolds;
  if (WindowUpdateRecord* r = GetWindowUpdateRecord(window)) {
    Rect port;
    GetWindowPortBounds(window, &port);
    RgnHandle inside = NewRgn();
    RgnHandle bounds = NewRgn();
    if (inside && bounds) {
      RectRgn(bounds, &port);
      // The cut has to come before the shift, since the bounds are in port coordinates. With a
      // port starting at left 10, top 20, an area at left 15, top 25 is stored at 5,5.
      SectRgn(rgn, bounds, inside);
      OffsetRgn(inside, SInt16(-port.left), SInt16(-port.top));
      UnionRgn(r->region, inside, r->region);
    }
    DisposeRgn(inside);
    DisposeRgn(bounds);
  }
  --gUpdates.globalHolds;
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
  // Shifts the record's own region back to port coordinates in place, which is fine because the
  // record is freed right after.
  OffsetRgn(r->region, origin.h, origin.v);
  InvalWindowRgn(window, r->region);
  FreeWindowUpdateRecord(r);
}

void MovePlatformUpdateToPending(WindowRef window) {
  if (!IsValidWindowPtr(window)) return;
  RgnHandle rgn = NewRgn();
  if (!rgn) return;
  GetWindowUpdateRgn(window, rgn);
  // An empty region must stop here: AddWindowUpdateRegion would make a record for it all the same.
  if (!EmptyRgn(rgn)) {
    AddWindowUpdateRegion(window, rgn);
    ValidWindowRgn(window, rgn);
  }
  DisposeRgn(rgn);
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
  ++Scheduler().directUpdates;
  ++gUpdates.globalHolds;
  WindowListEntry* e = nullptr;
  if (GetWindowListEntry(window, &e, false)) ++e->updateDepth;
  if (WindowUpdateRecord* r = FindWindowUpdateRecord(window)) {
    const Point origin = PortOrigin(window);
    OffsetRgn(r->region, SInt16(-origin.h), SInt16(-origin.v));
    InvalWindowRgn(window, r->region);
    FreeWindowUpdateRecord(r);
  }
  // Comes after the record is handed over, because BeginUpdate takes the update region as it
  // stands and clears it.
  BeginUpdate(window);
  --gUpdates.globalHolds;
}

SInt16 EndWindowUpdate(WindowRef window) {
  WindowListEntry* e = nullptr;
  if (GetWindowListEntry(window, &e, false)) --e->updateDepth;
  EndUpdate(window);
  --Scheduler().directUpdates;
  return 1;
}

void DiscardWindowUpdates(WindowRef window) {
  WindowListEntry* e = nullptr;
  // For an unlisted window, or one whose update is in progress, just the record goes and no second
  // update is begun.
  if (!GetWindowListEntry(window, &e, false) || e->updateDepth != 0) {
    DropWindowUpdateRecord(window);
    return;
  }
  BeginWindowUpdate(window);
  EndWindowUpdate(window);
}

bool MayUpdateWindowNow(WindowRef window) {
  WindowListEntry* e = nullptr;
  if (!GetWindowListEntry(window, &e, false)) return true;
  if (e->updateBlocks != 0) return false;
  const SInt16 n = e->owner;
  // Checked before the lookup, so the entry below belongs to an existing process number.
  if (n < 1 || n > GetProcessCount()) return false;
  const ProcessEntry* p = GetProcessEntry(n);
  return p->alive && (!p->paused || p->waitsForEvent) && !p->hidden;
}

bool CanUpdateWindowNow(WindowRef window) {
  if (!MayUpdateWindowNow(window)) return false;
  WindowListEntry* e = nullptr;
  if (!GetWindowListEntry(window, &e, false)) return true;
  if (e->updateDepth != 0) return false;
  // MayUpdateWindowNow has already checked the owner's number, so the entry is used without a null
  // test.
  const ProcessEntry* p = GetProcessEntry(e->owner);
  return !p->waitCounter && !p->inCallback && p->updateHolds == 0 && gUpdates.globalHolds == 0;
}

VQ7Event* MakeUpdateEvent(SInt16 n) {
  for (WindowUpdateRecord* r = gUpdates.pending; r; r = r->next) {
    if (r->owner != n) continue;
    WindowListEntry* e = nullptr;
    // Goes on to the next record instead of stopping, so a blocked window does not keep back
    // another window of the same process.
    if (!GetWindowListEntry(r->window, &e, false)) continue;
    if (e->updateBlocks != 0 || e->updateDepth != 0) continue;
    return new (std::nothrow) VQ7UpdateEvent(r->window, TickCount());
  }
  return nullptr;
}

void HoldProcessUpdates(SInt16 n, bool release) {
  if (n == 0) {
    gUpdates.globalHolds = SInt16(gUpdates.globalHolds + (release ? -1 : 1));
    return;
  }
  if (ProcessEntry* e = GetProcessEntry(n)) e->updateHolds += release ? -1 : 1;
}

void HoldWindowUpdates() {
  if (gUpdates.discardOnNextHold) DiscardAllWindowUpdateRecords();
  // Cleared after one use: a second hold in a row keeps the records gathered since the first.
  gUpdates.discardOnNextHold = 0;
  ++gUpdates.globalHolds;
}

void ReleaseWindowUpdates() {
  gUpdates.discardOnNextHold = 1;
  if (gUpdates.globalHolds > 0) --gUpdates.globalHolds;
}

void SetDirectUpdate(bool end) { Scheduler().directUpdates += end ? -1 : 1; }

VQ7UpdateEvent::VQ7UpdateEvent(WindowRef window, UInt32 now) {
  what = updateEvt;
  message = WindowToMessage(window);
  when = now;
}

bool VQ7UpdateEvent::HandleInProcess(SInt16 n) {
  if (what != updateEvt) return false;
  WindowRef window = MessageToWindow(message);
  if (!window) return false;
  // The empty bracket consumes the pending area, and true tells the caller that the event is done
  // with.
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
  const platform::ProcessBlockErrors blockErrors = platform::SaveProcessBlockErrors();
  ProcessEntry* p = GetProcessEntry(n);
  // Read out before the call, so nothing afterwards depends on the list entry, which the procedure
  // may have made stale.
  const WindowUpdateProc proc = e->updateProc;
  void* const data = e->updateData;
  // Blocks nested drawing: CanUpdateWindowNow refuses the process's windows while this is set.
  p->inCallback = 1;
  proc(window, data);
  // Looked up again, since the process entry may be gone once the procedure has run.
  p = GetProcessEntry(n);
  if (p) p->inCallback = 0;
  g.languageError = languageError;
  g.lastFileError = lastError;
  platform::RestoreProcessBlockErrors(blockErrors);
  return true;
}

}  // namespace shell
