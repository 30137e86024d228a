// The window list: which process owns each window the application shows,
// its layer, the procedures that draw and serve it, and the marks the shell
// keeps per window (focus, may take the focus, hidden by its owner). Event
// routing, pending updates, hiding and showing processes and the
// application's window code all work through it.
//
// Entries stand in registration order in one block that starts with room for
// 10 and grows by 10; removing an entry moves the later ones down, so entry
// pointers are valid only until the next registration or removal.
//
// The focus here is the application's own (which window's process gets the
// keys), kept apart from the platform's: at most one entry is focused, and a
// focus move tells both owners with focus-change events (kind 38: message =
// the window, modifiers 1 gained or 0 lost).
#pragma once

#include "platform/Events.h"
#include "platform/MacTypes.h"
#include "platform/ui/Windows.h"

namespace shell {

// Layer codes.
enum : SInt32 {
  kLayerOther = 0,
  kLayerDocument = 1,
  kLayerToolBar = 2,
  kLayerFloating = 3,
  kLayerModal = 4,      // alert, modal dialog or sheet
  kLayerExplicit5 = 5,  // help-class window made the old way
  kLayerAppModal = 6,   // modal window in the application's own modal group
  kLayerHelpClass = 7,
  kLayerHelp = 8,  // help window without close box
  kLayerUtility = 9,
};

// Draws a queued update inside the owning process.
using WindowUpdateProc = void (*)(WindowRef window, void* data);
// Serves a window's event; a null event asks for an idle step.
using WindowEventProc = void (*)(EventRecord* event, void* data);

struct WindowListEntry {
  WindowRef window;
  SInt16 owner;
  SInt32 layer;
  // Minimum and maximum width, minimum and maximum height: 0, 32767, 0,
  // 32767 at registration.
  SInt16 sizeLimits[4];
  void* attachedObject;  // the form context of form windows
  SInt16 kindIndex;
  UInt8 documentKind;
  UInt8 registrationOption;
  SInt32 floatingOwnerId;
  SInt32 savedFloatingOwnerId;
  FourCharCode kindCode;
  SInt32 updateBlocks;  // while not 0 pending updates are not handed out
  WindowUpdateProc updateProc;
  void* updateData;
  WindowEventProc eventProc;
  void* eventData;  // kept across re-registration
  SInt16 updateDepth;
  UInt8 focused;
  UInt8 activatable;
  UInt8 hiddenByOwner;
  WindowRef link;  // the parent of a sheet
};

inline constexpr SInt16 kWindowListGrowth = 10;

struct WindowListState {
  // Windows the rest of the program makes and the list must know: the
  // application's main window, the start-up splash window, the tip window and
  // the server window (null while they do not exist).
  WindowRef mainWindow = nullptr;
  WindowRef splashWindow = nullptr;
  WindowRef tipWindow = nullptr;
  WindowRef serverWindow = nullptr;
  // The process that owns the server window and its background process.
  SInt16 serverWindowProcess = 0;
  SInt16 serverBackgroundProcess = 0;

  WindowRef modalWindow = nullptr;
  SInt32 nextWindowOption = 0;
  // The two flags that come with the next window's option (selector 357).
  UInt8 nextWindowFirstFlag = 0;
  UInt8 nextWindowSecondFlag = 0;

  // The entries, in one pointer block (see above); null before InitWindowList.
  WindowListEntry* entries = nullptr;
  SInt16 count = 0;
  SInt16 capacity = 0;
};

// The list's state; DisposeWindowList frees the entries before a reset.
WindowListState& WindowList();

// Creates the empty list (room for 10); when the server window exists, every
// platform window but those of class 9 is registered for process 1.
void InitWindowList();
// Frees the list and every pending update record.
void DisposeWindowList();
SInt16 GetWindowListCount();
SInt16 GetWindowListCapacity();
// The entry at position i (from 0), null outside the list.
WindowListEntry* GetWindowListEntryAt(SInt16 i);

// Nothing for a null window, a class-21 window or when the list does not
// exist. A registered window only takes the new owner and layer. A process
// outside 1..ProcessCount means the running one; layer 0 means the
// platform's (GetWindowLayer). False when the list could not grow.
bool RegisterAppWindow(WindowRef window, SInt16 process, SInt32 layer, WindowRef link,
                       UInt8 option);
// Removes the entry, its pending update and its queued update and activate
// events; clears the modal window when it was it.
void UnregisterAppWindow(WindowRef window);
// Unregisters every window the platform no longer knows.
void PruneWindowList();
// Disposes (and so unregisters) every window of process n.
void CloseProcessWindows(SInt16 n);

// With `reg` an unregistered window is first registered for the running
// process.
bool GetWindowListEntry(WindowRef window, WindowListEntry** entry, bool reg);
// All 0 with layer 1 when the window is not registered.
bool GetWindowListEntryCopy(WindowRef window, WindowListEntry* entry);
// 1 for the main, splash and server windows; 0 for null, unregistered
// windows and owners no longer alive.
SInt16 GetWindowProcess(WindowRef window);
void SetWindowProcess(WindowRef window, SInt16 process);
SInt32 GetRegisteredWindowLayer(WindowRef window);
// The layer the platform's group or class gives the window.
SInt32 GetWindowLayer(WindowRef window);
bool IsFloatingLayerWindow(WindowRef window);

SInt32 SetWindowUpdateBlocks(WindowRef window, SInt32 value);
void BlockWindowUpdates(WindowRef window, bool release);
void SetWindowUpdateProc(WindowRef window, WindowUpdateProc proc, void* data,
                         WindowUpdateProc* previousProc, void** previousData);
void SetWindowEventProc(WindowRef window, WindowEventProc proc, void* data,
                        WindowEventProc* previousProc, void** previousData);
// A window's own event procedure with its data, as SetWindowEventHandler
// takes and gives them back.
struct WindowEventHandler {
  WindowEventProc proc = nullptr;
  void* data = nullptr;
};
// Installs the window's event procedure (registering the window for the
// running process when it is not) and answers the pair it replaces. A form
// window suspends its handler with an empty pair around work that must not
// see its own events (a splitter drag's move) and puts the answer back
// after; an unlisted window that cannot be registered answers an empty pair.
WindowEventHandler SetWindowEventHandler(WindowRef window, WindowEventProc proc, void* data);
void* SetWindowAttachedObject(void* object, WindowRef window);
void* GetWindowAttachedObject(WindowRef window);
void SetWindowHiddenByOwner(WindowRef window, bool hidden);
WindowRef GetWindowLink(WindowRef window);
// Clearing it on the focused window passes the focus on.
void SetWindowActivatable(WindowRef window, bool activatable);
bool IsWindowActivatable(WindowRef window);

void SetModalWindow(WindowRef window);
WindowRef GetModalWindow();
bool IsModalAppWindow(WindowRef window);
// The modal window; else the first focused, activatable, visible entry.
WindowRef GetFrontModalWindow();
// Moves the application's focus to the window (see the rules in the .cpp);
// true when it took it. With deliverNow, and the shell's window services
// installed, an event for the running process goes straight to the window's
// kind activation instead of its queue.
bool ActivateAppWindow(WindowRef window, bool deliverNow, bool force);
// With no modal window and no focused visible window: the first platform
// window, front to back, that takes the focus (documentLayersOnly: layers
// 1, 4 and 6 only).
void ActivateFrontAppWindow(bool documentLayersOnly);

// Visible and of registered layer 1, 4, 5 or 6.
bool IsDocumentLayerWindow(WindowRef window);
WindowRef GetFrontDocumentWindow();
// The front document window into *window and its layer (1 when none).
SInt32 GetFrontVisibleAppWindow(WindowRef* window);
// The next window behind that is of neither class 9 nor 21.
WindowRef NextWindowSkippingClasses(WindowRef window);
void SetNextWindowOption(SInt32 option);
SInt32 GetNextWindowOption();

void ShowAppWindow(WindowRef window);
void HideAppWindow(WindowRef window);
void DisposeAppWindow(WindowRef window);
void SelectWindowForProcess(WindowRef window);

}  // namespace shell
