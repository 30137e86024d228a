// The combo box object: its text frame shows element 0 of the array, the
// drop arrow opens the list window, and the arrow keys step the array.
#include "forms/entry/ui/VFormObject_ComboBox.h"

#include <cstring>

#include "forms/entry/ui/ChoiceItems.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/VFormContext.h"

namespace forms {

VFormObject* MakeComboBoxObject(VFormContext* context, Handle record, SInt32 page) {
  return new VFormObject_ComboBox(context, record, page);
}

VFormObject_ComboBox::VFormObject_ComboBox(VFormContext* context, Handle objectRecord, SInt32 page)
    : VFormObject_Control(context, objectRecord, page) {
  wantsIdle = true;
}

VFormObject_ComboBox::~VFormObject_ComboBox() = default;

void VFormObject_ComboBox::GetFormKeys(std::set<SInt16>& out) {
  out.insert(9);
  out.insert(13);
  out.insert(3);
}

void VFormObject_ComboBox::SelectAll() { VFormObject_Control::SelectAll(); }
void VFormObject_ComboBox::Draw(VPainter* painter, bool drawValueOnly) {
  VFormObject_Control::Draw(painter, drawValueOnly);
}
void VFormObject_ComboBox::SetFocusActive(bool active, bool flag) {
  VFormObject_Control::SetFocusActive(active, flag);
}
void VFormObject_ComboBox::Idle() { VFormObject_Control::Idle(); }
void VFormObject_ComboBox::Click(const VClic& click) { VFormObject_Control::Click(click); }
void VFormObject_ComboBox::MouseWheel(const EventRecord&) {}
bool VFormObject_ComboBox::HandleKey(const VKeySwitch& key) {
  return VFormObject_Control::HandleKey(key);
}
void VFormObject_ComboBox::GotFocus(SInt32 how) { VFormObject_Control::GotFocus(how); }
bool VFormObject_ComboBox::LostFocus(bool raise) { return VFormObject_Control::LostFocus(raise); }
bool VFormObject_ComboBox::ValidateEntry(bool accepting) {
  return VFormObject_Control::ValidateEntry(accepting);
}
void VFormObject_ComboBox::ResetForRecord(bool loadDefaults) {
  VFormObject_Control::ResetForRecord(loadDefaults);
}
void VFormObject_ComboBox::Attach(SInt32 previousPage) { VFormObject_Control::Attach(previousPage); }
void VFormObject_ComboBox::Detach(SInt32 nextPage) { VFormObject_Control::Detach(nextPage); }
void VFormObject_ComboBox::MoveResize(const Rect& oldRect, const Rect& newRect) {
  VFormObject_Control::MoveResize(oldRect, newRect);
}
bool VFormObject_ComboBox::AcceptsFocus(SInt32 reason) {
  return VFormObject_Control::AcceptsFocus(reason) && IsFormObjectArrayVariable(this, nullptr);
}
bool VFormObject_ComboBox::AcceptsFocusInRow(SInt32 reason, SInt32 row) {
  return VFormObject_Control::AcceptsFocusInRow(reason, row);
}
bool VFormObject_ComboBox::RefreshContent(bool redraw) {
  return VFormObject_Control::RefreshContent(redraw);
}

void VFormObject_ComboBox::GetComboItemText(Str255 out) {
  out[0] = 0;
  LangValue array;
  if (!IsFormObjectArrayVariable(this, &array)) return;
  GetChoiceElementText(objectRecord, array, 0, out);
}

SInt16 VFormObject_ComboBox::GetComboAlignment() {
  const SInt16 code = VariableObjectRecord::justification::Get(objectRecord);
  if (code != 0) return code;
  return context != nullptr && context->UsesRightToLeft() ? 9 : 8;
}

}  // namespace forms
