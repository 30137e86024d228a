/*
 * Specialises the array view for two columns by overriding its click hook and its key handling.
 * The first column is taken to be the checks, so SetArrays must add them before the texts.
 */
#include "framework/ui/views/splitters/VCheckList.h"

#include <algorithm>
#include <cstdint>

#include "framework/core/VArrayValue.h"
#include "framework/ui/views/VKeySwitch.h"

VCheckList::VCheckList(VView* parent, SInt32 selectionCommand, SInt32 doubleClickCommand)
    : VArrayView(parent, selectionCommand, doubleClickCommand) {}

VCheckList::~VCheckList() = default;

void VCheckList::SetArrays(VArrayValue* checks, VArrayValue* texts) {
  HoldLayout();
  RemoveAllColumns();
  if (AddColumn(checks, kCheckColumnWidth, false)) fCurrentArray = checks;
  // A first width only, 0 in a view narrower than the check column; the relayout on release then
  // fits it to the view.
  AddColumn(texts, SInt16(std::clamp<SInt32>(fWidth - kCheckColumnWidth, 0, INT16_MAX)), true);
  ReleaseLayout();
}

bool VCheckList::ElementClicked(VArrayValue* array, SInt32 row, VArrayValue*, SInt32) {
  if (!array || array != GetFirstArray()) return false;
  array->FromBoolean(!array->GetBoolean(row), row);
  return true;
}

SInt32 VCheckList::HandleKey(const VKeySwitch& key) {
  if (key.key != ' ') return VArrayView::HandleKey(key);
  VArrayValue* checks = GetFirstArray();
  const SInt32 row = checks ? checks->GetCurrentElement() : 0;
  if (row == 0) return 0;
  checks->FromBoolean(!checks->GetBoolean(row), row);
  Invalidate(kInvalNow);
  // Sends the check array itself rather than using SendCommand, since fCurrentArray may be the
  // texts after a click there.
  if (fSelectionCommand != 0)
    HandleMessage(this, fSelectionCommand, reinterpret_cast<intptr_t>(checks));
  return 0;
}
