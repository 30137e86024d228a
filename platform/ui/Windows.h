// The window server as a model: no screen, no pixels. Every window the
// program opens is a record here with its class, attributes, group,
// visibility, title, reference constant, port bounds and place in the
// front-to-back order; the shell's window list, event routing and pending
// updates read and change these records exactly as they would a desktop's.
//
// Order: windows are kept front to back. A window's group decides how high it
// may come: tool bars above documents, floating and utility windows above
// those, alerts and modal dialogs above everything but help windows. Within a
// group the most recently selected or shown window is in front.
//
// Geometry: a window's port bounds are its content in global coordinates
// (GetWindowBounds with kWindowContentRgn); GetWindowPortBounds answers them
// in local coordinates (top-left 0,0). The structure adds a frame of 1 pixel
// and, for titled classes, a title bar of 22 pixels above the content; the
// grow box is the content's bottom-right 15 x 15 corner. The menu bar covers
// the top of the main screen.
//
// Events name windows by a 32-bit message: WindowToMessage gives a window's
// number (never reused), MessageToWindow finds the window again or answers
// null once it is gone.
//
// Anything a person would do with the mouse (drag, grow, track a box) is
// answered by the tracking answers of platform::sim: by default nothing moves
// and every box tracked is released outside.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/MacTypes.h"
#include "platform/draw/Devices.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"

struct OpaqueWindowPtr;
using WindowRef = OpaqueWindowPtr*;
using WindowPtr = WindowRef;
using WindowClass = UInt32;
using WindowAttributes = UInt32;
// A window's reference constant: pointer-wide, so that it can hold the
// object that serves the window; 32-bit values pass through unchanged.
using SRefCon = intptr_t;

struct OpaqueWindowGroupRef;
using WindowGroupRef = OpaqueWindowGroupRef*;

// Window classes.
enum : WindowClass {
  kAlertWindowClass = 1,
  kMovableAlertWindowClass = 2,
  kModalWindowClass = 3,
  kMovableModalWindowClass = 4,
  kFloatingWindowClass = 5,
  kDocumentWindowClass = 6,
  kUtilityWindowClass = 8,
  // Windows of the system's own below all others (desktop pictures and the
  // like); the program never lists them.
  kDesktopWindowClass = 9,
  kHelpWindowClass = 10,
  kSheetWindowClass = 11,
  kToolbarWindowClass = 12,
  kPlainWindowClass = 13,
  kSheetAlertWindowClass = 15,
  // Windows the system puts over the program for its own purposes; never
  // listed either.
  kSystemOverlayWindowClass = 21,
};

// Window attributes.
enum : WindowAttributes {
  kWindowNoAttributes = 0,
  kWindowCloseBoxAttribute = 0x01,
  kWindowHorizontalZoomAttribute = 0x02,
  kWindowVerticalZoomAttribute = 0x04,
  kWindowFullZoomAttribute = 0x06,
  kWindowCollapseBoxAttribute = 0x08,
  kWindowResizableAttribute = 0x10,
  kWindowSideTitlebarAttribute = 0x20,
  kWindowLiveResizeAttribute = 0x10000000,
};

// Part codes of FindWindow.
enum : SInt16 {
  inDesk = 0,
  inNoWindow = 0,
  inMenuBar = 1,
  inSysWindow = 2,
  inContent = 3,
  inDrag = 4,
  inGrow = 5,
  inGoAway = 6,
  inZoomIn = 7,
  inZoomOut = 8,
  inCollapseBox = 11,
};

// Regions of GetWindowBounds.
enum : UInt16 { kWindowStructureRgn = 32, kWindowContentRgn = 33 };

// Fixed metrics of the model.
inline constexpr SInt16 kWindowTitleBarHeight = 22;
inline constexpr SInt16 kWindowFrameWidth = 1;
inline constexpr SInt16 kWindowGrowBoxSize = 15;
inline constexpr SInt16 kMenuBarHeight = 22;

// Creation. New windows are invisible. Old-style windows are made from a
// window definition number (procID); the model keeps it and treats them as
// documents unless their group is changed. *outWindow is null on failure.
OSStatus CreateNewWindow(WindowClass windowClass, WindowAttributes attributes, const Rect* bounds,
                         WindowRef* outWindow);
// behind: the window to go behind, null for behind all, (WindowRef)-1 in front.
WindowRef NewCWindow(void* storage, const Rect* bounds, ConstStr255Param title, bool visible,
                     SInt16 procID, WindowRef behind, bool goAwayFlag, SRefCon refCon);
// Removes the window; its close handlers run first (while it is still whole).
void DisposeWindow(WindowRef window);

// Called once when the window is disposed.
using WindowClosedHandler = std::function<void(WindowRef)>;
void InstallWindowClosedHandler(WindowRef window, WindowClosedHandler handler);

// Window properties: bytes a caller keeps with a window under a creator
// code and a tag, gone with the window. GetWindowProperty copies at most
// bufferSize bytes and answers the property's size in *actualSize (may be
// null); errWindowPropertyNotFound when the window has none under the pair.
inline constexpr OSStatus errWindowPropertyNotFound = -5604;
using PropertyCreator = OSType;
using PropertyTag = OSType;
OSStatus SetWindowProperty(WindowRef window, PropertyCreator creator, PropertyTag tag, UInt64 size,
                           const void* buffer);
OSStatus GetWindowProperty(WindowRef window, PropertyCreator creator, PropertyTag tag,
                           UInt64 bufferSize, UInt64* actualSize, void* buffer);
OSStatus GetWindowPropertySize(WindowRef window, PropertyCreator creator, PropertyTag tag,
                               UInt64* size);
OSStatus RemoveWindowProperty(WindowRef window, PropertyCreator creator, PropertyTag tag);

// The window's port, drawing its content (made on first use, gone with the
// window); null for no window.
CGrafPtr GetWindowPort(WindowRef window);
// The window whose port it is; null for a port of no window.
WindowRef GetWindowFromPort(CGrafPtr port);
void SetPortWindowPort(WindowRef window);

// Numbering for event messages.
UInt32 WindowToMessage(WindowRef window);
WindowRef MessageToWindow(UInt32 message);
// Whether the window is still open.
bool IsValidWindowPtr(WindowRef window);

// Class, attributes, groups.
OSStatus GetWindowClass(WindowRef window, WindowClass* outClass);
OSStatus GetWindowAttributes(WindowRef window, WindowAttributes* outAttributes);
OSStatus ChangeWindowAttributes(WindowRef window, WindowAttributes setThese,
                                WindowAttributes clearThese);
SInt16 GetWindowProcID(WindowRef window);  // 0 for new-style windows
// The variant code: the low 4 bits of the window definition number.
SInt16 GetWVariant(WindowRef window);
// The kind a window's maker gave it; kUserWindowKind for every new window.
inline constexpr SInt16 kUserWindowKind = 8;
SInt16 GetWindowKind(WindowRef window);
void SetWindowKind(WindowRef window, SInt16 kind);
// The group every window of the class starts in.
WindowGroupRef GetWindowGroupOfClass(WindowClass windowClass);
WindowGroupRef GetWindowGroup(WindowRef window);
OSStatus SetWindowGroup(WindowRef window, WindowGroupRef group);
// A new group placed directly in front of `inFrontOf`'s level; its windows
// order as windows of `likeClass` do otherwise. Groups live until the end.
WindowGroupRef CreateWindowGroupInFrontOf(WindowGroupRef inFrontOf, WindowClass likeClass);
// The class whose windows the group was made for (0 for made groups of no
// class).
WindowClass GetWindowGroupClass(WindowGroupRef group);

// Order and visibility.
WindowRef FrontWindow();  // frontmost visible window, null when none
WindowRef GetFrontWindowOfClass(WindowClass windowClass, bool mustBeVisible);
// The window list front to back, visible or not; null at the end.
WindowRef GetWindowList();
WindowRef GetNextWindow(WindowRef window);
bool IsWindowVisible(WindowRef window);
void ShowWindow(WindowRef window);
void HideWindow(WindowRef window);
void ShowHide(WindowRef window, bool showFlag);
// Brings the window to the front of its group, shows it and makes it the
// highlighted one.
void SelectWindow(WindowRef window);
void BringToFront(WindowRef window);
// behind null: to the back of its group.
void SendBehind(WindowRef window, WindowRef behind);
bool IsWindowHilited(WindowRef window);
void HiliteWindow(WindowRef window, bool hilite);
bool IsWindowCollapsed(WindowRef window);
OSStatus CollapseWindow(WindowRef window, bool collapse);
// Sheets: shown attached to a parent, hidden again.
OSStatus ShowSheetWindow(WindowRef sheet, WindowRef parent);
OSStatus HideSheetWindow(WindowRef sheet);
WindowRef GetSheetParent(WindowRef sheet);
OSStatus SetUserFocusWindow(WindowRef window);
WindowRef GetUserFocusWindow();

// Geometry.
OSStatus GetWindowBounds(WindowRef window, UInt16 regionCode, Rect* globalBounds);
OSStatus SetWindowBounds(WindowRef window, UInt16 regionCode, const Rect* globalBounds);
Rect* GetWindowPortBounds(WindowRef window, Rect* bounds);
void MoveWindow(WindowRef window, SInt16 hGlobal, SInt16 vGlobal, bool front);
void SizeWindow(WindowRef window, SInt16 width, SInt16 height, bool update);
OSStatus GetWindowStandardState(WindowRef window, Rect* state);
OSStatus SetWindowStandardState(WindowRef window, const Rect* state);
// Zooms to at most the ideal size within the main screen below the menu bar
// (toggling back to the previous bounds when already zoomed).
OSStatus ZoomWindowIdeal(WindowRef window, SInt16 partCode, Point* idealSize);
// Keeps the window's structure inside the main screen below the menu bar.
OSStatus ConstrainWindowToScreen(WindowRef window, UInt16 regionCode, UInt32 options);

// Titles and reference constants.
void SetWTitle(WindowRef window, ConstStr255Param title);
void GetWTitle(WindowRef window, Str255 title);
void SetWRefCon(WindowRef window, SRefCon refCon);
SRefCon GetWRefCon(WindowRef window);

// Hit testing: the part of the frontmost window under a global point.
SInt16 FindWindow(Point where, WindowRef* window);

// Updates. Regions are in local coordinates.
void InvalWindowRgn(WindowRef window, RgnHandle rgn);
void InvalWindowRect(WindowRef window, const Rect* r);
void ValidWindowRgn(WindowRef window, RgnHandle rgn);
void ValidWindowRect(WindowRef window, const Rect* r);
// Copies the window's update region (local) into rgn.
void GetWindowUpdateRgn(WindowRef window, RgnHandle rgn);
// BeginUpdate takes the update region as the area being drawn and empties it;
// EndUpdate ends the drawing.
void BeginUpdate(WindowRef window);
void EndUpdate(WindowRef window);
bool IsWindowInUpdate(WindowRef window);

// Tracking (answered by the sim answers, see above).
void DragWindow(WindowRef window, Point startPt, const Rect* boundsRect);
bool TrackBox(WindowRef window, Point thePt, SInt16 partCode);
bool TrackGoAway(WindowRef window, Point thePt);
// 0 when nothing changed, else the new size (height high, width low).
SInt32 GrowWindow(WindowRef window, Point startPt, const Rect* sizeLimits);

// The cursor: there is nothing to draw it on, but the program's choice is
// kept (tests and the log can tell which one it set).
struct Cursor {
  UInt16 data[16];
  UInt16 mask[16];
  Point hotSpot;
};
void SetCursor(const Cursor* cursor);  // copied; null is ignored
void InitCursor();                     // the arrow
using CursPtr = Cursor*;
using CursHandle = CursPtr*;
// The 'CURS' resource of the id from the open resource files (68 bytes:
// data, mask, hot spot v and h, big-endian words); for the system's cursors
// 1 to 4 (I-beam, cross, plus, watch) without such a resource, the system's
// own image in the same layout, which belongs to the system (releasing it as
// a resource is refused). Null when there is none.
CursHandle GetCursor(SInt16 cursorID);
// The cursor of such a handle's bytes; false when it is too short.
bool CursorFromHandle(CursHandle handle, Cursor* out);

// Screens are the graphics devices of platform/draw/Devices.h; the menu bar
// covers the top of the main one.
// The desktop: every active screen less the menu bar. The region belongs to
// the system (never dispose of it) and is recomputed on each call.
RgnHandle GetGrayRgn();

SInt16 GetMBarHeight();
void SysBeep(SInt16 duration);

namespace platform::sim {

// What a person does when the program tracks the mouse. Each call consumes
// its answer; without one the default holds.
struct TrackingAnswers {
  std::vector<bool> boxes;    // TrackBox and TrackGoAway: released inside?
  std::vector<Point> drags;   // DragWindow: offset moved (h, v)
  std::vector<SInt32> grows;  // GrowWindow answers
};
TrackingAnswers& CurrentTrackingAnswers();
// Whether the arrow is the cursor; the cursor set last; how often it was set.
bool CursorIsArrow();
const Cursor& CurrentCursor();
int CursorChanges();
// The number of SysBeep calls since the last reset.
int BeepCount();
// Disposes every window and forgets the groups made, the focus and the
// screen settings (the main screen alone again, at its default bounds); the tracking answers and
// beeps are cleared.
void ResetWindows();

}  // namespace platform::sim
