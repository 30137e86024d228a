// Pending window updates and update holds. The platform reports areas to
// redraw at any time, but a window is redrawn only by the process that owns
// it, when that process is ready. So updates are never queued as events:
// each window's invalid area collects in one pending record, and the owner
// is handed an update event for it when it reads its events, or its update
// procedure draws it at once inside the process.
//
// Pending regions are in window-local coordinates: relative to the top-left
// of the window's port bounds. Drawing code brackets itself with
// BeginWindowUpdate and EndWindowUpdate, which move the pending area into the
// platform's update region and consume the record.
//
// Holds keep updates from being drawn directly: a global count, one per
// process, and per window the update blocks and depth of the window list.
#pragma once

#include "platform/Events.h"
#include "platform/MacTypes.h"
#include "platform/draw/Regions.h"
#include "platform/ui/Windows.h"
#include "shell/Q7Event.h"

namespace shell {

struct WindowUpdateRecord {
  WindowRef window;
  RgnHandle region;
  WindowUpdateRecord* next;      // older
  WindowUpdateRecord* previous;  // newer
  SInt16 owner;
};

struct WindowUpdateState {
  WindowUpdateRecord* pending = nullptr;  // newest first
  SInt16 globalHolds = 0;
  UInt8 discardOnNextHold = 0;
};
// DiscardAllWindowUpdateRecords frees the records before a reset.
WindowUpdateState& WindowUpdates();

// The window's record, or a new one at the head with an empty region and the
// window's current owner (null when memory is short).
WindowUpdateRecord* GetWindowUpdateRecord(WindowRef window);
WindowUpdateRecord* FindWindowUpdateRecord(WindowRef window);
// The pending region of the window, null when nothing is pending. The record
// owns it: callers copy it, or replace its content in place.
RgnHandle GetWindowUpdateRegion(WindowRef window);
void FreeWindowUpdateRecord(WindowUpdateRecord* record);
// Drops the window's record without drawing (the window is going away).
void DropWindowUpdateRecord(WindowRef window);
void DiscardAllWindowUpdateRecords();

// Adds the part inside the window's port bounds, shifted to be relative to
// their top-left. A record is made even when nothing lies inside.
void AddWindowUpdateRect(WindowRef window, const Rect* r);
void AddWindowUpdateRegion(WindowRef window, RgnHandle rgn);
// Moves the pending area into the platform's update region; frees the record.
void InvalidatePendingUpdate(WindowRef window);
// The reverse: what was marked in the window's platform update region (by
// drawing code below the shell, which marks the window itself) joins its
// pending record, so its owner is handed an update for it, and the
// platform region is emptied. Nothing happens for an empty region.
void MovePlatformUpdateToPending(WindowRef window);
bool WindowHasPendingUpdate(WindowRef window);

void BeginWindowUpdate(WindowRef window);
// Returns 1.
SInt16 EndWindowUpdate(WindowRef window);
// Clears the window's pending and platform updates without drawing.
void DiscardWindowUpdates(WindowRef window);
// Whether the window may change on the screen now: its entry is not held
// (no update blocks) and its owner is alive, shown and not paused (a process
// paused while it waits for an event counts as running). An unlisted window
// may always. A form window checks it before it follows a new window size.
bool MayUpdateWindowNow(WindowRef window);
// Whether the window's update may be drawn now by its owner: MayUpdateWindowNow,
// no update of it in progress, and no hold of the owner's updates or of all.
bool CanUpdateWindowNow(WindowRef window);

// An update event for a pending record of process n whose window has no
// blocks and no update in progress (one reference, the caller's), or null.
// The record stays until the drawing consumes it.
VQ7Event* MakeUpdateEvent(SInt16 n);

// For 1..ProcessCount the process's holds, for 0 the global holds; +1, or -1
// with release. The global count may go below 0 this way.
void HoldProcessUpdates(SInt16 n, bool release);
// After a ReleaseWindowUpdates, the next hold first discards every record.
void HoldWindowUpdates();
// Never takes the global holds below 0.
void ReleaseWindowUpdates();
void SetDirectUpdate(bool end);

// An update event as a process reads it: drawn by the window's update
// procedure inside the process when it may be, else returned as a plain
// update event; an invisible window's update is dropped.
class VQ7UpdateEvent : public VQ7Event {
 public:
  VQ7UpdateEvent(WindowRef window, UInt32 now);
  bool HandleInProcess(SInt16 n) override;
};

}  // namespace shell
