/*
 * Keeps the table of windows whose content belongs to plug-ins and turns platform events into area
 * events for them. An event is placed in the shared ExternalAreaEvent, SendExternalWindowEvent
 * passes it on through a hook, and the plug-in's answer is read from the same record before the
 * next event overwrites it. A plug-in may open or close windows during such a call, so indexes are
 * looked up again afterwards. Events reach only windows of the running process, which is why
 * windows of other processes are marked for closing and closed later, in their owner's idle pass.
 */
#include "shell/ui/ExternalWindows.h"

#include <algorithm>
#include <cstring>

#include "platform/Clock.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"
#include "shell/ui/AppWindows.h"
#include "shell/ui/EventRouting.h"
#include "shell/ui/Q7MenuBar.h"
#include "shell/ui/WindowList.h"
#include "shell/ui/WindowUpdates.h"

namespace shell {
namespace {

// Each hook may be empty and is tested before use. Without findPluginRoutine or newAreaRecord no
// external window can be opened.
ExternalWindowHooks gHooks;
// Callers use indexes starting at 1, with 0 for none. Erasing an entry shifts the later ones down
// and adding one may move them all, so neither indexes nor pointers into the table outlast a call
// to a plug-in.
std::vector<ExternalWindowEntry> gEntries;

// The limit counts characters without the length byte, so the destination needs max + 1 bytes. A
// 40-character name with max 31 is cut to 31, and a null source gives an empty string.
void CopyPascal(unsigned char* dst, ConstStr255Param src, size_t max) {
  const size_t n = src ? std::min<size_t>(src[0], max) : 0;
  dst[0] = UInt8(n);
  if (n) std::memcpy(dst + 1, src + 1, n);
}

void SetEvent(UInt16 what, UInt32 message, UInt32 when, Point where, UInt16 modifiers) {
  ExternalAreaEvent = EventRecord{what, message, when, where, modifiers};
}

void Send(SInt16 index, UInt16 what, UInt32 message = 0) {
  SetEvent(what, message, TickCount(), Point{0, 0}, 0);
  SendExternalWindowEvent(index, 1);
}

// Subtracts the content's top left corner: with the content at top 100 and left 50, the global
// point {120, 80} becomes {20, 30}.
Point LocalPoint(WindowRef window, Point global) {
  Rect content;
  GetWindowBounds(window, kWindowContentRgn, &content);
  return Point{SInt16(global.v - content.top), SInt16(global.h - content.left)};
}

bool InContent(WindowRef window, Point global) {
  Rect content;
  return GetWindowBounds(window, kWindowContentRgn, &content) == noErr &&
         PtInRect(global, &content);
}

// The plug-in names its minimum size, or refuses resizing (false).
bool AskMinimumSize(SInt16 index, Rect* minimum) {
  Send(index, kAreaMinimumSize);
  // The answer packs the height in the high word and the width in the low word: 0x00C8012C means
  // at least 200 high and 300 wide. A message of -1 refuses resizing, and without an answer 70 by
  // 100 applies. The rectangle holds the minimum in top and left and the maximum in bottom and
  // right.
  if (ExternalAreaEvent.modifiers == kAreaMinimumSizeGiven) {
    if (SInt32(ExternalAreaEvent.message) == -1) return false;
    *minimum = Rect{SInt16(ExternalAreaEvent.message >> 16),
                    SInt16(ExternalAreaEvent.message & 0xFFFF), 32000, 32000};
  } else {
    *minimum = Rect{70, 100, 32000, 32000};
  }
  return true;
}

void ReportResize(WindowRef window) {
  SInt16 index = FindExternalWindowIndex(window);
  if (index == 0) return;
  Send(index, kAreaResizing);
  // The plug-in may have closed this window, or one before it in the table, while handling the
  // first event.
  index = FindExternalWindowIndex(window);
  if (index != 0) Send(index, kAreaResized);
}

// Frees what the entry owns, but not the window, which RemoveEntry disposes of separately.
void DisposeEntryParts(const ExternalWindowEntry& entry) {
  delete entry.notifiers;
  delete entry.dragDropProperties;
  if (entry.areaRecord && gHooks.disposeAreaRecord) gHooks.disposeAreaRecord(entry.areaRecord);
}

void RemoveEntry(SInt16 index) {
  // Works on a copy and erases the entry first, so a lookup made while the parts and the window
  // are being disposed of no longer finds it.
  ExternalWindowEntry entry = gEntries[size_t(index - 1)];
  gEntries.erase(gEntries.begin() + (index - 1));
  DisposeEntryParts(entry);
  DisposeAppWindow(entry.window);
}

WindowRef FrontExternalOfRunningProcess() {
  WindowRef front = GetFrontVisibleNonToolbarWindow();
  // A front window of another process counts as none, since SendExternalWindowEvent would drop its
  // event anyway.
  if (!IsExternalWindow(front) || GetWindowProcess(front) != GetCurrentProcessNumber())
    return nullptr;
  return front;
}

}  // namespace

ExternalWindowHooks& CurrentExternalWindowHooks() { return gHooks; }

SInt16 CountExternalWindows() { return SInt16(gEntries.size()); }

ExternalWindowEntry* GetExternalWindowEntry(SInt16 index) {
  return index >= 1 && size_t(index) <= gEntries.size() ? &gEntries[size_t(index - 1)] : nullptr;
}

bool IsExternalWindow(WindowRef window) { return FindExternalWindowIndex(window) != 0; }

SInt16 FindExternalWindowIndex(WindowRef window) {
  if (!window) return 0;
  for (size_t i = gEntries.size(); i > 0; --i)
    if (gEntries[i - 1].window == window) return SInt16(i);
  return 0;
}

SInt16 FindExternalWindowByAreaRecord(const void* areaRecord) {
  if (!areaRecord) return 0;
  for (size_t i = gEntries.size(); i > 0; --i)
    if (gEntries[i - 1].areaRecord == areaRecord) return SInt16(i);
  return 0;
}

// Unlike the two searches above, no value is ruled out beforehand: 0 matches an entry whose area
// has not been created yet.
SInt16 FindExternalWindowByAreaRef(SInt32 areaReference) {
  for (size_t i = gEntries.size(); i > 0; --i)
    if (gEntries[i - 1].areaReference == areaReference) return SInt16(i);
  return 0;
}

WindowRef OpenExternalWindow(ConstStr255Param routineName, const Rect* bounds,
                             ConstStr255Param title, SInt16 type, bool constrain) {
  unsigned char name[32], windowTitle[81];
  CopyPascal(name, routineName, 31);
  CopyPascal(windowTitle, title, 80);
  SInt16 routineNumber = 0, resourceId = 0;
  if (!gHooks.findPluginRoutine || !gHooks.findPluginRoutine(name, &routineNumber, &resourceId))
    return nullptr;
  if (windowTitle[0] == 0) CopyPascal(windowTitle, DefaultWindowTitle, 80);
  const bool visible = !(gHooks.startsHidden && gHooks.startsHidden(resourceId));
  WindowRef window = NewAppWindow(bounds, constrain, windowTitle, visible, type, 0, nullptr,
                                  WindowRef(-1), true, 0);
  if (!window) return nullptr;
  void* record = gHooks.newAreaRecord ? gHooks.newAreaRecord(routineNumber) : nullptr;
  // Nothing is in the table yet, so the window is all there is to undo.
  if (!record) {
    DisposeAppWindow(window);
    return nullptr;
  }
  ExternalWindowEntry entry{};
  entry.window = window;
  std::memcpy(entry.routineName, name, sizeof name);
  entry.routineNumber = routineNumber;
  entry.screenRect = GetMainScreenBounds();
  // Leaves out the menu bar: a screen top of 0 with a bar 20 high becomes 20.
  entry.screenRect.top = SInt16(entry.screenRect.top + GetMBarHeight());
  entry.areaRecord = record;
  // The entry must be in the table before the create event, because SendExternalWindowEvent finds
  // the window there and stores the new area reference in it.
  gEntries.push_back(entry);

  SetEvent(kAreaCreate, 0, UInt32(-1), Point{0, 1}, 1);
  SendExternalWindowEvent(CountExternalWindows(), 0);
  SInt16 index = FindExternalWindowIndex(window);
  // The reference is still 0 unless the plug-in set it, so an event that was never delivered, for
  // want of a hook or because another process owns the window, also ends here.
  if (index == 0 || gEntries[size_t(index - 1)].areaReference == 0) {
    // The plug-in refused the area.
    if (index != 0) RemoveEntry(index);
    return nullptr;
  }
  Send(index, kAreaCreated);
  index = FindExternalWindowIndex(window);
  if (index != 0) {
    ExternalWindowEntry& e = gEntries[size_t(index - 1)];
    // Two answers share the message: 0x0165 has 101 in its low byte, which clears firstFlag, and 1
    // in the next, which turns on offscreen drawing.
    if ((ExternalAreaEvent.message & 0xFF) == 101) e.firstFlag = 0;
    if (((ExternalAreaEvent.message >> 8) & 0xFF) == 1) e.drawOffscreen = 1;
  }
  SetWindowUpdateProc(window, DrawExternalWindowProc, window, nullptr, nullptr);
  SetWindowEventProc(window, ResizeExternalWindowProc, window, nullptr, nullptr);
  InvalAppMenuBar();
  return window;
}

void SendExternalWindowEvent(SInt16 index, SInt16 mode) {
  ExternalWindowEntry* e = GetExternalWindowEntry(index);
  if (!e || GetWindowProcess(e->window) != GetCurrentProcessNumber()) return;
  if (!gHooks.sendAreaEvent) return;
  WindowRef window = e->window;
  // The plug-in works on this copy and not on the entry, which may move or vanish during the call.
  // The values are copied back only if the window is still in the table.
  ExternalAreaState state{e->areaReference, e->active, e->fourthFlag, Rect{}};
  GetWindowPortBounds(window, &state.portBounds);
  gHooks.sendAreaEvent(e->areaRecord, &state, mode);
  // The plug-in may have opened or closed windows meanwhile.
  const SInt16 again = FindExternalWindowIndex(window);
  if (again == 0) return;
  ExternalWindowEntry& after = gEntries[size_t(again - 1)];
  // Only exactly 1 counts as set; any other value the plug-in leaves is stored as 0.
  after.active = state.active == 1;
  after.fourthFlag = state.fourthFlag == 1;
  after.areaReference = state.areaReference;
  // A plug-in window's area checks its own notifiers once its event is done.
  if (mode == 1 && after.notifiers) after.notifiers->AfterAreaEvent(after.areaRecord);
}

bool DrawExternalWindow(WindowRef window) {
  const SInt16 index = FindExternalWindowIndex(window);
  if (index == 0) return false;
  BeginWindowUpdate(window);
  SetEvent(kAreaUpdate, WindowToMessage(window), TickCount(), Point{0, 0}, 0);
  SendExternalWindowEvent(index, 1);
  EndWindowUpdate(window);
  return true;
}

void DrawExternalWindowProc(WindowRef window, void*) { DrawExternalWindow(window); }

void ResizeExternalWindowProc(EventRecord* event, void* data) {
  WindowRef window = static_cast<WindowRef>(data);
  const SInt16 index = FindExternalWindowIndex(window);
  if (index == 0) return;
  // No event means there is no mouse drag to follow, so the plug-in is only told about the resize.
  if (!event) {
    ReportResize(window);
    return;
  }
  Rect minimum;
  if (!AskMinimumSize(index, &minimum)) return;
  if (GrowAppWindow(*event, &minimum)) ReportResize(window);
}

// Returns true when an external window took the event, and false to leave it to the caller.
bool DispatchExternalWindowEvent(const EventRecord& event) {
  switch (event.what) {
    case mouseDown: {
      WindowRef window = nullptr;
      const SInt16 part = FindWindow(event.where, &window);
      const SInt16 index = FindExternalWindowIndex(window);
      if (index == 0) return false;
      switch (part) {
        case inContent:
          ActivateAppWindow(window, false, false);
          SetEvent(event.what, event.message, event.when, LocalPoint(window, event.where),
                   event.modifiers);
          SendExternalWindowEvent(index, 1);
          break;
        case inDrag: DragWindow(window, event.where, nullptr); break;
        case inGrow: {
          Rect minimum;
          // The plug-in is asked before the mouse is tracked, so a refusal keeps the drag from
          // starting.
          if (AskMinimumSize(index, &minimum) && GrowAppWindow(event, &minimum))
            ReportResize(window);
          break;
        }
        case inGoAway:
          // Not forced: the message goes out as 0 instead of kAreaForcedClose.
          if (TrackGoAway(window, event.where)) CloseExternalWindow(window, false);
          break;
        case inZoomIn:
        case inZoomOut: {
          Rect minimum;
          // The minimum itself is not used for zooming; the question only lets a plug-in that
          // refuses resizing block the zoom too.
          if (AskMinimumSize(index, &minimum) && TrackBox(window, event.where, part)) {
            ZoomAppWindow(window, part, 0, 0);
            ReportResize(window);
          }
          break;
        }
        default: break;
      }
      return true;
    }
    case keyDown:
    case autoKey: {
      WindowRef window = GetKeyEventWindow(event);
      const SInt16 index = FindExternalWindowIndex(window);
      if (index == 0) return false;
      ExternalAreaEvent = event;
      SendExternalWindowEvent(index, 1);
      // The plug-in overwrites the message with kAreaKeyNotHandled to give the key back.
      return ExternalAreaEvent.message != UInt32(kAreaKeyNotHandled);
    }
    case updateEvt: return DrawExternalWindow(MessageToWindow(event.message));
    case activateEvt: {
      WindowRef window = MessageToWindow(event.message);
      const SInt16 index = FindExternalWindowIndex(window);
      if (index == 0) return false;
      const bool activating = (event.modifiers & activeFlag) != 0;
      const bool active = gEntries[size_t(index - 1)].active != 0;
      // Only a change of state is reported, so a second activate event for an active window is
      // taken without telling the plug-in.
      if (activating && !active) {
        Send(index, kAreaActivate);
        if (SInt16 i = FindExternalWindowIndex(window)) Send(i, kAreaActivated);
      } else if (!activating && active) {
        Send(index, kAreaDeactivate);
        // This goes out with mode 1 and closes nothing by itself. CloseExternalWindow sends the
        // same event with mode 2, and only there does the entry get removed.
        if (SInt16 i = FindExternalWindowIndex(window)) Send(i, kAreaCloseRequest);
      }
      return true;
    }
    case kAreaIdleInContent: {
      WindowRef front = FrontExternalOfRunningProcess();
      Point mouse;
      GetGlobalMouse(&mouse);
      if (!front || !InContent(front, mouse)) {
        // The mouse is outside the plug-in's content, so a cursor the plug-in may have set there
        // is put back to the arrow.
        InitCursor();
        return false;
      }
      SetEvent(event.what, event.message, event.when, LocalPoint(front, mouse), event.modifiers);
      SendExternalWindowEvent(FindExternalWindowIndex(front), 1);
      return true;
    }
    case kAreaMouseMoved: {
      WindowRef window = nullptr;
      if (FindWindow(event.where, &window) != inContent || !IsExternalWindow(window)) return false;
      SetEvent(event.what, event.message, event.when, LocalPoint(window, event.where),
               event.modifiers);
      SendExternalWindowEvent(FindExternalWindowIndex(window), 1);
      return true;
    }
    case kAreaActivated: return false;
    default: {
      WindowRef front = FrontExternalOfRunningProcess();
      if (!front) return false;
      // Passed on as it came, with its point still in global coordinates, unlike the mouse cases
      // above.
      ExternalAreaEvent = event;
      SendExternalWindowEvent(FindExternalWindowIndex(front), 1);
      return true;
    }
  }
}

bool SendMenuCommandToExternalWindow(SInt32 menuChoice) {
  WindowRef front = GetFrontVisibleNonToolbarWindow();
  const SInt16 index = FindExternalWindowIndex(front);
  if (index == 0) return false;
  const SInt16 menu = SInt16(UInt32(menuChoice) >> 16);
  const SInt16 item = SInt16(menuChoice & 0xFFFF);
  if ((menu == kEditMenuID || menu == kDialogEditMenuID) && item >= 1 && item <= 7) {
    // Indexed by the item number in the Edit menu: item 4 is cut, and item 3 has no event, so it
    // is reported as not handled.
    static const UInt16 kEditEvents[8] = {0,        kAreaUndo, kAreaRedo,  0,
                                          kAreaCut, kAreaCopy, kAreaPaste, kAreaClear};
    if (kEditEvents[item] == 0) return false;
    Send(index, kEditEvents[item]);
    return true;
  }
  // The menu number is the high word, so this takes menus 0x2000 to 0x20FF with any item. The
  // plug-in gets the whole value and separates menu and item itself.
  if (UInt32(menuChoice) >= 0x20000000u && UInt32(menuChoice) <= 0x20FFFFFFu) {
    Send(index, kAreaMenuChoice, UInt32(menuChoice));
    return true;
  }
  return false;
}

bool CloseExternalWindow(WindowRef window, bool forced) {
  SInt16 index = FindExternalWindowIndex(window);
  if (index == 0) return false;
  bool closed = false;
  Send(index, kAreaCloseRequest);
  index = FindExternalWindowIndex(window);
  if (index != 0) {
    // Set before the event so that CloseAllExternalWindows, waiting in another process, sees a
    // close in progress and keeps extending its wait.
    gEntries[size_t(index - 1)].closeState = kExternalClosing;
    SetEvent(kAreaCloseRequest, forced ? UInt32(kAreaForcedClose) : 0, TickCount(), Point{0, 0}, 0);
    SendExternalWindowEvent(index, 2);
    index = FindExternalWindowIndex(window);
    // The answer comes back in the message field that carried the forced flag. Even a forced close
    // can be refused, and the window then stays in the table.
    if (index != 0 && SInt32(ExternalAreaEvent.message) == kAreaRefusesClose) {
      // Still open: a quit waiting for closing windows must not wait on it.
      gEntries[size_t(index - 1)].closeState = kExternalOpen;
      Send(index, kAreaActivated);
    } else if (index != 0) {
      RemoveEntry(index);
      closed = true;
    }
  }
  InvalAppMenuBar();
  return closed;
}

void ProcessWindowListIdle() {
  const SInt16 me = GetCurrentProcessNumber();
  // Runs from the end so that a removed entry does not make the loop skip another. One event may
  // remove several entries, hence the check against the current size.
  for (size_t i = gEntries.size(); i > 0; --i) {
    if (i > gEntries.size()) continue;
    ExternalWindowEntry& e = gEntries[i - 1];
    if (GetWindowProcess(e.window) != me) continue;
    // CloseAllExternalWindows set this mark from another process; the close happens here because
    // only the owner can send the window its events.
    if (e.closeState == kExternalCloseRequested)
      CloseExternalWindow(e.window, true);
    else
      Send(SInt16(i), kAreaIdle);
  }
}

bool ProcessHasExternalWindows() {
  const SInt16 me = GetCurrentProcessNumber();
  for (const auto& e : gEntries)
    if (GetWindowProcess(e.window) == me) return true;
  return false;
}

void CloseAllExternalWindows() {
  const SInt16 me = GetCurrentProcessNumber();
  for (size_t i = gEntries.size(); i > 0; --i) {
    if (i > gEntries.size()) continue;
    ExternalWindowEntry& e = gEntries[i - 1];
    // Windows of the running process close at once. The others are only marked, and their owners
    // close them while the loop below yields.
    if (GetWindowProcess(e.window) == me)
      CloseExternalWindow(e.window, true);
    else if (e.closeState == kExternalOpen)
      e.closeState = kExternalCloseRequested;
  }
  UInt32 since = TickCount();
  while (!gEntries.empty()) {
    for (const auto& e : gEntries)
      if (e.closeState == kExternalClosing) since = TickCount();
    // Gives up once no close has been in progress for the whole waiting time, so a window that
    // refused cannot hold this up forever. The unsigned difference stays right when the tick count
    // wraps: from 0xFFFFFFF0 to 0x10 is 32 ticks.
    if (TickCount() - since >= kExternalCloseWaitTicks) break;
    YieldProcess();
  }
}

void ResetExternalWindows() {
  // Frees the entries' parts without sending close events and without disposing of the windows
  // themselves.
  for (const auto& e : gEntries) DisposeEntryParts(e);
  gEntries.clear();
}

}  // namespace shell
