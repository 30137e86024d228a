// The enable list of a data-entry window: which standard actions its state
// allows (pages, records of the selection, the edit commands on the focused
// object), kept in step on the process's standard menu items and on the
// form's buttons.
#include "engine/data/records/RecordBuffer.h"
#include "engine/structure/SecurityManager.h"
#include "forms/entry/ui/FormFocusAndActions.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/entry/ui/VFormObject_Control.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/VDBTableContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "language/core/LangValue.h"
#include "shell/ui/Q7MenuBar.h"
#include "shell/ui/WindowList.h"

namespace forms {

namespace {

constexpr SInt32 kNewRecordNumber = -3;

UInt8 Flag(bool on) { return on ? 1 : 0; }

}  // namespace

void BuildActionEnableList(saisierec* context, UInt8 list[kActionEnableListSize]) {
  // Entries not set below stay unchanged, and ApplyActionEnableList leaves their buttons as they
  // are; a program dialog thus keeps its record actions untouched.
  for (SInt32 i = 0; i < kActionEnableListSize; ++i) list[i] = kActionStateUnchanged;
  const bool listForm = context->listMode != 0;
  const SInt32 pages = context->form != nullptr ? FormRecord::pageCount::Get(context->form) : 0;
  const SInt32 page = context->currentPage;
  // Page 1 of 3 allows next and last but not previous and first, page 3 the reverse. Without a
  // form the count is 0, so next and last are off.
  list[kActionNextPage] = list[kActionLastPage] = Flag(!listForm && page < pages);
  list[kActionPreviousPage] = list[kActionFirstPage] = Flag(!listForm && page >= 2);
  if (!context->IsProgramDialog()) {
    VDBTableContext* table = context->tableContext;
    RecordBuffer* current = table != nullptr ? table->GetCurrentRecord() : nullptr;
    // A record counts as new by the context's number or by its own state; either is enough.
    const bool newRecord =
        context->recordNumber == kNewRecordNumber || (current != nullptr && current->IsNew());
    // Moving and deleting share these four bars; with any of them up, the table is not asked for
    // its neighbouring rows.
    const bool noMoves = listForm || context->queryMode || context->noRecordChecks || newRecord;
    const bool next = !noMoves && table != nullptr && table->HasNextRow();
    const bool previous = !noMoves && table != nullptr && table->HasPreviousRow();
    list[kActionAcceptNext] = list[kActionAcceptLast] = Flag(next);
    list[kActionAcceptPrevious] = list[kActionAcceptFirst] = Flag(previous);
    list[kActionDeleteRecord] = Flag(!noMoves && context->entryAllowed);
    // No subform list takes the focus yet: its actions have nothing to act on.
    for (SInt16 a : {kActionEditSubrecord, kActionDeleteSubrecords, kActionAddSubrecord,
                     kActionAddSubrecordInWindow, kActionEnterRow, kActionDisplaySubrecord,
                     kActionAddRowInList})
      list[a] = 0;
  }
  list[24] = Flag(CurrentUserHasDesignAccess() && !CodeRunnerActive());
  list[kActionServerWindow] = 1;
  list[26] = 1;
  list[kActionShowClipboard] = 1;
  // The edit commands are judged only while this window is the front modal one; otherwise their
  // entries stay unchanged. They are all cleared first, so without a focused object to answer for
  // them they stay off.
  if (context->windowRef != nullptr && shell::GetFrontModalWindow() == context->windowRef) {
    for (SInt16 a : {kActionUndo, kActionRedo, kActionCut, kActionCopy, kActionPaste, kActionClear,
                     kActionSelectAll})
      list[a] = 0;
    if (VFormObject* focused = GetFocusedNonSubformObject(context)) {
      FormEditMenuState state;
      focused->GetEditMenuState(state);
      list[kActionUndo] = Flag(state.canUndo);
      list[kActionRedo] = Flag(state.canRedo);
      list[kActionCut] = Flag(state.canCut);
      list[kActionCopy] = Flag(state.canCopy);
      list[kActionPaste] = Flag(state.canPaste);
      list[kActionClear] = Flag(state.canClear);
      list[kActionSelectAll] = Flag(state.canSelectAll);
    }
  }
}

bool ApplyActionEnableList(saisierec* context, const UInt8 list[kActionEnableListSize]) {
  bool changed = false;
  for (Handle r = context->pageObjects; r != nullptr; r = FormObjectRecord::next::GetHandle(r)) {
    auto* control = dynamic_cast<VFormObject_Control*>(VFormObject::OfRecord(r));
    if (control == nullptr) continue;
    const SInt32 action = control->GetStandardAction();
    // The action indexes the list, so zero, negative and too large numbers are passed over before
    // it is read.
    if (action <= 0 || action >= kActionEnableListSize) continue;
    const UInt8 wanted = list[action];
    if (wanted == kActionStateUnchanged) continue;
    const bool disabled = wanted == 0;
    // HasNoValue is true for a disabled button, so the two flags compare directly. A button
    // already in the wanted state is neither redrawn nor counted as changed.
    if (control->HasNoValue() == disabled) continue;
    control->SetVariableFlag(disabled ? 1 : 0);
    control->Invalidate(false);
    changed = true;
  }
  return changed;
}

void UpdateActionButtons(saisierec* context) {
  UInt8 list[kActionEnableListSize];
  BuildActionEnableList(context, list);
  // The form's values are refreshed only when at least one button changed state, so a call that
  // finds all of them in step costs no refresh.
  if (ApplyActionEnableList(context, list)) RefreshFormValues(context);
}

}  // namespace forms
