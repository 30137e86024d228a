// The form dialog toolkit: runs a structure or application form as a
// dialog outside the data-entry machinery of tables and records. A dialog is
// a FormDialogRecord owning an input form context and a variable table; the
// form's objects read and write their variables there, so a caller fills
// the variables by name before the dialog runs and reads them after.
//
// The toolkit makes the record, loads the form by name, opens the window,
// runs the dialog one step at a time with its own menu bar, passes events
// to it, switches the process's variable context while the dialog's form
// code runs, and closes and disposes of it. What an event does to the form
// is FormWindowEventHandler's: the toolkit sends it window events and reads
// back what it leaves in the context (closeRequested, cancelled,
// dialogObjectName).
//
// Calling order of a modal dialog: NewFormDialog(true); set the variables;
// LoadFormDialog(name, &ZeroRect, kind, type, 0, record, 0); RunFormDialog
// until it answers true, reacting to the ending object name between calls
// (a button, or "+++" after the window moved or was resized); read the
// variables back; DisposeFormDialog(record, false).
//
// Names of forms and variables are C strings here. Every operation takes
// the record first unless said otherwise; null records do nothing.
#pragma once

#include "forms/entry/ui/FormDialogRecord.h"
#include "forms/entry/ui/InputFormContext.h"
#include "platform/Events.h"
#include "platform/MacTypes.h"
#include "platform/ui/Windows.h"

namespace forms {

class VFormContext;
class VFormObject;

// Program-wide state of the toolkit.
struct FormDialogToolkitState {
  // The window form drawing uses (the dialog being created while it loads).
  WindowRef currentFormWindow = nullptr;
  // Dialogs being created.
  SInt16 creationDepth = 0;
  // The last event RunFormDialog handled.
  EventRecord lastEvent = {};
  // The CodeRunnerHook of the process's own context while a dialog's is
  // current.
  void (*savedCodeRunnerHook)(CompiledHostInterface* host) = nullptr;
};
FormDialogToolkitState& FormDialogGlobals();
// All zero: no rectangle.
extern const Rect ZeroRect;

// The name a step ends with when the window moved or was resized.
inline constexpr const char* kFormDialogMovedName = "+++";

// A closed record: a new private table (ownVariables) or the running
// process's current one with a reference added.
FormDialogRecord* NewFormDialog(bool ownVariables);
// Finds the 'FOQ7' resource of that name (the application's forms in
// application-forms mode) and creates the dialog with the form name as its
// title; null when there is none (an existing record is then left as it
// was).
FormDialogRecord* LoadFormDialog(const char* formName, const Rect* rect, SInt16 kind,
                                 SInt16 windowType, UInt8 modalWindow, FormDialogRecord* existing,
                                 UInt8 keepHidden);
// As LoadFormDialog with the given title.
FormDialogRecord* OpenFormDialogByName(const char* formName, ConstStr255Param title,
                                       const Rect* rect, SInt16 kind, SInt16 windowType,
                                       UInt8 modalWindow, FormDialogRecord* existing,
                                       UInt8 keepHidden);
// Loads form `formId` (with form method `methodId`, 0 none) into the
// existing record or a new one, opens its window and sends the open event.
FormDialogRecord* CreateFormDialog(ConstStr255Param title, ConstStr255Param formName, SInt16 formId,
                                   SInt16 methodId, const Rect* rect, SInt16 kind,
                                   SInt16 windowType, UInt8 modalWindow, FormDialogRecord* existing,
                                   UInt8 keepHidden);
// The dialog's window: the rectangle given, else the remembered one
// ('x001', not for modal dialogs), else centred; the title, type and window
// option by kind.
void OpenFormDialogWindow(FormDialogRecord* record, SInt16 windowType, ConstStr255Param title,
                          const Rect* rect, UInt8 modalWindow);
// One step: events until one ends it (an object named in `objectName`,
// "+++" after a move or resize, or a close). Answers closeRequested;
// *cancelled the context's cancelled flag. Headless, a pass without an
// event asks the Responder (at most three answers, then cancelled).
bool RunFormDialog(FormDialogRecord* record, Str31 objectName, UInt8* cancelled,
                   FormDialogCallback callback);
// One event for this dialog inside its context; false (nothing touched)
// for an update or activation of another window.
bool HandleFormDialogEvent(FormDialogRecord* record, EventRecord* event, Str31 objectName,
                           UInt8* done, FormDialogCallback callback);
// HandleFormDialogEvent for windows that stay open while their process
// works; never asks the Responder.
bool PassEventToFormDialog(FormDialogRecord* record, EventRecord* event,
                           FormDialogCallback callback, UInt8* closeRequested);

// The dialog's variables, resource file and flags current (switching only
// when they are not already), and back exactly as before.
void PushFormDialogContext(FormDialogRecord* record, FormDialogContextFrame* frame);
void PopFormDialogContext(FormDialogRecord* record, FormDialogContextFrame* frame);
// The process's own variables current while a dialog's are, and back.
void SuspendFormDialogContext(FormDialogContextFrame* frame);
void ResumeFormDialogContext(FormDialogContextFrame* frame);
// Around work in `entered` while `left` was current: push when `entered`
// belongs to a dialog, suspend when only `left` does; the leave undoes it.
void EnterWindowDialogContext(VFormContext* left, VFormContext* entered,
                              FormDialogContextFrame* frame);
void LeaveWindowDialogContext(VFormContext* left, VFormContext* entered,
                              FormDialogContextFrame* frame);

// Nesting levels: LeaveFormDialog refreshes the changed variables (event
// 32); LeaveFormDialogIfLast leaves only at level 1, else lowers the level.
void EnterFormDialog(FormDialogRecord* record);
void LeaveFormDialog(FormDialogRecord* record);
void LeaveFormDialogIfLast(FormDialogRecord* record);
// The focused object accepts its entry, then the outside-call form event.
void SignalFormDialog(FormDialogRecord* record);
// The focused object accepts its entry; objectName the object that ended
// the event. Always true.
bool ValidateFormDialogEntry(FormDialogRecord* record, Str31 objectName);

void FocusFormDialogObject(FormDialogRecord* record, const char* objectName);
// Before the dialog opens: the page it opens on; after: the pending page.
void GotoFormDialogPage(FormDialogRecord* record, SInt16 page);
SInt16 GetFormDialogPage(FormDialogRecord* record);
// After the window was resized: the form lays its objects out again.
void ResizeFormDialog(FormDialogRecord* record);

// Unloads the form (event 17) and unregisters the dialog; the window stays.
void CloseFormDialog(FormDialogRecord* record);
// CloseFormDialog and disposes of the window.
void CloseFormDialogWindow(FormDialogRecord* record);
// Ends the record's life (the window too unless keepWindow).
void DisposeFormDialog(FormDialogRecord* record, bool keepWindow);
// Remembers the window's rectangle in the 'x001' resource named after the
// form (not for modal dialogs); out, when given, receives it.
void SaveFormDialogWindowRect(FormDialogRecord* record, Rect* out);

// The form event dispatch's part for program dialogs, after each form event
// of a dialog's context: the event's object (a variable or a list box)
// names the step's end in dialogObjectName, and the step's callback, when
// it has one, is told with the dialog's context popped. Only clicks,
// double clicks, the save and edit events and activations keep the name.
void ReportFormEventToDialog(saisierec* context, UInt8 event, VFormObject* object);

}  // namespace forms
