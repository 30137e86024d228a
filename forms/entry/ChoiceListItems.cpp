/*
 * Turns stored choice lists into plain trees of text and reference, and searches those trees.
 * Bytes from memory or from a resource both go through ReadTexts, which builds a temporary
 * hierarchical list, copies its items out with TakeTexts and frees it. The searches by list id
 * load the whole tree afresh on each call, search it depth first and copy the answer out before
 * the tree goes.
 */
#include "forms/entry/ChoiceListItems.h"

#include <algorithm>

#include "engine/structure/PseudoResources.h"
#include "forms/entry/ChoiceLists.h"
#include "forms/entry/HListModel.h"
#include "framework/core/VString.h"
#include "framework/system/HandleBuffer.h"
#include "framework/system/SortOrder.h"
#include "platform/Memory.h"

namespace forms {

namespace {

// Siblings are taken by the loop, children by recursion. The reference into items->back() holds
// during the recursion because that call only grows the child's own vector.
void TakeTexts(HListItemHandle chain, std::vector<ChoiceListItem>* items) {
  for (HListItemHandle item = chain; item != nullptr; item = (**item).next) {
    Str255 text;
    GetHListItemText(item, text);
    items->push_back(ChoiceListItem{
        std::string(reinterpret_cast<const char*>(text + 1), text[0]), {}, (**item).reference});
    TakeTexts(GetHListItemChildren(item), &items->back().children);
  }
}

// The texts of a list's bytes held in `bytes`, read by the choice lists'
// own reader (ChoiceLists.h) into a list of the moment.
OSErr ReadTexts(Handle bytes, std::vector<ChoiceListItem>* items) {
  HListRecord* list = NewHList(255);
  if (list == nullptr) return memFullErr;
  HandleBuffer buffer;
  (void)AttachHandleBuffer(&buffer, 0, bytes);
  OSErr err = ReadChoiceListHeader(&buffer, list, false);
  if (err == noErr) {
    HListItemHandle last = nullptr;
    list->firstItem = ReadChoiceListItems(&buffer, &last, &err);
    list->lastItem = GetLastHListItem(list);
  }
  // Runs after a failed read too, so the items read before the error still reach the caller.
  TakeTexts(list->firstItem, items);
  FreeHList(list);
  return err;
}

void ItemText(const ChoiceListItem& item, Str255 out) {
  // The count must fit the length byte, so a text of 300 bytes gives its first 255.
  out[0] = UInt8(std::min<size_t>(item.text.size(), 255));
  std::copy_n(item.text.data(), out[0], out + 1);
}

}  // namespace

OSErr ReadChoiceListItems(const UInt8* bytes, Size size, std::vector<ChoiceListItem>* items) {
  items->clear();
  if (bytes == nullptr) return kHandleBufferReadPastEnd;
  Handle copy = nullptr;
  if (const OSErr err = PtrToHand(bytes, &copy, size)) return err;
  const OSErr err = ReadTexts(copy, items);
  // ReadTexts has copied the texts into strings by now, so the handle can go whether or not the
  // read succeeded.
  DisposeHandle(copy);
  return err;
}

OSErr LoadChoiceListItems(SInt16 listId, std::vector<ChoiceListItem>* items) {
  items->clear();
  Handle list = Get1PseudoResource(kChoiceListResType, listId);
  if (list == nullptr || *list == nullptr) {
    // If the lookup left no error set, resNotFound keeps a missing list from looking like an empty
    // one that loaded.
    const OSErr error = PseudoResError();
    return error != noErr ? error : OSErr(resNotFound);
  }
  return ReadTexts(list, items);
}

bool WalkChoiceListItems(const std::function<bool(ConstStr255Param)>& test,
                         const std::vector<ChoiceListItem>& items) {
  for (const ChoiceListItem& item : items) {
    Str255 text;
    ItemText(item, text);
    if (test(text) || WalkChoiceListItems(test, item.children)) return true;
  }
  return false;
}

// The answer points into `items`, so it is good only while that vector and its nested ones stay
// unchanged.
const ChoiceListItem* FindChoiceListItemByText(const std::vector<ChoiceListItem>& items,
                                               ConstStr255Param text) {
  for (const ChoiceListItem& item : items) {
    Str255 own;
    ItemText(item, own);
    if (CompareVariableNames(own, text) == kCompareEqual) return &item;
    if (const ChoiceListItem* child = FindChoiceListItemByText(item.children, text)) return child;
  }
  return nullptr;
}

const ChoiceListItem* FindChoiceListItemByReference(const std::vector<ChoiceListItem>& items,
                                                    SInt32 reference) {
  for (const ChoiceListItem& item : items) {
    if (item.reference == reference) return &item;
    if (const ChoiceListItem* child = FindChoiceListItemByReference(item.children, reference))
      return child;
  }
  return nullptr;
}

bool FindChoiceItemByText(SInt16 listId, const VString& text, SInt32* reference) {
  std::vector<ChoiceListItem> items;
  (void)LoadChoiceListItems(listId, &items);  // the items read before a short read count
  Str255 wanted;
  // The items' bytes are taken as Mac Roman, as in FindChoiceItemByRef, so the wanted text is
  // brought to the same form before comparing.
  text.ToPString(wanted, 255, kCharSetMacRoman);
  const ChoiceListItem* found = FindChoiceListItemByText(items, wanted);
  if (found == nullptr) return false;
  *reference = found->reference;
  return true;
}

bool FindChoiceItemByRef(SInt16 listId, SInt32 reference, VString* text) {
  std::vector<ChoiceListItem> items;
  (void)LoadChoiceListItems(listId, &items);  // the items read before a short read count
  const ChoiceListItem* found = FindChoiceListItemByReference(items, reference);
  if (found == nullptr) return false;
  Str255 own;
  ItemText(*found, own);
  text->FromPStringInCharSet(own, kCharSetMacRoman);
  return true;
}

}  // namespace forms
