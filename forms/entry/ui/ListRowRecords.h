// The records of list rows shown in the list's own window. When the user
// opens a row of a list (a window's list form or a subform's list) to
// modify, display or add a record, the record's input form takes the place
// of the form that shows the list, in the same window: the window's input
// context (the parent) lends its window to a second input context (the row
// context) made for the row's table, every event of the window goes to the
// row context while it exists, and when the row context closes, its closing
// action decides what the list does next (save, go to the next or previous
// record, add another, drop a cancelled new record) and the parent takes
// its window back.
//
// The list starts these (VFormListContext::ModifyRecord and AddRecord, and
// the record window that moves when one is already open); the window's
// handler forwards the events (FormWindowEventHandler.h). `rowBusy` on the
// parent marks the short spans, opening and moving, during which the parent
// handles its own events although a row context exists.
#pragma once

#include "forms/entry/ui/InputFormContext.h"
#include "platform/Events.h"
#include "platform/MacTypes.h"

class VDBTableContext;

namespace forms {

// Opens the record of the table context's current row (or a new record) in
// a new input context in the parent's window. `rowData` is the list's
// VFormObject_Subform when the list is a subform's, else null. False when the
// parent's focused object (or subform) refused to give up the focus.
bool OpenListRowRecord(saisierec* parent, VDBTableContext* tableContext, void* rowData,
                       bool newRecord, bool entryAllowed, bool withScrollBars, SInt16 firstPage);
// The open row window goes to the table's current record (or a new one);
// false when its focused object refused to give up the focus.
bool MoveListRowRecord(saisierec* parent, bool newRecord);
// Saves (accepted) or drops (cancelled) the row window's record as its
// closing asks; true, also without a row window.
bool SaveListRowRecord(saisierec* parent);
// Saves as above, closes the row window and gives the parent its window
// back; answers the row context's closing action.
UInt8 CloseListRowRecord(saisierec* parent);
// An event of the parent's window while a row window is open (event 22 of
// the parent closes the row window): to the row context, then what its
// close asks of the list.
void ForwardEventToRowWindow(saisierec* parent, EventRecord* event);
// Whether the context's record must be saved: modified fields or the
// table's modified mark, a focused object inside a list, or an open
// transaction under the structure's data-entry transaction option.
bool RecordNeedsSave(saisierec* context);

}  // namespace forms
