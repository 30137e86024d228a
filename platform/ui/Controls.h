// Controls as a model: buttons, check boxes, scroll bars and the like owned
// by a window, with no screen behind them. Each control keeps what the
// program reads and sets: its title (Mac Roman bytes), value with minimum
// and maximum, highlight (0 active, 1-253 a part pressed, 255 inactive),
// visibility, bounds, reference constant and its place in the embedding
// hierarchy under the window's root control.
//
// Embedding: a window gets at most one root control (CreateRootControl);
// once it has one, every new control of the window is embedded in it, and
// a control can be moved into any other control of the same window. A
// control is shown only while it and all its containers are visible.
// Disposing a control disposes what it embeds; a window's controls go with
// the window.
//
// Drawing: push buttons, check boxes, radio buttons, scroll bars and pop-up
// buttons are drawn by the appearance theme (platform/ui/Appearance.h) into
// the port, their titles in the system font; a control with a drawing
// procedure of its own draws with it instead, and other kinds draw nothing.
// Each draw is also recorded in the control's draw log (how, and into which
// port) so tests can see what was drawn; a draw of a control that is not
// shown records and draws nothing. Changing the value, title or highlight of
// a shown control redraws it, as the toolbox does.
//
// Tracking a control would wait for a person: TrackControl asks the
// Responder, which chooses nothing unless a test's script says otherwise.
// A press that a queued mouse path (platform::sim::QueueMousePath) follows
// is tracked along the path instead, and nothing is asked.
//
// Pop-up buttons (procIDs 1008 to 1023) take their menu's id as the minimum
// they are made with; the model keeps it as the button's menu and makes
// the range 1 to the menu's item count, so the value is the chosen item.
// Tracking one pops its menu up (PopUpMenuSelect) and sets the value to the
// item chosen.
//
// A handler of the control's draw event ('cntl', 4) installed on a control
// draws it instead of the model: when it answers noErr nothing is recorded
// in the draw log. The handlers run with the port the control is drawn into
// current; the event's direct object ('----', 'ctrl') is the control. A
// handler that calls CallNextEventHandler has the older handlers and then
// the model's own drawing (the standard handler) draw it at that point.
#pragma once

#include <vector>

#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/CarbonEvents.h"
#include "platform/ui/Windows.h"

struct OpaqueControlRef;
using ControlRef = OpaqueControlRef*;
using ControlHandle = ControlRef;
using ControlPartCode = SInt16;

enum : OSErr {
  errNoRootControl = -30586,
  errRootAlreadyExists = -30587,
  errControlIsNotEmbedder = -30590,
  errCantEmbedIntoSelf = -30594,
  errCantEmbedRoot = -30595,
};

// Highlight values.
enum : ControlPartCode {
  kControlNoPart = 0,
  kControlInactivePart = 255,
};

// Makes a control of the window, invisible or visible, and embeds it in the
// window's root control when it has one. Null when the window is not valid
// or memory is short. A value outside min..max is pinned into it.
ControlRef NewControl(WindowRef owner, const Rect* bounds, ConstStr255Param title, bool visible,
                      SInt16 value, SInt16 min, SInt16 max, SInt16 procID, SInt32 refCon);
// Disposes the control and everything embedded in it.
void DisposeControl(ControlRef control);
// Disposes every control of the window, the root too.
void KillControls(WindowRef window);
bool IsValidControlHandle(ControlRef control);

// The embedding hierarchy. The root control is visible, covers the window
// and has the window's existing controls embedded in it.
OSErr CreateRootControl(WindowRef window, ControlRef* outControl);
OSErr GetRootControl(WindowRef window, ControlRef* outControl);
// Moves the control into the container, at the end of its list. The
// container must be of the same window and not the control or inside it.
OSErr EmbedControl(ControlRef control, ControlRef container);
OSErr GetSuperControl(ControlRef control, ControlRef* outParent);
OSErr CountSubControls(ControlRef control, UInt16* outCount);
// index counts from 1.
OSErr GetIndexedSubControl(ControlRef control, UInt16 index, ControlRef* outSubControl);

WindowRef GetControlOwner(ControlRef control);
SInt16 GetControlProcID(ControlRef control);
Rect* GetControlBounds(ControlRef control, Rect* bounds);
void SetControlBounds(ControlRef control, const Rect* bounds);
void SetControlReference(ControlRef control, SInt32 refCon);
SInt32 GetControlReference(ControlRef control);

void SetControlTitle(ControlRef control, ConstStr255Param title);
void GetControlTitle(ControlRef control, Str255 title);
// The value is pinned into min..max; changing the range pins it too.
SInt16 GetControlValue(ControlRef control);
void SetControlValue(ControlRef control, SInt16 value);
SInt16 GetControlMinimum(ControlRef control);
void SetControlMinimum(ControlRef control, SInt16 min);
SInt16 GetControlMaximum(ControlRef control);
void SetControlMaximum(ControlRef control, SInt16 max);

void HiliteControl(ControlRef control, ControlPartCode hiliteState);
UInt16 GetControlHilite(ControlRef control);
bool IsControlActive(ControlRef control);
OSErr ActivateControl(ControlRef control);
OSErr DeactivateControl(ControlRef control);

// Whether the control's own visible flag is set.
bool IsControlVisible(ControlRef control);
// Sets the flag; draws the control when it becomes shown and doDraw is set.
OSErr SetControlVisibility(ControlRef control, bool visible, bool doDraw);
void ShowControl(ControlRef control);
void HideControl(ControlRef control);

// Draws the control (and what it embeds) into its window's port.
void Draw1Control(ControlRef control);
// Draws the control (and what it embeds) into the current port.
void DrawControlInCurrentPort(ControlRef control);
// Draws every control of the window.
void DrawControls(WindowRef window);

// Draws the control with the procedure instead of the theme (null: the
// theme again). A procedure that does nothing leaves the control invisible
// on the screen while it is still shown in the model.
using ControlUserPaneDrawProcPtr = void (*)(ControlRef control, ControlPartCode part);
OSErr SetControlDrawProc(ControlRef control, ControlUserPaneDrawProcPtr proc);

// Follows the mouse in the control from startPt until the button is
// released: the part the mouse was released in, or 0. Along a queued mouse
// path the control shows pressed while the mouse is over it and the release
// over it answers its part (10 a push button, 11 a check box, 12 a radio
// button, 1 any other); without a path, the Responder's answer (the default
// chooses nothing).
ControlPartCode TrackControl(ControlRef control, Point startPt, void* actionProc);

// The pop-up button procIDs and the part a chosen item answers.
inline constexpr SInt16 kFirstPopupProcID = 1008;
inline constexpr SInt16 kLastPopupProcID = 1023;
inline constexpr ControlPartCode kControlMenuPart = 2;
// The menu id a pop-up button was made with; 0 for other controls.
SInt16 GetControlPopupMenuID(ControlRef control);

// ---- Scroll bars and clicks tracked in the model ----
//
// A scroll bar made by CreateScrollBarControl keeps a view size (the
// visible amount, which sizes its thumb) and an action procedure. Its parts
// are the theme's (platform/ui/Appearance.h): 20 and 21 the arrows, 22 and
// 23 the page areas before and after the thumb, 129 the thumb.
//
// HandleControlClick follows the mouse from the press until the button is
// released, one step of the mouse a poll (the scripted paths of
// platform::sim::QueueMousePath). On an arrow or a page area the action
// procedure runs at once and then once a poll while the mouse stays in the
// part pressed; the part shows pressed meanwhile. On the thumb of a bar with
// live tracking the value follows the mouse along the track and the action
// runs with part 129 at each change; without live tracking the value is set
// once, at the release. Other controls are tracked as TrackControl does.

using ControlActionProcPtr = void (*)(ControlRef control, ControlPartCode part);
using ControlActionUPP = ControlActionProcPtr;
inline ControlActionUPP NewControlActionUPP(ControlActionProcPtr proc) { return proc; }
inline void DisposeControlActionUPP(ControlActionUPP) {}
// HandleControlClick's action argument that names the control's own.
inline ControlActionUPP ControlOwnAction() { return reinterpret_cast<ControlActionUPP>(-1); }

// The scroll bar definitions: without and with live tracking.
inline constexpr SInt16 kControlScrollBarProc = 384;
inline constexpr SInt16 kControlScrollBarLiveProc = 386;
enum : ControlPartCode {
  kControlUpButtonPart = 20,
  kControlDownButtonPart = 21,
  kControlPageUpPart = 22,
  kControlPageDownPart = 23,
  kControlIndicatorPart = 129,
};

// A visible scroll bar of the window; the values are pinned into 16 bits.
// paramErr for an invalid window or no out argument, memFullErr when it
// cannot be made (the out control is then null).
OSStatus CreateScrollBarControl(WindowRef window, const Rect* bounds, SInt32 value, SInt32 minimum,
                                SInt32 maximum, SInt32 viewSize, Boolean liveTracking,
                                ControlActionUPP action, ControlRef* outControl);
void SetControlAction(ControlRef control, ControlActionUPP action);
ControlActionUPP GetControlAction(ControlRef control);
SInt32 GetControlViewSize(ControlRef control);
void SetControlViewSize(ControlRef control, SInt32 viewSize);
// The part of the control under the point (local to its window): for a
// scroll bar the theme's part, for other controls 1 anywhere in their
// bounds; 0 outside, for a control that is not shown or inactive.
ControlPartCode TestControl(ControlRef control, Point localPoint);
// The topmost shown control of the window under the point (local) with a
// part there; 0 and a null control when there is none.
ControlPartCode FindControl(Point localPoint, WindowRef window, ControlRef* outControl);
// Tracks a press at the point (local) as described above; the action is
// null, a procedure, or ControlOwnAction(). Answers the part the button was
// released in, 0 when the mouse left it.
ControlPartCode HandleControlClick(ControlRef control, Point localPoint, UInt16 modifiers,
                                   ControlActionUPP action);

// Installs a handler for the event types on the control; it goes with the
// control. paramErr for an invalid control or no handler.
OSStatus InstallControlEventHandler(ControlRef control, EventHandlerUPP handler, UInt32 numTypes,
                                    const EventTypeSpec* list, void* userData,
                                    EventHandlerRef* outRef);

// ---- Control properties ----
//
// Data a program keeps on a control under a creator and a tag: the bytes
// are copied in and out, and go with the control.
enum : OSStatus {
  errUnknownControl = -30584,
  errDataSizeMismatch = -30591,
  controlPropertyNotFoundErr = -5604,
};
// Replaces the property's bytes; errUnknownControl for an invalid control,
// paramErr for a size without data.
OSStatus SetControlProperty(ControlRef control, OSType creator, OSType tag, UInt32 size,
                            const void* data);
// Copies the bytes when the buffer holds them all; errDataSizeMismatch when
// it is smaller, controlPropertyNotFoundErr without the property.
OSStatus GetControlProperty(ControlRef control, OSType creator, OSType tag, UInt32 bufferSize,
                            UInt32* actualSize, void* buffer);
OSStatus GetControlPropertySize(ControlRef control, OSType creator, OSType tag, UInt32* size);
OSStatus RemoveControlProperty(ControlRef control, OSType creator, OSType tag);

// The control draw event carries the control as its direct object.
inline constexpr EventParamName kEventParamDirectObject = 0x2D2D2D2D;  // '----'
inline constexpr EventParamType typeControlRef = 0x6374726C;           // 'ctrl'

namespace platform::sim {

enum class ControlDrawWay : UInt8 { kDraw1Control, kInCurrentPort };
struct ControlDraw {
  ControlDrawWay way;
  CGrafPtr port;  // the port drawn into
};
// The control's draws since it was made or the log was cleared.
std::vector<ControlDraw> ControlDrawLog(ControlRef control);
void ClearControlDrawLog(ControlRef control);

}  // namespace platform::sim
