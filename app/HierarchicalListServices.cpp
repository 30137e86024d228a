// The language's lists are the forms' HListRecord blocks: the commands see
// them only as opaque handles got from a reference through
// HListForReference, which answers for live lists alone.
#include "app/HierarchicalListServices.h"

#include "forms/entry/ChoiceLists.h"
#include "forms/entry/HListModel.h"
#include "forms/entry/HListSelection.h"
#include "forms/entry/HListSorting.h"
#include "language/commands/HierarchicalListHooks.h"
#include "language/core/InlineCommands.h"
#include "language/core/StructureLookups.h"
#include "platform/Memory.h"

namespace app {

namespace {

using language::commands::HListHandle;
using language::commands::HListItemFields;
using language::commands::HListOptions;

// HListHandle is opaque to the commands, so the cast checks nothing. The handle must come from
// this module's own functions, such as NewLanguageList or ListOfReference, and a null one must be
// turned away before functions here that read fields through the result.
forms::HListRecord* AsList(HListHandle list) { return static_cast<forms::HListRecord*>(list); }
forms::HListItemHandle AsItem(language::commands::HListItemHandle item) {
  return static_cast<forms::HListItemHandle>(item);
}

// The lists the language makes: attached sublists stay alive when the list
// goes, and they drive no dialog's buttons.
forms::HListRecord* NewLanguageHList(SInt16 maxTextLength) {
  // The text limit is fixed when the record is made. A null result means there is no list, so the
  // flags below are set only on a real record.
  forms::HListRecord* list = forms::NewHList(maxTextLength);
  if (list == nullptr) return nullptr;
  list->keepSublists = 1;
  list->dialogMode = 0;
  return list;
}
// The commands get the record itself as their handle, with no wrapper around it, so AsList can
// turn it straight back.
HListHandle NewLanguageList(SInt16 maxTextLength) { return NewLanguageHList(maxTextLength); }

void DisposeLanguageList(HListHandle handle, bool disposeSublists) {
  forms::HListRecord* list = AsList(handle);
  // NewLanguageHList sets keepSublists, so a plain dispose spares the attached sublists. Clearing
  // the flag has to come before FreeHList, since the record is gone afterwards.
  if (disposeSublists) list->keepSublists = 0;
  forms::FreeHList(list);
}

// Makes a list and hands out its number instead of its handle. The limit of 255 is the longest
// text a Str255 can hold, and 0 is the answer when no list could be made.
SInt32 NewHierarchicalListReference() {
  forms::HListRecord* list = NewLanguageHList(255);
  return list != nullptr ? forms::HListReference(list) : 0;
}

// A reference is valid exactly when the lookup finds a list, so this and ListOfReference agree at
// any moment. The answer holds only until that list is disposed.
bool HierarchicalListValid(SInt32 reference) {
  return forms::HListForReference(reference) != nullptr;
}

// A reference without a live list gives null, which callers must test before passing the handle
// on.
HListHandle ListOfReference(SInt32 reference) { return forms::HListForReference(reference); }
SInt32 ReferenceOfList(HListHandle list) { return forms::HListReference(AsList(list)); }
SInt16 MaxTextLength(HListHandle list) { return AsList(list)->maxTextLength; }
void ClearItems(HListHandle list) { forms::ClearHListItems(AsList(list)); }
void CopyItems(HListHandle source, HListHandle target) {
  // An item that could not be copied is left out; the rest is the copy.
  (void)forms::CopyHListItems(AsList(source), AsList(target));
}
void MarkDirty(HListHandle list) { forms::MarkHListDirty(AsList(list)); }
// Edits here mostly just mark the list dirty, and this call does the pending row work. Several
// edits in a row can therefore share one update.
void UpdateRows(HListHandle list) { (void)forms::UpdateHListIfDirty(AsList(list)); }
SInt32 CountAllItems(HListHandle list) { return forms::CountHListItems(AsList(list)); }

// The record keeps its switches as small integers while the options use bool, so any nonzero value
// reads as true. The icon reference and row height pass through unchanged.
void GetOptions(HListHandle handle, HListOptions* options) {
  const forms::HListRecord* list = AsList(handle);
  options->triangleStyle = list->triangleStyle != 0;
  options->styleSetByProgram = list->styleSetByProgram != 0;
  options->expandIconRef = list->expandIconRef;
  options->minRowHeight = list->minRowHeight;
  options->doubleClickToggles = list->doubleClickToggles != 0;
  options->multiSelectAllowed = list->multiSelectAllowed != 0;
  options->editable = list->editable != 0;
}

void SetOptions(HListHandle handle, const HListOptions& options) {
  forms::HListRecord* list = AsList(handle);
  list->triangleStyle = options.triangleStyle ? 1 : 0;
  list->styleSetByProgram = options.styleSetByProgram ? 1 : 0;
  list->expandIconRef = options.expandIconRef;
  // The owner lays the list out again for a new row height.
  if (list->minRowHeight != options.minRowHeight) list->relayoutNeeded = 1;
  // The new height is stored only after the comparison above. Stored earlier, the two values would
  // always match and relayoutNeeded would never be set. Going from 16 to 20 asks for a new layout,
  // while 20 to 20 does not.
  list->minRowHeight = options.minRowHeight;
  list->doubleClickToggles = options.doubleClickToggles ? 1 : 0;
  // This stores only the permission. The multiple selection mode itself is read and switched
  // separately, through MultiSelectOn and SetMultiSelectOn.
  list->multiSelectAllowed = options.multiSelectAllowed ? 1 : 0;
  list->editable = options.editable ? 1 : 0;
  // The list is marked dirty even when the options equal the old ones. Only the relayout request
  // depends on a difference.
  forms::MarkHListDirty(list);
}

SInt32 RowCount(HListHandle list) { return AsList(list)->rowCount; }
language::commands::HListItemHandle RowItem(HListHandle list, SInt32 row) {
  return forms::GetHListRowItem(AsList(list), row);
}
SInt32 SelectedRow(HListHandle list) { return AsList(list)->selectedRow; }
SInt32 SelectedRowIfMarked(HListHandle list) {
  return forms::GetHListSelectedRowIfMarked(AsList(list));
}
// The selected row moves, its mark with it.
void SelectRow(HListHandle handle, SInt32 oldRow, SInt32 newRow) {
  forms::HListRecord* list = AsList(handle);
  // The field and the mark are separate records of the selection, so both have to change together.
  // The caller supplies oldRow because the former value of selectedRow is overwritten here.
  list->selectedRow = newRow;
  forms::MoveHListSelectionMark(list, oldRow, newRow);
}
void SelectItem(HListHandle list, language::commands::HListItemHandle item) {
  (void)forms::SelectHListItem(AsList(list), AsItem(item), false, -1);
}
void ShowItem(HListHandle handle, language::commands::HListItemHandle item) {
  forms::HListRecord* list = AsList(handle);
  bool changed = false;
  // The flag starts false, so the rows are brought up to date only when the call succeeds and also
  // reports a change. An item already in view costs no update.
  if (forms::ExpandHListAncestors(list->firstItem, AsItem(item), &changed, list) && changed)
    (void)forms::UpdateHListIfDirty(list);
}
bool MultiSelectOn(HListHandle list) { return forms::IsHListMultiSelectOn(AsList(list)); }
void SetMultiSelectOn(HListHandle list, bool on) {
  forms::SetHListMultiSelectMode(AsList(list), on);
}
// The hook speaks of descending order and SortHList takes the opposite sense, hence the negation:
// descending false is passed on as true.
void Sort(HListHandle list, bool descending) {
  // Short of memory a chain keeps its order; the rest is sorted.
  (void)forms::SortHList(AsList(list), !descending);
}
void SetItemMarked(HListHandle list, language::commands::HListItemHandle item, bool marked) {
  (**AsItem(item)).marked = marked ? 1 : 0;
  // The mark was written straight into the item, which tells the list nothing, so the list has to
  // be marked dirty here.
  forms::MarkHListDirty(AsList(list));
}

// The language's items: enterable, keyed by the reference's low 16 bits.
void MakeLanguageItem(forms::HListItemHandle item, SInt32 reference) {
  (**item).reference = reference;
  (**item).key = SInt16(reference & 0xFFFF);
  (**item).enterable = 1;
}

language::commands::HListItemHandle AppendItem(HListHandle handle, ConstStr255Param text,
                                               SInt32 reference) {
  forms::HListRecord* list = AsList(handle);
  // The addresses of both chain ends are passed so that the new item can become the last one, and
  // also the first one in an empty list.
  forms::HListItemHandle item = forms::AppendHListItem(list, text, 0, 0, 0, nullptr, false, false,
                                                       0, &list->firstItem, &list->lastItem);
  // The key is cut from the reference: 70000 gives 4464, and 40000 gives -25536 because the key is
  // signed. Different references can therefore share a key. On failure the null item is returned
  // untouched.
  if (item != nullptr) MakeLanguageItem(item, reference);
  return item;
}

language::commands::HListItemHandle InsertItemBefore(HListHandle handle,
                                                     language::commands::HListItemHandle before,
                                                     ConstStr255Param text, SInt32 reference) {
  forms::HListRecord* list = AsList(handle);
  // The item is built on its own first and linked in afterwards, so until the insertion succeeds
  // this function alone is responsible for it.
  forms::HListItemHandle item = forms::NewHListItem(list, text, 0, 0, 0, nullptr, false, false, 0);
  if (item == nullptr) return nullptr;
  MakeLanguageItem(item, reference);
  if (forms::InsertHListItemBefore(list, AsItem(before), item)) return item;
  // Nothing was linked, so no chain holds the new item and it must be disposed here or it would be
  // lost.
  forms::DisposeHListItems(list, item);
  return nullptr;
}

language::commands::HListItemHandle FindItem(HListHandle list, SInt32 reference) {
  return forms::FindHListItem(AsList(list), reference, false);
}
// Pending changes are worked into the rows before the selection is read, so the answer fits the
// list as it now stands. The call may thus do row work although it looks like a plain query.
language::commands::HListItemHandle SelectedItem(HListHandle list) {
  forms::HListRecord* record = AsList(list);
  (void)forms::UpdateHListIfDirty(record);
  return forms::GetHListSelectedItem(record);
}
language::commands::HListItemHandle ParentItem(HListHandle list,
                                               language::commands::HListItemHandle item) {
  (void)forms::UpdateHListIfDirty(AsList(list));
  return (**AsItem(item)).parent;
}

void ReadItem(HListHandle handle, language::commands::HListItemHandle itemHandle,
              HListItemFields* fields) {
  forms::HListRecord* list = AsList(handle);
  forms::HListItemHandle item = AsItem(itemHandle);
  const forms::HListItem& i = **item;
  fields->reference = i.reference;
  forms::GetHListItemText(item, fields->text);
  fields->hasChildren = forms::GetHListItemChildren(item) != nullptr;
  fields->expanded = forms::GetHListItemExpanded(item, list);
  fields->marked = i.marked != 0;
  // Enterable and style are copied as raw bytes, unlike marked, which is reduced to true or false.
  // SetItemLook stores them the same way, so values survive a read and a write back.
  fields->enterable = i.enterable;
  fields->style = i.style;
  fields->iconRef = i.iconRef;
  // Color and expansion are asked for with the list as well as the item, so the item must belong
  // to the list passed in.
  fields->color = forms::GetHListItemColor(item, list);
}

void SetItemText(HListHandle list, language::commands::HListItemHandle item, ConstStr255Param text,
                 SInt32 reference) {
  // Short of memory the item keeps its former text; the reference changes.
  (void)forms::SetHListItemText(AsList(list), AsItem(item), text);
  (**AsItem(item)).reference = reference;
  (**AsItem(item)).key = SInt16(reference & 0xFFFF);
}

void SetItemLook(HListHandle list, language::commands::HListItemHandle item, UInt8 enterable,
                 UInt8 style, SInt32 iconRef) {
  forms::HListItem& i = **AsItem(item);
  i.enterable = enterable;
  i.style = style;
  i.iconRef = iconRef;
  forms::MarkHListDirty(AsList(list));
}

void SetItemColor(HListHandle list, language::commands::HListItemHandle item, SInt32 color) {
  forms::SetHListItemColor(AsItem(item), AsList(list), color);
}

// Here the choice about sublists is passed along with the call and applies to this deletion only.
// The list's own keepSublists flag is not changed.
void DeleteItem(HListHandle list, language::commands::HListItemHandle item, bool disposeSublists) {
  forms::DeleteHListItem(AsList(list), AsItem(item), disposeSublists);
}

// An item with children but no sublist record gets one over its children,
// owned by the item: disposing the parent takes it along.
HListHandle ItemSublist(HListHandle handle, language::commands::HListItemHandle itemHandle) {
  forms::HListRecord* list = AsList(handle);
  forms::HListItemHandle item = AsItem(itemHandle);
  // A live sublist is returned as it is, so repeated calls give the same list and no second record
  // is laid over the same children.
  if (forms::HListRecord* sublist = forms::LiveHListSublist(item)) return sublist;
  forms::HListItemHandle children = forms::GetHListItemChildren(item);
  if (children == nullptr) return nullptr;
  forms::HListRecord* sublist = forms::NewHList(255);
  if (sublist == nullptr) return nullptr;
  sublist->keepSublists = 1;
  sublist->dialogMode = 0;
  // The children are not copied. The new record points at the chain the item already has, so edits
  // made through the sublist act on the parent's own items.
  sublist->firstItem = children;
  // The walk to the end starts at the first child, which the test above showed to be present. With
  // children A, B and C it stops at C, whose next is null.
  sublist->lastItem = children;
  while ((**sublist->lastItem).next != nullptr) sublist->lastItem = (**sublist->lastItem).next;
  // The present expanded state is passed back in, so gaining a sublist record does not open or
  // close the item.
  if (!forms::AttachHListSublist(list, item, sublist, forms::GetHListItemExpanded(item, list))) {
    // The chain still belongs to the parent item. Both ends are cleared before the record is
    // freed, so that freeing it cannot take the children along.
    sublist->firstItem = sublist->lastItem = nullptr;
    forms::FreeHList(sublist);
    return nullptr;
  }
  forms::MarkHListDirty(list);
  return sublist;
}

bool AttachSublist(HListHandle list, language::commands::HListItemHandle item, HListHandle sublist,
                   bool expanded) {
  return forms::AttachHListSublist(AsList(list), AsItem(item), AsList(sublist), expanded);
}
void DetachSublist(HListHandle list, language::commands::HListItemHandle item) {
  forms::DetachHListSublist(AsList(list), AsItem(item));
}

// The language's choice lists carry their editable setting with them.
OSErr LoadChoiceList(SInt16 id, HListHandle list) {
  return forms::LoadChoiceList(id, AsList(list), true);
}

// A name no choice list has gets a new entry (a free id) first; the list's
// bytes then replace its empty ones and the other client groups hear of it.
OSErr SaveChoiceListByName(HListHandle list, ConstStr255Param name) {
  SInt16 id = language::FindChoiceListByName(name);
  // A negative id means the name was not found. Any other id, 0 included, is an existing choice
  // list, and its contents are replaced under that same id.
  if (id < 0) {
    Handle empty = NewHandle(0);
    if (empty == nullptr) return memFullErr;
    // The variable still holds the negative answer of the search, so it is reset before
    // AddChoiceList gets its address. The save at the end uses whatever id is left there.
    id = 0;
    SInt16 index = 0;
    if (const OSErr err = forms::AddChoiceList(empty, name, &id, &index); err != noErr) return err;
  }
  return forms::SaveChoiceList(id, AsList(list));
}

// A list in a BLOB is laid out as a choice list resource.
OSErr WriteListBytes(HListHandle handle, HandleBuffer* buffer) {
  const forms::HListRecord* list = AsList(handle);
  // The header goes first and the items after it, the order in which ReadListBytes takes them
  // back. If the header fails, no items are written.
  if (const OSErr err = forms::WriteChoiceListHeader(buffer, list); err != noErr) return err;
  return forms::WriteChoiceListItems(buffer, list->firstItem);
}

OSErr ReadListBytes(HandleBuffer* buffer, HListHandle handle) {
  forms::HListRecord* list = AsList(handle);
  // A failed header ends the read before the item chain is touched.
  if (const OSErr err = forms::ReadChoiceListHeader(buffer, list, true); err != noErr) return err;
  OSErr err = noErr;
  forms::HListItemHandle last = nullptr;
  // The chain read replaces firstItem outright and is not appended to earlier items. The error
  // comes back separately through err, so a partial chain and a failure can arrive together.
  list->firstItem = forms::ReadChoiceListItems(buffer, &last, &err);
  // The items read before a short read are the list's, disposed with it.
  list->lastItem = forms::GetLastHListItem(list);
  // This runs after a short read too, so the rows will match the items that did arrive. The error
  // is still returned to the caller.
  forms::MarkHListDirty(list);
  return err;
}

}  // namespace

void InstallHierarchicalListServices(bool on) {
  // This is a reference to the shared hook table, so the assignments below change what the
  // commands see at once.
  language::commands::HierarchicalListHooks& h = language::commands::GetHierarchicalListHooks();
  language::InlineCommandSeams().newHierarchicalList = on ? NewHierarchicalListReference : nullptr;
  language::InlineCommandSeams().hierarchicalListValid = on ? HierarchicalListValid : nullptr;
  if (!on) {
    // Assigning an empty value resets the whole table, so a hook added later needs no line of its
    // own for switching off. It does need one in the list below to be installed.
    h = {};
    return;
  }
  h.newList = NewLanguageList;
  h.listOfReference = ListOfReference;
  h.referenceOfList = ReferenceOfList;
  h.disposeList = DisposeLanguageList;
  h.maxTextLength = MaxTextLength;
  h.clearItems = ClearItems;
  h.copyItems = CopyItems;
  h.markDirty = MarkDirty;
  h.updateRows = UpdateRows;
  h.countAllItems = CountAllItems;
  h.getOptions = GetOptions;
  h.setOptions = SetOptions;
  h.rowCount = RowCount;
  h.rowItem = RowItem;
  h.selectedRow = SelectedRow;
  h.multiSelectOn = MultiSelectOn;
  h.setMultiSelectOn = SetMultiSelectOn;
  h.setItemMarked = SetItemMarked;
  h.appendItem = AppendItem;
  h.insertItemBefore = InsertItemBefore;
  h.findItem = FindItem;
  h.selectedItem = SelectedItem;
  h.parentItem = ParentItem;
  h.readItem = ReadItem;
  h.setItemText = SetItemText;
  h.setItemLook = SetItemLook;
  h.setItemColor = SetItemColor;
  h.deleteItem = DeleteItem;
  h.itemSublist = ItemSublist;
  h.attachSublist = AttachSublist;
  h.detachSublist = DetachSublist;
  h.selectedRowIfMarked = SelectedRowIfMarked;
  h.selectRow = SelectRow;
  h.selectItem = SelectItem;
  h.showItem = ShowItem;
  h.sort = Sort;
  h.loadChoiceList = LoadChoiceList;
  h.saveChoiceList = SaveChoiceListByName;
  h.writeListBytes = WriteListBytes;
  h.readListBytes = ReadListBytes;
}

}  // namespace app
