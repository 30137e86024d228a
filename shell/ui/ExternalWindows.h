// External windows: a plug-in's area routine shown in a window of its own
// instead of inside a form. The window belongs to the process that opened
// it; the plug-in draws and answers events through the same area event
// interface that form areas use. This list turns window events, menu
// commands and idle passes into area events, opens and closes the windows,
// and lets the quit sequence wait for them to close.
//
// Area events go through one program-wide record in the layout of an event
// record (ExternalAreaEvent), filled before each call; the plug-in may change
// it to answer.
#pragma once

#include <vector>

#include "framework/system/ExternalAreaEvents.h"
#include "framework/ui/views/VDragDropProperties.h"
#include "platform/Events.h"
#include "platform/MacTypes.h"
#include "platform/ui/Windows.h"

namespace shell {

// Area event codes of external windows.
enum : UInt16 {
  kAreaIdle = 0,
  kAreaMouseDown = 1,
  kAreaKeyDown = 3,
  kAreaAutoKey = 5,
  kAreaUpdate = 6,
  kAreaCreate = 16,
  kAreaIdleInContent = 18,
  kAreaCreated = 20,
  kAreaActivate = 21,
  kAreaDeactivate = 22,
  kAreaResized = 24,
  kAreaResizing = 25,
  kAreaUndo = 30,
  kAreaCut = 31,
  kAreaCopy = 32,
  kAreaPaste = 33,
  kAreaClear = 34,
  kAreaRedo = 36,
  kAreaMouseMoved = 39,
  kAreaActivated = 40,
  kAreaCloseRequest = 41,
  kAreaMenuChoice = 42,
  kAreaMinimumSize = 50,
};
// Answers of the plug-in.
enum : SInt32 {
  kAreaKeyNotHandled = 112,
  kAreaMinimumSizeGiven = 121,
  kAreaRefusesClose = 122,
  kAreaForcedClose = 130,
};
enum : SInt32 { kExternalOpen = 0, kExternalCloseRequested = 1, kExternalClosing = 2 };
inline constexpr UInt32 kExternalCloseWaitTicks = 600;

// What the plug-in sees of its area besides the event.
struct ExternalAreaState {
  SInt32 areaReference;
  UInt8 active;
  UInt8 fourthFlag;
  Rect portBounds;
};

// What the plug-in host keeps with a window's area to tell it of changes
// (its notifier list). The entry owns it and deletes it with itself.
class ExternalAreaNotifiers {
 public:
  virtual ~ExternalAreaNotifiers() = default;
  // Checks what the area watches after an area event; the plug-in may open
  // or close windows meanwhile.
  virtual void AfterAreaEvent(void* areaRecord) = 0;
};

struct ExternalWindowEntry {
  WindowRef window;
  unsigned char routineName[32];
  SInt16 routineNumber;
  SInt32 areaReference;  // 0 until the plug-in sets it while created
  Rect screenRect;
  UInt8 firstFlag;
  UInt8 drawOffscreen;
  UInt8 active;
  UInt8 fourthFlag;
  SInt32 words[3];
  void* areaRecord;
  SInt32 closeState;
  // Owned by the entry: the area's drag-and-drop properties and its
  // notifier list, null while it has none.
  VDragDropProperties* dragDropProperties;
  ExternalAreaNotifiers* notifiers;
};

// The plug-in host and form layers as external windows need them. plugins/host/ui/PluginAreas.cpp
// installs them. Empty: no plug-in routine is found, so no external window opens.
struct ExternalWindowHooks {
  // The loaded routine of that name: its number and its resource id.
  bool (*findPluginRoutine)(ConstStr255Param name, SInt16* routineNumber,
                            SInt16* resourceId) = nullptr;
  // Whether the plug-in asks for its window to start hidden ('WNVS').
  bool (*startsHidden)(SInt16 resourceId) = nullptr;
  // The form-object record describing an area of the routine; null on failure.
  void* (*newAreaRecord)(SInt16 routineNumber) = nullptr;
  void (*disposeAreaRecord)(void* areaRecord) = nullptr;
  // Calls the plug-in with ExternalAreaEvent (modes: 0 creation, 1 normal,
  // 2 closing); it may change the state and the event.
  void (*sendAreaEvent)(void* areaRecord, ExternalAreaState* state, SInt16 mode) = nullptr;
};
ExternalWindowHooks& CurrentExternalWindowHooks();

inline unsigned char DefaultWindowTitle[32] = {8, 'U', 'n', 't', 'i', 't', 'l', 'e', 'd'};

// Null when the routine is unknown, the window cannot be made, the record
// cannot be had, or the plug-in leaves its area reference at 0.
WindowRef OpenExternalWindow(ConstStr255Param routineName, const Rect* bounds,
                             ConstStr255Param title, SInt16 type, bool constrain);
// False when not an external window or the plug-in refuses (answer 122).
bool CloseExternalWindow(WindowRef window, bool forced);
// Sends ExternalAreaEvent to entry index (from 1) when its window belongs to
// the running process.
void SendExternalWindowEvent(SInt16 index, SInt16 mode);
bool DrawExternalWindow(WindowRef window);
void DrawExternalWindowProc(WindowRef window, void* data);
void ResizeExternalWindowProc(EventRecord* event, void* data);
// Offers a classic event to the external windows: true when one of them
// consumed it (a form window then does nothing more with it). Mouse-downs
// go to the external window under the point, keys to the one with the
// focus (false when the plug-in answers 112), updates and activations to
// the window they name, anything else to the running process's front
// external window.
bool DispatchExternalWindowEvent(const EventRecord& event);
bool SendMenuCommandToExternalWindow(SInt32 menuChoice);
// The idle pass of the running process's external windows: each gets an idle
// area event, and a window whose close another process asked for closes.
void ProcessWindowListIdle();
// Whether the running process owns an external window: only then does a form
// window offer its events to DispatchExternalWindowEvent.
bool ProcessHasExternalWindows();
// Closes the running process's windows and asks the others' owners to;
// waits, yielding, until none is left or 600 ticks pass with none closing.
void CloseAllExternalWindows();

bool IsExternalWindow(WindowRef window);
SInt16 FindExternalWindowIndex(WindowRef window);
SInt16 FindExternalWindowByAreaRef(SInt32 areaReference);
// The entry showing that area record (the object selectors name), 0 none.
SInt16 FindExternalWindowByAreaRecord(const void* areaRecord);
SInt16 CountExternalWindows();
ExternalWindowEntry* GetExternalWindowEntry(SInt16 index);
// Forgets every entry, disposing its area record; the windows stay (tests,
// the end of the program).
void ResetExternalWindows();

}  // namespace shell
