#include "forms/entry/ui/FormDialogToolkit.h"

namespace forms {

FormDialogToolkitState& FormDialogGlobals() {
  static FormDialogToolkitState state;
  return state;
}
const Rect ZeroRect = {0, 0, 0, 0};

FormDialogRecord* NewFormDialog(bool) { return nullptr; }
FormDialogRecord* LoadFormDialog(const char*, const Rect*, SInt16, SInt16, UInt8, FormDialogRecord*,
                                 UInt8) {
  return nullptr;
}
FormDialogRecord* OpenFormDialogByName(const char*, ConstStr255Param, const Rect*, SInt16, SInt16,
                                       UInt8, FormDialogRecord*, UInt8) {
  return nullptr;
}
FormDialogRecord* CreateFormDialog(ConstStr255Param, ConstStr255Param, SInt16, SInt16, const Rect*,
                                   SInt16, SInt16, UInt8, FormDialogRecord*, UInt8) {
  return nullptr;
}
void OpenFormDialogWindow(FormDialogRecord*, SInt16, ConstStr255Param, const Rect*, UInt8) {}
bool RunFormDialog(FormDialogRecord*, Str31, UInt8*, FormDialogCallback) { return false; }
bool HandleFormDialogEvent(FormDialogRecord*, EventRecord*, Str31, UInt8*, FormDialogCallback) {
  return false;
}
bool PassEventToFormDialog(FormDialogRecord*, EventRecord*, FormDialogCallback, UInt8*) {
  return false;
}
void PushFormDialogContext(FormDialogRecord*, FormDialogContextFrame*) {}
void PopFormDialogContext(FormDialogRecord*, FormDialogContextFrame*) {}
void SuspendFormDialogContext(FormDialogContextFrame*) {}
void ResumeFormDialogContext(FormDialogContextFrame*) {}
void EnterWindowDialogContext(VFormContext*, VFormContext*, FormDialogContextFrame*) {}
void LeaveWindowDialogContext(VFormContext*, VFormContext*, FormDialogContextFrame*) {}
void EnterFormDialog(FormDialogRecord*) {}
void LeaveFormDialog(FormDialogRecord*) {}
void LeaveFormDialogIfLast(FormDialogRecord*) {}
void SignalFormDialog(FormDialogRecord*) {}
bool ValidateFormDialogEntry(FormDialogRecord*, Str31) { return false; }
void FocusFormDialogObject(FormDialogRecord*, const char*) {}
void GotoFormDialogPage(FormDialogRecord*, SInt16) {}
SInt16 GetFormDialogPage(FormDialogRecord*) { return 0; }
void ResizeFormDialog(FormDialogRecord*) {}
void CloseFormDialog(FormDialogRecord*) {}
void CloseFormDialogWindow(FormDialogRecord*) {}
void DisposeFormDialog(FormDialogRecord*, bool) {}
void SaveFormDialogWindowRect(FormDialogRecord*, Rect*) {}

}  // namespace forms
