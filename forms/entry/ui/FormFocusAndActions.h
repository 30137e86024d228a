// The focus rules of a data-entry window and the standard actions of its
// buttons and keys: which object takes the focus and when, whether the
// focused object accepts its entry, and what a click in the form's content
// or an accept, cancel or navigation key does. The window handler
// (FormWindowEventHandler.h) and the controls call them; the pending focus
// they store is applied only by the handler's common steps.
#pragma once

#include <string>

#include "platform/Events.h"
#include "platform/MacTypes.h"

class RecordBuffer;
class TableStructure;
class VClic;
namespace language::commands {
class VFormObjectRef;
}

namespace forms {

class saisierec;
class VFormContext;
class VFormObject;

// The focused object gives up the focus (validating when asked), and so
// does an enclosing subform that still holds it; false when refused.
bool ReleaseFocusForAction(saisierec* context, bool validate);
// The focused object checks its entry and keeps the focus; true without a
// focused object.
bool ValidateCurrentObject(saisierec* context);
// The focused object releases the focus, validating, and `object` takes it
// with `reason` (1 click, 2 Tab, 3 a list's subform); false when refused.
bool MoveFocusToObject(saisierec* context, VFormObject* object, SInt32 reason);
// Tab (forward) or Shift-Tab: the next enterable object, wrapping.
void MoveFocusToNextObject(saisierec* context, bool forward);
// Store the object to take the focus after the event (null: none), keeping
// one reference; the first clears the row, the second sets it.
void SetPendingFocusObject(saisierec* context, language::commands::VFormObjectRef* reference);
void SetPendingFocusObjectAt(saisierec* context, language::commands::VFormObjectRef* reference,
                             SInt32 row);
// The pending focus object takes the focus (the handler's common steps).
void ApplyPendingFocus(saisierec* context);

// GO TO OBJECT ELEMENT's store: the running method's form context (a
// VObject) takes the reference as its pending focus object with the
// element; nothing for a context that is no input form context.
void SetPendingFocusElement(void* formContext, language::commands::VFormObjectRef* reference,
                            SInt32 element);
// The first object of the page that takes the focus by Tab, else
// `defaultObject`, takes it.
void SetInitialFocus(saisierec* context, VFormObject* defaultObject);
// 2: the focused object is an enterable control with a text editor; 1: with
// a text record only; 0: otherwise.
SInt32 FocusedObjectEditKind(saisierec* context);

// The standard action on the input context `context` belongs to; true when
// done. Not done only for a failed mandatory test (2 to 6), a declined
// confirmation (7, 27) and the splitter (16); codes 24, 26 and above 33 do
// nothing and count as done.
bool RunButtonAction(SInt16 action, Handle objectRecord, VFormContext* context);
// The buttons' keys (default button, shortcuts) for a key-down; true when a
// button took it.
bool PressButtonForKey(saisierec* context, const EventRecord& key);
// A mouse-down in the form's content.
void FormContentClick(saisierec* context, const VClic& click);
// The mandatory-field tests before a save; true when one failed (its alert
// was shown). Nothing is tested with noRecordChecks, in query mode or in a
// list form.
bool CheckRecordBeforeSave(saisierec* context);

// -- Standard actions, the record checks and the enable list --

// The automatic actions of buttons, action-bar buttons and keys.
enum StandardAction : SInt16 {
  kActionCancel = 1,
  kActionAccept = 2,
  kActionAcceptNext = 3,
  kActionAcceptPrevious = 4,
  kActionAcceptFirst = 5,
  kActionAcceptLast = 6,
  kActionDeleteRecord = 7,
  kActionNextPage = 8,
  kActionPreviousPage = 9,
  kActionFirstPage = 10,
  kActionLastPage = 11,
  kActionEditSubrecord = 12,
  kActionDeleteSubrecords = 13,
  kActionAddSubrecord = 14,
  kActionTabControlPage = 15,
  kActionSplitter = 16,
  kActionUndo = 17,
  kActionCut = 18,
  kActionCopy = 19,
  kActionPaste = 20,
  kActionClear = 21,
  kActionSelectAll = 22,
  kActionShowClipboard = 23,
  kActionServerWindow = 25,
  kActionQuit = 27,
  kActionAddSubrecordInWindow = 28,
  kActionEnterRow = 29,
  kActionDisplaySubrecord = 30,
  kActionRedo = 31,
  kActionDatabaseProperties = 32,
  kActionAddRowInList = 33,
};
// The enable list: byte n for action n (byte 0 unused); 255 leaves a state
// as it is, 1 enables, 0 disables.
inline constexpr SInt32 kActionEnableListSize = 34;
inline constexpr UInt8 kActionStateUnchanged = 255;
// The 'STR#' lists of the actions' texts: the delete confirmation (item 11)
// and the mandatory-field alert (items 1 to 5).
inline constexpr SInt16 kDeleteConfirmList = 27;
inline constexpr SInt16 kDeleteConfirmItem = 11;
inline constexpr SInt16 kMandatoryAlertList = 146;

// Whether REQUEST ENTRY named a field (rejectedField) and `object` is that
// field's object: kind 1, the same field number, and the table named or,
// for 0 on either side, the form's table.
bool IsRejectedFieldFocused(saisierec* context, VFormObject* object);
// Whether the form event just run asked for the entry again (REQUEST
// ENTRY, with or without a field): a close it was to confirm is withdrawn.
bool EntryWasRequested(const saisierec* context);
// The focused object unless it is a subform; null otherwise.
VFormObject* GetFocusedNonSubformObject(saisierec* context);

// -- The list the form's list actions act on (FocusedListContext.cpp) --

class VFormListContext;
// The focused object's list: a subform's own list when the focused object
// is a subform, else the list that holds the focused object; null.
VFormListContext* GetFocusedListContext(saisierec* context);
// The list of the row whose record this window shows, else the focused
// object's list, else the form's own list (a list window); null.
VFormListContext* GetFocusedSubformListContext(saisierec* context);
// The list actions 12 to 14, 28 to 30 and 33 on that list (ModifyRecord,
// DeleteSelectedRecords, AddRecordInList, AddRecord, EnterRow); nothing
// without a list (VFormListEntry.cpp).
void RunListAction(saisierec* context, SInt16 action);
// The action-bar buttons' actions (1 to 11; others do nothing).
void RunActionBarAction(SInt16 action, saisierec* context);
// The mandatory attribute of the fields of `table` in `record`, subtables
// walked record by record; true at the first empty one, whose alert is
// shown. `tableName` is the name the alert shows.
bool CheckMandatoryFields(TableStructure* table, RecordBuffer* record, const std::string& tableName,
                          saisierec* context);
// The mandatory mark of the form's enterable field objects on every page;
// true at the first empty one, whose alert is shown.
bool CheckMandatoryObjects(saisierec* context);
// Whether the field's value counts as empty for the mandatory tests: alpha
// "", numbers 0, text and picture without data, the zero date; other types
// never.
bool IsMandatoryValueEmpty(const TableStructure& table, const RecordBuffer& record, SInt16 field);
// The enable list of the context's state (pages, records, list, edit).
void BuildActionEnableList(saisierec* context, UInt8 list[kActionEnableListSize]);
// Enables or disables the page's controls whose action the list names; true
// when one changed.
bool ApplyActionEnableList(saisierec* context, const UInt8 list[kActionEnableListSize]);
// The enable list built and applied to the form's buttons; the values
// refreshed when one changed.
void UpdateActionButtons(saisierec* context);
// The page a tab control (a variable with action 15) names: its value, a
// real truncated, an array's selected element; 0 for anything else.
SInt32 TabControlPage(VFormObject* object);

}  // namespace forms
