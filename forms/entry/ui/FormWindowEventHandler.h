// The one handler of every window that shows a form for data entry or as a
// program dialog. It takes the classic events the process's window dispatch
// hands to the window (mouse, keys, update, activate) and the internal types
// of forms/entry/FormWindowEvents.h, works on the window's input form
// context only, and after each event runs the common steps: the deferred
// page, invalidation, keystroke report, focus, splitter moves, selection,
// error, buttons, resize report and the ending rule, in that order, and not
// while a form event of the context runs.
//
// Re-entrant: a method may open another form window or send events to its
// own; the process's current input context and handler-running byte are
// saved and restored at every level. A method that closes its own window
// (or ends the process) leaves the handler touching nothing of the closed
// form afterwards.
#pragma once

#include "platform/Events.h"
#include "platform/MacTypes.h"
#include "platform/ui/Windows.h"

namespace forms {

class saisierec;

// Handles one event; answers go into event->message (types 19 and 34).
void FormWindowEventHandler(saisierec* context, EventRecord* event);

// The dispatch by type (called by the handler with the context current).
void FormWindowMouseDown(saisierec* context, EventRecord* event);
void FormWindowKey(saisierec* context, EventRecord* event);
void FormWindowUpdate(saisierec* context, EventRecord* event);
void FormWindowActivate(saisierec* context, EventRecord* event);
void FormWindowIdle(saisierec* context, EventRecord* event);
void FormWindowWheel(saisierec* context, EventRecord* event);
// choice = menu * 65536 + item.
void FormWindowMenuChoice(saisierec* context, SInt32 choice);
// An edit menu (262) item to the focused object, or, when another window is
// the active one, posted to its process as a command key.
void RunEditCommand(saisierec* context, SInt32 choice);

// The window procedures OpenFormInWindow installs (data: the context):
// the update procedure sends an update event to the handler; the event
// procedure passes an event on, or, given none, runs the resize check and
// redraws the window at once.
void FormWindowUpdateProc(WindowRef window, void* data);
void FormWindowEventProc(EventRecord* event, void* data);

// For the shell's window kind handlers (app/ installs them): a window's
// form context activation (answers 1 when it acted) and whether a form
// context runs as a program dialog. `formContext` is the window list
// entry's attached object, a saisierec.
SInt32 FormContextActivate(void* formContext, EventRecord* event);
bool FormContextIsDialog(void* formContext);

}  // namespace forms
