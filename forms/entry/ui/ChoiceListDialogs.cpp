/*
 * Runs two modal form dialogs, one that picks a text from a stored choice list and one that
 * changes such a list. Both load the stored list into a working copy, put its reference in a form
 * variable and step the toolkit's event loop with a shared callback that only raises flags on the
 * form context. The choice ends with the selected text, or disposes of its dialog and goes on to
 * the modifying one. There, each step that ends on a list button changes the working copy, and the
 * stored list is written only after the loop ends without a cancel.
 */
#include "forms/entry/ui/ChoiceListDialogs.h"

#include <cstring>

#include "forms/entry/ChoiceLists.h"
#include "forms/entry/FormWindowEvents.h"
#include "forms/entry/HListRows.h"
#include "forms/entry/HListSorting.h"
#include "forms/entry/ui/ApplicationFormsMode.h"
#include "forms/entry/ui/FormDialogToolkit.h"
#include "forms/entry/ui/FormDialogVariables.h"
#include "forms/entry/ui/HListEditing.h"
#include "forms/entry/ui/InputFormContext.h"
#include "platform/ui/Windows.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"
#include "shell/ui/WindowList.h"

namespace forms {

namespace {

constexpr UInt8 kTabCharacter = 9;
constexpr SInt32 kDoubleClickEvent = 13;
constexpr SInt32 kChooseWindowOption = 6;
constexpr SInt32 kEditWindowOption = 4;
// A new item's key; its button flags give it the open button.
constexpr SInt16 kNewChoiceItemKey = -1;

// Compares a length-prefixed name with a C string: the length byte must equal strlen, then the
// bytes must match. The cleared name {0} therefore matches none of the button names, and null
// matches nothing.
bool SameName(ConstStr255Param name, const char* wanted) {
  const size_t n = std::strlen(wanted);
  return name != nullptr && name[0] == n && std::memcmp(name + 1, wanted, n) == 0;
}

// Shortens by lowering the length byte only; a 100 byte text keeps its first 80 and the bytes
// behind them stay in the buffer.
void CutDialogText(Str255 text) {
  if (text[0] > kChoiceListDialogTextLength) text[0] = kChoiceListDialogTextLength;
}

// The dialogs' own list: long texts, attached sublists kept, outside the
// toolbox dialogs' button handling.
HListRecord* NewDialogList() {
  HListRecord* list = NewHList(255);
  if (list == nullptr) return nullptr;
  list->keepSublists = 1;
  list->dialogMode = 0;
  return list;
}

void ShowDialogList(FormDialogRecord* record, HListRecord* list) {
  SetFormDialogLong(record, kChoiceListVariable, HListReference(list));
}

// A new empty enterable item linked after `after` in its chain, or first
// in the list when `after` is none.
HListItemHandle NewItemAfter(HListRecord* list, HListItemHandle after) {
  const Str255 empty = {0};
  HListItemHandle item = nullptr;
  // With a following item the new one is linked before it: in A, B, inserting after A goes before
  // B, and inserting after none goes before A. Only inserting after B, the chain's end, takes the
  // append path.
  if (after == nullptr || (**after).next != nullptr) {
    HListItemHandle before = after == nullptr ? list->firstItem : (**after).next;
    item = NewHListItem(list, empty, kNewChoiceItemKey, 0, 0, nullptr, true, false, 0);
    if (item == nullptr) return nullptr;
    // An empty list has nothing to insert before, so the item becomes both its first and its last.
    if (before == nullptr) {
      list->firstItem = item;
      list->lastItem = item;
    } else if (!InsertHListItemBefore(list, before, item)) {
      // The item is not linked anywhere yet, so nothing else would release it.
      DisposeHListItems(list, item);
      return nullptr;
    }
  } else {
    // The last of its chain: appended to that chain.
    HListItemHandle parent = (**after).parent;
    // In a sublist `after` is itself the last item, so a local copy serves as the append's last
    // slot. The list's own lastItem belongs to the top level and must not be moved by an append
    // further down.
    HListItemHandle last = after;
    HListItemHandle* first = parent != nullptr ? &(**parent).firstChild : &list->firstItem;
    HListItemHandle* lastSlot = parent != nullptr ? &last : &list->lastItem;
    item = AppendHListItem(list, empty, kNewChoiceItemKey, 0, 0, nullptr, true, false, 0, first,
                           lastSlot);
    if (item == nullptr) return nullptr;
  }
  (**item).enterable = 1;
  // Makes the next UpdateHListIfDirty count the new row, which callers rely on before they select
  // it.
  MarkHListDirty(list);
  return item;
}

// The new item goes in, the list is shown again with the focus, and its
// editing starts.
void InsertAndEdit(FormDialogRecord* record, HListRecord* list, HListItemHandle after, SInt32 row) {
  // The caller works out `row` beforehand as the place the new item will have. It can be selected
  // only after the update, and editing starts last because it works on the selected row.
  if (NewItemAfter(list, after) == nullptr) return;
  (void)UpdateHListIfDirty(list);
  list->selectedRow = row;
  ShowDialogList(record, list);
  FocusFormDialogObject(record, kChoiceListVariable);
  BeginHListEdit(list);
}

// Steps the dialog with the callback until it closes, the process is asked
// to end (cancelled) or, when `stopAt` is given, a step ends on that name.
// True when it closed; *cancelled and *endedOn tell how.
bool StepDialog(FormDialogRecord* record, const char* stopAt, UInt8* cancelled, Str31 endedOn) {
  for (;;) {
    // Cleared before each step so that a name left by an earlier step can't be taken for this
    // one's.
    endedOn[0] = 0;
    // Closing is tested before the name, so a step that closes the dialog returns true whatever
    // object it ended on.
    if (RunFormDialog(record, endedOn, cancelled, ChoiceListDialogCallback)) return true;
    if (stopAt != nullptr && SameName(endedOn, stopAt)) return false;
    if (IsProcessEndingForForms()) {
      *cancelled = 1;
      return false;
    }
  }
}

}  // namespace

void ChoiceListDialogCallback(FormDialogRecord* dialog, EventRecord* event,
                              ConstStr255Param objectName, SInt32 formEvent, SInt32) {
  if (dialog == nullptr || dialog->formContext == nullptr) return;
  saisierec* context = dialog->formContext;
  // The character is the low byte of the message. Returning here keeps the same event from also
  // being judged as a double click.
  if (event != nullptr && event->what == keyDown &&
      UInt8(event->message & charCodeMask) == kTabCharacter) {
    context->closeRequested = 1;
    context->cancelled = 1;
    return;
  }
  // Leaves `cancelled` as it is, which is what makes this close an accepting one.
  if (formEvent == kDoubleClickEvent && SameName(objectName, kChoiceListVariable))
    context->closeRequested = 1;
}

bool ApplyChoiceListEditButton(FormDialogRecord* record, HListRecord* list,
                               ConstStr255Param objectName) {
  (void)UpdateHListIfDirty(list);
  if (SameName(objectName, kChoiceListInsertButton)) {
    // The edit is ended and the rows brought up to date before the selection is read, since the
    // row number and count below must describe the list with the edited text in it.
    EndFormDialogListEdit(record, list);
    (void)UpdateHListIfDirty(list);
    const SInt32 selected = list->selectedRow;
    // Row 1, no selection and a row past the end all insert at the top. Otherwise the new item
    // follows the row above the selection: with row 3 selected it goes after row 2 and becomes row
    // 3, pushing the old one down.
    if (selected < 2 || selected > list->rowCount)
      InsertAndEdit(record, list, nullptr, 1);
    else
      InsertAndEdit(record, list, GetHListRowItem(list, selected - 1), selected);
    return true;
  }
  if (SameName(objectName, kChoiceListSortButton)) {
    (void)SortHList(list, true);
    ShowDialogList(record, list);
    return true;
  }
  if (SameName(objectName, kChoiceListDeleteButton)) {
    EndFormDialogListEdit(record, list);
    (void)UpdateHListIfDirty(list);
    // Without a selected item nothing is deleted, but the button still counts as handled.
    if (HListItemHandle item = GetHListSelectedItem(list)) DeleteHListItem(list, item, false);
    ShowDialogList(record, list);
    return true;
  }
  if (SameName(objectName, kChoiceListAppendButton)) {
    EndFormDialogListEdit(record, list);
    (void)UpdateHListIfDirty(list);
    const SInt32 rows = list->rowCount;
    // With two rows the item follows row 2 and is edited as row 3; an empty list gives no
    // predecessor and row 1.
    InsertAndEdit(record, list, rows > 0 ? GetHListRowItem(list, rows) : nullptr, rows + 1);
    return true;
  }
  return false;
}

bool ChooseFromChoiceListDialog(SInt16 id, Str255 text) {
  text[0] = 0;
  Str255 name = {0};
  SInt16 listId = id;
  OSErr error = noErr;
  // The lookup supplies the title and proves the list exists before anything is allocated.
  if (GetChoiceListResource(name, &listId, &error) == nullptr) return false;
  shell::taskuser* process = shell::CurrentProcessRecord();
  const ApplicationFormsMode mode(process);
  FormDialogRecord* record = NewFormDialog(true);
  HListRecord* list = NewDialogList();
  // Either allocation may fail alone, so whichever succeeded is released.
  if (record == nullptr || list == nullptr) {
    if (list != nullptr) FreeHList(list);
    if (record != nullptr) DisposeFormDialog(record, false);
    return false;
  }
  SetFormDialogText(record, kChoiceListNameVariable, name);
  (void)LoadChoiceList(id, list, true);
  ShowDialogList(record, list);
  // Copied now because the list is already freed when this is tested again at the end.
  const bool modifiable = list->editable != 0;

  shell::SetNextWindowOption(kChooseWindowOption);
  bool chosen = false;
  bool modify = false;
  if (LoadFormDialog(kChooseChoiceListForm, &ZeroRect, kFormDialogModal, 0, 0, record, 0) !=
          nullptr &&
      !record->closed) {
    (void)SetFormDialogVariableFlag(record, kChooseChoiceListForm, 0);
    if (!modifiable) (void)SetFormDialogVariableFlag(record, kChoiceListModifyButton, 0);
    UInt8 cancelled = 0;
    Str31 endedOn = {0};
    const bool closed = StepDialog(record, kChoiceListModifyButton, &cancelled, endedOn);
    // Stopping because the process ends also leaves `closed` false, so the name and the cancel
    // flag are needed to tell the button from that case.
    modify = !closed && SameName(endedOn, kChoiceListModifyButton) && cancelled == 0;
    if (closed && cancelled == 0) {
      // Accepting without a selected row counts as no choice and gives an empty text.
      chosen = GetFormDialogListSelection(record, kChoiceListVariable, nullptr, nullptr, text);
      CutDialogText(text);
      if (!chosen) text[0] = 0;
    }
  }
  DisposeFormDialog(record, false);
  FreeHList(list);
  if (modify && modifiable) {
    // A copy, because the modifying dialog may set its id to -1. From here the result means that
    // the list was saved.
    SInt16 editId = id;
    return EditChoiceListDialog(&editId, text);
  }
  return chosen;
}

bool EditChoiceListDialog(SInt16* id, Str255 text) {
  text[0] = 0;
  Str255 name = {0};
  OSErr error = noErr;
  InitCursor();
  if (*id == -1 || GetChoiceListResource(name, id, &error) == nullptr) {
    *id = -1;
    return false;
  }
  GrafPtr savedPort = nullptr;
  GetPort(&savedPort);
  shell::taskuser* process = shell::CurrentProcessRecord();
  const ApplicationFormsMode mode(process);
  FormDialogRecord* record = NewFormDialog(true);
  HListRecord* list = NewDialogList();
  if (record == nullptr || list == nullptr) {
    if (list != nullptr) FreeHList(list);
    if (record != nullptr) DisposeFormDialog(record, false);
    return false;
  }
  (void)LoadChoiceList(*id, list, true);
  ShowDialogList(record, list);
  SetFormDialogText(record, kChoiceListNameVariable, name);
  shell::SetNextWindowOption(kEditWindowOption);
  bool saved = false;
  if (LoadFormDialog(kEditChoiceListForm, &ZeroRect, kFormDialogModal, 0, 0, record, 0) !=
          nullptr &&
      !record->closed) {
    // An empty list shows one empty row to start from.
    if (list->firstItem == nullptr) {
      const Str255 empty = {0};
      (void)AppendHListItem(list, empty, 0, 0, 0, nullptr, true, false, 0, &list->firstItem,
                            &list->lastItem);
      (void)UpdateHListIfDirty(list);
      // Selected after the update, when the row count includes the new row; 0 if the append
      // failed.
      list->selectedRow = list->rowCount > 0 ? 1 : 0;
      ShowDialogList(record, list);
    }
    UInt8 cancelled = 0;
    bool closed = false;
    while (!closed) {
      Str31 endedOn = {0};
      closed = RunFormDialog(record, endedOn, &cancelled, ChoiceListDialogCallback);
      if (!closed &&
          (IsProcessEndingForForms() || (process != nullptr && process->abortRequested))) {
        cancelled = 1;
        break;
      }
      // A closed record ends the loop before its variables or list are touched again.
      if (record->closed) break;
      (void)SetFormDialogVariableFlag(record, kChoiceListAppendButton, 1);
      if (!closed) (void)ApplyChoiceListEditButton(record, list, endedOn);
    }
    // The edit in progress is the list's last change.
    EndFormDialogListEdit(record, list);
    (void)UpdateHListIfDirty(list);
    // The text is taken whether or not the dialog was cancelled; only the saving below depends on
    // that.
    if (HListItemHandle item = GetHListSelectedItem(list)) {
      GetHListItemText(item, text);
      CutDialogText(text);
    }
    // Cancelling needs no undo, because all changes were made to the working copy. A failed save
    // reports false like a cancel.
    if (cancelled == 0) saved = SaveChoiceList(*id, list) == noErr;
  }
  FreeHList(list);
  DisposeFormDialog(record, false);
  SetPort(savedPort);
  return saved;
}

}  // namespace forms
