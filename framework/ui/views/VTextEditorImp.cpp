// VTextEditorImp (VViewScroller.h): the changed state, the saved selections
// and the text operations written once for every editor.
#include "framework/ui/views/VViewScroller.h"

VTextEditorImp::VTextEditorImp(VView* parent, bool verticalBar, bool horizontalBar)
    : VViewScroller(parent, verticalBar, horizontalBar, false) {}

VTextEditorImp::~VTextEditorImp() = default;

bool VTextEditorImp::IsChanged() const { return fChanged; }

void VTextEditorImp::SetChanged(bool changed) {
  fChanged = changed;
  if (changed && fChangeMessage != 0 && fParent) fParent->HandleMessage(this, fChangeMessage, 0);
}

bool VTextEditorImp::GetOwnerFlag1() const { return fOwnerFlag1; }
void VTextEditorImp::SetOwnerFlag1(bool on) { fOwnerFlag1 = on; }
bool VTextEditorImp::GetOwnerFlag2() const { return fOwnerFlag2; }
void VTextEditorImp::SetOwnerFlag2(bool on) { fOwnerFlag2 = on; }
bool VTextEditorImp::SetText(const VString&, bool) { return false; }
bool VTextEditorImp::SetTextFrom(const VString& text, bool replaceAll) {
  return SetText(text, replaceAll);
}
bool VTextEditorImp::ReservedOp1() { return false; }
bool VTextEditorImp::LoadFromResource(VResourceFile*, ResType, SInt16, bool) { return false; }
void VTextEditorImp::GetText(VString&, bool) {}
void VTextEditorImp::ReservedOp2() {}
SInt32 VTextEditorImp::ReservedOp3() { return 0; }
Handle VTextEditorImp::GetTextHandle(bool) { return nullptr; }
bool VTextEditorImp::SetTextBytes(const char*, SInt32, bool) { return false; }
void VTextEditorImp::PushSelection() {}
void VTextEditorImp::PopSelection() {}
SInt32 VTextEditorImp::GetSavedSelectionCount() const { return fSelectionStarts.GetCount(); }
