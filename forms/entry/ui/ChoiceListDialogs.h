// The choice lists' two dialogs, run on the application's forms through the
// form dialog toolkit: choosing a value from a choice list ("GetEnumList")
// and modifying a choice list ("ModifyEnumList"). Each loads the list into
// a list of its own whose reference the form's list variable "MyEnumList"
// holds, and "mess0" shows the list's name. Headless, the Responder ends
// them as it ends every program dialog.
#pragma once

#include "forms/entry/HListModel.h"
#include "forms/entry/ui/FormDialogRecord.h"
#include "platform/Events.h"
#include "platform/MacTypes.h"

namespace forms {

// The forms and the names their objects carry.
inline constexpr const char* kChooseChoiceListForm = "GetEnumList";
inline constexpr const char* kEditChoiceListForm = "ModifyEnumList";
inline constexpr const char* kChoiceListVariable = "MyEnumList";
inline constexpr const char* kChoiceListNameVariable = "mess0";
inline constexpr const char* kChoiceListModifyButton = "bModify";
inline constexpr const char* kChoiceListInsertButton = "bInsert";
inline constexpr const char* kChoiceListAppendButton = "bAppend";
inline constexpr const char* kChoiceListDeleteButton = "bDelete";
inline constexpr const char* kChoiceListSortButton = "bSort";
// The texts the dialogs give back are at most this long.
inline constexpr UInt8 kChoiceListDialogTextLength = 80;

// Lets the user pick an item of choice list `id`; true with the item's text
// when a choice was made. The "bModify" button, when the list may be
// modified, goes on to EditChoiceListDialog. False when the structure has
// no such list.
bool ChooseFromChoiceListDialog(SInt16 id, Str255 text);
// Lets the user modify choice list *id and saves it when accepted (true);
// text takes the selected item's text. No such list: *id := -1, false.
bool EditChoiceListDialog(SInt16* id, Str255 text);
// Both dialogs' callback: a Tab closes the dialog cancelled; a double click
// (form event 13) on "MyEnumList" closes it accepted.
void ChoiceListDialogCallback(FormDialogRecord* dialog, EventRecord* event,
                              ConstStr255Param objectName, SInt32 formEvent, SInt32 objectKind);
// What the modifying dialog does when a step ends on `objectName` (one of
// its four list buttons; any other name does nothing): stores the edit in
// progress, changes the list and gives the variable the list again;
// inserting and appending put a new empty enterable item in, focus the
// list and start editing the item. True when the name was one of them.
bool ApplyChoiceListEditButton(FormDialogRecord* record, HListRecord* list,
                               ConstStr255Param objectName);

}  // namespace forms
