#include "forms/entry/ChoiceListItems.h"

#include <algorithm>

#include "engine/structure/PseudoResources.h"
#include "forms/entry/ChoiceLists.h"
#include "forms/entry/HListModel.h"
#include "framework/system/HandleBuffer.h"
#include "platform/Memory.h"

namespace forms {

namespace {

void TakeTexts(HListItemHandle chain, std::vector<ChoiceListItem>* items) {
  for (HListItemHandle item = chain; item != nullptr; item = (**item).next) {
    Str255 text;
    GetHListItemText(item, text);
    items->push_back(
        ChoiceListItem{std::string(reinterpret_cast<const char*>(text + 1), text[0]), {}});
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
  TakeTexts(list->firstItem, items);
  FreeHList(list);
  return err;
}

}  // namespace

OSErr ReadChoiceListItems(const UInt8* bytes, Size size, std::vector<ChoiceListItem>* items) {
  items->clear();
  if (bytes == nullptr) return kHandleBufferReadPastEnd;
  Handle copy = nullptr;
  if (const OSErr err = PtrToHand(bytes, &copy, size)) return err;
  const OSErr err = ReadTexts(copy, items);
  DisposeHandle(copy);
  return err;
}

OSErr LoadChoiceListItems(SInt16 listId, std::vector<ChoiceListItem>* items) {
  items->clear();
  Handle list = Get1PseudoResource(kChoiceListResType, listId);
  if (list == nullptr || *list == nullptr) {
    const OSErr error = PseudoResError();
    return error != noErr ? error : OSErr(resNotFound);
  }
  return ReadTexts(list, items);
}

bool WalkChoiceListItems(const std::function<bool(ConstStr255Param)>& test,
                         const std::vector<ChoiceListItem>& items) {
  for (const ChoiceListItem& item : items) {
    Str255 text;
    text[0] = UInt8(std::min<size_t>(item.text.size(), 255));
    std::copy_n(item.text.data(), text[0], text + 1);
    if (test(text) || WalkChoiceListItems(test, item.children)) return true;
  }
  return false;
}

}  // namespace forms
