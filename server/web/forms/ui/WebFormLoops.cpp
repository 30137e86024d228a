/*
 * Runs data-entry forms for a browser instead of a window. A loop creates a form context, sends it
 * the same events a window would, and then repeats passes: wait for an answer, apply it to the
 * context, and stop once the context asks to close. The waiter hides where answers come from, and
 * the one used by default reads the current web session. Methods run by the form can dispose the
 * context at almost any step, so its address is checked for life before its fields are read again.
 * Record input adds saving, moving and deleting, and the list loop opens record input for a picked
 * row.
 */
#include "server/web/forms/ui/WebFormLoops.h"

#include <cstring>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/TableState.h"
#include "engine/data/txn/Transactions.h"
#include "engine/index/selection/Selection.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "forms/entry/FormWindowEvents.h"
#include "forms/entry/ui/FormDialogRecord.h"
#include "forms/entry/ui/FormWindowEventHandler.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/entry/ui/InputListFormContext.h"
#include "language/core/MethodCalls.h"
#include "language/core/RecordDeletion.h"
#include "language/core/StructureLookups.h"
#include "language/core/TableFormRefs.h"
#include "language/core/VariableAccess.h"
#include "platform/Events.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "server/web/forms/WebFormWaits.h"
#include "server/web/forms/ui/PostedFormValues.h"
#include "server/web/forms/ui/SessionPostedForm.h"
#include "server/web/protocol/WebSessions.h"
#include "server/web/protocol/WebTaskFields.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace server {

namespace {

// The longest pending error text a page shows.
constexpr size_t kPendingErrorLimit = 255;

// Makes up an event of the given type and gives it straight to the window event handler, without a
// queue. The handler may dispose the context, so callers check Alive before they touch it again.
void Send(forms::saisierec* context, UInt16 type) {
  EventRecord event{};
  event.what = type;
  event.when = TickCount();
  forms::FormWindowEventHandler(context, &event);
}

// Asks by address whether the context still exists, so it can be called with a pointer whose
// context has been disposed.
bool Alive(const forms::saisierec* context) { return forms::IsInputContextAlive(context); }

// The order of the two tests matters: the close flag can be read only while the context is alive.
// A disposed context counts as done.
bool Done(const forms::saisierec* context) { return !Alive(context) || context->closeRequested; }

// Sets both flags: the first ends the pass, the second makes the loops treat the end as a cancel
// and not as an accept.
void EndCancelled(forms::saisierec* context) {
  if (!Alive(context)) return;
  context->closeRequested = 1;
  context->cancelled = 1;
}

// What the posted values decided becomes the context's: done, cancelled and
// the standard action that ended it. A refused accept leaves it open.
void TakeAnswer(forms::saisierec* context, WebFormAnswer& answer) {
  if (!Alive(context) || !answer.done) return;
  context->closeRequested = 1;
  context->cancelled = answer.cancelled ? 1 : 0;
  // A cancel that names no action gets the plain cancel action. One that names an action keeps it,
  // which is how a delete arrives here: cancelled, with its own closing action.
  context->closingAction =
      answer.cancelled && answer.action == 0 ? UInt8(forms::kClosingCancel) : answer.action;
  // The answer is used up here, so that the same decision cannot close the context a second time.
  answer.done = false;
  answer.cancelled = false;
  answer.action = 0;
}

// Turns what the current web session received into loop answers. It has no fields of its own:
// everything is looked up through the current session and the current task's web fields on each
// call.
class SessionWaiter : public WebFormWaiter {
 public:
  // Returns false when no further answer can come: there is no session, it is ending, or the wait
  // gave command 0. The caller then cancels the form. On true, the answer has been reset and holds
  // only what its command needs.
  bool Next(forms::saisierec* context, WebLoopAnswer* answer) override {
    WebSession* s = CurrentSession();
    if (s != nullptr) s->formListMode = context != nullptr && context->listMode != 0;
    // The session's shown form is read as a VFormContext (the pages, the
    // areas), a virtual base of the data-entry context: its address is not
    // the context's own.
    forms::VFormContext* shown = context;
    const SInt16 command = WaitWebFormAnswer(shown, InDialogMode(context));
    // Looked up again, because the session may have gone or begun to end during the wait; the
    // pointer from before the wait is not used any more.
    s = CurrentSession();
    if (s == nullptr || s->ending || command == 0) return false;
    *answer = WebLoopAnswer{};
    answer->command = command;
    switch (command) {
      case kLoopPostedForm: answer->body = s->pageBuffer; break;
      case kLoopVariableRequest:
      case kLoopRefreshRequest:
        // The request text is copied with the handle's size as its length. The handle is then
        // disposed and cleared, so the text is taken once and a later request cannot find it
        // again.
        if (s->url != nullptr) {
          answer->requestText.assign(*s->url, size_t(GetHandleSize(s->url)));
          DisposeHandle(s->url);
          s->url = nullptr;
        }
        break;
      case kLoopPickedRow: answer->row = s->number; break;
      default: break;
    }
    return true;
  }
  // Replaces an earlier error that has not been shown. The handle holds the bare characters, its
  // size being the length, and a text of 300 characters is cut to 255. When no memory is left the
  // field stays null. Without web fields for the task the text is dropped.
  void SetPendingError(const std::string& text) override {
    WebTaskFields* own = CurrentWebFields();
    if (own == nullptr) return;
    if (own->pendingError != nullptr) DisposeHandle(own->pendingError);
    const std::string cut = text.substr(0, kPendingErrorLimit);
    own->pendingError = NewHandle(Size(cut.size()));
    if (own->pendingError != nullptr) std::memcpy(*own->pendingError, cut.data(), cut.size());
  }

  // The shown form is a dialog form of the toolkit, not a table form.
  static bool InDialogMode(forms::saisierec* context) {
    const shell::taskuser* process = shell::CurrentProcessRecord();
    // Either sign is enough: the context knows it is a program dialog, or the process is marked as
    // being in one. With a null context the process alone decides.
    return (context != nullptr && context->IsProgramDialog()) ||
           (process != nullptr && process->inFormDialog != 0);
  }
};

TableStructure* StructureOf(SInt16 table) { return OpenTableStructures().Structure(table); }

// The form a loop opens when none is named: the process's current input (or
// output) form of the table, else the default of the table's form list.
SInt16 FormIndexFor(TableStructure* structure, SInt16 table, SInt16 given, bool list) {
  // An index given by the caller wins over both the process's current form and the table's
  // default.
  if (given != 0) return given;
  if (TableState* state = GetTableState(table)) {
    const SInt16 current = language::GetTableFormIndex(list ? language::TableOutputForm(*state)
                                                            : language::TableInputForm(*state));
    if (current > 0) return current;
  }
  const std::vector<UInt8>& forms = structure->formList;
  // A list shorter than its head has no default to read, and the result is 0.
  if (forms.size() < size_t(kFormListHeadSize)) return 0;
  // The default is stored with the high byte first, at offset 2 for input and 4 for output. The
  // bytes 1 and 2 give 1 * 256 + 2 = 258.
  const UInt8* at = forms.data() + (list ? 4 : 2);
  return SInt16(UInt16(at[0] << 8 | at[1]));
}

// The loop record of one record input.
struct InputLoop {
  // Made and deleted by RunRecordInputLoop; the helpers only borrow it.
  forms::saisierec* context = nullptr;
  SInt16 table = 0;
  SInt32 record = -3;
  // What the caller allows for the whole loop. The context's entryAllowed holds for the record at
  // hand and can be 0 on a locked record while this stays true.
  bool modify = true;
  bool loaded = false;
};

// The table's current record released, the loop's record read and made
// current (read-only while the form does not modify), the context's done
// and cancelled flags cleared and form event 1 dispatched.
void LoadInputRecord(InputLoop& loop) {
  UnloadCurrentRecord(loop.table);
  loop.context->recordNumber = loop.record;
  const OSErr err = GotoRecord(loop.record, loop.table);
  TableState* state = GetTableState(loop.table);
  // A read without an error is not enough: the record must also have become the table's current
  // one before its lock state says anything about it.
  loop.loaded = err == noErr && state != nullptr && state->currentRecord == loop.record;
  if (loop.loaded && state->lockedElsewhere && loop.modify) {
    // Nobody sits at the server to answer the locked-record dialog: the
    // record is shown as it is and cannot be saved.
    platform::Log(platform::LogLevel::kInfo,
                  "a record another process holds is shown read-only on the web");
    loop.context->entryAllowed = 0;
  } else {
    // Set anew for each record, so a lock met on one record does not keep the next one read-only.
    loop.context->entryAllowed = loop.modify ? 1 : 0;
  }
  // These flags still hold the answer that led to this record. Left set, the next pass would end
  // before showing a page.
  loop.context->closeRequested = 0;
  loop.context->cancelled = 0;
  loop.context->closingAction = 0;
  loop.context->DispatchFormEvent(1, false);
  // The form event just dispatched can run a method that disposes the context, hence the check
  // before the refresh.
  if (Alive(loop.context)) forms::RefreshFormValues(loop.context);
}

// Saves the loop's record; false when the save failed (the form stays open
// with the reason shown on its next page).
bool SaveInputRecord(InputLoop& loop, WebFormWaiter& waiter) {
  // True means the loop may go on, not that something was written: a read-only form or a disposed
  // context has nothing to save.
  if (!loop.modify || !Alive(loop.context) || loop.context->entryAllowed == 0) return true;
  TableState* state = GetTableState(loop.table);
  if (state == nullptr) return true;
  const bool isNew = loop.context->recordNumber == kNewCurrentRecord;
  // The table's current record is no longer the one shown, for instance 15 is current while the
  // form shows 12. Nothing is written then, and the loop goes on.
  if (!isNew && state->currentRecord != loop.context->recordNumber) return true;
  // Cleared first, so that the code read after the save belongs to this save and not to an earlier
  // method.
  shell::LanguageErrorCode() = 0;
  const OSErr err = SaveCurrentRecord(
      loop.table, static_cast<VObject*>(static_cast<forms::VFormContext*>(loop.context)));
  SInt16 language = shell::LanguageErrorCode();
  if (err == noErr && language == 0) {
    // Once saved, a new record has a real number. The loop and the context take it over, and the
    // record becomes the only one of the selection, at position 0.
    if (isNew && state->currentRecord >= 0) {
      loop.record = state->currentRecord;
      loop.context->recordNumber = loop.record;
      if (SelectOnlyRecord(loop.table, loop.record) == noErr) state->position = 0;
    }
    return true;
  }
  // The save's own error comes first; the language error is reported only when the save returned
  // none.
  const SInt32 code = err != noErr ? SInt32(err) : SInt32(language);
  platform::Logf(platform::LogLevel::kInfo, "a record posted from the web was not saved: error %d",
                 int(code));
  waiter.SetPendingError("The record could not be saved (error " + std::to_string(code) + ").");
  shell::LanguageErrorCode() = 0;
  // With the flags cleared the context is open again, and the caller's next pass shows the form
  // with the pending error.
  if (Alive(loop.context)) {
    loop.context->closeRequested = 0;
    loop.context->cancelled = 0;
  }
  return false;
}

// The record at `position` of the selection becomes the loop's.
void MoveTo(InputLoop& loop, SInt32 position) {
  // The position is stored before the record is loaded, so the form event run by the load already
  // finds the new place in the selection.
  if (TableState* state = GetTableState(loop.table)) state->position = position;
  loop.record = GetSelectedRecordNumber(position, loop.table);
  LoadInputRecord(loop);
}

// The current record deleted and taken out of the selection; the following
// ones move up.
void DeleteInputRecord(InputLoop& loop) {
  TableState* state = GetTableState(loop.table);
  if (state == nullptr) return;
  const SInt32 record = state->currentRecord;
  const SInt32 position = state->position;
  // Deletes only when the current record is the one the selection holds at its position. If
  // position 2 holds record 40 while 41 is current, nothing happens.
  if (record < 0 || position < 0 || position >= SelectionCount(loop.table) ||
      GetSelectedRecordNumber(position, loop.table) != record)
    return;
  // A refused deletion leaves the selection as it is.
  if (!language::DeleteRecord(loop.table, record, true, false)) return;
  if (RemoveSelectionPosition(loop.table, position) != noErr)
    platform::Log(platform::LogLevel::kWarning, "a deleted record stayed in the selection");
}

// What the list loop passes through the untyped data pointer to OpenPickedRow. It lives on the
// list loop's stack for the length of the pass, and the waiter is borrowed.
struct RowPick {
  SInt16 table = 0;
  bool modify = false;
  WebFormWaiter* waiter = nullptr;
  bool picked = false;
};

// A row picked in the list: its record opens; the list shows again after.
void OpenPickedRow(forms::saisierec* list, SInt32 row, void* data) {
  auto* pick = static_cast<RowPick*>(data);
  const SInt32 position = row;
  // The row comes from the browser and counts from 0. One outside the selection, which may have
  // shrunk since the page was written, is ignored and the list waits again.
  if (position < 0 || position >= SelectionCount(pick->table)) return;
  pick->picked = true;
  if (TableState* state = GetTableState(pick->table)) state->position = position;
  WebRecordInput input;
  input.table = pick->table;
  input.recordNumber = GetSelectedRecordNumber(position, pick->table);
  // Both the loop's own setting and the list context must allow changes for the opened record to
  // be editable.
  input.modify = pick->modify && list->entryAllowed != 0;
  input.fromList = true;
  (void)RunRecordInputLoop(input, *pick->waiter);
  // Releases the record after the entry, so that it does not stay current while the list is shown
  // again.
  UnloadCurrentRecord(pick->table);
}

}  // namespace

WebFormWaiter& SessionFormWaiter() {
  // A single instance can serve all callers, since the waiter keeps nothing between calls.
  static SessionWaiter waiter;
  return waiter;
}

// A task without a process record is not in web mode.
bool InWebMode() {
  const shell::taskuser* process = shell::CurrentProcessRecord();
  return process != nullptr && process->webProcess != 0;
}

// Handles one answer. False means that the waiter has ended and a live context is now marked
// cancelled. True also covers a context that was disposed during the wait, so callers must still
// check for life.
bool RunWebFormStep(forms::saisierec* context, WebFormWaiter& waiter, WebRowPicker pickRow,
                    void* pickData) {
  WebLoopAnswer answer;
  if (!waiter.Next(context, &answer)) {
    EndCancelled(context);
    return false;
  }
  if (!Alive(context)) return true;
  // The source and the values exist for this one answer only; what has to outlast it is written to
  // the context by TakeAnswer.
  SessionPostedForm source(context);
  PostedFormValues values(source);
  switch (answer.command) {
    case kLoopPostedForm:
      // A list posted back starts again at its first row.
      if (context->listMode != 0)
        if (WebSession* session = CurrentSession()) session->selectionStart = 0;
      // Applying the values may run methods that dispose the context. TakeAnswer checks for that
      // before it writes the outcome.
      values.Apply(answer.body);
      TakeAnswer(context, values.Answer());
      break;
    case kLoopVariableRequest:
    case kLoopRefreshRequest:
      values.HandleFormRefreshRequest(answer.requestText);
      TakeAnswer(context, values.Answer());
      break;
    case kLoopPickedRow:
      // Forms run without a picker ignore a picked row and wait for the next answer.
      if (pickRow != nullptr) pickRow(context, answer.row, pickData);
      break;
    default: break;
  }
  return true;
}

void RunWebFormPass(forms::saisierec* context, WebFormWaiter& waiter, WebRowPicker pickRow,
                    void* pickData) {
  // Ends when the context is done or the waiter gives up. In the second case the step has already
  // set the cancel flags, so the code after the pass needs no separate test.
  while (!Done(context))
    if (!RunWebFormStep(context, waiter, pickRow, pickData)) break;
}

bool WaitWebFormDialog(forms::FormDialogRecord* record) {
  if (record == nullptr || record->formContext == nullptr) return false;
  // Handles a single answer and returns, so repeating it until the dialog ends is left to the
  // caller.
  return RunWebFormStep(record->formContext, SessionFormWaiter());
}

// Opens one record in a form and keeps it open through failed saves and moves to other records.
// Returns true only for an entry that ended accepted; a cancel, a deletion, an ended session and a
// disposed context all give false.
bool RunRecordInputLoop(const WebRecordInput& input, WebFormWaiter& waiter) {
  TableStructure* structure = StructureOf(input.table);
  if (structure == nullptr) return false;
  // Remembered before any form method can run, so that a cancel takes back only a transaction
  // begun during the entry and never the caller's.
  const bool startedInTransaction = InTransaction();
  InputLoop loop;
  loop.table = input.table;
  loop.record = input.recordNumber;
  loop.modify = input.modify;
  auto* context = new forms::saisierec(structure);
  loop.context = context;
  context->formIndex = FormIndexFor(structure, input.table, input.formIndex, false);
  context->recordNumber = input.recordNumber;
  context->entryAllowed = input.modify ? 1 : 0;
  context->newRecord = input.recordNumber == kNewCurrentRecord ? 1 : 0;
  if (input.recordNumber == kNewCurrentRecord) {
    UnloadCurrentRecord(input.table);
    (void)GotoRecord(kNewCurrentRecord, input.table);
  } else {
    // The record is read only when it is not already the current one, and before the open event,
    // so that the form's methods find it in place.
    const TableState* state = GetTableState(input.table);
    if (state == nullptr || state->currentRecord != input.recordNumber)
      (void)GotoRecord(input.recordNumber, input.table);
  }
  Send(context, forms::kFormEventOpenForm);
  // A cancelled entry that began a transaction takes it back.
  auto cancelOwnTransaction = [&] {
    if (!startedInTransaction && InTransaction() && CancelTransaction() != noErr)
      platform::Log(platform::LogLevel::kWarning, "the entry's transaction could not be cancelled");
  };
  bool accepted = false;
  while (Alive(context)) {
    RunWebFormPass(context, waiter);
    if (!Alive(context)) break;
    // Sent after each pass and before the outcome is judged, since the form's method can still
    // change the flags or dispose the context.
    Send(context, forms::kFormEventFormClosing);
    if (!Alive(context)) break;
    // With this option the loop stops at the first answer and does no saving, moving or deleting;
    // the result only tells whether the form was cancelled.
    if (input.option2) {
      accepted = context->cancelled == 0;
      break;
    }
    const SInt32 count = SelectionCount(input.table);
    const TableState* state = GetTableState(input.table);
    const SInt32 position = state != nullptr ? state->position : 0;
    if (context->cancelled) {
      // Taken back before the deletion below, so the deletion is not undone together with the
      // entry's changes.
      cancelOwnTransaction();
      if (context->closingAction == forms::kClosingDelete) {
        // A form that may not modify cannot delete either. The flags are cleared and the form is
        // shown again.
        if (!input.modify) {
          context->closeRequested = 0;
          context->cancelled = 0;
          continue;
        }
        DeleteInputRecord(loop);
      }
      break;
    }
    const UInt8 action = context->closingAction;
    const bool saved = SaveInputRecord(loop, waiter);
    // The save has reopened the context and left its reason for the page, so the loop shows the
    // same record once more.
    if (!saved) continue;
    // Stays -1 when there is nowhere to go. At position 2 of 5, action 3 gives 3, action 4 gives
    // 1, action 5 gives 0 and the last-record action gives 4. At position 4 of 5, action 3 finds
    // no next record, and the entry ends as accepted.
    SInt32 to = -1;
    switch (action) {
      case 3:
        if (position < count - 1) to = position + 1;
        break;
      case 4:
        if (position > 0) to = position - 1;
        break;
      case 5:
        if (count > 0) to = 0;
        break;
      case kPostedActionLastRecord:
        if (count > 0) to = count - 1;
        break;
      default: break;
    }
    if (action >= 3 && action <= kPostedActionLastRecord && to >= 0) {
      MoveTo(loop, to);
      continue;
    }
    accepted = true;
    break;
  }
  if (Alive(context)) {
    // Read before the close event, after which the context may no longer exist.
    accepted = accepted && context->cancelled == 0;
    Send(context, forms::kFormEventCloseForm);
  }
  // Also covers the ways out that skipped the cancel branch, such as a context disposed during a
  // pass. It does nothing once no transaction is open.
  if (!accepted) cancelOwnTransaction();
  if (Alive(context)) delete context;
  return accepted;
}

bool RunWebRecordEntry(SInt16 table, bool adding) {
  WebRecordInput input;
  input.table = table;
  if (!adding) {
    const TableState* state = GetTableState(table);
    // Changing a record needs a valid place in the selection. Adding skips this and leaves the
    // record number at its default.
    if (state == nullptr || state->position < 0 || state->position >= SelectionCount(table))
      return false;
    input.recordNumber = GetSelectedRecordNumber(state->position, table);
    if (input.recordNumber < 0) return false;
  }
  return RunRecordInputLoop(input);
}

// Shows the selection as a list, or opens the record directly when there is just one and no list
// is forced. The result also becomes the process's OK value, which is 0 when the table has no
// structure.
SInt16 RunListLoop(SInt16 table, bool modify, bool forceList, WebFormWaiter& waiter) {
  WebSession* session = CurrentSession();
  // A list can be opened from within another one. Its first row is put aside here and given back
  // at the end, while the new list starts at row 0.
  const SInt32 savedFirstRow = session != nullptr ? session->selectionStart : 0;
  if (session != nullptr) session->selectionStart = 0;
  SInt16 ok = 0;
  TableStructure* structure = StructureOf(table);
  if (structure != nullptr && !forceList && SelectionCount(table) == 1) {
    if (TableState* state = GetTableState(table)) state->position = 0;
    WebRecordInput input;
    input.table = table;
    input.recordNumber = GetSelectedRecordNumber(0, table);
    input.modify = modify;
    ok = RunRecordInputLoop(input, waiter) ? 1 : 0;
  } else if (structure != nullptr) {
    auto* list = new forms::saisierec_list(structure);
    list->formIndex = FormIndexFor(structure, table, 0, true);
    list->entryAllowed = modify ? 1 : 0;
    list->recordNumber = -1;
    Send(list, forms::kFormEventOpenForm);
    RowPick pick;
    pick.table = table;
    pick.modify = modify;
    pick.waiter = &waiter;
    RunWebFormPass(list, waiter, &OpenPickedRow, &pick);
    // Read before the close event can dispose the list. An ended session has marked the list
    // cancelled, so it gives 0 as well.
    ok = Alive(list) && list->cancelled == 0 ? 1 : 0;
    if (Alive(list)) Send(list, forms::kFormEventCloseForm);
    if (Alive(list)) delete list;
  }
  ProcessOKValue() = ok;
  SetOKVariable();
  // The session may have been replaced during the loop. The old pointer is only compared, and it
  // is used again only when it is still the current session.
  if (session != nullptr && CurrentSession() == session) session->selectionStart = savedFirstRow;
  return ok;
}

bool RunWebTableFormDialogLoop(TableStructure* table, ConstStr255Param formName,
                               WebFormWaiter& waiter) {
  if (table == nullptr) return false;
  const SInt16 position = language::FindFormByName(table, formName);
  // Positions count from 1, so 0 or less means that no form has this name, and nothing is opened.
  if (position <= 0) return false;
  auto* context = new forms::saisierec(table);
  context->formIndex = position;
  const TableState* state = GetTableState(SInt16(table->TableNumber()));
  // The form shows the table's current record when there is one and -1 otherwise. This loop itself
  // neither loads nor saves a record.
  context->recordNumber = state != nullptr && state->currentRecord >= 0 ? state->currentRecord : -1;
  context->entryAllowed = 1;
  Send(context, forms::kFormEventOpenForm);
  RunWebFormPass(context, waiter);
  bool accepted = false;
  if (Alive(context)) {
    // Noted before the closing event. If that event disposes the context, this earlier outcome is
    // the one returned.
    accepted = context->cancelled == 0;
    Send(context, forms::kFormEventFormClosing);
  }
  if (Alive(context)) {
    Send(context, forms::kFormEventCloseForm);
    accepted = accepted && context->cancelled == 0;
  }
  if (Alive(context)) delete context;
  return accepted;
}

}  // namespace server
