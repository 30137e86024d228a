// The input form context (saisierec): the form context of a window that
// shows a form for data entry or as a program dialog. Beside its form it
// holds the window and the procedures it replaced, the record and table, the
// focused object, the close request, and every request that must wait until
// the current event is over (page, focus, selection, resize report,
// keystroke report, splitter moves, window invalidation). Those deferred
// requests live here only and are applied only by the window handler's
// common steps (FormWindowEventHandler.h), never from inside a method.
//
// Lifecycle: the creator builds the context, sets the entry fields (see
// InitInputFormContext) and sends event 16 (open); events then flow through
// FormWindowEventHandler; the creator's loop ends on closeRequested, sends
// event 17 (close) and deletes the context. Everything runs in the one
// cooperative process that owns the window; form methods may yield, and
// eventNesting/focusNesting keep nested handler calls from doing the outer
// call's deferred work.
#pragma once

#include "forms/entry/ASlidesArray.h"
#include "forms/runtime/ui/VFormContext.h"
#include "platform/Events.h"
#include "platform/MacTypes.h"
#include "platform/draw/Regions.h"
#include "platform/ui/Windows.h"
#include "shell/DropRecord.h"
#include "shell/ui/WindowList.h"

class TableStructure;
namespace language::commands {
class VFormObjectRef;
}

namespace forms {

class AExternalControlArray;

// A program dialog's callback: (dialog record, event record, object name,
// event code, object flag).
using FormDialogCallback = void (*)(FormDialogRecord* dialog, EventRecord* event,
                                    ConstStr255Param objectName, SInt32 eventCode, SInt32 flag);

// The keystroke record the language's keystroke layer writes: its two marks,
// the object record that took the key and the subform record holding it,
// and the external window a key for no object names.
struct PendingKeystroke {
  UInt8 pending = 0;
  UInt8 running = 0;  // keystrokeRunning
  Handle object = nullptr;
  Handle subform = nullptr;
  EventRecord event;
  WindowRef externalWindow = nullptr;
  // The last drag and drop, which shares the record: its source is the
  // first object record, its destination the second.
  SInt32 firstElement = 0;
  SInt32 secondElement = 0;
  Point dropPoint = {0, 0};
  SInt32 dropReference = 0;
};

// Standard actions that request a close (closingAction).
enum : UInt8 {
  kClosingCancel = 1,
  kClosingAccept = 2,
  kClosingDelete = 7,
};

class saisierec : public virtual VFormContext {
 public:
  // An input form for the table (null: the open structure's first table),
  // then InitInputFormContext.
  explicit saisierec(TableStructure* table);
  // A program dialog: no table, formDialog set, then InitInputFormContext.
  explicit saisierec(FormDialogRecord* dialog);
  ~saisierec() override;

  // -- virtual operations of the input context, in their table's order --

  // The formDialog field.
  FormDialogRecord* GetFormDialog() override;
  // Draws the form within `area` (null: all) with the action bar and, with
  // scroll bars, the grow box, updates held meanwhile.
  virtual void Draw(RgnHandle area);
  // Whether the objects must show their cached values rather than the live
  // record: the parent's answer; false for a program dialog; else while a
  // form event runs, the process holds its updates, or another window tops
  // the process's window stack.
  bool AskParent() override;
  void Scrolled(SInt32 dx, SInt32 dy, bool redrawNow) override;
  void DrawForm(RgnHandle area) override;

  // -- the form context's view of the input context --
  saisierec* GetEnclosingInputContext() override { return this; }
  VFormContext* GetInputFormContext() override { return this; }
  Handle GetFocusObject() override { return focusObject; }
  void SetFocusObject(Handle record) override { focusObject = record; }
  VFormObject* GetHoveredObject() override { return hoveredObject; }
  void ClearFocusAtEventStart() override { focusAtEventStart = nullptr; }
  void MarkControlsDirty() override;
  void ClearUndoText() override;
  void SetInLosingFocusEvent(bool on) override { inLosingFocusEvent = on ? 1 : 0; }
  void ClearEventChangeMarks(VFormObject* object) override;
  bool MoveFocusToObject(VFormObject* object, SInt32 reason) override;
  SInt32 RunObjectAndFormEvent(SInt32 event, VFormObject* object, VFormContext* subformContext,
                               bool refresh) override;
  bool EndOpenRowForSplitter() override;
  void SplitterTracking(bool end) override;
  void RunSplitterClick(VFormObject* splitter) override;
  // Through CurrentFormDragHooks (FormDragHooks.h).
  bool IsObjectDraggable(VFormObject* object, Point where) override;
  SInt32 StartObjectDrag(VFormObject* object, const VClic& click, bool textDrag) override;

  bool IsProgramDialog() const { return formDialog != nullptr; }
  // A program dialog, or a table's form a method runs as a dialog (the
  // dialog flag): what its caller put in the form's variables stays.
  bool RunsAsDialog() const { return formDialog != nullptr || dialogFlag != 0; }

  // -- fields, in the order of the input context's layout (initial values
  //    as InitInputFormContext sets them) --
  UInt8 rejected = 0;
  SInt16 rejectedTable = 0;
  SInt16 rejectedField = 0;
  void* rowData = nullptr;
  VObject* actionBar = nullptr;
  SInt32 tableNumber = 1;
  SInt16 firstPage = 1;
  WindowRef windowRef = nullptr;  // the window (`window` of the layout)
  WindowRef savedCurrentWindow = nullptr;
  Handle privateObjects = nullptr;
  UInt8 entryAllowed = 0;
  UInt8 subrecords = 0;
  UInt8 withScrollBars = 0;
  UInt8 noRecordChecks = 0;
  UInt8 queryMode = 0;
  UInt8 closeRequested = 0;
  UInt8 cancelled = 0;
  UInt8 live = 1;
  UInt8 newRecord = 0;
  SInt32 recordNumber = 0;
  Handle focusObject = nullptr;
  UInt8 closingAction = 0;
  SInt16 formIndex = 0;
  SInt16 windowStackDepth = 0;
  UInt8 savedStackEntryByte = 0;
  UInt8 relatedTables[32] = {};
  SInt32 lastMenu444Choice = 0;
  saisierec* rowContext = nullptr;
  Handle fieldEntries = nullptr;
  UInt8 rowOpenWithoutData = 0;
  UInt8 tableWasOpen = 0;
  UInt8 buttonsDirty = 0;
  UInt8 menusDirty = 1;
  UInt8 undoValid = 0;
  UInt8 inLosingFocusEvent = 0;
  UInt8 transactionAtOpen = 0;
  UInt8 doubleClick = 0;
  // The tick of the last click on a positioned picture (0 none), for the
  // double click that opens its mode palette.
  UInt32 lastPictureClickTime = 0;
  SInt16 pendingSelStart = -1;
  SInt16 pendingSelEnd = -1;
  SInt16 pendingPage = -1;
  SInt16 menuBar = 0;
  Handle focusAtEventStart = nullptr;
  Handle undoText = nullptr;
  VFormContext* previousContext = nullptr;
  // The layout's tableContext is the form context's own (one reference).
  Str31 dialogObjectName = {0};
  FormDialogCallback dialogCallback = nullptr;
  EventRecord* dialogEventRecord = nullptr;
  PendingKeystroke pendingKeystroke;
  // The drop record copy a drop on one of the form's objects fills (its
  // pending byte set), read by the form's methods (shell/DropRecord.h).
  shell::DropRecord dropRecord;
  void* previousWindowValue = nullptr;
  FormDialogRecord* formDialog = nullptr;
  StringPtr okButtonText = nullptr;
  StringPtr cancelButtonText = nullptr;
  shell::WindowUpdateProc previousUpdateProc = nullptr;
  void* previousUpdateData = nullptr;
  shell::WindowEventProc previousEventProc = nullptr;
  void* previousEventData = nullptr;
  SInt32 previousWindowWord = 0;
  SInt32 eventNesting = 0;
  SInt32 focusNesting = 0;
  UInt8 rowBusy = 0;
  UInt8 endingAtCreation = 0;
  UInt8 printingAtEntry = 0;
  UInt8 invalidateWindow = 0;
  UInt8 resizePending = 0;
  UInt8 suspended = 0;
  UInt8 updateHoldTaken = 0;
  SInt32 timerPeriod = 0;
  SInt32 lastTimerTick = 0;
  ASlidesArray* slides = nullptr;
  SInt32 splitterTracking = 0;
  Handle hiddenControls = nullptr;
  VFormObject* hoveredObject = nullptr;
  SInt16 lastMouseV = 0;
  SInt16 lastMouseH = 0;
  SInt16 lastModifiers = 0;
  SInt16 lastRecordPosition = 0;
  language::commands::VFormObjectRef* pendingFocus = nullptr;
  SInt32 pendingFocusRow = -1;
  UInt8 pendingFocusHasRow = 0;
  // The native controls program code placed on the pages (owned; made on
  // the first registration, AExternalControlArray.h).
  AExternalControlArray* externalControls = nullptr;
  // Set by the loop that runs a table's form as a dialog (TableFormDialogLoop.h).
  UInt8 dialogFlag = 0;
};

// Whether the objects of a form context run in a dialog (RunsAsDialog
// above): false for a context that is no data-entry one and runs no program
// dialog.
bool ContextRunsAsDialog(VFormContext* context);

// Sets the initial values of the fields above, tableNumber from the table
// context, endingAtCreation from the process and program state; answers the
// context. The creator then sets entryAllowed, subrecords, withScrollBars,
// noRecordChecks, queryMode, recordNumber, formIndex, firstPage, timerPeriod
// and windowRef before sending event 16.
saisierec* InitInputFormContext(saisierec* context);

// Raises one form event (code modulo 256 is the event): the project method
// `methodId` (0 none) with the subform's context or the form as its object
// context, the object's method, the subform's form method, then the form's
// (for event 10 every subform's form method on the page first). Nothing runs
// and nothing is touched when no mask and no method lets it. The outermost
// event unwinds the window stack to windowStackDepth + 1. Checks `live` and
// that the context still exists after every method call: a method that
// closed its own window leaves the rest undone. Answers the object method's
// result.
SInt32 RunObjectAndFormEvent(saisierec* context, SInt32 code, SInt16 methodId, VFormObject* object,
                             VFormContext* subformContext, bool refresh);

// Whether `context` is still a live input context of the running process
// (not deleted by a method that ran inside one of its events).
bool IsInputContextAlive(const saisierec* context);

// The internal events 16, 17, 21 and 22.
void OpenFormInWindow(saisierec* context);
void CloseFormInWindow(saisierec* context);
void BeginRecordEntry(saisierec* context);
void EndRecordEntry(saisierec* context);

// The value refresh: unless AskParent, the objects take their values again,
// then UpdateWindowActivatable.
void RefreshFormValues(saisierec* context);
// Makes the window activatable when its page has an object that takes the
// focus for a click, a default button or a keyboard shortcut.
void UpdateWindowActivatable(saisierec* context);
// The idle pass's change-bit step on demand.
void RefreshAfterChange(saisierec* context);
// After a form event with refresh, on resume: follows the table's current
// record and marks menus and buttons for recomputing.
void CheckRecordPosition(saisierec* context, bool finish);
// The given context; else the one recorded for the running method; else
// the process's current input form context.
saisierec* GetTargetFormContext(saisierec* context);

// REQUEST ENTRY for the running method's form window: the whole record
// (field 0) or one field of a table is refused for the current form event.
// False when the method runs for no input context (RecordEntryHooks'
// requestEntry, installed by app/).
bool RequestEntryForRunningMethod(SInt16 table, SInt16 field);

// Undo text of the focused object.
void SaveUndoText(saisierec* context, Handle text);
void ClearUndoText(saisierec* context);
void SetUndoValid(saisierec* context, bool valid);
void RememberEventStartFocus(saisierec* context);

// The longest wait for an event in a data-entry loop, in ticks.
SInt32 GetIdleWaitTicks(const saisierec* context);

// Clears the modified-field marks of `record` of `table` (none: skipped),
// of the form's current record and of the related tables' current records.
void ClearModifiedMarks(TableStructure* table, Handle record, saisierec* context);

// Registers a splitter move for after the event; nothing while a splitter
// is being dragged (splitterTracking).
void RegisterSplitterMove(saisierec* context, Handle record, SInt32 value);

// The running process's current input form context (null outside the
// handler) and whether the window handler runs.
saisierec* CurrentInputFormContext();

// -- the tables in entry (subform lists) --
// Whether the running process has an input window open over the table.
bool IsTableInEntry(SInt32 table);

}  // namespace forms
