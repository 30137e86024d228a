/*
 * Keeps a table of windows with an owner process, a layer and per-window marks, all in the one
 * file-wide state that the functions here read and change. A window enters through registration,
 * which also installs a close handler, so the platform's own disposal leads back to the removal
 * code. Several setters register an unlisted window on demand, while the plain readers only look
 * it up. Focus is a mark on an entry: activation clears the old mark, sets the new one, then tells
 * both owners by event. InitWindowList must come first, because without a block registration
 * refuses every window.
 */
#include "shell/ui/WindowList.h"

#include <cstring>

#include "platform/Gestalt.h"
#include "platform/Memory.h"
#include "shell/ProcessEvents.h"
#include "shell/ProcessTable.h"
#include "shell/Q7Event.h"
#include "shell/ui/AppWindows.h"
#include "shell/ui/EventRouting.h"
#include "shell/ui/ShellWindowServices.h"
#include "shell/ui/WindowUpdates.h"

namespace shell {
namespace {

WindowListState gList;

// A linear search, so the position in the block carries no meaning. The answer points into the
// block, so look the window up again after anything that may register or unregister one.
WindowListEntry* Find(WindowRef window) {
  if (!window) return nullptr;
  for (SInt16 i = 0; i < gList.count; ++i)
    if (gList.entries[i].window == window) return &gList.entries[i];
  return nullptr;
}

// Layer 5 counts as a document layer here, yet new entries of layer 5 are not activatable and
// ActivateFrontAppWindow skips them when limited to document layers.
bool LayerIsDocument(SInt32 layer) { return layer == 1 || layer == 4 || layer == 5 || layer == 6; }

// The range test stands first so that IsProcessAlive is asked only about numbers from 1 to the
// process count.
bool IsAlive(SInt16 n) { return n >= 1 && n <= GetProcessCount() && IsProcessAlive(n); }

void PostFocusEvent(WindowRef window, SInt16 owner, WindowRef other, bool gained, bool deliverNow) {
  // An owner that has ended gets nothing, while the caller still moves the focus marks.
  if (!IsAlive(owner)) return;
  EventRecord record;
  record.what = kQ7FocusEvent;
  record.message = WindowToMessage(window);
  // The time field carries the other window of the move, so a receiver must not read it as a time.
  record.when = WindowToMessage(other);
  record.modifiers = gained ? 1 : 0;
  // Direct delivery needs all three conditions; otherwise the event waits in the owner's queue,
  // even if the caller asked for immediate delivery.
  if (deliverNow && owner == GetCurrentProcessNumber() && ShellWindowServicesInstalled()) {
    SendKindActivateMessage(window, &record);
    return;
  }
  PostProcessEvent(record, owner);
}

// Drops from every live process's queue the update and activate events of
// the window.
void PurgeWindowEvents(WindowRef window) {
  const UInt32 message = WindowToMessage(window);
  for (SInt16 n = 1; n <= GetProcessCount(); ++n) {
    ProcessEntry* e = GetProcessEntry(n);
    if (!e || !e->alive || !e->eventQueue) continue;
    // The mask limits the walk to update and activate events, so a key event whose message happens
    // to equal the window's value stays queued.
    VQ7EventIterator it(e->eventQueue, updateMask | activMask);
    // Next is called only when nothing was removed: the loop relies on RemoveCurrent leaving the
    // following event current, and stepping again would skip one.
    while (VQ7Event* event = it.Current()) {
      if (event->message == message)
        ReleaseEventNode(it.RemoveCurrent());
      else
        it.Next();
    }
  }
}

bool Grow() {
  const SInt32 capacity = SInt32(gList.capacity) + kWindowListGrowth;
  // Count and capacity are SInt16. Growing by 10 the capacity reaches 32760 at most, since the
  // next step, 32770, fails this test.
  if (capacity > 32767) return false;
  Ptr block = NewPtrClear(Size(capacity * SInt32(sizeof(WindowListEntry))));
  // Failing here leaves the old block, count and capacity untouched, so the existing entries
  // remain usable.
  if (!block) return false;
  if (gList.entries) {
    // Only the used entries are copied; the rest of the new block is already zero from
    // NewPtrClear. The old block may be freed only after this copy.
    std::memcpy(block, gList.entries, size_t(gList.count) * sizeof(WindowListEntry));
    DisposePtr(reinterpret_cast<Ptr>(gList.entries));
  }
  gList.entries = reinterpret_cast<WindowListEntry*>(block);
  gList.capacity = SInt16(capacity);
  return true;
}

}  // namespace

WindowListState& WindowList() { return gList; }

void InitWindowList() {
  // Frees the block of an earlier initialisation. The reset leaves serverWindow alone, which the
  // test below depends on.
  DisposeWindowList();
  if (!Grow()) return;
  if (!gList.serverWindow) return;
  for (WindowRef w = GetWindowList(); w; w = GetNextWindow(w)) {
    WindowClass c = 0;
    if (GetWindowClass(w, &c) == noErr && c == kDesktopWindowClass) continue;
    // Layer 0 asks for the layer the platform gives, so these windows are classified like newly
    // registered ones.
    RegisterAppWindow(w, 1, 0, nullptr, 0);
  }
}

void DisposeWindowList() {
  DiscardAllWindowUpdateRecords();
  if (gList.entries) DisposePtr(reinterpret_cast<Ptr>(gList.entries));
  gList.entries = nullptr;
  // Zeroing both numbers with the pointer makes lookups find nothing and lets the next Grow start
  // again at 10. The main, splash, tip and server windows are kept.
  gList.count = gList.capacity = 0;
  gList.modalWindow = nullptr;
}

SInt16 GetWindowListCount() { return gList.count; }
SInt16 GetWindowListCapacity() { return gList.capacity; }

WindowListEntry* GetWindowListEntryAt(SInt16 i) {
  return i >= 0 && i < gList.count ? &gList.entries[i] : nullptr;
}

bool RegisterAppWindow(WindowRef window, SInt16 process, SInt32 layer, WindowRef link,
                       UInt8 option) {
  if (!gList.entries || !window) return false;
  WindowClass c = 0;
  if (GetWindowClass(window, &c) == noErr && c == kSystemOverlayWindowClass) return false;
  if (process < 1 || process > GetProcessCount()) process = GetCurrentProcessNumber();
  // Resolved before the lookup, so registering a listed window again with layer 0 replaces its
  // stored layer with the platform's.
  if (layer == 0) layer = GetWindowLayer(window);
  // Link, option and the activatable mark are left as they were, and no second close handler is
  // installed.
  if (WindowListEntry* e = Find(window)) {
    e->owner = process;
    e->layer = layer;
    return true;
  }
  if (gList.count == gList.capacity && !Grow()) return false;
  // Taken only after Grow, which may have moved the block.
  WindowListEntry& e = gList.entries[gList.count++];
  void* const keptEventData = e.eventData;
  std::memset(&e, 0, sizeof e);
  e.eventData = keptEventData;
  e.window = window;
  e.owner = process;
  e.layer = layer;
  e.sizeLimits[1] = 32767;
  e.sizeLimits[3] = 32767;
  e.registrationOption = option;
  e.link = link;
  // Derived from the layer only once, at first registration; later changes go through
  // SetWindowActivatable.
  e.activatable = layer == 1 || layer == 3 || layer == 4 || layer == 6;
  // Reached only for a new entry, so registering a listed window again does not use up the pending
  // option.
  gList.nextWindowOption = 0;
  // The platform tells the list when the window closes.
  InstallWindowClosedHandler(window, [](WindowRef closed) { UnregisterAppWindow(closed); });
  return true;
}

void UnregisterAppWindow(WindowRef window) {
  if (!window) return;
  if (window == gList.modalWindow) gList.modalWindow = nullptr;
  // This and the event purge below run for unlisted windows too, since pending work can exist
  // without an entry.
  DropWindowUpdateRecord(window);
  WindowListEntry* e = Find(window);
  if (e) {
    const SInt16 i = SInt16(e - gList.entries);
    // With 5 entries and i = 1, the 3 entries at 2 to 4 move down one place. From here e no longer
    // points at the removed window, and below it only tells that there was one.
    std::memmove(&gList.entries[i], &gList.entries[i + 1],
                 size_t(gList.count - i - 1) * sizeof(WindowListEntry));
    --gList.count;
  }
  PurgeWindowEvents(window);
  // The bar may have belonged to the window's process through it.
  if (e) RecomputeMenuOwner();
}

void PruneWindowList() {
  // Runs from the end because a removal shifts later entries down, which a forward walk would
  // skip. The test against count covers a call that removes more than one entry.
  for (SInt16 i = SInt16(gList.count - 1); i >= 0; --i)
    if (i < gList.count && !IsValidWindowPtr(gList.entries[i].window))
      UnregisterAppWindow(gList.entries[i].window);
}

void CloseProcessWindows(SInt16 n) {
  // The entry goes away through the close handler that registration installed, not through a
  // direct call. Backward for the same reason as in PruneWindowList.
  for (SInt16 i = SInt16(gList.count - 1); i >= 0; --i)
    if (i < gList.count && gList.entries[i].owner == n) DisposeAppWindow(gList.entries[i].window);
}

bool GetWindowListEntry(WindowRef window, WindowListEntry** entry, bool reg) {
  WindowListEntry* e = Find(window);
  // Registration may move the block, hence the second lookup.
  if (!e && reg && RegisterAppWindow(window, GetCurrentProcessNumber(), 0, nullptr, 0))
    e = Find(window);
  if (entry) *entry = e;
  return e != nullptr;
}

// Unlike a pointer from GetWindowListEntry, the copy stays readable after the list changes, though
// it does not follow later updates.
bool GetWindowListEntryCopy(WindowRef window, WindowListEntry* entry) {
  const WindowListEntry* e = Find(window);
  if (entry) {
    if (e) {
      *entry = *e;
    } else {
      std::memset(entry, 0, sizeof *entry);
      entry->layer = 1;
    }
  }
  return e != nullptr;
}

SInt16 GetWindowProcess(WindowRef window) {
  if (!window) return 0;
  // Answered before the lookup, so SetWindowProcess has no effect on the answer for these three
  // windows.
  if (window == gList.mainWindow || window == gList.splashWindow || window == gList.serverWindow)
    return 1;
  const WindowListEntry* e = Find(window);
  return e && IsAlive(e->owner) ? e->owner : 0;
}

// A listed window takes the number as given; the range check applies only on the registration
// path.
void SetWindowProcess(WindowRef window, SInt16 process) {
  if (WindowListEntry* e = Find(window))
    e->owner = process;
  else
    RegisterAppWindow(window, process, 0, nullptr, 0);
}

SInt32 GetRegisteredWindowLayer(WindowRef window) {
  const WindowListEntry* e = Find(window);
  return e ? e->layer : 0;
}

SInt32 GetWindowLayer(WindowRef window) {
  // The window's group decides before its own class: a document-class window in a floating group
  // gets layer 3. The class counts only when the group gives no known answer.
  switch (GetWindowGroupClass(GetWindowGroup(window))) {
    case kDocumentWindowClass:
    case kPlainWindowClass: return 1;
    case kFloatingWindowClass: return 3;
    case kAlertWindowClass:
    case kMovableAlertWindowClass:
    case kModalWindowClass:
    case kMovableModalWindowClass: return 4;
    case kUtilityWindowClass: return 9;
    case kHelpWindowClass: return 8;
    case kToolbarWindowClass: return 2;
    default: break;
  }
  WindowClass c = 0;
  if (GetWindowClass(window, &c) != noErr) return 1;
  switch (c) {
    case kAlertWindowClass:
    case kMovableAlertWindowClass:
    case kModalWindowClass:
    case kMovableModalWindowClass:
    case kSheetWindowClass: return 4;
    case kFloatingWindowClass: return 3;
    case kDocumentWindowClass:
    case kPlainWindowClass: return 1;
    case kUtilityWindowClass: return 9;
    case kHelpWindowClass: return 8;
    case kToolbarWindowClass: return 2;
    default: return 0;
  }
}

bool IsFloatingLayerWindow(WindowRef window) {
  const SInt32 layer = GetWindowLayer(window);
  return layer == 2 || layer == 3 || layer == 8;
}

SInt32 SetWindowUpdateBlocks(WindowRef window, SInt32 value) {
  WindowListEntry* e = Find(window);
  if (!e) return 0;
  const SInt32 previous = e->updateBlocks;
  e->updateBlocks = value;
  return previous;
}

// Blocks nest: two blocks take the count from 0 to 2, and two releases are needed before updates
// flow again. Calls must therefore be paired.
void BlockWindowUpdates(WindowRef window, bool release) {
  if (WindowListEntry* e = Find(window)) e->updateBlocks += release ? -1 : 1;
}

void SetWindowUpdateProc(WindowRef window, WindowUpdateProc proc, void* data,
                         WindowUpdateProc* previousProc, void** previousData) {
  WindowListEntry* e = nullptr;
  // When registration fails, the caller's previous-value variables are not written.
  if (!GetWindowListEntry(window, &e, true)) return;
  if (previousProc) *previousProc = e->updateProc;
  if (previousData) *previousData = e->updateData;
  e->updateProc = proc;
  e->updateData = data;
}

void SetWindowEventProc(WindowRef window, WindowEventProc proc, void* data,
                        WindowEventProc* previousProc, void** previousData) {
  WindowListEntry* e = nullptr;
  if (!GetWindowListEntry(window, &e, true)) return;
  if (previousProc) *previousProc = e->eventProc;
  if (previousData) *previousData = e->eventData;
  e->eventProc = proc;
  e->eventData = data;
}

WindowEventHandler SetWindowEventHandler(WindowRef window, WindowEventProc proc, void* data) {
  WindowEventHandler previous;
  WindowListEntry* e = nullptr;
  if (!GetWindowListEntry(window, &e, true)) return previous;
  SetWindowEventProc(window, proc, data, &previous.proc, &previous.data);
  return previous;
}

void* SetWindowAttachedObject(void* object, WindowRef window) {
  WindowListEntry* e = Find(window);
  if (!e) return nullptr;
  void* previous = e->attachedObject;
  e->attachedObject = object;
  return previous;
}

void* GetWindowAttachedObject(WindowRef window) {
  const WindowListEntry* e = Find(window);
  return e ? e->attachedObject : nullptr;
}

void SetWindowHiddenByOwner(WindowRef window, bool hidden) {
  WindowListEntry* e = nullptr;
  if (GetWindowListEntry(window, &e, true)) e->hiddenByOwner = hidden;
}

WindowRef GetWindowLink(WindowRef window) {
  const WindowListEntry* e = Find(window);
  return e ? e->link : nullptr;
}

void SetWindowActivatable(WindowRef window, bool activatable) {
  WindowListEntry* e = nullptr;
  if (!GetWindowListEntry(window, &e, true)) return;
  e->activatable = activatable;
  // The activatable mark is already cleared, so the search for a new focus cannot choose this
  // window again.
  if (!activatable && e->focused) {
    e->focused = 0;
    ActivateFrontAppWindow(true);
  }
}

bool IsWindowActivatable(WindowRef window) {
  const WindowListEntry* e = Find(window);
  return e && e->activatable;
}

void SetModalWindow(WindowRef window) { gList.modalWindow = window; }
WindowRef GetModalWindow() { return gList.modalWindow; }

bool IsModalAppWindow(WindowRef window) {
  if (gList.modalWindow) return window == gList.modalWindow;
  const WindowListEntry* e = Find(window);
  return e && e->focused;
}

WindowRef GetFrontModalWindow() {
  if (gList.modalWindow) return gList.modalWindow;
  for (SInt16 i = 0; i < gList.count; ++i) {
    const WindowListEntry& e = gList.entries[i];
    if (e.focused && e.activatable && IsWindowVisible(e.window)) return e.window;
  }
  return nullptr;
}

bool ActivateAppWindow(WindowRef window, bool deliverNow, bool force) {
  if (!window) return false;
  // While a modal window is set, force does not help other windows, and the modal one takes only
  // the platform focus: no marks change and no events are posted.
  if (gList.modalWindow) {
    if (window != gList.modalWindow) return false;
    SetUserFocusWindow(window);
    return true;
  }
  if (!IsWindowVisible(window)) return false;
  WindowListEntry* e = nullptr;
  if (!GetWindowListEntry(window, &e, true)) return false;
  if (!e->activatable || e->focused) return false;
  if (!force) {
    // A window of a lower layer in front of it keeps the focus.
    const SInt32 layer = e->layer;
    bool counting = false;
    // Walks from the front down to the window. A layer 4 dialog behind an activatable layer 1
    // window is refused, as 1 < 4; the reverse order passes.
    for (WindowRef w = GetWindowList(); w && w != window; w = GetNextWindow(w)) {
      if (!IsWindowVisible(w)) continue;
      // The main and tip windows are ignored only while they lead the order; behind another
      // visible window they count like the rest.
      if (!counting && (w == gList.mainWindow || w == gList.tipWindow)) continue;
      counting = true;
      const WindowListEntry* other = Find(w);
      if (other && other->activatable && other->layer < layer) return false;
    }
  }
  WindowRef previous = nullptr;
  SInt16 previousOwner = 0;
  for (SInt16 i = 0; i < gList.count; ++i) {
    if (!gList.entries[i].focused) continue;
    gList.entries[i].focused = 0;
    previous = gList.entries[i].window;
    previousOwner = gList.entries[i].owner;
  }
  // Saved before the first post, as that may already invalidate e.
  const SInt16 owner = e->owner;
  e->focused = 1;
  // The posts may run code that changes the list: the entry is not used after.
  if (previous) PostFocusEvent(previous, previousOwner, window, false, deliverNow);
  PostFocusEvent(window, owner, window, true, deliverNow);
  SetUserFocusWindow(window);
  return true;
}

void ActivateFrontAppWindow(bool documentLayersOnly) {
  if (gList.modalWindow) return;
  for (SInt16 i = 0; i < gList.count; ++i) {
    const WindowListEntry& e = gList.entries[i];
    if (e.focused && e.activatable && IsWindowVisible(e.window)) return;
  }
  for (WindowRef w = GetWindowList(); w; w = GetNextWindow(w)) {
    if (documentLayersOnly) {
      // An unregistered window reads as layer 0 and is skipped here; without the limit,
      // ActivateAppWindow would register it.
      const SInt32 layer = GetRegisteredWindowLayer(w);
      if (layer != 1 && layer != 4 && layer != 6) continue;
    }
    if (ActivateAppWindow(w, false, false)) return;
  }
}

bool IsDocumentLayerWindow(WindowRef window) {
  return IsWindowVisible(window) && LayerIsDocument(GetRegisteredWindowLayer(window));
}

WindowRef GetFrontDocumentWindow() {
  for (WindowRef w = GetWindowList(); w; w = GetNextWindow(w))
    if (IsDocumentLayerWindow(w)) return w;
  return nullptr;
}

SInt32 GetFrontVisibleAppWindow(WindowRef* window) {
  WindowRef front = GetFrontDocumentWindow();
  if (window) *window = front;
  return front ? GetRegisteredWindowLayer(front) : 1;
}

WindowRef NextWindowSkippingClasses(WindowRef window) {
  for (WindowRef w = GetNextWindow(window); w; w = GetNextWindow(w)) {
    WindowClass c = 0;
    GetWindowClass(w, &c);
    if (c != kDesktopWindowClass && c != kSystemOverlayWindowClass) return w;
  }
  return nullptr;
}

void SetNextWindowOption(SInt32 option) {
  SInt32 version = 0;
  // System version 0x1040 is 10.4; from there on option 6 is stored as 4, and below it or when
  // Gestalt fails it stays 6.
  if (option == 6 && Gestalt(MakeOSType("sysv"), &version) == noErr && version >= 0x1040)
    option = 4;
  gList.nextWindowOption = option;
}

SInt32 GetNextWindowOption() { return gList.nextWindowOption; }

void ShowAppWindow(WindowRef window) {
  WindowListEntry* e = nullptr;
  if (!GetWindowListEntry(window, &e, true)) return;
  // Cleared even if the owner process is hidden and nothing is shown now, so the mark no longer
  // holds the window back later.
  e->hiddenByOwner = 0;
  const WindowRef link = e->link;
  ProcessEntry* owner = GetProcessEntry(e->owner);
  if (owner && owner->hidden) return;
  if (link)
    ShowSheetWindow(window, link);
  else
    ShowWindow(window);
}

void HideAppWindow(WindowRef window) {
  // Asks the platform for the parent rather than the entry's link, so it also works for an
  // unlisted window.
  if (GetSheetParent(window))
    HideSheetWindow(window);
  else
    HideWindow(window);
}

void DisposeAppWindow(WindowRef window) {
  // Hiding first sends an open sheet through HideSheetWindow before it is destroyed.
  if (IsWindowVisible(window)) HideAppWindow(window);
  DisposeWindow(window);
}

void SelectWindowForProcess(WindowRef window) {
  SelectWindow(window);
  const SInt32 layer = GetRegisteredWindowLayer(window);
  // Toolbar and floating windows come forward without taking the focus from the window in use.
  if (layer != 2 && layer != 3) ActivateAppWindow(window, false, false);
}

}  // namespace shell
