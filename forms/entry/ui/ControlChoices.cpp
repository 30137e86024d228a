// The control object's pop-up menus and drop-down lists over arrays: the
// click, the keys and the wheel of display kinds 5, 21 and 26, which the
// list window and the native menu of PopupListWindow.h serve.
#include <cstring>

#include "forms/entry/ui/ChoiceItems.h"
#include "forms/entry/ui/PopupListWindow.h"
#include "forms/entry/ui/VFormObject_Control.h"
#include "forms/runtime/FormRecords.h"
#include "framework/ui/views/VKeySwitch.h"

namespace forms {

namespace {

constexpr SInt32 kChoiceClickEvent = 4;

// The format is a Pascal string, so its length byte must be 1: a longer format that merely begins
// with the mark does not count.
bool IsExactlyBang(ConstStr255Param format) { return format[0] == 1 && format[1] == '!'; }

}  // namespace

// One display kind is a drop-down under any look, while the pop-up kind is one only under looks
// other than 1, 4 and the theme. Clicks and keys both ask here, so they agree on the behaviour.
bool VFormObject_Control::BehavesAsDropDown() {
  if (FormObjectRecord::kind::Get(objectRecord) != kVariableObject) return false;
  const UInt8 kind = VariableObjectRecord::displayKind::Get(objectRecord);
  if (kind == kDropDownListKind) return true;
  if (kind != kPopupOrDropDownKind) return false;
  const SInt32 look = GetLookNumber();
  return look != 1 && look != 4 && look != kThemeLookNumber;
}

bool VFormObject_Control::ClickChoice() {
  Str255 format;
  VariableObjectRecord::format::Get(objectRecord, format);
  // A format of just "!" gives even a drop-down the native menu on a click; its keys still go
  // through HandleChoiceKey.
  if (BehavesAsDropDown() && !IsExactlyBang(format)) return RunPopupList(this);
  return RunNativePopupMenu(this);
}

bool VFormObject_Control::HandleChoiceKey(const VKeySwitch& key) {
  if (!BehavesAsDropDown()) return false;
  bool changed = false;
  const bool handled = HandlePopupKey(this, key, &changed);
  // The event depends on the changed value, not on the key being handled: a key that is used
  // without changing the choice raises nothing.
  if (changed) RunObjectEvent(kChoiceClickEvent, 0);
  return handled;
}

void VFormObject_Control::LayOutTabs() {
  if (FormObjectRecord::kind::Get(objectRecord) != kVariableObject ||
      VariableObjectRecord::displayKind::Get(objectRecord) != kTabControlKind)
    return;
  LayoutTabControl(this, tabLayout);
}

void VFormObject_Control::MouseWheel(const EventRecord& wheel) {
  if (FormObjectRecord::kind::Get(objectRecord) != kVariableObject ||
      VariableObjectRecord::displayKind::Get(objectRecord) != kPopupOrDropDownKind) {
    VFormObject::MouseWheel(wheel);
    return;
  }
  if (HasNoValue() || PrepareWheelStep(this) == 0) return;
  // The low word of the message is a signed step: 0xFFFF reads as -1 and goes to the next item, 1
  // goes to the previous one.
  const auto delta = static_cast<SInt16>(wheel.message);
  const bool changed = delta < 0 ? WheelStepNext() : WheelStepPrevious();
  if (changed) RunStandardAction(kChoiceClickEvent);
}

}  // namespace forms
