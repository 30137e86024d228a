/*
 * Keeps the window model in memory: which windows exist, their front-to-back order, place, state
 * and the area that needs redrawing. One list, gOrder, is both the stacking order and the register
 * of live windows, and a window argument is checked against it before use. Windows are stacked by
 * the level of their group, and changes of order or visibility lead to Rehilite, which picks the
 * active window. Windows with a definition procedure are asked for their shape and hit parts by
 * message, while the others get a frame computed here. Tracking calls take their results from a
 * queue of prepared answers, and the sim functions expose and reset this shared state.
 */
#include "platform/ui/Windows.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <new>

#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/draw/TextObjects.h"
#include "platform/ui/Drag.h"
#include "platform/ui/WindowDefinitions.h"

// Windows and callers hold plain pointers to groups. Class groups stay for the program's life, and
// made groups until ResetWindows, which disposes of the windows first.
struct OpaqueWindowGroupRef {
  int level;  // higher comes in front
  WindowClass windowClass;
};

// Created by MakeWindow and deleted by DisposeWindow, and listed in gOrder in between. Rectangles
// are global, while the update region is in the window's own port coordinates, with the content's
// top-left at (0, 0).
struct OpaqueWindowPtr {
  // Stands for the window in messages; 0 is kept to mean no window.
  UInt32 number = 0;
  WindowClass windowClass = kDocumentWindowClass;
  WindowAttributes attributes = 0;
  SInt16 procID = 0;
  SInt16 windowKind = kUserWindowKind;
  WindowGroupRef group = nullptr;
  bool visible = false;
  bool hilited = false;
  bool collapsed = false;
  bool zoomed = false;
  bool inUpdate = false;
  Rect bounds{0, 0, 0, 0};  // content, global
  // Zooming out goes to standardState and saves the bounds in userState, which zooming in
  // restores.
  Rect standardState{0, 0, 0, 0};
  Rect userState{0, 0, 0, 0};
  // A Pascal string: the first byte is the length, at most 255, so any title fits.
  unsigned char title[256] = {0};
  SRefCon refCon = 0;
  // Owned by the window. It gathers invalid areas until BeginUpdate hands them to the port and
  // empties it.
  RgnHandle updateRgn = nullptr;
  WindowRef sheetParent = nullptr;
  std::vector<WindowClosedHandler> closedHandlers;
  // Keyed by creator and tag, and holds copies of the callers' bytes.
  std::map<std::pair<OSType, OSType>, std::vector<UInt8>> properties;
  // A custom window's definition (WindowDefinitions.h) and the features it
  // answered at creation; null for the model's own frame.
  WindowDefProcPtr defProc = nullptr;
  // While this is 0, CustomWindowRegion uses the content rectangle and does not ask the
  // definition.
  UInt32 defFeatures = 0;
};

namespace {

// Also the register of live windows: a window missing from here is treated as invalid.
std::vector<WindowRef> gOrder;  // front to back
// Not restarted by ResetWindows, so a number from before a reset does not match a window made soon
// after it.
UInt32 gNextNumber = 1;
WindowRef gFocus = nullptr;
RgnHandle gGrayRgn = nullptr;

Rect MainScreenRect() { return GetMainScreenBounds(); }
int gBeeps = 0;
Cursor gCursor{};
bool gArrow = true;
int gCursorChanges = 0;
platform::sim::TrackingAnswers gAnswers;
// Both containers hold their groups by pointer, so a group's address stays good while the
// containers grow.
std::map<WindowClass, std::unique_ptr<OpaqueWindowGroupRef>> gClassGroups;
std::vector<std::unique_ptr<OpaqueWindowGroupRef>> gMadeGroups;

// Higher levels stack in front. The gaps leave room for made groups: one placed in front of the
// floating level 30 gets 35, still behind the modal level 40. Document windows fall under the
// default, 10.
int ClassLevel(WindowClass c) {
  switch (c) {
    case kDesktopWindowClass: return 0;
    case kToolbarWindowClass: return 20;
    case kFloatingWindowClass:
    case kUtilityWindowClass: return 30;
    case kAlertWindowClass:
    case kMovableAlertWindowClass:
    case kModalWindowClass:
    case kMovableModalWindowClass: return 40;
    case kHelpWindowClass: return 60;
    case kSystemOverlayWindowClass: return 70;
    default: return 10;
  }
}

int Level(WindowRef w) { return w->group ? w->group->level : ClassLevel(w->windowClass); }

// Decides both whether Structure adds a title bar and whether FindWindow looks for boxes in it.
bool Titled(WindowRef w) {
  switch (w->windowClass) {
    case kMovableAlertWindowClass:
    case kMovableModalWindowClass:
    case kFloatingWindowClass:
    case kDocumentWindowClass:
    case kUtilityWindowClass:
    case kHelpWindowClass: return true;
    default: return false;
  }
}

// Calls a custom window's definition with the caller's port kept.
SInt32 CallWindowDef(WindowRef w, SInt16 message, intptr_t param) {
  // Windows without a definition answer 0, so callers such as ShapeChanged need not check first.
  if (!w->defProc) return 0;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  // The definition receives the variant, the low four bits of procID, as GetWVariant reports it.
  const SInt32 result = w->defProc(SInt16(w->procID & 0x0F), w, message, param);
  SetPort(saved);
  return result;
}

// A custom window's structure or content region (global) into rgn.
void CustomWindowRegion(WindowRef w, WindowRegionCode code, RgnHandle rgn) {
  if (!(w->defFeatures & kWindowCanGetWindowRegion)) {
    // A definition that keeps no regions has its content as its structure.
    if (code == kWindowStructureRgn || code == kWindowContentRgn)
      RectRgn(rgn, &w->bounds);
    else
      SetEmptyRgn(rgn);
    return;
  }
  // Emptied first, so a definition that does not fill the region leaves it empty rather than with
  // old contents.
  SetEmptyRgn(rgn);
  GetWindowRegionRec request{rgn, code};
  CallWindowDef(w, kWindowMsgGetRegion, reinterpret_cast<intptr_t>(&request));
}

// After every change of a custom window's place or size its definition
// puts its shape where the window now is.
void ShapeChanged(WindowRef w) { CallWindowDef(w, kWindowMsgCalculateShape, 0); }

// The bounding box of the definition's structure region. If that region is empty or cannot be
// made, the result is an empty rectangle at the content's top-left corner.
Rect CustomStructure(WindowRef w) {
  Rect s{w->bounds.top, w->bounds.left, w->bounds.top, w->bounds.left};
  if (RgnHandle rgn = NewRgn()) {
    CustomWindowRegion(w, kWindowStructureRgn, rgn);
    if (!EmptyRgn(rgn)) GetRegionBounds(rgn, &s);
    DisposeRgn(rgn);
  }
  return s;
}

// The window's outer rectangle in global coordinates, worked out on each call from the content
// bounds, so it needs no updating when the window moves or changes size.
Rect Structure(WindowRef w) {
  if (w->defProc) return CustomStructure(w);
  Rect s = w->bounds;
  s.left = SInt16(s.left - kWindowFrameWidth);
  s.right = SInt16(s.right + kWindowFrameWidth);
  s.bottom = SInt16(s.bottom + kWindowFrameWidth);
  s.top = SInt16(s.top - kWindowFrameWidth - (Titled(w) ? kWindowTitleBarHeight : 0));
  // Replaces the bottom set above: a collapsed window ends where its content would begin. The
  // bounds stay whole, so expanding needs no saved size.
  if (w->collapsed) s.bottom = SInt16(w->bounds.top);
  return s;
}

auto Find(WindowRef w) { return std::find(gOrder.begin(), gOrder.end(), w); }

// Does nothing for a window not yet listed, which lets the placing functions serve new windows
// too.
void Unlink(WindowRef w) {
  auto it = Find(w);
  if (it != gOrder.end()) gOrder.erase(it);
}

// In front of every window of its level.
void PlaceAtFrontOfLevel(WindowRef w) {
  Unlink(w);
  auto it =
      std::find_if(gOrder.begin(), gOrder.end(), [&](WindowRef o) { return Level(o) <= Level(w); });
  gOrder.insert(it, w);
}

// Inserts before the first window of a lower level. With levels 30, 10, 10, 0 listed, a window of
// level 10 goes in at index 3.
void PlaceAtBackOfLevel(WindowRef w) {
  Unlink(w);
  auto it =
      std::find_if(gOrder.begin(), gOrder.end(), [&](WindowRef o) { return Level(o) < Level(w); });
  gOrder.insert(it, w);
}

// Shared by all ways of making a window. The result is listed but invisible, and null means memory
// ran out. The callers check bounds, which is read here without a test.
WindowRef MakeWindow(WindowClass windowClass, WindowAttributes attributes, const Rect* bounds,
                     SInt16 procID) {
  auto* w = new (std::nothrow) OpaqueWindowPtr;
  if (!w) return nullptr;
  // Text objects made for a window draw into its port; the text engine
  // sits below the window models, so it learns how from the first window.
  platform::TextObjectWindows().windowPort = GetWindowPort;
  // Made before the window is listed, so a failure here has only the window itself to undo.
  w->updateRgn = NewRgn();
  if (!w->updateRgn) {
    delete w;
    return nullptr;
  }
  w->number = gNextNumber++;
  w->windowClass = windowClass;
  w->attributes = attributes;
  w->procID = procID;
  // Must come before the placing below, which reads the level from the group.
  w->group = GetWindowGroupOfClass(windowClass);
  w->bounds = *bounds;
  // Zooming fills the main screen below the menu bar unless SetWindowStandardState says otherwise.
  w->standardState = MainScreenRect();
  w->standardState.top = SInt16(w->standardState.top + kMenuBarHeight);
  PlaceAtFrontOfLevel(w);
  return w;
}

// Documents and the modal windows above them take the highlight from the
// one they pass, so a modal dialog in front is the active window; floating
// windows, tool bars and the system's own keep theirs.
void Rehilite() {
  bool first = true;
  for (WindowRef w : gOrder) {
    const int level = Level(w);
    if (!w->visible ||
        (level != ClassLevel(kDocumentWindowClass) && level != ClassLevel(kModalWindowClass)))
      continue;
    // The first visible window on either level gets the highlight and later ones lose it: with a
    // modal window in front of two documents, only the modal one is lit. Levels must match
    // exactly, so a window in a made group of level 15 is passed over.
    w->hilited = first;
    first = false;
  }
}

// Takes the oldest prepared answer off the queue. When there is none, out is left as it was, so
// callers set their default beforehand.
template <typename T>
bool TakeAnswer(std::vector<T>& answers, T* out) {
  if (answers.empty()) return false;
  *out = answers.front();
  answers.erase(answers.begin());
  return true;
}

}  // namespace

OSStatus CreateNewWindow(WindowClass windowClass, WindowAttributes attributes, const Rect* bounds,
                         WindowRef* outWindow) {
  if (!outWindow) return paramErr;
  *outWindow = nullptr;
  if (!bounds) return paramErr;
  *outWindow = MakeWindow(windowClass, attributes, bounds, 0);
  return *outWindow ? noErr : memFullErr;
}

// Makes a document window whatever the procID. The first argument is ignored, and title, refCon
// and place are set before the window can be shown.
WindowRef NewCWindow(void*, const Rect* bounds, ConstStr255Param title, bool visible, SInt16 procID,
                     WindowRef behind, bool goAwayFlag, SRefCon refCon) {
  if (!bounds) return nullptr;
  WindowRef w =
      MakeWindow(kDocumentWindowClass, goAwayFlag ? WindowAttributes(kWindowCloseBoxAttribute) : 0u,
                 bounds, procID);
  if (!w) return nullptr;
  SetWTitle(w, title);
  w->refCon = refCon;
  // A behind of -1 means in front, where MakeWindow has already put the window. Null goes through
  // SendBehind to the back of the level.
  if (behind != WindowRef(-1)) SendBehind(w, behind);
  if (visible) ShowWindow(w);
  return w;
}

void DisposeWindow(WindowRef window) {
  if (!IsValidWindowPtr(window)) return;
  // Handlers may look the window up while it is still listed.
  std::vector<WindowClosedHandler> handlers;
  // Taken out of the window before the calls, so a handler that installs another does not alter
  // the list being walked.
  handlers.swap(window->closedHandlers);
  for (auto& h : handlers) h(window);
  // Sent while the window is still listed, so the definition can still use the window calls on it.
  CallWindowDef(window, kWindowMsgCleanUp, 0);
  Unlink(window);
  // Clears the pointers that would otherwise outlive the window: its sheets' parent here, and the
  // focus below.
  for (WindowRef w : gOrder)
    if (w->sheetParent == window) w->sheetParent = nullptr;
  if (gFocus == window) gFocus = nullptr;
  DisposeRgn(window->updateRgn);
  delete window;
  // The highlight passes to the next window in front, now that this one has left the list.
  Rehilite();
}

// An empty handler is ignored. The others run in the order they were installed, when the window is
// disposed of.
void InstallWindowClosedHandler(WindowRef window, WindowClosedHandler handler) {
  if (IsValidWindowPtr(window) && handler) window->closedHandlers.push_back(std::move(handler));
}

// Copies the bytes and replaces an earlier value under the same key. Size 0 is allowed with a null
// buffer and stores a property that exists but is empty.
OSStatus SetWindowProperty(WindowRef window, PropertyCreator creator, PropertyTag tag, UInt64 size,
                           const void* buffer) {
  if (!IsValidWindowPtr(window) || (size && !buffer)) return paramErr;
  const auto* bytes = static_cast<const UInt8*>(buffer);
  window->properties[{creator, tag}].assign(bytes, bytes + size);
  return noErr;
}

// Copies as much as fits and reports the full stored size: with 8 bytes stored and a 4-byte
// buffer, 4 are copied and actualSize is 8. A caller can compare the two to notice a short read.
OSStatus GetWindowProperty(WindowRef window, PropertyCreator creator, PropertyTag tag,
                           UInt64 bufferSize, UInt64* actualSize, void* buffer) {
  if (!IsValidWindowPtr(window) || (bufferSize && !buffer)) return paramErr;
  auto it = window->properties.find({creator, tag});
  if (it == window->properties.end()) return errWindowPropertyNotFound;
  const UInt64 n = std::min<UInt64>(bufferSize, it->second.size());
  // A zero-length copy is skipped because either pointer may then be null.
  if (n) std::memcpy(buffer, it->second.data(), n);
  if (actualSize) *actualSize = it->second.size();
  return noErr;
}

OSStatus GetWindowPropertySize(WindowRef window, PropertyCreator creator, PropertyTag tag,
                               UInt64* size) {
  if (!IsValidWindowPtr(window)) return paramErr;
  auto it = window->properties.find({creator, tag});
  if (it == window->properties.end()) return errWindowPropertyNotFound;
  if (size) *size = it->second.size();
  return noErr;
}

OSStatus RemoveWindowProperty(WindowRef window, PropertyCreator creator, PropertyTag tag) {
  if (!IsValidWindowPtr(window)) return paramErr;
  // The map's erase returns how many entries it removed, so 0 means the property was not there.
  return window->properties.erase({creator, tag}) ? noErr : errWindowPropertyNotFound;
}

// Gives the number rather than the pointer, so a message that outlives its window resolves to null
// in MessageToWindow.
UInt32 WindowToMessage(WindowRef window) { return IsValidWindowPtr(window) ? window->number : 0; }

WindowRef MessageToWindow(UInt32 message) {
  if (message == 0) return nullptr;
  for (WindowRef w : gOrder)
    if (w->number == message) return w;
  return nullptr;
}

// The pointer is compared with the list and not followed, so the test itself does not read through
// a pointer to a disposed window.
bool IsValidWindowPtr(WindowRef window) { return window && Find(window) != gOrder.end(); }

OSStatus GetWindowClass(WindowRef window, WindowClass* outClass) {
  if (!IsValidWindowPtr(window) || !outClass) return paramErr;
  *outClass = window->windowClass;
  return noErr;
}

OSStatus GetWindowAttributes(WindowRef window, WindowAttributes* outAttributes) {
  if (!IsValidWindowPtr(window) || !outAttributes) return paramErr;
  *outAttributes = window->attributes;
  return noErr;
}

OSStatus ChangeWindowAttributes(WindowRef window, WindowAttributes setThese,
                                WindowAttributes clearThese) {
  if (!IsValidWindowPtr(window)) return paramErr;
  // Clearing comes last, so a bit named in both arguments ends up clear: attributes 1, set 2,
  // clear 3 gives 0.
  window->attributes = (window->attributes | setThese) & ~clearThese;
  return noErr;
}

SInt16 GetWindowProcID(WindowRef window) { return IsValidWindowPtr(window) ? window->procID : 0; }

// A procID of 0x13 gives variant 3.
SInt16 GetWVariant(WindowRef window) { return SInt16(GetWindowProcID(window) & 0x0F); }

SInt16 GetWindowKind(WindowRef window) { return IsValidWindowPtr(window) ? window->windowKind : 0; }

void SetWindowKind(WindowRef window, SInt16 kind) {
  if (IsValidWindowPtr(window)) window->windowKind = kind;
}

// Made on first request and then shared, so windows of one class start in the same group.
// ResetWindows keeps these groups, and their pointers stay valid across resets.
WindowGroupRef GetWindowGroupOfClass(WindowClass windowClass) {
  auto& slot = gClassGroups[windowClass];
  if (!slot) slot.reset(new OpaqueWindowGroupRef{ClassLevel(windowClass), windowClass});
  return slot.get();
}

WindowGroupRef GetWindowGroup(WindowRef window) {
  return IsValidWindowPtr(window) ? window->group : nullptr;
}

OSStatus SetWindowGroup(WindowRef window, WindowGroupRef group) {
  if (!IsValidWindowPtr(window) || !group) return paramErr;
  window->group = group;
  // The new group may have another level, so the window is listed again at the front of that
  // level.
  PlaceAtFrontOfLevel(window);
  return noErr;
}

// The new level is 5 above the given group's; with null it is 5, between the desktop at 0 and
// documents at 10. The group is owned here, not by the caller.
WindowGroupRef CreateWindowGroupInFrontOf(WindowGroupRef inFrontOf, WindowClass likeClass) {
  const int level = (inFrontOf ? inFrontOf->level : 0) + 5;
  gMadeGroups.push_back(
      std::make_unique<OpaqueWindowGroupRef>(OpaqueWindowGroupRef{level, likeClass}));
  return gMadeGroups.back().get();
}

WindowClass GetWindowGroupClass(WindowGroupRef group) { return group ? group->windowClass : 0; }

// Takes any visible window, so a floating window can come before the active document.
WindowRef FrontWindow() {
  for (WindowRef w : gOrder)
    if (w->visible) return w;
  return nullptr;
}

WindowRef GetFrontWindowOfClass(WindowClass windowClass, bool mustBeVisible) {
  for (WindowRef w : gOrder)
    if (w->windowClass == windowClass && (w->visible || !mustBeVisible)) return w;
  return nullptr;
}

WindowRef GetWindowList() { return gOrder.empty() ? nullptr : gOrder.front(); }

// Walks the list with hidden windows included. The last window and an unlisted one both give null.
WindowRef GetNextWindow(WindowRef window) {
  auto it = Find(window);
  if (it == gOrder.end() || ++it == gOrder.end()) return nullptr;
  return *it;
}

bool IsWindowVisible(WindowRef window) { return IsValidWindowPtr(window) && window->visible; }

void ShowWindow(WindowRef window) {
  if (!IsValidWindowPtr(window) || window->visible) return;
  // Set before Rehilite, which passes over hidden windows.
  window->visible = true;
  RgnHandle all = NewRgn();
  Rect local;
  // The whole content is marked for redrawing in port coordinates, since a newly shown window has
  // nothing on screen yet.
  GetWindowPortBounds(window, &local);
  RectRgn(all, &local);
  InvalWindowRgn(window, all);
  DisposeRgn(all);
  Rehilite();
  CallWindowDef(window, kWindowMsgDraw, 0);
}

void HideWindow(WindowRef window) {
  if (!IsValidWindowPtr(window) || !window->visible) return;
  window->visible = false;
  // Cleared by hand, because Rehilite skips hidden windows and would leave the flag set.
  window->hilited = false;
  Rehilite();
}

void ShowHide(WindowRef window, bool showFlag) {
  if (showFlag)
    ShowWindow(window);
  else
    HideWindow(window);
}

void SelectWindow(WindowRef window) {
  if (!IsValidWindowPtr(window)) return;
  PlaceAtFrontOfLevel(window);
  ShowWindow(window);
  // ShowWindow returns early for a window already visible, so the highlight has to be worked out
  // again here for the new order.
  Rehilite();
}

// Unlike SelectWindow, leaves a hidden window hidden.
void BringToFront(WindowRef window) {
  if (!IsValidWindowPtr(window)) return;
  PlaceAtFrontOfLevel(window);
  Rehilite();
}

// A null or unlisted behind, or one of another level, sends the window to the back of its own
// level, so levels do not mix. Naming the window itself does nothing, since it could not be found
// once unlinked.
void SendBehind(WindowRef window, WindowRef behind) {
  if (!IsValidWindowPtr(window) || window == behind) return;
  if (!IsValidWindowPtr(behind) || Level(behind) != Level(window)) {
    PlaceAtBackOfLevel(window);
  } else {
    Unlink(window);
    // The position is looked up after unlinking, because the erase shifts the list: A, B, C with A
    // sent behind C becomes B, C and then B, C, A.
    gOrder.insert(Find(behind) + 1, window);
  }
  Rehilite();
}

bool IsWindowHilited(WindowRef window) { return IsValidWindowPtr(window) && window->hilited; }

// Sets this one flag; the next Rehilite decides again for visible document and modal windows.
void HiliteWindow(WindowRef window, bool hilite) {
  if (IsValidWindowPtr(window)) window->hilited = hilite;
}

bool IsWindowCollapsed(WindowRef window) { return IsValidWindowPtr(window) && window->collapsed; }

OSStatus CollapseWindow(WindowRef window, bool collapse) {
  if (!IsValidWindowPtr(window)) return paramErr;
  window->collapsed = collapse;
  ShapeChanged(window);
  return noErr;
}

OSStatus ShowSheetWindow(WindowRef sheet, WindowRef parent) {
  if (!IsValidWindowPtr(sheet) || !IsValidWindowPtr(parent)) return paramErr;
  sheet->sheetParent = parent;
  Unlink(sheet);
  // Goes directly in front of its parent, whatever the sheet's own level. This comes before
  // ShowWindow so that the highlight is chosen from the new order.
  gOrder.insert(Find(parent), sheet);
  ShowWindow(sheet);
  return noErr;
}

OSStatus HideSheetWindow(WindowRef sheet) {
  // A window that is not attached as a sheet is refused, so hiding the same sheet twice returns
  // paramErr the second time.
  if (!IsValidWindowPtr(sheet) || !sheet->sheetParent) return paramErr;
  HideWindow(sheet);
  sheet->sheetParent = nullptr;
  return noErr;
}

WindowRef GetSheetParent(WindowRef sheet) {
  return IsValidWindowPtr(sheet) ? sheet->sheetParent : nullptr;
}

// Null is accepted and clears the focus.
OSStatus SetUserFocusWindow(WindowRef window) {
  if (window && !IsValidWindowPtr(window)) return paramErr;
  gFocus = window;
  return noErr;
}

WindowRef GetUserFocusWindow() { return gFocus; }

OSStatus GetWindowBounds(WindowRef window, UInt16 regionCode, Rect* globalBounds) {
  // Region codes other than the structure's give the content bounds.
  if (!IsValidWindowPtr(window) || !globalBounds) return paramErr;
  *globalBounds = regionCode == kWindowStructureRgn ? Structure(window) : window->bounds;
  return noErr;
}

OSStatus SetWindowBounds(WindowRef window, UInt16 regionCode, const Rect* globalBounds) {
  if (!IsValidWindowPtr(window) || !globalBounds) return paramErr;
  Rect content = *globalBounds;
  // Turns the wanted outer rectangle into content bounds by taking off the present frame margins.
  // If the structure now starts 5 left of the content, the new content starts 5 right of the given
  // left edge. This goes through Structure, so it covers custom windows too.
  if (regionCode == kWindowStructureRgn) {
    const Rect s = Structure(window);
    content.top = SInt16(content.top + (window->bounds.top - s.top));
    content.left = SInt16(content.left + (window->bounds.left - s.left));
    content.right = SInt16(content.right - (s.right - window->bounds.right));
    content.bottom = SInt16(content.bottom - (s.bottom - window->bounds.bottom));
  }
  window->bounds = content;
  ShapeChanged(window);
  return noErr;
}

// The content's size with its origin at (0, 0): bounds of {100, 50, 300, 400} give {0, 0, 200,
// 350}. An invalid window gives an empty rectangle, and the pointer passed in is returned so that
// calls can be nested.
Rect* GetWindowPortBounds(WindowRef window, Rect* bounds) {
  if (!bounds) return bounds;
  *bounds = Rect{0, 0, 0, 0};
  if (IsValidWindowPtr(window)) {
    bounds->right = SInt16(window->bounds.right - window->bounds.left);
    bounds->bottom = SInt16(window->bounds.bottom - window->bounds.top);
  }
  return bounds;
}

void MoveWindow(WindowRef window, SInt16 hGlobal, SInt16 vGlobal, bool front) {
  if (!IsValidWindowPtr(window)) return;
  // Shifts by the difference, which keeps the size: moving a window from left 50, top 100 to (10,
  // 20) shifts it by -40 and -80.
  OffsetRect(&window->bounds, SInt16(hGlobal - window->bounds.left),
             SInt16(vGlobal - window->bounds.top));
  ShapeChanged(window);
  if (front) SelectWindow(window);
}

// The top-left corner stays in place. Negative sizes are ignored, while zero is accepted.
void SizeWindow(WindowRef window, SInt16 width, SInt16 height, bool update) {
  if (!IsValidWindowPtr(window) || width < 0 || height < 0) return;
  window->bounds.right = SInt16(window->bounds.left + width);
  window->bounds.bottom = SInt16(window->bounds.top + height);
  ShapeChanged(window);
  // Marks the whole new content for redrawing, not just the area gained.
  if (update) {
    Rect local;
    GetWindowPortBounds(window, &local);
    InvalWindowRect(window, &local);
  }
}

OSStatus GetWindowStandardState(WindowRef window, Rect* state) {
  if (!IsValidWindowPtr(window) || !state) return paramErr;
  *state = window->standardState;
  return noErr;
}

OSStatus SetWindowStandardState(WindowRef window, const Rect* state) {
  if (!IsValidWindowPtr(window) || !state) return paramErr;
  window->standardState = *state;
  return noErr;
}

// Switches between the two states by the window's own flag; the part code argument is not read.
// The ideal size is used only on the way out but must be given both ways.
OSStatus ZoomWindowIdeal(WindowRef window, SInt16, Point* idealSize) {
  if (!IsValidWindowPtr(window) || !idealSize) return paramErr;
  if (window->zoomed) {
    window->bounds = window->userState;
    window->zoomed = false;
    ShapeChanged(window);
    return noErr;
  }
  // Saved before the bounds are replaced, since this is the only copy that zooming back can use.
  window->userState = window->bounds;
  const Rect& area = window->standardState;
  // The ideal size is capped by the standard area: 1000 wanted in an area 800 wide gives 800.
  const SInt16 width = std::min<SInt16>(idealSize->h, SInt16(area.right - area.left));
  const SInt16 height = std::min<SInt16>(idealSize->v, SInt16(area.bottom - area.top));
  window->bounds = Rect{area.top, area.left, SInt16(area.top + height), SInt16(area.left + width)};
  window->zoomed = true;
  ShapeChanged(window);
  return noErr;
}

// Shifts the window so that its whole structure lies on the main screen below the menu bar,
// without changing its size. The two unnamed arguments have no effect.
OSStatus ConstrainWindowToScreen(WindowRef window, UInt16, UInt32) {
  if (!IsValidWindowPtr(window)) return paramErr;
  Rect avail = MainScreenRect();
  avail.top = SInt16(avail.top + kMenuBarHeight);
  const Rect s = Structure(window);
  SInt16 dh = 0, dv = 0;
  if (s.right > avail.right) dh = SInt16(avail.right - s.right);
  // The left edge is checked last and wins when the window is too wide. On a screen from 0 to 800,
  // a window from -50 to 900 first gets -100, then 50, and so starts at 0. The top wins over the
  // bottom in the same way.
  if (s.left + dh < avail.left) dh = SInt16(avail.left - s.left);
  if (s.bottom > avail.bottom) dv = SInt16(avail.bottom - s.bottom);
  if (s.top + dv < avail.top) dv = SInt16(avail.top - s.top);
  OffsetRect(&window->bounds, dh, dv);
  ShapeChanged(window);
  return noErr;
}

void SetWTitle(WindowRef window, ConstStr255Param title) {
  if (!IsValidWindowPtr(window)) return;
  // Cleared first, so a null title leaves an empty one.
  std::memset(window->title, 0, sizeof window->title);
  // The length byte is copied along with the text, hence the 1 added.
  if (title) std::memcpy(window->title, title, size_t(title[0]) + 1);
}

void GetWTitle(WindowRef window, Str255 title) {
  if (!title) return;
  // An invalid window gives an empty title rather than leaving the caller's buffer unset.
  title[0] = 0;
  if (IsValidWindowPtr(window)) std::memcpy(title, window->title, size_t(window->title[0]) + 1);
}

void SetWRefCon(WindowRef window, SRefCon refCon) {
  if (IsValidWindowPtr(window)) window->refCon = refCon;
}

SRefCon GetWRefCon(WindowRef window) { return IsValidWindowPtr(window) ? window->refCon : 0; }

namespace {

// The part of a custom window under a point of its structure region, as its
// definition's hit answer says.
SInt16 CustomWindowPart(WindowRef w, Point where, WindowRef* window) {
  // Known answers become part codes by adding 2, so an answer of 1 gives part 3. Other answers
  // leave inDesk, and the caller then gets a null window.
  const SInt32 hit = CallWindowDef(w, kWindowMsgHitTest, PointToWindowDefParam(where));
  SInt16 part = inDesk;
  switch (hit) {
    case wInContent:
    case wInDrag:
    case wInGrow:
    case wInGoAway:
    case wInZoomIn:
    case wInZoomOut:
    case wInCollapseBox:
    case wInProxyIcon:
    case wInToolbarButton:
    case wInStructure: part = SInt16(hit + 2); break;
    default: break;
  }
  if (window) *window = part == inDesk ? nullptr : w;
  return part;
}

}  // namespace

// Tests the menu bar strip first, then visible windows from front to back; the first one whose
// structure holds the point decides. The window pointer is optional and stays null for the menu
// bar and the desktop.
SInt16 FindWindow(Point where, WindowRef* window) {
  if (window) *window = nullptr;
  if (where.v >= MainScreenRect().top && where.v < MainScreenRect().top + kMenuBarHeight &&
      where.h >= MainScreenRect().left && where.h < MainScreenRect().right)
    return inMenuBar;
  for (WindowRef w : gOrder) {
    if (!w->visible) continue;
    if (w->defProc) {
      bool inside = false;
      if (RgnHandle rgn = NewRgn()) {
        CustomWindowRegion(w, kWindowStructureRgn, rgn);
        // Tested against the region itself, not its bounding box, so a point in a notch of a
        // shaped window falls through to the windows behind.
        inside = PtInRgn(where, rgn);
        DisposeRgn(rgn);
      }
      if (!inside) continue;
      // The search ends here even if the definition answers with no part of the window.
      return CustomWindowPart(w, where, window);
    }
    const Rect s = Structure(w);
    if (!PtInRect(where, &s)) continue;
    if (window) *window = w;
    if (PtInRect(where, &w->bounds)) {
      // A square at the bottom right corner of the content, checked before the content because it
      // lies inside it.
      const Rect grow{SInt16(w->bounds.bottom - kWindowGrowBoxSize),
                      SInt16(w->bounds.right - kWindowGrowBoxSize), w->bounds.bottom,
                      w->bounds.right};
      if ((w->attributes & kWindowResizableAttribute) && PtInRect(where, &grow)) return inGrow;
      return inContent;
    }
    if (where.v < w->bounds.top && Titled(w)) {
      // Boxes in the title bar: close at the left; zoom and collapse at the right.
      const SInt16 h = where.h;
      // With a structure from 100 to 300, the close box covers 106 to 119, the collapse box 280 to
      // 293 and the zoom box 260 to 273. A box counts only if its attribute is set.
      if ((w->attributes & kWindowCloseBoxAttribute) && h >= s.left + 6 && h < s.left + 20)
        return inGoAway;
      if ((w->attributes & kWindowCollapseBoxAttribute) && h >= s.right - 20 && h < s.right - 6)
        return inCollapseBox;
      if ((w->attributes & kWindowFullZoomAttribute) && h >= s.right - 40 && h < s.right - 26)
        return w->zoomed ? inZoomIn : inZoomOut;
    }
    // What is left of the structure drags the window, the side and bottom frame included.
    return inDrag;
  }
  return inDesk;
}

void InvalWindowRgn(WindowRef window, RgnHandle rgn) {
  // The region is in port coordinates and adds to what is already waiting to be redrawn.
  if (IsValidWindowPtr(window) && rgn) UnionRgn(window->updateRgn, rgn, window->updateRgn);
}

void InvalWindowRect(WindowRef window, const Rect* r) {
  if (!IsValidWindowPtr(window) || !r) return;
  RgnHandle piece = NewRgn();
  RectRgn(piece, r);
  InvalWindowRgn(window, piece);
  DisposeRgn(piece);
}

// The counterpart of InvalWindowRgn: takes an area that has been drawn out of the pending region.
void ValidWindowRgn(WindowRef window, RgnHandle rgn) {
  if (IsValidWindowPtr(window) && rgn) DiffRgn(window->updateRgn, rgn, window->updateRgn);
}

void ValidWindowRect(WindowRef window, const Rect* r) {
  if (!IsValidWindowPtr(window) || !r) return;
  RgnHandle piece = NewRgn();
  RectRgn(piece, r);
  ValidWindowRgn(window, piece);
  DisposeRgn(piece);
}

// Hands out a copy, so the caller may change it without touching the window. An invalid window
// gives an empty region.
void GetWindowUpdateRgn(WindowRef window, RgnHandle rgn) {
  if (!rgn) return;
  SetEmptyRgn(rgn);
  if (IsValidWindowPtr(window)) CopyRgn(window->updateRgn, rgn);
}

void BeginUpdate(WindowRef window) {
  if (!IsValidWindowPtr(window)) return;
  window->inUpdate = true;
  // Drawing until EndUpdate reaches only what needed it.
  platform::SetPortVisibleRegion(GetWindowPort(window), window->updateRgn);
  // Emptied only after the port has received it; the other way round, nothing could be drawn.
  // Areas invalidated during the update then collect for the next one.
  SetEmptyRgn(window->updateRgn);
}

void EndUpdate(WindowRef window) {
  if (!IsValidWindowPtr(window)) return;
  window->inUpdate = false;
  // A null region gives the port its whole area back. Without this call, drawing would stay
  // limited to the last update region.
  platform::SetPortVisibleRegion(GetWindowPort(window), nullptr);
}

bool IsWindowInUpdate(WindowRef window) { return IsValidWindowPtr(window) && window->inUpdate; }

void DragWindow(WindowRef window, Point, const Rect*) {
  if (!IsValidWindowPtr(window)) return;
  // The window comes to the front even when no drag answer is waiting, in which case it stays
  // where it is.
  SelectWindow(window);
  Point offset;
  if (TakeAnswer(gAnswers.drags, &offset)) {
    OffsetRect(&window->bounds, offset.h, offset.v);
    ShapeChanged(window);
  }
}

bool TrackBox(WindowRef window, Point, SInt16) {
  bool inside = false;
  // The window is checked first, so a call with an invalid one does not use up an answer. An empty
  // queue counts as released outside the box.
  return IsValidWindowPtr(window) && TakeAnswer(gAnswers.boxes, &inside) && inside;
}

bool TrackGoAway(WindowRef window, Point pt) { return TrackBox(window, pt, inGoAway); }

// Returns the prepared size without applying it; the caller passes it on to SizeWindow. 0 means no
// change.
SInt32 GrowWindow(WindowRef window, Point, const Rect*) {
  SInt32 size = 0;
  if (IsValidWindowPtr(window)) TakeAnswer(gAnswers.grows, &size);
  return size;
}

void SetCursor(const Cursor* cursor) {
  if (!cursor) return;
  gCursor = *cursor;
  gArrow = false;
  // Counts calls, so setting the same image twice counts as two changes.
  ++gCursorChanges;
}

void InitCursor() {
  gCursor = Cursor{};
  gArrow = true;
  ++gCursorChanges;
}

namespace {

// The system cursors' images: 16 rows of 16 bits, the hot spot (v, h).
Cursor SystemCursorImage(SInt16 id) {
  Cursor c{};
  for (int row = 0; row < 16; ++row) {
    UInt16 bits = 0;
    switch (id) {
      case 1: bits = (row == 0 || row == 15) ? 0x3C78 : 0x0280; break;  // I-beam
      // Reading the high bit as the leftmost, 0x0100 is column 7 and 0xFFFE fills columns 0 to 14
      // of row 7, so the arms cross at the hot spot set below.
      case 2: bits = row == 7 ? 0xFFFE : 0x0100; break;                 // cross
      case 3: bits = (row >= 6 && row <= 8) ? 0xFFFE : 0x0380; break;   // plus
      default: bits = (row < 3 || row > 12) ? 0x0FF0 : 0x3FFC; break;   // watch
    }
    c.data[row] = bits;
    // Mask and data are the same.
    c.mask[row] = bits;
  }
  c.hotSpot = {7, 7};
  return c;
}

}  // namespace

CursHandle GetCursor(SInt16 cursorID) {
  // A resource with this ID takes precedence over the built-in image, and IDs outside 1 to 4 can
  // come only from resources.
  if (Handle resource = GetResource(MakeOSType("CURS"), cursorID))
    return reinterpret_cast<CursHandle>(resource);
  if (cursorID < 1 || cursorID > 4) return nullptr;
  // Made once and kept for the program's life, as the system's are.
  static Handle systemCursors[4] = {};
  // A reference into the table, so the handle stored below is found again on the next call. IDs 1
  // to 4 use slots 0 to 3.
  Handle& h = systemCursors[cursorID - 1];
  if (!h) {
    h = NewHandle(sizeof(Cursor));
    // The slot is still null here, so a later call tries again.
    if (!h) return nullptr;
    // Laid out as a 'CURS' resource is: 34 big-endian words.
    const Cursor image = SystemCursorImage(cursorID);
    auto* out = reinterpret_cast<UInt8*>(*h);
    // Image words start at byte 0 and mask words at 32, with the hot spot's v at 64 and h at 66,
    // 68 bytes in all. CursorFromHandle reads the same layout.
    for (int i = 0; i < 16; ++i) platform::WriteBE16(out + 2 * i, image.data[i]);
    for (int i = 0; i < 16; ++i) platform::WriteBE16(out + 32 + 2 * i, image.mask[i]);
    platform::WriteBE16(out + 64, UInt16(image.hotSpot.v));
    platform::WriteBE16(out + 66, UInt16(image.hotSpot.h));
  }
  return reinterpret_cast<CursHandle>(h);
}

// Turns the big-endian layout back into a Cursor in the machine's own byte order. A null, empty or
// too short handle returns false and leaves out untouched.
bool CursorFromHandle(CursHandle handle, Cursor* out) {
  Handle h = reinterpret_cast<Handle>(handle);
  if (!h || !*h || GetHandleSize(h) < 68) return false;
  const auto* in = reinterpret_cast<const UInt8*>(*h);
  for (int i = 0; i < 16; ++i) out->data[i] = platform::ReadBE16(in + 2 * i);
  for (int i = 0; i < 16; ++i) out->mask[i] = platform::ReadBE16(in + 32 + 2 * i);
  out->hotSpot.v = SInt16(platform::ReadBE16(in + 64));
  out->hotSpot.h = SInt16(platform::ReadBE16(in + 66));
  return true;
}

// The area of all active screens less the main screen's menu bar. The same handle is returned and
// refilled on each call, so callers must not dispose of it and should copy it to keep a result.
RgnHandle GetGrayRgn() {
  if (!gGrayRgn) gGrayRgn = NewRgn();
  SetEmptyRgn(gGrayRgn);
  RgnHandle screen = NewRgn();
  for (GDHandle gd = GetDeviceList(); gd; gd = GetNextDevice(gd)) {
    // Inactive devices add nothing to the desktop.
    if (!TestDeviceAttribute(gd, screenActive)) continue;
    RectRgn(screen, &(**gd).gdRect);
    UnionRgn(gGrayRgn, screen, gGrayRgn);
  }
  Rect menuBar = MainScreenRect();
  menuBar.bottom = SInt16(menuBar.top + kMenuBarHeight);
  RectRgn(screen, &menuBar);
  DiffRgn(gGrayRgn, screen, gGrayRgn);
  DisposeRgn(screen);
  return gGrayRgn;
}

SInt16 GetMBarHeight() { return kMenuBarHeight; }
void SysBeep(SInt16) { ++gBeeps; }

namespace platform::sim {

// Returned by reference, so that a test can queue answers for the tracking calls to take.
TrackingAnswers& CurrentTrackingAnswers() { return gAnswers; }
int BeepCount() { return gBeeps; }
bool CursorIsArrow() { return gArrow; }
const Cursor& CurrentCursor() { return gCursor; }
int CursorChanges() { return gCursorChanges; }

void ResetWindows() {
  ResetDrags();
  while (!gOrder.empty()) DisposeWindow(gOrder.front());
  // Freed only once the windows are gone, because windows point at these groups without owning
  // them.
  gMadeGroups.clear();
  gFocus = nullptr;
  ResetDevices();
  gAnswers = TrackingAnswers{};
  gBeeps = 0;
  gCursor = Cursor{};
  gArrow = true;
  gCursorChanges = 0;
}

}  // namespace platform::sim

// Custom window definitions (WindowDefinitions.h).

OSStatus CreateCustomWindow(const WindowDefSpec* spec, WindowClass windowClass,
                            WindowAttributes attributes, const Rect* bounds, WindowRef* outWindow) {
  if (!outWindow) return paramErr;
  *outWindow = nullptr;
  if (!spec || spec->defType != kWindowDefProcPtr || !spec->defProc || !bounds) return paramErr;
  // From here on the window is listed, so the definition can already use the window calls on it
  // while it handles the messages below.
  WindowRef w = MakeWindow(windowClass, attributes, bounds, 0);
  if (!w) return memFullErr;
  // Must be set before the first message, since CallWindowDef does nothing without it. The
  // definition is then initialized, asked for its features and told to compute its shape, in that
  // order.
  w->defProc = spec->defProc;
  CallWindowDef(w, kWindowMsgInitialize, 0);
  UInt32 features = 0;
  // Features count only when the answer is exactly 1; otherwise they stay 0 and the content
  // rectangle serves as the structure.
  if (CallWindowDef(w, kWindowMsgGetFeatures, reinterpret_cast<intptr_t>(&features)) == 1)
    w->defFeatures = features;
  ShapeChanged(w);
  *outWindow = w;
  return noErr;
}

WindowDefProcPtr GetWindowDefProc(WindowRef window) {
  return IsValidWindowPtr(window) ? window->defProc : nullptr;
}

OSStatus GetWindowFeatures(WindowRef window, UInt32* outFeatures) {
  // Windows with the model's own frame have no features to report and give paramErr.
  if (!IsValidWindowPtr(window) || !window->defProc || !outFeatures) return paramErr;
  *outFeatures = window->defFeatures;
  return noErr;
}

OSStatus GetWindowRegion(WindowRef window, WindowRegionCode regionCode, RgnHandle rgn) {
  if (!IsValidWindowPtr(window) || !rgn) return paramErr;
  // Custom windows accept any region code and leave unknown ones to their definition, while the
  // model's own frame knows just structure and content.
  if (window->defProc) {
    CustomWindowRegion(window, regionCode, rgn);
    return noErr;
  }
  if (regionCode != kWindowStructureRgn && regionCode != kWindowContentRgn) return paramErr;
  const Rect r = regionCode == kWindowStructureRgn ? Structure(window) : window->bounds;
  RectRgn(rgn, &r);
  return noErr;
}
