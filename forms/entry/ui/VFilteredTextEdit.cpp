#include "forms/entry/ui/VFilteredTextEdit.h"

#include "forms/entry/EntryFilters.h"
#include "forms/runtime/ui/VFormObject.h"
#include "platform/Memory.h"

VFilteredTextEdit::VFilteredTextEdit(VView* parent, UInt32 options, const VRect* bounds,
                                     const void* extra, forms::VFormObject* owner)
    : VFrameTextEdit(parent, options, bounds, extra), ownerObject(owner) {}

VFilteredTextEdit::~VFilteredTextEdit() {
  if (ownsFilter) forms::DisposeHandleAndClear(&ownFilter);
}

Handle VFilteredTextEdit::GetFilterInForce() const {
  return ownerObject != nullptr ? ownerObject->GetCompiledEntryFilter() : ownFilter;
}

void VFilteredTextEdit::SetEntryFilter(const VString&) {}
SInt32 VFilteredTextEdit::GetEnteredText(VString&) { return 0; }
SInt32 VFilteredTextEdit::HandleKey(const VKeySwitch& key) {
  return VFrameTextEdit::HandleKey(key);
}
void VFilteredTextEdit::Paste() { VFrameTextEdit::Paste(); }
void VFilteredTextEdit::InsertTextAt(const VString& text, SInt32 offset, bool keepUserSelection,
                                     SInt32 ignored, bool forceSelect) {
  VFrameTextEdit::InsertTextAt(text, offset, keepUserSelection, ignored, forceSelect);
}
bool VFilteredTextEdit::ClickText(VClic* clic) { return VFrameTextEdit::ClickText(clic); }
void VFilteredTextEdit::ReplaceSelection(const VString& text, bool replaceSelection) {
  VFrameTextEdit::ReplaceSelection(text, replaceSelection);
}
