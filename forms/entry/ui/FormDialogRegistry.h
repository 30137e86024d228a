// The open form-dialog list: dialogs that stay open while their process
// does other work (plug-in dialogs, progress and monitor windows), each with
// an event callback, and the routing of events and idle time to the dialog
// that owns the event's window. Threaded through the records themselves,
// newest first; shared by every process. A walk remembers the change
// counter before each callback and stops when it moved, because a callback
// may open or close dialogs (and yield).
#pragma once

#include "forms/entry/ui/FormDialogRecord.h"
#include "platform/Events.h"
#include "platform/MacTypes.h"
#include "platform/ui/Windows.h"

namespace forms {

struct OpenFormDialogListState {
  FormDialogRecord* head = nullptr;
  UInt32 changeCounter = 0;
};
OpenFormDialogListState& OpenFormDialogList();

// Makes the record the head with its callback and raises the counter;
// nothing for null. A record already in the list moves to the head.
// Answers the record.
FormDialogRecord* RegisterFormDialog(FormDialogRecord* record, FormDialogEventCallback callback);
// Links the record's neighbours to each other and raises the counter; the
// record's own links are left as they were. The record must be registered.
void UnregisterFormDialog(FormDialogRecord* record);
// Whether the record is in the list (a reference handed in from outside is
// used only then).
bool IsOpenFormDialog(const FormDialogRecord* record);
// The first record from the head whose form context's window is `window`;
// null for a null window or none.
FormDialogRecord* FindFormDialogByWindow(WindowRef window);
// The idle turn: each visible dialog of the running process gets an idle
// event (type 18) through its callback. Answers 0.
SInt32 IdleFormDialogs();
// Routes one event to the dialog that owns its window (mouse-downs through
// the modal window and the menu-bar rule; keys to the key window; updates
// and activations to the window in the message; 39 to the window under the
// mouse; null and idle events as the idle turn). Non-zero when a dialog
// took it; `flag` is not used.
SInt32 DispatchFormDialogEvent(EventRecord* event, SInt32 flag);
// Whether a window takes a menu bar of its own: a registered one of a
// layer other than the tool bars', floating windows' and help windows'.
bool WindowTakesMenuBar(WindowRef window);
// The front non-floating window.
WindowRef FrontDialogWindow();

// The shell's window kind entry for dialog windows ('DLQ7', installed from
// app/): an event or idle turn the shell hands such a window goes to the
// dialog registered for it, through its callback (0 when none is).
SInt32 FormDialogWindowKind(WindowRef window, SInt32 refCon, SInt32 message, ConstStr255Param text,
                            EventRecord* event);
// The idle step the shell gives a window with no event: true when a
// registered dialog took it.
bool FormDialogWindowIdle(WindowRef window);

// Empties the list (tests).
void ResetOpenFormDialogListForTests();

}  // namespace forms
