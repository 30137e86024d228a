/*
 * Makes the application's windows and connects them to the window list and the kind handlers.
 * NewAppWindow turns a type and a layer into a platform window and registers it;
 * SetWindowEventProcs or SetFloatingWindowProcs then stores the kind and the procs in its list
 * entry, through which updates, events and messages find their handler. BuildWindowKindTable has
 * to run before kinds are installed, because the table index is stored at that moment. The
 * front-window searches go by the registered layer, not by the platform's window class, and
 * gAppWindows holds the state the calls share.
 */
#include "shell/ui/AppWindows.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "platform/Clock.h"
#include "shell/ProcessTable.h"
#include "shell/ui/AppToolBar.h"
#include "shell/ui/EventRouting.h"
#include "shell/ui/WindowList.h"
#include "shell/ui/WindowUpdates.h"

namespace shell {
namespace {

constexpr WindowAttributes kLiveResize = kWindowLiveResizeAttribute;

WindowKindHandlers gHandlers;
AppWindowState gAppWindows;

// With oldStyle unset, class and attributes go to CreateNewWindow. With it set, procID goes to
// NewCWindow and the class serves to pick the window group, except in layer 6, which has its own.
struct WindowRecipe {
  WindowClass windowClass = kDocumentWindowClass;
  WindowAttributes attributes = kLiveResize;
  bool oldStyle = false;
  SInt16 procID = 0;
};

// Expects a layer already resolved by GetWindowLayerCode. In layers 1, 3 and 4 (without a parent),
// types that are not named become old-style windows with the type as procID. An unknown layer
// keeps the defaults, a document window with live resizing.
WindowRecipe ChooseRecipe(SInt32 type, SInt32 layer, WindowRef parent) {
  WindowRecipe r;
  auto oldStyle = [&](WindowClass c, SInt32 procID) {
    r.windowClass = c;
    r.oldStyle = true;
    r.procID = SInt16(procID);
  };
  switch (layer) {
    case 1:
      switch (type) {
        case 0: r.attributes |= 0x18; break;
        case 4: r.attributes |= 0x08; break;
        case 8: r.attributes |= 0x1E; break;
        case 12: r.attributes |= 0x0E; break;
        default: oldStyle(kDocumentWindowClass, type); break;
      }
      break;
    case 2: r.windowClass = kToolbarWindowClass; break;
    case 3:
      r.windowClass = kFloatingWindowClass;
      // 1984 is a multiple of 16, so the low four bits of the type are its options: 1990 has bits
      // 2 and 4 set and gets 0x10 and 0x06, but no side title bar.
      if (type >= 1984 && type <= 1999) {
        if (type & 0x2) r.attributes |= 0x10;
        if (type & 0x4) r.attributes |= 0x06;
        if (type & 0x8) r.attributes |= kWindowSideTitlebarAttribute;
      } else if (type >= 720 && type <= 735) {
        // The same attributes sit one bit higher in this range: 724 adds 0x10, 728 adds 0x06, and
        // bit 2 changes nothing.
        if (type & 0x4) r.attributes |= 0x10;
        if (type & 0x8) r.attributes |= 0x06;
      } else {
        oldStyle(kFloatingWindowClass, type);
      }
      break;
    case 4:
      // A parent turns the window into a sheet, whatever the modal types below would give; the
      // inner break leaves the layer switch.
      if (parent) {
        r.windowClass = (type == 0 || type == 8) ? kSheetWindowClass : kSheetAlertWindowClass;
        if (type == 0 || type == 8) r.attributes |= 0x10;
        break;
      }
      switch (type) {
        case 0: r.windowClass = kMovableModalWindowClass; break;
        case 1: r.windowClass = kModalWindowClass; break;
        case 5: r.windowClass = kMovableModalWindowClass; break;
        case 7: r.windowClass = kAlertWindowClass; break;
        case 9: r.windowClass = kMovableAlertWindowClass; break;
        default: oldStyle(kMovableModalWindowClass, type); break;
      }
      break;
    case 5: oldStyle(kHelpWindowClass, type); break;
    case 6: oldStyle(kMovableModalWindowClass, type); break;
    case 7: r.windowClass = kHelpWindowClass; break;
    case 8: r.windowClass = kHelpWindowClass; break;
    case 9: oldStyle(kUtilityWindowClass, type); break;
    default: break;
  }
  return r;
}

bool IsLayer1Or4(WindowRef w) {
  const SInt32 layer = GetRegisteredWindowLayer(w);
  return layer == 1 || layer == 4;
}

// Shows the owned windows whose owner id is `id` and hides the other owned ones; windows with
// owner 0 are left alone. Callers pass -1 to hide them all, as it is not meant to match an owner.
void ApplyFloatingOwner(SInt32 id) {
  for (WindowRef w = GetWindowList(); w;) {
    // Fetched before the window is shown or hidden, so the walk does not depend on what that does
    // to the list.
    WindowRef next = GetNextWindow(w);
    WindowListEntry* e = nullptr;
    if (GetWindowListEntry(w, &e, false) && e->floatingOwnerId != 0) {
      if (e->floatingOwnerId == id) {
        if (!IsWindowVisible(w)) {
          e->hiddenByOwner = 0;
          ShowWindow(w);
        }
      } else if (IsWindowVisible(w)) {
        // Set just for a window that was visible, so the mark tells windows hidden here from those
        // already hidden.
        e->hiddenByOwner = 1;
        HideWindow(w);
      }
    }
    w = next;
  }
}

SInt16 KindIndex(FourCharCode kind) {
  for (size_t i = 0; i < gAppWindows.kinds.size(); ++i)
    if (gAppWindows.kinds[i].kind == kind) return SInt16(i);
  return 0;
}

bool IsDocumentKind(FourCharCode kind) {
  static const FourCharCode kDocumentKinds[] = {MakeOSType("FORM"), MakeOSType("ORGA"),
                                                MakeOSType("PROC"), MakeOSType("SRCH"),
                                                MakeOSType("STRU"), MakeOSType("TASK")};
  return std::find(std::begin(kDocumentKinds), std::end(kDocumentKinds), kind) !=
         std::end(kDocumentKinds);
}

// The window must be registered already: without an entry nothing is stored and null comes back.
// An ownerId of 0 leaves the window out of the showing and hiding by front window.
WindowListEntry* InstallKindProcs(WindowRef window, FourCharCode kind, SInt32 ownerId) {
  WindowListEntry* e = nullptr;
  if (!GetWindowListEntry(window, &e, false)) return nullptr;
  e->updateProc = KindUpdateProc;
  e->updateData = window;
  e->eventProc = KindEventProc;
  // KindEventProc gets no window argument of its own and takes the window from this pointer.
  e->eventData = window;
  e->floatingOwnerId = ownerId;
  e->kindCode = kind;
  // Looked up once, against the table as it stands now: 'TBQ7' gives 1 after BuildWindowKindTable,
  // but 0 while the table is empty, and KindOf would then find no kind.
  e->kindIndex = KindIndex(kind);
  e->documentKind = IsDocumentKind(kind) ? 1 : 0;
  return e;
}

const WindowKindEntry* KindOf(WindowRef window) {
  WindowListEntry* e = nullptr;
  if (!GetWindowListEntry(window, &e, false) || e->kindCode == 0) return nullptr;
  // A kind missing from the table is stored with index 0 as well: without
  // this check its windows would reach the first kind's handler.
  const WindowKindEntry* entry = GetWindowKindEntry(e->kindIndex);
  return entry && entry->kind == e->kindCode ? entry : nullptr;
}

}  // namespace

// A layer other than 0 is taken as given. Otherwise the type decides, with whole division forming
// ranges: 45 covers 720 to 735 and 124 covers 1984 to 1999, the same ranges ChooseRecipe tests.
SInt32 GetWindowLayerCode(SInt32 type, SInt32 layer) {
  if (layer != 0) return layer;
  if (type == 1 || type == 5) return 4;
  if (type == 255) return 8;
  if (type / 16 == 45 || type / 16 == 124) return 3;
  return 1;
}

WindowRef NewAppWindow(const Rect* bounds, bool constrain, ConstStr255Param title, bool visible,
                       SInt32 type, SInt32 layer, WindowRef parent, WindowRef behind, bool closeBox,
                       SInt32 refCon) {
  if (!bounds) return nullptr;
  layer = GetWindowLayerCode(type, layer);
  const ProcessEntry* running = GetProcessEntry(GetCurrentProcessNumber());
  // For a hidden process the window is made and registered as usual, but neither shown, selected
  // nor activated.
  const bool show = visible && !(running && running->hidden);
  WindowRecipe r = ChooseRecipe(type, layer, parent);
  // The close box request is dropped here for layer 8, for sheets and for the listed modal types.
  // A parentless type 0 in layer 4 keeps it and is handled next.
  const bool noCloseBoxClass =
      layer == 8 || (layer == 4 && (parent || type == 1 || type == 5 || type == 7 || type == 9));
  if (closeBox && !noCloseBoxClass) r.attributes |= kWindowCloseBoxAttribute;
  if (layer == 4 && !parent && type == 0 && closeBox) {
    // A movable modal with a close box is an old-style window.
    r.oldStyle = true;
    r.procID = 0;
    r.attributes |= kWindowCloseBoxAttribute;
  }
  if (layer == 4 && !parent && type == 0 && !closeBox) r.attributes |= 0x10;

  WindowRef window = nullptr;
  if (r.oldStyle) {
    SInt16 procID = r.procID;
    // Reached when such a type meets an old-style layer, such as 1 or 5. Both ranges share the
    // procIDs from 1056: types 1990 and 726 both give 1062.
    if (type >= 1984 && type <= 1999) procID = SInt16(1056 + type - 1984);
    if (type >= 720 && type <= 735) procID = SInt16(1056 + type - 720);
    // Made invisible whatever `visible` says, so that group, position and root control are in
    // place before the window is first seen.
    window = NewCWindow(nullptr, bounds, title, false, procID, behind,
                        (r.attributes & kWindowCloseBoxAttribute) != 0, refCon);
    if (window) {
      ChangeWindowAttributes(window, r.attributes, 0);
      if (layer == 6) {
        // Made at the first layer 6 window and shared by the later ones.
        if (!gAppWindows.appModalGroup)
          gAppWindows.appModalGroup = CreateWindowGroupInFrontOf(
              GetWindowGroupOfClass(kAlertWindowClass), kMovableModalWindowClass);
        SetWindowGroup(window, gAppWindows.appModalGroup);
      } else {
        SetWindowGroup(window, GetWindowGroupOfClass(r.windowClass));
      }
    }
  } else if (CreateNewWindow(r.windowClass, r.attributes, bounds, &window) != noErr) {
    // Brings a failed creation to the same null check as the old-style path, before anything is
    // registered.
    window = nullptr;
  }
  if (!window) return nullptr;

  // A window with a parent is listed under the parent's layer: a layer 4 sheet on a layer 1
  // document counts as layer 1 from here on.
  RegisterAppWindow(window, GetCurrentProcessNumber(),
                    parent ? GetRegisteredWindowLayer(parent) : layer, parent, 0);
  // NewCWindow has taken title, refCon and position as arguments; CreateNewWindow has no such
  // parameters, so they are set here. A `behind` of -1 means in front and needs no move.
  if (!r.oldStyle) {
    SetAppWindowTitle(window, title);
    SetWRefCon(window, refCon);
    if (behind != WindowRef(-1)) SendBehind(window, behind);
    SetAppWindowProxyIcon(window);
  }
  if (constrain) {
    ConstrainWindowToScreen(window, kWindowStructureRgn, 3);
    // A window placed over the tool bar is moved down clear of it. A tool
    // bar marked hidden takes no room.
    if (ToolBarWindowExists() && !AppToolBar().hidden) {
      Rect mine, bar;
      GetWindowBounds(window, kWindowContentRgn, &mine);
      GetWindowBounds(AppToolBar().window, kWindowContentRgn, &bar);
      if (mine.top < bar.bottom) MoveWindow(window, mine.left, SInt16(mine.top + 30), false);
    }
  }
  // Every control the window gets from now on is embedded in its root.
  CreateRootControl(window, nullptr);
  if (show) {
    ShowAppWindow(window);
    if (behind == WindowRef(-1)) SelectWindow(window);
  }
  // Read back from the window rather than from the recipe, so that what the finished window really
  // has decides. The standard state is where zooming takes it, hence its top drops by the bar's
  // height, 55 in mode 0.
  WindowAttributes attributes = 0;
  GetWindowAttributes(window, &attributes);
  if (ToolBarWindowExists() && (attributes & kWindowFullZoomAttribute)) {
    Rect state;
    GetWindowStandardState(window, &state);
    state.top = SInt16(state.top + GetToolBarHeight(AppToolBar(), -1));
    SetWindowStandardState(window, &state);
  }
  RecomputeMenuOwner();
  // Activation comes last, once the window is registered, placed and shown, and only for one asked
  // for in front.
  if (show && behind == WindowRef(-1)) ActivateAppWindow(window, false, false);
  return window;
}

// A visible window of layer 1 or 4 counts whichever process owns it, so the result can belong to
// another process. GetFrontProcessWindow demands both the layer and the process.
WindowRef GetFrontWindowOfCurrentProcess() {
  const SInt16 n = GetCurrentProcessNumber();
  for (WindowRef w = GetWindowList(); w; w = GetNextWindow(w))
    if (IsWindowVisible(w) && (GetWindowProcess(w) == n || IsLayer1Or4(w))) return w;
  return nullptr;
}

WindowRef GetFrontProcessWindow() {
  const SInt16 n = GetCurrentProcessNumber();
  for (WindowRef w = GetWindowList(); w; w = GetNextWindow(w))
    if (IsWindowVisible(w) && IsLayer1Or4(w) && GetWindowProcess(w) == n) return w;
  return nullptr;
}

WindowRef GetFrontVisibleNonToolbarWindow() {
  for (WindowRef w = GetWindowList(); w; w = GetNextWindow(w))
    if (IsWindowVisible(w) && GetRegisteredWindowLayer(w) != kLayerToolBar) return w;
  return nullptr;
}

// Collapsed windows are passed over here, unlike in the searches around it, so a document in the
// Dock does not count as the front one.
WindowRef GetFrontNonFloatingWindow() {
  for (WindowRef w = GetWindowList(); w; w = GetNextWindow(w))
    if (IsWindowVisible(w) && !IsWindowCollapsed(w) && IsLayer1Or4(w)) return w;
  return nullptr;
}

// The marked refCon lets a window in whatever its layer.
WindowRef GetFrontDocumentOrMarkedWindow() {
  for (WindowRef w = GetWindowList(); w; w = GetNextWindow(w))
    if (IsWindowVisible(w) && (IsLayer1Or4(w) || GetWRefCon(w) == kMarkedWindowRefCon)) return w;
  return nullptr;
}

void ZoomToIdeal(WindowRef window, SInt16 part, SInt16 maxHeight, SInt16 maxWidth) {
  // The zoomed window must fit the screen below the menu bar with its frame.
  Rect area = GetMainScreenBounds();
  area.top = SInt16(area.top + GetMBarHeight());
  if (ToolBarWindowExists()) area.top = SInt16(area.top + GetToolBarHeight(AppToolBar(), -1));
  Rect structure, content;
  GetWindowBounds(window, kWindowStructureRgn, &structure);
  GetWindowBounds(window, kWindowContentRgn, &content);
  // The standard state describes the content, so the area shrinks by the frame on each side: with
  // the structure at 100 and the content at 122, the top moves down by 22.
  area.top = SInt16(area.top + (content.top - structure.top));
  area.left = SInt16(area.left + (content.left - structure.left));
  area.bottom = SInt16(area.bottom - (structure.bottom - content.bottom));
  area.right = SInt16(area.right - (structure.right - content.right));
  SInt16 height = SInt16(area.bottom - area.top), width = SInt16(area.right - area.left);
  // A maximum of 0 means no limit, and a larger one than the screen allows has no effect.
  if (maxHeight != 0) height = std::min(height, maxHeight);
  if (maxWidth != 0) width = std::min(width, maxWidth);
  SetWindowStandardState(window, &area);
  // Point takes the vertical value first. The standard state keeps the full area, while this size
  // carries the maxima.
  Point ideal{height, width};
  ZoomWindowIdeal(window, part, &ideal);
}

void ZoomAppWindow(WindowRef window, SInt16 part, SInt16 maxHeight, SInt16 maxWidth) {
  if (!window) return;
  SetPortWindowPort(window);
  if (window == WindowList().mainWindow) gAppWindows.mainWindowResized = 1;
  ZoomToIdeal(window, part, maxHeight, maxWidth);
  Rect port;
  // Read after the zoom, so the update covers the whole content at its new size.
  GetWindowPortBounds(window, &port);
  AddWindowUpdateRect(window, &port);
}

namespace {
// Takes the size as GrowWindow packs it, height in the high word and width in the low: 0x012C0190
// is 300 high and 400 wide. 0 means that nothing changed, and then no redraw is asked for.
bool ResizeTo(WindowRef window, SInt32 size) {
  if (size == 0) return false;
  SizeWindow(window, SInt16(size & 0xFFFF), SInt16(size >> 16), true);
  if (window == WindowList().mainWindow) gAppWindows.mainWindowResized = 1;
  Rect port;
  GetWindowPortBounds(window, &port);
  AddWindowUpdateRect(window, &port);
  return true;
}
}  // namespace

bool GrowAppWindow(const EventRecord& event, const Rect* minimumSize) {
  WindowRef window = nullptr;
  FindWindow(event.where, &window);
  if (!window) return false;
  // This Rect is not a place: top and left are the smallest height and width, bottom and right the
  // largest. Without a minimum both start at 0.
  Rect limits{minimumSize ? minimumSize->top : SInt16(0),
              minimumSize ? minimumSize->left : SInt16(0), 32000, 32000};
  return ResizeTo(window, GrowWindow(window, event.where, &limits));
}

bool GrowAppWindowBounded(const EventRecord& event, SInt16 minWidth, SInt16 maxWidth,
                          SInt16 minHeight, SInt16 maxHeight) {
  WindowRef window = nullptr;
  FindWindow(event.where, &window);
  if (!window) return false;
  // A maximum below its minimum (a form with a zero-sized page, a size rule
  // from outside) stands for the minimum, as the form loader raises it:
  // clamping between them would be undefined.
  maxWidth = std::max(maxWidth, minWidth);
  maxHeight = std::max(maxHeight, minHeight);
  Rect port;
  GetWindowPortBounds(window, &port);
  const SInt16 width = port.right, height = port.bottom;
  // When both limits already equal the current size there is nothing to drag, so no tracking
  // starts.
  if (minWidth == width && maxWidth == width && minHeight == height && maxHeight == height)
    return false;
  const Rect limits{minHeight, minWidth, maxHeight, maxWidth};
  const SInt32 size = GrowWindow(window, event.where, &limits);
  if (size == 0) return false;
  // Clamped again after the drag so the limits hold for the size that is set: with a minimum of
  // 200, a width of 150 becomes 200.
  const SInt16 w = std::clamp<SInt16>(SInt16(size & 0xFFFF), minWidth, maxWidth);
  const SInt16 h = std::clamp<SInt16>(SInt16(size >> 16), minHeight, maxHeight);
  // Through UInt16 a negative width cannot spread its sign bits into the height.
  return ResizeTo(window, (SInt32(h) << 16) | UInt16(w));
}

void SetAppWindowTitle(WindowRef window, ConstStr255Param title) { SetWTitle(window, title); }

void SetNextProxyIcon(SInt16 index) { gAppWindows.nextProxyIcon = index; }
SInt16 GetNextProxyIcon() { return gAppWindows.nextProxyIcon; }
void SetAppWindowProxyIcon(WindowRef) { gAppWindows.nextProxyIcon = 0; }

WindowKindHandlers& CurrentWindowKindHandlers() { return gHandlers; }
AppWindowState& AppWindows() { return gAppWindows; }

// Copies the handlers as they are now, so a changed runtimeExplorer, toolBar or formDialog reaches
// the table only at the next build. The order has to stay the same between builds, because window
// entries hold indexes into it.
void BuildWindowKindTable() {
  gAppWindows.kinds.clear();
  gAppWindows.kinds.push_back({MakeOSType("RtEx"), gHandlers.runtimeExplorer, {0, 0, 0, 0}, 0});
  gAppWindows.kinds.push_back({MakeOSType("TBQ7"), gHandlers.toolBar, {0, 0, 0, 0}, 1});
  gAppWindows.kinds.push_back({MakeOSType("DLQ7"), gHandlers.formDialog, {0, 0, 0, 0}, 0});
  gAppWindows.kinds.push_back({MakeOSType("USER"), nullptr, {0, 0, 0, 0}, 0});
  gAppWindows.kinds.push_back({MakeOSType("TABL"), nullptr, {0, 0, 0, 0}, 0});
}

SInt16 CountWindowKinds() { return SInt16(gAppWindows.kinds.size()); }

// The pointer leads into the vector and holds only until the table is built again.
const WindowKindEntry* GetWindowKindEntry(SInt16 index) {
  return index >= 0 && size_t(index) < gAppWindows.kinds.size() ? &gAppWindows.kinds[size_t(index)]
                                                                : nullptr;
}

WindowListEntry* SetWindowEventProcs(WindowRef window, FourCharCode kind) {
  return InstallKindProcs(window, kind, 0);
}

WindowListEntry* SetFloatingWindowProcs(WindowRef window, FourCharCode kind, SInt32 ownerId) {
  return InstallKindProcs(window, kind, ownerId);
}

// True means that a handler ran; only then is *result written. A window of another process is
// refused, so a handler is not reached here under the wrong process.
bool SendWindowKindMessage(WindowRef window, SInt32 message, ConstStr255Param text,
                           EventRecord* data, SInt32* result) {
  const WindowKindEntry* kind = KindOf(window);
  if (!kind || !kind->handler || GetWindowProcess(window) != GetCurrentProcessNumber())
    return false;
  const SInt32 answer = kind->handler(window, GetWRefCon(window), message, text, data);
  if (result) *result = answer;
  return true;
}

SInt32 SendKindActivateMessage(WindowRef window, EventRecord* event) {
  if (GetWindowProcess(window) != GetCurrentProcessNumber()) return 0;
  static const unsigned char kEmpty[1] = {0};
  SInt32 result = 0;
  // A window with a kind stops here even when the kind has no handler, as with 'USER'; the answer
  // is then 0 and the form hooks are not asked.
  if (KindOf(window)) {
    SendWindowKindMessage(window, kKindMessageEvent, kEmpty, event, &result);
    return result;
  }
  void* context = GetWindowAttachedObject(window);
  if (context && gHandlers.formContextActivate) {
    result = gHandlers.formContextActivate(context, event);
    // 0 from the form context counts as not handled, which gives the form dialog handler its turn.
    if (result == 0 && gHandlers.formDialog)
      result = gHandlers.formDialog(window, GetWRefCon(window), kKindMessageEvent, kEmpty, event);
  }
  return result;
}

// Builds an update event itself, since it is given only the window. There is no process check as
// in SendWindowKindMessage, so a window is redrawn whichever process is current.
void KindUpdateProc(WindowRef window, void*) {
  const WindowKindEntry* kind = KindOf(window);
  if (!kind || !kind->handler) return;
  EventRecord update;
  update.what = updateEvt;
  update.message = WindowToMessage(window);
  update.when = TickCount();
  static const unsigned char kEmpty[1] = {0};
  SetPortWindowPort(window);
  kind->handler(window, GetWRefCon(window), kKindMessageDraw, kEmpty, &update);
}

void KindEventProc(EventRecord* event, void* data) {
  WindowRef window = static_cast<WindowRef>(data);
  // No event means idle time. The form dialog hook goes first, and true from it ends the call
  // before the kind is looked up.
  if (!event && gHandlers.formDialogIdle && gHandlers.formDialogIdle(window)) return;
  const WindowKindEntry* kind = KindOf(window);
  if (!kind || !kind->handler) return;
  static const unsigned char kEmpty[1] = {0};
  SetPortWindowPort(window);
  kind->handler(window, GetWRefCon(window), event ? kKindMessageEvent : kKindMessageIdle, kEmpty,
                event);
}

void HideOwnedFloatingWindows() { ApplyFloatingOwner(-1); }

void UpdateFloatingWindows(bool reset) {
  if (reset) gAppWindows.floating.lastFront = nullptr;
  // A call arriving while windows are being shown or hidden is dropped, but its reset has already
  // taken effect.
  if (gAppWindows.floating.running) return;
  gAppWindows.floating.running = true;
  WindowRef front = Routing().appSuspended ? nullptr : GetFrontNonFloatingWindow();
  if (front != gAppWindows.floating.lastFront) {
    gAppWindows.floating.lastFront = front;
    // Each change of front window moves the deadline, so quick changes settle on the last one.
    // With a delay of 30, a change at tick 100 acts from tick 130.
    gAppWindows.floating.deadline = TickCount() + gAppWindows.floatingSwitchDelay;
    gAppWindows.floating.deadlineSet = true;
  }
  // The signed difference keeps working when the tick count wraps: now 5 and deadline 0xFFFFFFFB
  // give 10, so the time has passed.
  if (gAppWindows.floating.deadlineSet &&
      SInt32(TickCount() - gAppWindows.floating.deadline) >= 0) {
    gAppWindows.floating.deadlineSet = false;
    WindowListEntry* e = nullptr;
    const bool registered = front && GetWindowListEntry(front, &e, false);
    const FourCharCode kind = registered ? e->kindCode : 0;
    // Without a front window, or with one that has no kind, the owned windows are hidden. A front
    // window that itself has an owner changes nothing. Otherwise its kind code is the id, so a
    // 'USER' window in front shows those owned by 'USER'.
    if (Routing().appSuspended || !front || (GetRegisteredWindowLayer(front) < 8 && kind == 0))
      ApplyFloatingOwner(-1);
    else if (!(registered && e->floatingOwnerId != 0))
      ApplyFloatingOwner(SInt32(kind));
  }
  gAppWindows.floating.running = false;
}

// Moves windows from one owner to another and back. Relinking 7 to 9 stores 9 and saves 7;
// restoring with oldId 7 puts 7 back and clears the saved id, and newId is not used then.
void RelinkFloatingOwners(SInt32 oldId, SInt32 newId, bool restore) {
  for (SInt16 i = 0; i < GetWindowListCount(); ++i) {
    WindowListEntry* e = GetWindowListEntryAt(i);
    if (!restore && e->floatingOwnerId == oldId) {
      e->floatingOwnerId = newId;
      e->savedFloatingOwnerId = oldId;
    } else if (restore && e->savedFloatingOwnerId == oldId) {
      e->floatingOwnerId = oldId;
      e->savedFloatingOwnerId = 0;
    }
  }
  // Forgetting the last front window makes the next UpdateFloatingWindows treat the present one as
  // new and apply the changed owners.
  gAppWindows.floating.lastFront = nullptr;
}

void DrawControlIfVisible(ControlRef control) {
  if (!control || !IsControlVisible(control)) return;
  GrafPtr port = nullptr;
  GetPort(&port);
  // Draw1Control draws in the control's own window. When another port is current, such as an
  // offscreen one, the control is drawn into that port instead.
  if (port && GetWindowFromPort(port) == GetControlOwner(control)) {
    Draw1Control(control);
  } else {
    DrawControlInCurrentPort(control);
  }
}

void SetControlInactive(ControlRef control, bool inactive) {
  if (!control) return;
  if (!inactive) {
    HiliteControl(control, kControlNoPart);
  } else if (IsWindowHilited(GetControlOwner(control))) {
    HiliteControl(control, kControlInactivePart);
  } else {
    // In a window in the background the control is dimmed without a draw
    // of its own, then drawn once where it belongs.
    const bool visible = IsControlVisible(control);
    SetControlVisibility(control, false, false);
    HiliteControl(control, kControlInactivePart);
    // The earlier visibility returns without a draw, so a control that was hidden stays hidden and
    // the next call skips it.
    SetControlVisibility(control, visible, false);
    DrawControlIfVisible(control);
  }
}

// Counts nested tracking, so begins and ends must pair; an end too many leaves the count at 0.
void ControlTrackingDepth(bool end) {
  if (end) {
    if (AppWindows().controlTracking > 0) --AppWindows().controlTracking;
  } else {
    ++AppWindows().controlTracking;
  }
}

bool ControlHasMarkerTitle(ControlRef control) {
  static const UInt8 kMarker[] = {0xC5, 0xB9, 0xBE};
  Str255 title;
  GetControlTitle(control, title);
  // The title must be exactly these bytes. The length is tested first, so bytes beyond a shorter
  // title are not compared.
  return title[0] == sizeof kMarker && std::memcmp(title + 1, kMarker, sizeof kMarker) == 0;
}

void CloseSplashWindow() {
  if (WindowList().splashWindow && IsValidWindowPtr(WindowList().splashWindow))
    DisposeAppWindow(WindowList().splashWindow);
  // Cleared even when the window was already gone, so a second call does nothing.
  WindowList().splashWindow = nullptr;
}

void DoNothingWindowHook() {}

}  // namespace shell
