/*
 * Takes a form shown in a window through its life: opening, beginning and ending entry of a
 * record, raising events, refreshing values and closing. OpenFormInWindow loads the form and puts
 * its own procedures on the window, and CloseFormInWindow gives the old ones back;
 * BeginRecordEntry and EndRecordEntry do the smaller cycle for one record while the window stays.
 * Events end up in RunObjectAndFormEvent, whose methods may delete the context or close its
 * window, so callers test the set of live contexts before touching it again. eventNesting ties the
 * parts together: while it is above zero, AskParent holds back the live values of a table's form
 * and window clean-up is left to the outermost event. The process record shares the table bits,
 * the form event flag and the current context between windows.
 */
#include "forms/entry/ui/InputFormContext.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "debugger/LineBreaks.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/TableState.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/TableStructure.h"
#include "forms/entry/FormWindowEvents.h"
#include "forms/entry/ui/AExternalControlArray.h"
#include "forms/entry/ui/FormDialogToolkit.h"
#include "forms/entry/ui/FormFocusAndActions.h"
#include "forms/entry/ui/FormWindowEventHandler.h"
#include "forms/entry/ui/FormWindowGeometry.h"
#include "forms/entry/ui/ListRowRecords.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/VDBTableContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "forms/runtime/ui/VFormScroller.h"
#include "language/commands/FormObjectRefs.h"
#include "language/commands/ui/FormChoiceCommands.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodFrame.h"
#include "language/core/MethodResources.h"
#include "language/core/StructureLookups.h"
#include "language/core/TableFormRefs.h"
#include "language/ui/ProcessWindowStack.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessTable.h"
#include "shell/TaskUser.h"
#include "shell/ui/WindowUpdates.h"

namespace forms {

namespace {

// Every input context alive: a method run inside one of its events may end
// the process or close the window, and whoever raised the event must then
// find out before touching it again.
std::set<const saisierec*>& LiveContexts() {
  // A function-local static is built on first use, so a context created during program start-up
  // still finds the set ready.
  static std::set<const saisierec*> live;
  return live;
}

// The 256 table bits fill 32 bytes from the last byte backwards. Table 10 is in byte 31 - 10 / 8 =
// 30, at bit 10 % 8 = 2. A number outside 0 to 255 answers false instead of reading beyond the
// array.
bool TableBit(const shell::taskuser* process, SInt32 table) {
  if (process == nullptr || table < 0 || table > 255) return false;
  return (process->inputTableBits[31 - table / 8] >> (table % 8) & 1) != 0;
}

// Must use the same byte and bit mapping as TableBit: for table 10 the mask is 1 << 2 = 4 in byte
// 30, and the other seven tables in that byte keep their bits. Without a process or with a number
// out of range it does nothing.
void SetTableBit(shell::taskuser* process, SInt32 table, bool on) {
  if (process == nullptr || table < 0 || table > 255) return;
  UInt8& byte = process->inputTableBits[31 - table / 8];
  const UInt8 bit = UInt8(1u << (table % 8));
  byte = on ? UInt8(byte | bit) : UInt8(byte & ~bit);
}

// The window's port current and the clip opened to the whole plane for a
// method run; both restored on leaving.
class MethodDrawingScope {
 public:
  explicit MethodDrawingScope(WindowRef window) {
    GetPort(&savedPort_);
    // clip_ stays null when there is no valid window, and the destructor takes that as the sign
    // that no clip was changed. The port is saved and restored either way.
    if (window != nullptr && IsValidWindowPtr(window)) {
      SetPortWindowPort(window);
      clip_ = NewRgn();
      GetClip(clip_);
      const Rect wide{-32767, -32767, 32767, 32767};
      ClipRect(&wide);
    }
  }
  ~MethodDrawingScope() {
    // SetClip works on the current port, so the clip goes back before SetPort switches to the
    // saved one.
    if (clip_ != nullptr) {
      SetClip(clip_);
      DisposeRgn(clip_);
    }
    SetPort(savedPort_);
  }
  MethodDrawingScope(const MethodDrawingScope&) = delete;
  MethodDrawingScope& operator=(const MethodDrawingScope&) = delete;
  // The window went away under a method: nothing of it may be restored.
  void Forget() {
    // The saved region belongs to this scope, not to the window, so it is still disposed. Setting
    // clip_ to null then keeps the destructor from restoring it or disposing it twice; the saved
    // port is still set back.
    if (clip_ != nullptr) DisposeRgn(clip_);
    clip_ = nullptr;
  }

 private:
  GrafPtr savedPort_ = nullptr;
  RgnHandle clip_ = nullptr;
};

// The process runs a form event for the span of the scope (the entry
// commands refuse outside one).
class InFormEvent {
 public:
  InFormEvent() : process_(shell::CurrentProcessRecord()) {
    if (process_ != nullptr) {
      // Scopes may nest: an inner one saves 1 and puts 1 back, and the outermost puts back the
      // value from before the first event.
      saved_ = process_->inFormEvent;
      process_->inFormEvent = 1;
    }
  }
  ~InFormEvent() {
    // A method may have ended the process meanwhile, so the old value is written back only while
    // the same record is still the current one.
    if (process_ != nullptr && shell::CurrentProcessRecord() == process_)
      process_->inFormEvent = saved_;
  }
  InFormEvent(const InFormEvent&) = delete;
  InFormEvent& operator=(const InFormEvent&) = delete;

 private:
  shell::taskuser* process_;
  UInt8 saved_ = 0;
};

// After a method call: false when the context is gone or its window was
// closed under it (the process ended, a nested close). A context whose
// window went away is marked as a cancelled close that loaded nothing, so
// that no later step touches its objects.
bool StillUsable(saisierec* context) {
  // This test comes first because it looks up only the pointer's value; the lines below read the
  // context itself and need it to exist.
  if (!IsInputContextAlive(context)) return false;
  // A context that has no window is not treated as closed: a null windowRef skips the marking and
  // the answer is then just the live field.
  if (context->windowRef != nullptr && !IsValidWindowPtr(context->windowRef)) {
    context->windowRef = nullptr;
    context->live = 0;
    context->closeRequested = 1;
    context->cancelled = 1;
  }
  return context->live != 0;
}

// The form area spans the page's content until the window's size check
// fits it to the window; a page without content gets an empty area.
void SizeAreaToContent(saisierec* context) {
  // With scrollWidth 500 and areaLeft 20 the area is 480 wide; with scrollWidth 0 the difference
  // of -20 becomes 0, so the area never gets a negative size.
  context->SetAreaWidth(SInt16(std::max<SInt32>(0, context->scrollWidth - context->areaLeft)));
  context->SetAreaHeight(SInt16(std::max<SInt32>(0, context->scrollHeight - context->areaTop)));
}

// Runs a project method for an event, with the given form context as its object context. A method
// that cannot be loaded is passed over silently. The loaded lines belong to this function and are
// disposed after the call.
void RunProjectMethod(SInt16 methodId, VFormContext* objectContext, UInt8 event) {
  SInt16 lines = 0;
  Handle code = language::LoadMethodResource(methodId, &lines, nullptr);
  if (code == nullptr) return;
  shell::taskuser* process = shell::CurrentProcessRecord();
  // The called method starts without a self reference, and the earlier one is put back so that a
  // method further out finds its own again.
  void* savedSelf = process != nullptr ? process->selfReference : nullptr;
  if (process != nullptr) process->selfReference = nullptr;
  language::CallObjectMethod(code, lines, static_cast<VObject*>(objectContext), event, -1, nullptr,
                             methodId);
  if (process != nullptr) process->selfReference = savedSelf;
  language::DisposeMethodLines(code);
}

}  // namespace

// VFormContext is a virtual base, so its initializer here counts only when a saisierec itself is
// created; a class derived from it must construct VFormContext in its own constructor.
saisierec::saisierec(TableStructure* table) : VFormContext(table, false) {
  LiveContexts().insert(this);
  InitInputFormContext(this);
}

// Setting formDialog is what makes IsProgramDialog true, which keeps this context away from the
// table bits, the record position and the transaction mark.
saisierec::saisierec(FormDialogRecord* dialog) : VFormContext(nullptr, false) {
  LiveContexts().insert(this);
  InitInputFormContext(this);
  formDialog = dialog;
}

saisierec::~saisierec() {
  // A list row's record window still open goes with the window it borrowed.
  if (rowContext != nullptr && IsInputContextAlive(rowContext)) delete rowContext;
  // The row context is deleted only if it is still in the live set, since it may already have been
  // deleted elsewhere. This happens while the present context is still registered and whole.
  rowContext = nullptr;
  LiveContexts().erase(this);
  shell::taskuser* process = shell::CurrentProcessRecord();
  // The process may point at another input context, which must stay; only a pointer to this one is
  // cleared, so that CurrentInputFormContext cannot return a deleted object.
  if (process != nullptr && process->currentInputFormContext == this)
    process->currentInputFormContext = nullptr;
  if (undoText != nullptr) DisposeHandle(undoText);
  undoText = nullptr;
  delete slides;
  slides = nullptr;
  if (pendingFocus != nullptr) pendingFocus->Release();
  DeleteExternalControls(this);
  pendingFocus = nullptr;
}

FormDialogRecord* saisierec::GetFormDialog() { return formDialog; }

// Asks the virtual GetFormDialog first, then looks for the dialog flag that only an input context
// has. The cast has to be dynamic because VFormContext is a virtual base, from which static_cast
// cannot go down.
bool ContextRunsAsDialog(VFormContext* context) {
  if (context == nullptr) return false;
  if (context->GetFormDialog() != nullptr) return true;
  const auto* input = dynamic_cast<const saisierec*>(context);
  return input != nullptr && input->RunsAsDialog();
}

// LockOwnerWindowUpdates(false) starts the hold on window updates and the call with true ends it;
// the same pairing is used in the functions below.
void saisierec::Draw(RgnHandle area) {
  LockOwnerWindowUpdates(false);
  VFormContext::DrawForm(area);
  LockOwnerWindowUpdates(true);
}

// The order matters: the parent's answer comes before the program dialog test, so a dialog too
// answers true when the parent does, but it ignores its own event nesting, update holds and window
// stack.
bool saisierec::AskParent() {
  if (VFormContext::AskParent()) return true;
  if (IsProgramDialog()) return false;
  if (eventNesting != 0) return true;
  const shell::ProcessEntry* running = shell::GetProcessEntry(shell::GetCurrentProcessNumber());
  if (shell::WindowUpdates().globalHolds != 0 || (running != nullptr && running->updateHolds != 0))
    return true;
  const SInt16 depth = language::ProcessWindowStackCount();
  // The entry at index depth is the top one: with three windows on the stack, entry 3 is read. An
  // empty stack or an entry that cannot be read counts as no other window on top.
  if (depth > 0) {
    language::WindowStackEntry top;
    if (language::GetProcessWindowStackEntry(depth, &top) && top.window != windowRef) return true;
  }
  return false;
}

void saisierec::Scrolled(SInt32 dx, SInt32 dy, bool redrawNow) {
  VFormContext::Scrolled(dx, dy, redrawNow);
}

void saisierec::DrawForm(RgnHandle area) { VFormContext::DrawForm(area); }

void saisierec::MarkControlsDirty() {
  buttonsDirty = 1;
  menusDirty = 1;
}

// The forms:: qualifier is needed here and in the wrappers below: the member of the same name
// hides the free function, and the call would not compile without it.
void saisierec::ClearUndoText() { forms::ClearUndoText(this); }

// The object is not looked at: the change bits are cleared for the whole current record, not for
// one field.
void saisierec::ClearEventChangeMarks(VFormObject*) { ClearModifiedMarks(nullptr, nullptr, this); }

bool saisierec::MoveFocusToObject(VFormObject* object, SInt32 reason) {
  return forms::MoveFocusToObject(this, object, reason);
}

SInt32 saisierec::RunObjectAndFormEvent(SInt32 event, VFormObject* object,
                                        VFormContext* subformContext, bool refresh) {
  return forms::RunObjectAndFormEvent(this, event, 0, object, subformContext, refresh);
}

// No list row opens in this window yet (list forms come with their own
// context): nothing ends, nothing refuses.
bool saisierec::EndOpenRowForSplitter() { return true; }

// Counts instead of setting a flag, so nested starts need as many ends. While the count is not
// zero, RegisterSplitterMove drops the moves it is given.
void saisierec::SplitterTracking(bool end) {
  if (end)
    --splitterTracking;
  else
    ++splitterTracking;
}

// The event's method may delete this context, so nothing may follow the call.
void saisierec::RunSplitterClick(VFormObject* splitter) {
  (void)forms::RunObjectAndFormEvent(this, 4, 0, splitter, nullptr, true);
}

// Most starting values come from the field initializers in the class; only those that depend on
// the table or the process are set here. Without a table the number falls back to 1.
saisierec* InitInputFormContext(saisierec* context) {
  context->tableNumber = context->table != nullptr ? context->table->TableNumber() : 1;
  context->endingAtCreation = IsProcessEndingForForms() ? 1 : 0;
  return context;
}

// Compares the pointer with the registered ones and never follows it, so it may be asked about a
// context that has been deleted.
bool IsInputContextAlive(const saisierec* context) {
  return context != nullptr && LiveContexts().count(context) != 0;
}

// Decides first who wants the event, then runs the project method, the object's method, the
// subform's trigger and form method, and the form's trigger and form method, in that order. usable
// is worked out again after each call, and once it is false the remaining calls are skipped. The
// closing steps then depend on whether the context still exists and still has its window.
SInt32 RunObjectAndFormEvent(saisierec* context, SInt32 code, SInt16 methodId, VFormObject* object,
                             VFormContext* subformContext, bool refresh) {
  // Only the low byte is the event: code 260 is 0x104 and gives event 4.
  const UInt8 e = UInt8(code & 0xFF);
  // Each test gets its own copy of the event through a pointer and may change it, so the form's
  // and the subform's methods can receive different codes for one event.
  UInt8 formCode = e, subformCode = e, objectCode = e;
  const bool f = context->form != nullptr && TestObjectEventMask(context->form, e, &formCode);
  const bool s = subformContext != nullptr && subformContext->form != nullptr &&
                 TestObjectEventMask(subformContext->form, e, &subformCode);
  const bool o = object != nullptr && object->IsEventEnabled(e, &objectCode);
  if (!f && !s && !o && methodId == 0) {
    // A program dialog still learns which object the event was for: a
    // button without a method ends the dialog's step all the same.
    if (context->formDialog != nullptr) ReportFormEventToDialog(context, e, object);
    return 0;
  }

  SInt32 result = 0;
  MethodDrawingScope drawing(context->windowRef);
  shell::taskuser* process = shell::CurrentProcessRecord();
  if (process != nullptr) process->lastShownFormError = 0;
  // Refusals are cleared before the methods run, so what RequestEntryForRunningMethod has recorded
  // afterwards belongs to this event or one raised inside it.
  context->rejected = 0;
  context->rejectedTable = 0;
  context->rejectedField = 0;
  if (refresh) context->focusAtEventStart = context->focusObject;
  // While this is above zero, RequestEntryForRunningMethod accepts refusals and AskParent makes a
  // table's form show its cached values.
  ++context->eventNesting;
  InFormEvent inEvent;

  // Each step may close the window or end the process: nothing of the
  // context is touched once that happened.
  bool usable = true;
  if (methodId != 0) {
    RunProjectMethod(methodId, subformContext != nullptr ? subformContext : context, e);
    usable = StillUsable(context);
  }
  if (usable && o) {
    result = object->RunObjectMethod(e);
    usable = StillUsable(context);
  }
  if (usable && s) {
    // The trigger runs before the form method, and a context in list mode gets no trigger. The
    // check between the two matters because the trigger can already close the window.
    if (!subformContext->listMode) subformContext->RunTableTrigger(subformCode, -1, nullptr);
    usable = StillUsable(context);
    if (usable) {
      subformContext->RunFormMethod(subformCode, -1, nullptr);
      usable = StillUsable(context);
    }
  }
  if (usable && f) {
    if (!context->listMode) context->RunTableTrigger(formCode, -1, nullptr);
    usable = StillUsable(context);
    // An outside call reaches the subforms' form methods before the form's.
    if (usable && e == 10) {
      context->RunSubformFormMethods(e);
      usable = StillUsable(context);
    }
    if (usable) {
      context->RunFormMethod(formCode, -1, nullptr);
      usable = StillUsable(context);
    }
  }
  // Only a deleted context leaves here, where not even its nesting count may be written. One that
  // merely lost its window still exists and goes on, so that its count comes down again.
  if (!IsInputContextAlive(context)) {
    drawing.Forget();
    return result;
  }
  if (process != nullptr && process->lastShownFormError == -1000) process->lastShownFormError = 0;
  debugger::DismissDebugWindow();
  // Only the outermost event may unwind, since a nested one would close windows that the outer
  // method still uses. With windowStackDepth 2 the stack may hold 3 entries; if it holds 5, the
  // upper two go.
  if (context->eventNesting == 1) {
    if (language::ProcessWindowStackCount() > context->windowStackDepth + 1)
      language::UnwindProcessWindowStack(SInt16(context->windowStackDepth + 1));
    // The flag is cleared before the release, so the hold taken during the event is given back
    // only once.
    if (context->updateHoldTaken && usable) {
      context->updateHoldTaken = 0;
      context->LockOwnerWindowUpdates(true);
    }
  }
  // The count must fall before the refresh below: RefreshFormValues does nothing while AskParent
  // is true, and for a table's form a raised count makes it true. A nested event therefore leaves
  // the refresh to the outermost one.
  --context->eventNesting;
  if (refresh && usable) {
    if (context->suspended)
      ResumeFormWindowContext(context);
    else
      CheckRecordPosition(context, false);
    RefreshFormValues(context);
  }
  // StillUsable sets windowRef to null when the window has gone, and there is then no port whose
  // clip could be restored.
  if (context->windowRef == nullptr) drawing.Forget();
  if (context->formDialog != nullptr && IsInputContextAlive(context))
    ReportFormEventToDialog(context, e, object);
  return result;
}

// Installs the window procedures, finds and loads the form, marks the table as in entry, builds
// the controls, raises event 1 and then sets size, focus and values. If no form loads, the context
// is left as a cancelled close, and CloseFormInWindow must still be called to take the procedures
// off the window.
void OpenFormInWindow(saisierec* context) {
  shell::taskuser* process = shell::CurrentProcessRecord();
  debugger::DismissDebugWindow();
  if (context->windowRef == nullptr && context->window != nullptr)
    context->windowRef = context->window->GetWindowRef();
  WindowRef window = context->windowRef;
  if (window != nullptr) {
    // The replaced procedures and their data are kept in the context, because CloseFormInWindow
    // puts exactly these back.
    shell::SetWindowUpdateProc(window, FormWindowUpdateProc, context, &context->previousUpdateProc,
                               &context->previousUpdateData);
    shell::SetWindowEventProc(window, FormWindowEventProc, context, &context->previousEventProc,
                              &context->previousEventData);
    context->previousWindowValue = shell::SetWindowAttachedObject(context, window);
  }
  context->LockOwnerWindowUpdates(false);
  if (!context->IsProgramDialog()) {
    context->transactionAtOpen = process != nullptr && process->inTransaction ? 1 : 0;
    if (context->tableContext != nullptr)
      context->lastRecordPosition = SInt16(context->tableContext->GetCurrentRow());
  }

  // A context that was already given its form and page objects skips the lookup in the table's
  // form list.
  bool loaded = context->HasForm() && context->pageObjects != nullptr;
  bool denied = false;
  if (!context->HasForm() && context->table != nullptr) {
    const std::vector<UInt8>& list = context->table->formList;
    // Without a position, the table's current input form (a list's current
    // output form) of the process. A subtable keeps no current form: its
    // subrecords open in the first form of its list.
    if (context->formIndex == 0 && !context->subrecords)
      if (TableState* state = GetTableState(SInt16(context->tableNumber)))
        context->formIndex =
            language::GetTableFormIndex(context->listMode ? language::TableOutputForm(*state)
                                                          : language::TableInputForm(*state));
    // Form positions count from 1, so 0 means none was chosen and 1 is the first form of the list.
    if (context->formIndex == 0 && context->subrecords) context->formIndex = 1;
    const UInt8* entry =
        language::FormListEntryAt(list.data(), SInt32(list.size()), context->formIndex);
    if (entry != nullptr) {
      // Only a refused form is reported to the user further down; a position without an entry
      // cancels the opening without a message from here.
      if (!CurrentUserBelongsToGroup(language::FormEntryAccessGroup(entry))) {
        denied = true;
      } else {
        language::TableFormRef ref;
        ref.formId = language::FormEntryId(entry);
        // The entry begins with a Pascal string, whose first byte is its length. A name of 5
        // characters copies 6 bytes; a longer one is cut at the size of ref.name, and the length
        // byte is then limited to 31 to match.
        std::memcpy(ref.name, entry, std::min<size_t>(size_t(entry[0]) + 1, sizeof(ref.name)));
        ref.name[0] = std::min<UInt8>(entry[0], 31);
        loaded = context->LoadForm(&ref, true);
      }
    }
  }
  if (!loaded) {
    if (denied) shell::ReportFormError(language::commands::kErrFormRefused, context->formName);
    // With live at 0, closing skips event 24 and the form's own clean-up, but still restores the
    // window.
    context->live = 0;
    context->closeRequested = 1;
    context->cancelled = 1;
    context->LockOwnerWindowUpdates(true);
    return;
  }

  if (context->IsProgramDialog()) {
    context->menuBar = 0;
    context->tableWasOpen = 1;
  } else {
    // Remembers whether another window already had the table in entry. If a first window set the
    // bit for table 3, a second one finds 1 here, and its closing leaves the bit for the first.
    context->tableWasOpen = TableBit(process, context->tableNumber) ? 1 : 0;
    SetTableBit(process, context->tableNumber, true);
  }
  if (context->currentPage != context->firstPage) context->SetCurrentPage(context->firstPage);
  context->UpdateFormScrollLimits(true);
  context->SetScrollH(0, false, false);
  context->SetScrollV(0, false, false);
  SizeAreaToContent(context);
  if (context->withScrollBars) context->MakeScrollBars(true);
  RelabelDialogButtons(context);
  context->ResetObjects();
  context->InitPluginAreas(false);
  OpenExternalControls(context);
  LoadPageObjects(context, 0);
  // The buttons start in step with what the actions may do.
  {
    UInt8 list[kActionEnableListSize];
    BuildActionEnableList(context, list);
    (void)ApplyActionEnableList(context, list);
  }

  if (!context->queryMode) {
    // The depth is taken before any method can open a window, as it is the mark to unwind to.
    // Raising eventNesting by hand makes an event run inside count as nested, so the unwinding is
    // done here.
    context->windowStackDepth = language::ProcessWindowStackCount();
    ++context->eventNesting;
    context->DispatchFormEvent(1, false);
    if (!IsInputContextAlive(context)) return;
    --context->eventNesting;
    if (language::ProcessWindowStackCount() > context->windowStackDepth + 1)
      language::UnwindProcessWindowStack(SInt16(context->windowStackDepth + 1));
    if (!StillUsable(context)) return;
    // Methods run for event 1 may have changed the form, so the scroll limits and the area are
    // worked out a second time.
    context->UpdateFormScrollLimits(false);
  }
  SizeAreaToContent(context);
  if (context->scroller != nullptr) context->scroller->Relayout();
  CheckFormWindowSize(context, false, true);
  // When a page change is waiting, focus is not set now, as it would land on the page about to be
  // left.
  if (context->pendingPage <= 0) SetInitialFocus(context, nullptr);
  UpdateWindowActivatable(context);
  RefreshFormValues(context);
  if (context->windowRef != nullptr) {
    // The whole port is marked for update, so the form is drawn completely once the hold ends.
    Rect port;
    GetWindowPortBounds(context->windowRef, &port);
    shell::AddWindowUpdateRect(context->windowRef, &port);
  }
  context->LockOwnerWindowUpdates(true);
}

// Undoes OpenFormInWindow. Steps that touch the form's objects need live to be set; restoring the
// window procedures needs only a window that still exists, so it also serves an opening that
// failed.
void CloseFormInWindow(saisierec* context) {
  shell::taskuser* process = shell::CurrentProcessRecord();
  if (context->live && context->rowContext != nullptr) {
    (void)CloseListRowRecord(context);
    if (!IsInputContextAlive(context)) return;
  }
  context->LockOwnerWindowUpdates(false);
  if (context->live) {
    ++context->eventNesting;
    context->DispatchFormEvent(24, false);
    if (!IsInputContextAlive(context)) return;
    // StillUsable is called next for its effect, not its answer: if event 24 closed the window, it
    // sets live to 0 and the steps below skip the form's objects.
    --context->eventNesting;
    (void)StillUsable(context);
  }
  context->focusAtEventStart = nullptr;
  // A failed opening leaves live at 0 and has not set the bit; testing live keeps it from clearing
  // the mark of another window on the same table.
  if (!context->IsProgramDialog() && !context->tableWasOpen && context->live)
    SetTableBit(process, context->tableNumber, false);
  if (context->live) {
    context->menuBar = 0;
    ClearUndoText(context);
    // The object gives up the focus while focusObject still names it; the field is cleared only
    // afterwards.
    if (context->focusObject != nullptr)
      if (VFormObject* focused = VFormObject::OfRecord(context->focusObject))
        (void)focused->ReleaseFocus(false, true);
    context->focusObject = nullptr;
    context->NotifyPluginAreasClosing(context->cancelled != 0);
    context->DeinitPluginAreas(2);
    DeleteExternalControls(context);
    context->SetScroller(nullptr);
  }
  if (context->windowRef != nullptr && IsValidWindowPtr(context->windowRef)) {
    (void)shell::SetWindowAttachedObject(context->previousWindowValue, context->windowRef);
    shell::SetWindowUpdateProc(context->windowRef, context->previousUpdateProc,
                               context->previousUpdateData, nullptr, nullptr);
    shell::SetWindowEventProc(context->windowRef, context->previousEventProc,
                              context->previousEventData, nullptr, nullptr);
  }
  context->timerPeriod = 0;
  delete context->slides;
  // Set to null because the destructor deletes slides as well.
  context->slides = nullptr;
  context->menusDirty = 0;
  context->buttonsDirty = 0;
  context->hoveredObject = nullptr;
  context->LockOwnerWindowUpdates(true);
}

// Starts a record in a window that is already open: drops what the previous record left behind,
// marks the table, then raises event 1 and refreshes. It loads no form and installs no procedures.
void BeginRecordEntry(saisierec* context) {
  shell::taskuser* process = shell::CurrentProcessRecord();
  context->LockOwnerWindowUpdates(false);
  context->pendingKeystroke.pending = 0;
  context->pendingKeystroke.running = 0;
  context->focusAtEventStart = nullptr;
  context->undoValid = 0;
  debugger::DismissDebugWindow();
  if (!context->IsProgramDialog()) {
    context->tableWasOpen = TableBit(process, context->tableNumber) ? 1 : 0;
    SetTableBit(process, context->tableNumber, true);
  }
  // The same context serves one record after another, so a close request from the last one must
  // not end the new one.
  context->closeRequested = 0;
  context->cancelled = 0;
  context->rowBusy = 0;
  context->rowOpenWithoutData = 0;
  // A list keeps its scroll position; a single record starts at the top left.
  if (!context->listMode) {
    context->SetScrollH(0, false, false);
    context->SetScrollV(0, false, false);
  }
  context->ResetObjects();
  context->windowStackDepth = language::ProcessWindowStackCount();
  ++context->eventNesting;
  context->DispatchFormEvent(1, false);
  if (!IsInputContextAlive(context)) return;
  --context->eventNesting;
  context->LockOwnerWindowUpdates(true);
  if (language::ProcessWindowStackCount() > context->windowStackDepth + 1)
    language::UnwindProcessWindowStack(SInt16(context->windowStackDepth + 1));
  // The window may have closed during event 1 although the context survived, so this second check
  // guards the refresh and the focus.
  if (!StillUsable(context)) return;
  RefreshFormValues(context);
  if (context->pendingPage <= 0) SetInitialFocus(context, nullptr);
  context->buttonsDirty = 1;
  context->menusDirty = 0;
}

// Counterpart of BeginRecordEntry: the window keeps its procedures, scroller and plug-in areas,
// which only CloseFormInWindow removes. Each step that can run methods is followed by a check, and
// the function stops once the context is gone.
void EndRecordEntry(saisierec* context) {
  // A list row's record shown in the window closes first.
  if (context->rowContext != nullptr) {
    EventRecord unload{};
    unload.what = kFormEventUnloadRecord;
    ForwardEventToRowWindow(context, &unload);
    if (!IsInputContextAlive(context)) return;
  }
  // Here the focus is released before event 24, while CloseFormInWindow does it afterwards, so
  // methods run for this event find the object already released.
  if (context->focusObject != nullptr)
    if (VFormObject* focused = VFormObject::OfRecord(context->focusObject))
      (void)focused->ReleaseFocus(false, true);
  ++context->eventNesting;
  context->DispatchFormEvent(24, false);
  if (!IsInputContextAlive(context)) return;
  --context->eventNesting;
  if (!StillUsable(context)) return;
  if (!context->IsProgramDialog() && !context->tableWasOpen)
    SetTableBit(shell::CurrentProcessRecord(), context->tableNumber, false);
  ClearUndoText(context);
  context->menusDirty = 0;
  context->buttonsDirty = 0;
}

void RefreshFormValues(saisierec* context) {
  if (context->AskParent() || context->form == nullptr || context->pageObjects == nullptr) return;
  for (VFormObjectIterator it(context); it.Current() != nullptr; it.Next()) {
    VFormObject* object = VFormObject::OfRecord(it.Current());
    if (object == nullptr) continue;
    // Page 0 is shown together with every other page: with currentPage 2, the objects of pages 0
    // and 2 are refreshed and the rest skipped.
    if (it.Page() != 0 && it.Page() != context->currentPage) continue;
    (void)object->RefreshContent(false);
  }
  UpdateWindowActivatable(context);
}

void UpdateWindowActivatable(saisierec* context) {
  if (context->listMode || context->windowRef == nullptr) return;
  if (context->windowRef == shell::GetModalWindow()) return;
  shell::WindowListEntry* entry = nullptr;
  if (!shell::GetWindowListEntry(context->windowRef, &entry, false) || entry == nullptr) return;
  if (entry->layer != 2 && entry->layer != 3) return;
  // One object on page 0 or the current page that accepts focus is enough, and the loop stops
  // there. If none does, the window is made non-activatable.
  bool takes = false;
  for (VFormObjectIterator it(context); it.Current() != nullptr && !takes; it.Next()) {
    if (it.Page() != 0 && it.Page() != context->currentPage) continue;
    if (VFormObject* object = VFormObject::OfRecord(it.Current()))
      takes = object->AcceptsFocusAt(1, -1);
  }
  shell::SetWindowActivatable(context->windowRef, takes);
}

void RefreshAfterChange(saisierec* context) {
  // Marks are cleared for a table's form only, as a program dialog has no record behind it.
  if (!context->IsProgramDialog()) ClearModifiedMarks(nullptr, nullptr, context);
  RefreshFormValues(context);
}

// With finish it also does the clean-up of an outermost event, dismissing the debug window and
// unwinding the stack; without it, only the row position is noted and the controls are marked for
// recomputing.
void CheckRecordPosition(saisierec* context, bool finish) {
  if (finish) {
    debugger::DismissDebugWindow();
    if (language::ProcessWindowStackCount() > context->windowStackDepth + 1)
      language::UnwindProcessWindowStack(SInt16(context->windowStackDepth + 1));
  }
  if (!context->IsProgramDialog() && context->tableContext != nullptr)
    context->lastRecordPosition = SInt16(context->tableContext->GetCurrentRow());
  context->menusDirty = 1;
  context->buttonsDirty = 1;
}

// A frame that leads to no input context falls through to the process's current one, so the result
// can still be null. The frame holds a pointer to a VObject, so it is cast to that type first and
// only then dynamically to VFormContext.
saisierec* GetTargetFormContext(saisierec* context) {
  if (context != nullptr) return context;
  // A method run for a form records the form's context (a VObject) in its
  // frame.
  if (const language::MethodFrame* frame = language::CurrentMethodFrame())
    if (frame->targetFormContext != nullptr)
      if (auto* form = dynamic_cast<VFormContext*>(static_cast<VObject*>(frame->targetFormContext)))
        if (saisierec* input = form->GetEnclosingInputContext()) return input;
  return CurrentInputFormContext();
}

// Only records the refusal on the context; the code that raised the event has to read it. Outside
// an event it answers false and records nothing. Of several refused fields, the last one stays.
bool RequestEntryForRunningMethod(SInt16 table, SInt16 field) {
  saisierec* context = GetTargetFormContext(nullptr);
  if (context == nullptr || context->eventNesting == 0) return false;
  if (field == 0) {
    context->rejected = 1;
  } else {
    context->rejectedTable = table;
    context->rejectedField = field;
  }
  return true;
}

// HandToHand replaces copy with a new handle, so the caller keeps its own text. The old undo text
// goes first: a null text or a failed copy leaves no undo at all, and the handle passed in must
// not be the context's own undoText.
void SaveUndoText(saisierec* context, Handle text) {
  ClearUndoText(context);
  if (text == nullptr) return;
  Handle copy = text;
  if (HandToHand(&copy) != noErr) return;
  context->undoText = copy;
  context->undoValid = 1;
}

void ClearUndoText(saisierec* context) {
  if (context->undoText != nullptr) DisposeHandle(context->undoText);
  context->undoText = nullptr;
  context->undoValid = 0;
}

// Changes only the mark; the text itself stays until ClearUndoText or the next SaveUndoText.
void SetUndoValid(saisierec* context, bool valid) { context->undoValid = valid ? 1 : 0; }

void RememberEventStartFocus(saisierec* context) {
  context->focusAtEventStart = context->focusObject;
}

SInt32 GetIdleWaitTicks(const saisierec* context) {
  return IdleWaitTicksForPeriod(context->timerPeriod);
}

// Works from the context's own table context and clears the change bits of its current record;
// without a context, a table context or a current record nothing happens.
void ClearModifiedMarks(TableStructure*, Handle, saisierec* context) {
  if (context == nullptr || context->tableContext == nullptr) return;
  if (RecordBuffer* current = context->tableContext->GetCurrentRecord())
    ClearFieldChangeBits(*context->tableContext->GetTable(), *current);
}

void RegisterSplitterMove(saisierec* context, Handle record, SInt32 value) {
  // Moves reported during a drag are dropped, not queued. The array is made for the first move
  // that counts and belongs to the context, which frees it on closing or in its destructor.
  if (context->splitterTracking != 0) return;
  if (context->slides == nullptr) context->slides = new ASlidesArray;
  context->slides->Register(record, value);
}

saisierec* CurrentInputFormContext() {
  shell::taskuser* process = shell::CurrentProcessRecord();
  return process != nullptr ? static_cast<saisierec*>(process->currentInputFormContext) : nullptr;
}

// -- the tables in entry (subform lists) --
bool IsTableInEntry(SInt32 table) { return TableBit(shell::CurrentProcessRecord(), table); }

}  // namespace forms
