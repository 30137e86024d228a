// The form loops of a process that serves browsers ("web mode"): record
// input (add and modify a record, a record opened from a list), the list of
// a selection (display and modify selection) and a table form run as a
// dialog. No window is opened: the data-entry context lives only as the
// pages rendered from it, and every pass of a loop is one wait for the
// browser (a page sent, the next posted request), never a question asked on
// the server.
//
// Each pass hands the browser's answer to the context: a posted form goes
// through the posted values (SessionPostedForm, with the data-entry
// validation on every accept), a variable or refresh request through
// HandleFormRefreshRequest, a row picked in a list opens that record. The
// loop then reads what the answer decided (done, cancelled, the standard
// action) and saves, moves through the selection, deletes or ends.
//
// A session that ends or times out ends the loop as cancelled (the wait set
// OK 0). A save error keeps the form open and its text is shown once on the
// next page (the session's pending error text).
#pragma once

#include <string>

#include "framework/system/HandleBuffer.h"
#include "platform/MacTypes.h"

class TableStructure;

namespace forms {
class saisierec;
struct FormDialogRecord;
}  // namespace forms

namespace server {

// The commands a form loop takes from its wait (the session's codes).
enum : SInt16 {
  kLoopPostedForm = 3,
  kLoopPickedRow = 6,
  kLoopVariableRequest = 14,
  kLoopRefreshRequest = 15,
};

// One answer of the browser to the shown form.
struct WebLoopAnswer {
  SInt16 command = 0;
  // The posted body (command 3); the wait's own, valid until the next wait.
  const HandleBuffer* body = nullptr;
  // The request text (commands 14 and 15).
  std::string requestText;
  // The row picked (command 6): its position in the selection, counted from
  // 0 as the list page's row links ("/Q7disprec/" and the position) give it.
  SInt32 row = 0;
};

// Where a loop waits for the browser. In the server it is the session's wait
// (SessionFormWaiter: WaitWebFormAnswer, which renders the form page on
// request and runs the methods handed over meanwhile); tests give their own.
class WebFormWaiter {
 public:
  virtual ~WebFormWaiter() = default;
  // The next answer for the shown context; false when the process is to
  // end (session closed or timed out, no session): the loop ends cancelled.
  virtual bool Next(forms::saisierec* context, WebLoopAnswer* answer) = 0;
  // The pending error text the next page shows (at most 255 bytes), e.g.
  // why a save failed.
  virtual void SetPendingError(const std::string& text) = 0;
};
WebFormWaiter& SessionFormWaiter();

// Whether the running process serves browsers (its forms are pages).
bool InWebMode();

// The common pass over a context its caller made and opened (event 16):
// one wait a step until the context is done (ending: done and cancelled).
// A picked row (command 6) goes to `pickRow` when given (a list), else it is
// ignored. The context stays the caller's; events 70 and 17 are not sent.
using WebRowPicker = void (*)(forms::saisierec* context, SInt32 row, void* data);
void RunWebFormPass(forms::saisierec* context, WebFormWaiter& waiter,
                    WebRowPicker pickRow = nullptr, void* pickData = nullptr);
// One step of it: one wait and what the answer does; false when the
// process is to end (the context then done and cancelled).
bool RunWebFormStep(forms::saisierec* context, WebFormWaiter& waiter,
                    WebRowPicker pickRow = nullptr, void* pickData = nullptr);

// The browser step of a form dialog of the toolkit (an alert, a plug-in's
// dialog, a project form) in a web process: FormDialogWebHooks'
// waitForBrowser, which app/ installs.
bool WaitWebFormDialog(forms::FormDialogRecord* record);

// What a record input is asked to do.
struct WebRecordInput {
  SInt16 table = 0;
  // The form's position in the table's form list; 0 the table's input form.
  SInt16 formIndex = 0;
  // The record: -3 a new one, else its number (the table's current record).
  SInt32 recordNumber = -3;
  bool modify = true;
  bool fromList = false;
  // The caller's two option flags; with the second set, the accept and
  // cancel handling (saves, moves, deletion) is the caller's.
  bool option1 = false;
  bool option2 = false;
};

// Record input: true when the form was accepted. Next, previous, first and
// last record save and move through the table's selection; delete removes
// the record from the selection; a cancelled entry that started a
// transaction cancels it.
bool RunRecordInputLoop(const WebRecordInput& input, WebFormWaiter& waiter = SessionFormWaiter());

// ADD RECORD (`adding`) and MODIFY RECORD: a new record, or the record at
// the selection's current position (false, nothing shown, when the position
// lies outside the selection or the record cannot be loaded).
bool RunWebRecordEntry(SInt16 table, bool adding);

// Display (modify false) or modify selection: a selection of one record is
// opened directly unless `forceList`; otherwise the list page, whose picked
// rows open their record. Answers the OK value (also set as the process's
// OK variable): 1 unless cancelled.
SInt16 RunListLoop(SInt16 table, bool modify, bool forceList,
                   WebFormWaiter& waiter = SessionFormWaiter());

// A table's form run as a dialog over its current record: true when
// accepted; false at once, no page, when the table has no form of that name.
bool RunWebTableFormDialogLoop(TableStructure* table, ConstStr255Param formName,
                               WebFormWaiter& waiter = SessionFormWaiter());

}  // namespace server
