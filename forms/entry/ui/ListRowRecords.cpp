// The records of list rows shown in the list's own window.
#include "forms/entry/ui/ListRowRecords.h"

#include <algorithm>
#include <cstdint>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/TableState.h"
#include "engine/data/txn/Transactions.h"
#include "engine/index/selection/Selection.h"
#include "forms/entry/FormWindowEvents.h"
#include "forms/entry/ui/FormFocusAndActions.h"
#include "forms/entry/ui/FormWindowEventHandler.h"
#include "forms/entry/ui/FormWindowGeometry.h"
#include "forms/entry/ui/SubformListContext.h"
#include "forms/entry/ui/VFormListContext.h"
#include "forms/entry/ui/VFormObject_Subform.h"
#include "forms/runtime/VDBTableContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "forms/runtime/ui/VFormScroller.h"
#include "language/ui/ProcessWindowStack.h"
#include "platform/Clock.h"
#include "platform/Memory.h"
#include "platform/ui/Windows.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"
#include "shell/ui/Alerts.h"
#include "shell/ui/WindowUpdates.h"

namespace forms {

namespace {

// Form event 26: back from a record window; 29: the window was resized.
constexpr SInt32 kFormEventBackFromRecordWindow = 26;
constexpr SInt32 kFormEventResized = 29;

// saisierec and VFormListContext share one VFormContext part, so the cast starts there and asks at
// run time whether the same object is also a list. Null means a plain form window; the save and
// close code uses that answer to decide which transactions are its own to end.
VFormListContext* ListOf(saisierec* context) {
  return dynamic_cast<VFormListContext*>(static_cast<VFormContext*>(context));
}

// Sends one internal event to a context through its window's handler.
void SendInternal(saisierec* context, UInt16 what) {
  // Only the kind and the time are filled in; the rest of the event stays zero. The handler runs
  // before this returns and may end the context, so callers test IsInputContextAlive before they
  // send it another event.
  EventRecord e{};
  e.what = what;
  e.when = TickCount();
  FormWindowEventHandler(context, &e);
}

// The current record number a row window shows: -3 for a new record, 0 for
// subrecords, else the table's current record, which opens read-only when
// another process holds it (after the record-in-use question, unless the
// table's state says it was already shown).
void SetRowRecordNumber(saisierec* parent, saisierec* row, bool newRecord) {
  // A new record is tested before subrecords, so a new subrecord also gets -3. SaveListRowRecord
  // relies on that to tell a cancelled new subrecord, which must go, from an edited one, which is
  // restored.
  if (newRecord) {
    row->recordNumber = -3;
    return;
  }
  if (row->subrecords) {
    row->recordNumber = 0;
    return;
  }
  TableState* state = GetTableState(SInt16(row->tableNumber));
  row->recordNumber = state != nullptr ? state->currentRecord : kNoCurrentRecord;
  // A row opened without entry skips this block, so a lock held elsewhere raises no question when
  // nothing could be changed anyway.
  if (state != nullptr && state->lockedElsewhere && row->entryAllowed) {
    row->entryAllowed = 0;
    if (!state->lockDialogShown) {
      ++parent->eventNesting;
      shell::ShowRecordLockedDialog(SInt16(row->tableNumber));
      --parent->eventNesting;
    }
  }
}

// The focused object and its subform give up the focus, validating (a
// list window's open row ends as well), with the focus nesting raised.
bool ReleaseFocusForRow(saisierec* context) {
  // Giving up the focus can end the context, so the count is lowered only on one that is still
  // alive, and the answer is kept in a local until then.
  ++context->focusNesting;
  const bool released = ReleaseFocusForAction(context, true);
  if (IsInputContextAlive(context)) --context->focusNesting;
  return released;
}

// Errors left from earlier work are cleared before a row opens or moves, so that what is found
// afterwards belongs to that operation.
void ClearLastErrors() {
  platform::SetMemError(noErr);
  if (shell::taskuser* process = shell::CurrentProcessRecord()) process->lastShownFormError = 0;
}

// The process's transaction flag, which follows the engine's transactions.
bool ProcessInTransaction() {
  const shell::taskuser* process = shell::CurrentProcessRecord();
  return process != nullptr && process->inTransaction != 0;
}

// An accepted subrecord is new no more: its buffer's new marks go.
void ClearNewRecordMarks(RecordBuffer& buffer) {
  // The same bit is kept in three places, the flags and the first byte of each change array. Only
  // that bit is masked out, so the other marks survive.
  buffer.flags &= UInt8(~kRecordBufferNew);
  buffer.changes[0] &= UInt8(~kRecordBufferNew);
  buffer.changes2[0] &= UInt8(~kRecordBufferNew);
}

// A move past the first or last record: the window stays open on its
// record.
void StayOnRecord(saisierec* row) {
  // The action is cleared together with the request, because CloseListRowRecord copies
  // closingAction to the parent and would otherwise hand on a move that never took place.
  row->closeRequested = 0;
  row->closingAction = 0;
}

}  // namespace

bool RecordNeedsSave(saisierec* context) {
  if (!shell::AppGlobals().databaseOpen) return false;
  TableState* state = GetTableState(SInt16(context->tableNumber));
  // The buffer is tested for null before its fields are looked at. A table without a state does
  // not settle the answer: the focus and the transaction are still considered below.
  if (state != nullptr &&
      ((state->record != nullptr && HasModifiedFields(*state->record)) || state->modified))
    return true;
  // Focus inside a list counts as a change by itself; whether a value there really differs is not
  // examined.
  if (context->focusObject != nullptr)
    if (VFormObject* focused = VFormObject::OfRecord(context->focusObject))
      if (focused->GetContext() != nullptr && focused->GetContext()->IsListContext()) return true;
  return StructureOpensEntryTransactions() && ProcessInTransaction();
}

// The focus is released before anything is set up, so a refusal leaves the parent unsuspended and
// without a row. The new context is held by parent->rowContext until CloseListRowRecord deletes
// it.
bool OpenListRowRecord(saisierec* parent, VDBTableContext* tableContext, void* rowData,
                       bool newRecord, bool entryAllowed, bool withScrollBars, SInt16 firstPage) {
  if (parent == nullptr || tableContext == nullptr) return false;
  if (!ReleaseFocusForRow(parent)) return false;
  // Held across the open event, whose handling may run form code. The refusals above return before
  // this, so each Retain meets its Release at the end.
  tableContext->Retain();
  ClearLastErrors();

  SuspendFormWindowContext(parent);
  // One of two marks is set: rowData names the subform, rowOpenWithoutData stands for the window's
  // own list. CloseListRowRecord clears both.
  if (rowData != nullptr)
    parent->rowData = rowData;
  else
    parent->rowOpenWithoutData = 1;
  parent->rowBusy = 1;

  auto* row = new saisierec(tableContext->GetTable());
  row->tableNumber = tableContext->GetTableNumber();
  row->entryAllowed = entryAllowed ? 1 : 0;
  row->withScrollBars = withScrollBars ? 1 : 0;
  row->firstPage = firstPage;
  TableState* parentState = nullptr;
  SInt16 field = 0;
  row->subrecords = tableContext->GetParent(&parentState, &field) ? 1 : 0;
  // Reads tableNumber, entryAllowed and subrecords, so those must be set first. It may also lower
  // entryAllowed.
  SetRowRecordNumber(parent, row, newRecord);

  row->formIndex = 0;
  row->windowRef = parent->windowRef;
  if (parent->windowRef != nullptr) row->SetFormWindow(new VFormWindow(nullptr, parent->windowRef));
  row->newRecord = newRecord ? 1 : 0;
  // Lets the closing code tell whose transaction is open. With 1 here, saving and closing leave
  // the transaction to whoever began it.
  row->transactionAtOpen = ProcessInTransaction() ? 1 : 0;

  // The row is attached and the busy mark lowered before the open event, so window events arriving
  // while the form opens already go to the row.
  parent->rowBusy = 0;
  parent->rowContext = row;
  SendInternal(row, kFormEventOpenForm);
  tableContext->Release();
  return true;
}

// The target is read from the table's current record, so the caller must have made that record
// current first. Nothing here calls SaveListRowRecord for the record being left.
bool MoveListRowRecord(saisierec* parent, bool newRecord) {
  saisierec* row = parent != nullptr ? parent->rowContext : nullptr;
  if (row == nullptr) return false;
  if (!ReleaseFocusForRow(row)) return false;
  ClearLastErrors();
  parent->rowBusy = 1;
  SetRowRecordNumber(parent, row, newRecord);
  row->newRecord = newRecord ? 1 : 0;
  // Unloading can end the row, hence the test before loading. Unlike in opening, rowBusy stays
  // raised across both events.
  SendInternal(row, kFormEventUnloadRecord);
  if (IsInputContextAlive(row)) SendInternal(row, kFormEventLoadRecord);
  parent->rowBusy = 0;
  return true;
}

bool SaveListRowRecord(saisierec* parent) {
  saisierec* row = parent != nullptr ? parent->rowContext : nullptr;
  if (row == nullptr) return true;
  // Sent before the outcome is read, so a change the event makes to cancelled or closingAction
  // still counts.
  SendInternal(row, kFormEventFormClosing);
  VFormListContext* list = GetFocusedSubformListContext(parent);
  const SInt16 table = SInt16(row->tableNumber);
  const bool parentIsList = ListOf(parent) != nullptr;
  const bool option = StructureOpensEntryTransactions();

  // A subrecord is not saved through SaveCurrentRecord: its edit is kept, undone or marked for
  // deletion in place, and the function returns before the table's record is unloaded.
  if (row->subrecords) {
    auto* subform = dynamic_cast<sousrec*>(list);
    if (row->cancelled) {
      // A cancelled new subrecord has no earlier values to bring back. The delete action set here
      // travels through CloseListRowRecord to ForwardEventToRowWindow, which removes the row from
      // the list.
      if (row->recordNumber == -3 || row->newRecord)
        row->closingAction = kClosingDelete;
      else if (subform != nullptr)
        subform->RestoreSubrecordCopy(row);
    } else if (subform != nullptr) {
      subform->DiscardSubrecordCopy();
      if (RecordBuffer* current = subform->tableContext != nullptr
                                      ? subform->tableContext->GetCurrentRecord()
                                      : nullptr)
        ClearNewRecordMarks(*current);
    }
    return true;
  }

  TableState* state = GetTableState(table);
  if (row->cancelled) {
    if (row->closingAction != kClosingDelete) {
      // The focused subform's table context comes before the parent's own, so a row opened from a
      // subform releases that subform's row.
      VDBTableContext* context = list != nullptr && list->tableContext != nullptr
                                     ? list->tableContext
                                     : parent->tableContext;
      if (context != nullptr) (void)context->ReleaseRow(true);
    }
    if (option && parentIsList && ProcessInTransaction() && !row->transactionAtOpen)
      (void)CancelTransaction(1);
  } else if (row->entryAllowed && parent->entryAllowed && state != nullptr &&
             state->record != nullptr) {
    // Read before saving, since a successful save gives the record a real number and the new state
    // could no longer be recognised.
    const bool wasNew = row->recordNumber == -3 || state->currentRecord == kNewCurrentRecord;
    if (wasNew || RecordNeedsSave(row)) {
      if (option && !parentIsList && !ProcessInTransaction()) (void)StartTransaction(false, true);
      shell::taskuser* process = shell::CurrentProcessRecord();
      // The row is the process's current input context only during the save. The earlier one is
      // put back before the result is tested, so a failed save restores it too.
      void* savedContext = process != nullptr ? process->currentInputFormContext : nullptr;
      if (process != nullptr) process->currentInputFormContext = row;
      const OSErr err =
          SaveCurrentRecord(table, static_cast<VObject*>(static_cast<VFormContext*>(row)));
      if (process != nullptr) process->currentInputFormContext = savedContext;
      if (err == noErr) {
        // Skipped when the save fails; CloseListRowRecord then finds the transaction still open
        // and cancels it.
        if (option && parentIsList && ProcessInTransaction() && !row->transactionAtOpen)
          (void)ValidateTransaction(1);
        state = GetTableState(table);
        if (wasNew && state != nullptr && state->currentRecord >= 0) {
          // The new record joins the list's rows as the last one.
          const SInt32 count = state->selectionCount;
          // Positions count from 0. With three rows selected, count is 3: the selection is sized
          // for four, the record goes in at 3, and position becomes 3 only if both calls succeed.
          if (ClearSelection(table, count + 1) == noErr &&
              AddRecordToSelection(count, table, state->currentRecord) == noErr)
            state->position = count;
          row->recordNumber = state->currentRecord;
        }
      }
    }
  }
  UnloadCurrentRecord(table);
  return true;
}

// Saves first, then deletes the row, then wakes the parent. Zero means that there was no row, that
// no action was asked, or that the parent did not survive its own events.
UInt8 CloseListRowRecord(saisierec* parent) {
  saisierec* row = parent != nullptr ? parent->rowContext : nullptr;
  if (row == nullptr) return 0;
  (void)SaveListRowRecord(parent);
  if (IsInputContextAlive(row)) SendInternal(row, kFormEventCloseForm);

  shell::HoldProcessUpdates(0, false);
  // Copied out because the row is deleted before the transaction is looked at.
  UInt8 transactionAtOpen = 0;
  if (IsInputContextAlive(row)) {
    row->SetCurrentPage(0);
    row->SetFormWindow(nullptr);
    parent->closingAction = row->closingAction;
    transactionAtOpen = row->transactionAtOpen;
    delete row;
  }
  // Cleared before the parent resumes and its form events run, so its methods find it without a
  // row.
  parent->rowContext = nullptr;
  parent->rowData = nullptr;
  parent->rowOpenWithoutData = 0;

  if (StructureOpensEntryTransactions() && ListOf(parent) != nullptr && ProcessInTransaction() &&
      !transactionAtOpen)
    (void)CancelTransaction(1);
  // The stack is cut back to one entry above the parent's depth. With a depth of 2 and five
  // entries it is unwound to 3; with three entries nothing is done.
  if (language::ProcessWindowStackCount() > parent->windowStackDepth + 1)
    language::UnwindProcessWindowStack(SInt16(parent->windowStackDepth + 1));

  ResumeFormWindowContext(parent);
  if (parent->windowRef != nullptr) {
    Rect port;
    GetWindowPortBounds(parent->windowRef, &port);
    shell::AddWindowUpdateRect(parent->windowRef, &port);
  }
  // A resize put off while the row was open is reported now. The mark is cleared first, so the
  // event's method does not find it still pending.
  if (parent->resizePending) {
    parent->resizePending = 0;
    (void)RunObjectAndFormEvent(parent, kFormEventResized, 0, nullptr, nullptr, false);
  }
  if (IsInputContextAlive(parent))
    (void)RunObjectAndFormEvent(parent, kFormEventBackFromRecordWindow, 0, nullptr, nullptr, false);
  if (IsInputContextAlive(parent)) {
    UInt8 list[kActionEnableListSize];
    BuildActionEnableList(parent, list);
    if (ApplyActionEnableList(parent, list) && !parent->AskParent()) RefreshFormValues(parent);
  }
  shell::HoldProcessUpdates(0, true);
  return IsInputContextAlive(parent) ? parent->closingAction : 0;
}

void ForwardEventToRowWindow(saisierec* parent, EventRecord* event) {
  saisierec* row = parent != nullptr ? parent->rowContext : nullptr;
  if (row == nullptr || event == nullptr) return;
  // Unloading the parent closes the row window first.
  if (event->what == kFormEventUnloadRecord) {
    (void)CloseListRowRecord(parent);
    return;
  }
  // Looked up before the row handles the event, because closing clears the parent's rowData and
  // the list is still needed afterwards.
  VFormListContext* list = GetFocusedSubformListContext(parent);
  FormWindowEventHandler(row, event);
  // The event may have closed the parent, or closed or replaced the row; in each case there is no
  // closing request left to carry out.
  if (!IsInputContextAlive(parent) || parent->rowContext != row || !IsInputContextAlive(row))
    return;
  if (row->lastMenu444Choice != 0) {
    parent->lastMenu444Choice = 0;
    return;
  }
  if (!row->closeRequested) return;

  VDBTableContext* tableContext = list != nullptr ? list->tableContext : nullptr;
  if (tableContext != nullptr) tableContext->Retain();
  // Page and entry are copied now, as the row may be deleted before they are used.
  const SInt16 page = SInt16(row->currentPage);
  const bool entry = row->entryAllowed != 0;
  if (row->cancelled) {
    RecordBuffer* buffer = tableContext != nullptr ? tableContext->GetCurrentRecord() : nullptr;
    // Must be read before the close, which unloads the record and deletes the row.
    const bool wasNew = row->recordNumber == -3 && buffer != nullptr && buffer->IsNew();
    const UInt8 action = CloseListRowRecord(parent);
    if ((action == kClosingDelete || wasNew) && entry && list != nullptr &&
        tableContext != nullptr && tableContext->GetCurrentRow() >= 0) {
      const SInt32 position = tableContext->GetCurrentRow();
      // A new record that never joined the selection has no row: the
      // position is another record's, which a cancel must not delete.
      TableState* parentState = nullptr;
      SInt16 field = 0;
      const bool subtable = tableContext->GetParent(&parentState, &field);
      if (action == kClosingDelete || subtable ||
          GetSelectedRecordNumber(position, tableContext->GetTableNumber()) == kNewCurrentRecord)
        list->DeleteRecordOfRow(position);
    }
    if (IsInputContextAlive(parent)) CheckFormWindowSize(parent, false, false);
  } else if (list != nullptr && tableContext != nullptr) {
    const SInt32 position = tableContext->GetCurrentRow();
    // With three rows and position 1, action 3 goes to row 2, 4 to row 0, 5 to row 0 and 6 to row
    // 2. At either end of the list the row stays where it is.
    switch (row->closingAction) {
      case kClosingAccept:
        if (row->recordNumber == -3 || row->newRecord)
          list->AddRecord(page);
        else
          (void)CloseListRowRecord(parent);
        break;
      case 3:
        if (tableContext->HasNextRow())
          list->ModifyRecord(position + 1, entry, page);
        else
          StayOnRecord(row);
        break;
      case 4:
        if (tableContext->HasPreviousRow())
          list->ModifyRecord(position - 1, entry, page);
        else
          StayOnRecord(row);
        break;
      case 5:
        if (tableContext->HasPreviousRow())
          list->ModifyRecord(0, entry, page);
        else
          StayOnRecord(row);
        break;
      case 6:
        if (tableContext->HasNextRow())
          list->ModifyRecord(tableContext->GetRowCount() - 1, entry, page);
        else
          StayOnRecord(row);
        break;
      default: (void)CloseListRowRecord(parent); break;
    }
  } else {
    (void)CloseListRowRecord(parent);
  }
  if (IsInputContextAlive(parent) && parent->rowContext == nullptr && list != nullptr) {
    (void)list->Synchronize();
    // Multiplied in 64 bits and then clamped: 200,000,000 rows of height 20 make 4,000,000,000,
    // which would overflow the 32-bit scrollHeight.
    const SInt64 height = SInt64(list->GetRowHeight()) * list->GetRowCount();
    list->scrollHeight = SInt32(std::max<SInt64>(0, std::min<SInt64>(height, INT32_MAX)));
    if (list->scroller != nullptr) list->scroller->UpdateVertical();
  }
  if (tableContext != nullptr) tableContext->Release();
}

}  // namespace forms
