#include "forms/entry/ChoiceListItems.h"

namespace forms {

OSErr ReadChoiceListItems(const UInt8* bytes, Size size, std::vector<ChoiceListItem>* items) {
  (void)bytes, (void)size, (void)items;
  return -1;
}

OSErr LoadChoiceListItems(SInt16 listId, std::vector<ChoiceListItem>* items) {
  (void)listId, (void)items;
  return -1;
}

bool WalkChoiceListItems(const std::function<bool(ConstStr255Param)>& test,
                         const std::vector<ChoiceListItem>& items) {
  (void)test, (void)items;
  return false;
}

}  // namespace forms
