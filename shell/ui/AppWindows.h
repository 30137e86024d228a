// Application windows: NewAppWindow maps the program's window type and layer
// codes onto platform window classes, attributes and groups and registers
// the window for the running process; around it, the questions other code
// asks about windows (the front window of the running process, the front
// non-floating window), zooming and resizing with limits, titles, the table
// of window kinds whose handlers receive events and updates, and the
// floating windows that follow the kind of the front window.
#pragma once

#include <vector>

#include "platform/Events.h"
#include "platform/MacTypes.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Windows.h"

namespace shell {

struct WindowListEntry;

// A kind's handler: (window, reference constant, message, text, event) ->
// result. Messages: 1 an event, 4 draw (with an update event), 18 idle.
using WindowKindHandler = SInt32 (*)(WindowRef window, SInt32 refCon, SInt32 message,
                                     ConstStr255Param text, EventRecord* event);
enum : SInt32 { kKindMessageEvent = 1, kKindMessageDraw = 4, kKindMessageIdle = 18 };

struct WindowKindEntry {
  FourCharCode kind;
  WindowKindHandler handler;
  SInt16 words[4];
  UInt8 flag;  // 1 only for 'TBQ7'
};

// The floating windows follow the front window after a delay.
struct FloatingWindowState {
  bool running = false;  // UpdateFloatingWindows is not reentered
  WindowRef lastFront = nullptr;
  bool deadlineSet = false;
  UInt32 deadline = 0;
};

struct AppWindowState {
  std::vector<WindowKindEntry> kinds;
  WindowGroupRef appModalGroup = nullptr;  // made for the first app-modal window
  SInt16 nextProxyIcon = 0;
  UInt8 mainWindowResized = 0;
  UInt16 floatingSwitchDelay = 0;  // ticks
  FloatingWindowState floating;
  // Controls being tracked now (ControlTrackingDepth).
  SInt32 controlTracking = 0;
};
AppWindowState& AppWindows();

// The reference constant that marks a window as a document for
// GetFrontDocumentOrMarkedWindow.
inline constexpr SInt32 kMarkedWindowRefCon = -1111;

// The layer from a type code when the caller gives none.
SInt32 GetWindowLayerCode(SInt32 type, SInt32 layer);
// Makes, registers and (when asked and the process is not hidden) shows a
// window; null when it cannot be made. behind: a window, or (WindowRef)-1
// for in front of all.
WindowRef NewAppWindow(const Rect* bounds, bool constrain, ConstStr255Param title, bool visible,
                       SInt32 type, SInt32 layer, WindowRef parent, WindowRef behind, bool closeBox,
                       SInt32 refCon);

WindowRef GetFrontWindowOfCurrentProcess();
WindowRef GetFrontProcessWindow();
WindowRef GetFrontVisibleNonToolbarWindow();
// The first visible, not collapsed window of layer 1 or 4.
WindowRef GetFrontNonFloatingWindow();
WindowRef GetFrontDocumentOrMarkedWindow();

void ZoomToIdeal(WindowRef window, SInt16 part, SInt16 maxHeight, SInt16 maxWidth);
void ZoomAppWindow(WindowRef window, SInt16 part, SInt16 maxHeight, SInt16 maxWidth);
bool GrowAppWindow(const EventRecord& event, const Rect* minimumSize);
bool GrowAppWindowBounded(const EventRecord& event, SInt16 minWidth, SInt16 maxWidth,
                          SInt16 minHeight, SInt16 maxHeight);

void SetAppWindowTitle(WindowRef window, ConstStr255Param title);
void SetNextProxyIcon(SInt16 index);
SInt16 GetNextProxyIcon();
// No icons are drawn headless: the pending index is consumed.
void SetAppWindowProxyIcon(WindowRef window);

// Handlers of the built-in kinds, given by their owners before the table is
// built (null: the kind has no handler).
struct WindowKindHandlers {
  WindowKindHandler runtimeExplorer = nullptr;  // 'RtEx'
  WindowKindHandler toolBar = nullptr;          // 'TBQ7'
  WindowKindHandler formDialog = nullptr;       // 'DLQ7'
  // An open form dialog's idle step for a window (null event).
  bool (*formDialogIdle)(WindowRef window) = nullptr;
  // A window's form context activation; answers 0 when it did not act.
  SInt32 (*formContextActivate)(void* formContext, EventRecord* event) = nullptr;
  // Whether a form context runs as a dialog (its dialog byte).
  bool (*formContextIsDialog)(void* formContext) = nullptr;
};
WindowKindHandlers& CurrentWindowKindHandlers();
// 'RtEx', 'TBQ7', 'DLQ7', 'USER', 'TABL' in that order.
void BuildWindowKindTable();
SInt16 CountWindowKinds();
const WindowKindEntry* GetWindowKindEntry(SInt16 index);
WindowListEntry* SetWindowEventProcs(WindowRef window, FourCharCode kind);
WindowListEntry* SetFloatingWindowProcs(WindowRef window, FourCharCode kind, SInt32 ownerId);
// For a window with a kind owned by the running process: handled and the
// handler's result.
bool SendWindowKindMessage(WindowRef window, SInt32 message, ConstStr255Param text,
                           EventRecord* data, SInt32* result);
SInt32 SendKindActivateMessage(WindowRef window, EventRecord* event);
void KindUpdateProc(WindowRef window, void* data);
void KindEventProc(EventRecord* event, void* data);

void HideOwnedFloatingWindows();
void UpdateFloatingWindows(bool reset);
void RelinkFloatingOwners(SInt32 oldId, SInt32 newId, bool restore);

// Controls. Nothing for a null or invisible control; a control of the
// window owning the current port is drawn with Draw1Control, any other into
// the current port.
void DrawControlIfVisible(ControlRef control);
// Active: highlight 0. Inactive: highlight 255; in a window that is not
// highlighted the change itself draws nothing and the control is drawn
// once afterwards (as DrawControlIfVisible).
void SetControlInactive(ControlRef control, bool inactive);
// Raised (end false) before a control is tracked and lowered (end true)
// after, so the program can tell that a tracking loop runs.
void ControlTrackingDepth(bool end);
// Whether the title is exactly the three-byte marker C5 B9 BE (Mac Roman).
bool ControlHasMarkerTitle(ControlRef control);

// Disposes the start-up splash window (SplashWindow) when it is still open;
// nothing otherwise.
void CloseSplashWindow();

void DoNothingWindowHook();

}  // namespace shell
