/*
 * Stands between an edit frame and its keys and clicks: a key is either refused, passed on as it
 * is, or passed on with another character, and whatever gets through reaches the frame's
 * unfiltered handlers. Subclasses decide in IsCharAccepted, and the text helpers tolerate a null
 * editor or frame.
 */
#include "framework/ui/views/splitters/VInputFilter.h"

#include "framework/core/VString.h"
#include "framework/system/KeyCodes.h"
#include "framework/ui/views/VKeySwitch.h"
#include "framework/ui/views/splitters/VNumericInputFilters.h"

VInputFilter::~VInputFilter() = default;

void VInputFilter::SetEditorText(const VString& text, VFilteredTextEditor* editor) {
  if (editor) editor->SetWholeText(text);
}

void VInputFilter::GetEditorText(VFilteredTextEditor* editor, VString& out) {
  if (editor)
    editor->GetWholeText(out);
  else
    out.SetEmpty(false);
}

void VInputFilter::SetNativeEditorText(const VString& text, VFilteredEditFrame* frame) {
  if (frame) frame->SetEngineText(text);
}

void VInputFilter::GetNativeEditorText(VString& out, VFilteredEditFrame* frame) {
  if (frame)
    frame->GetEngineText(out);
  else
    out.SetEmpty(false);
}

const VString* VInputFilter::GetMask() { return nullptr; }
void VInputFilter::NextEditablePosition(SInt32*) {}
void VInputFilter::PreviousEditablePosition(SInt32*) {}

// Keys that move, delete or confirm rather than type a character; they skip IsCharAccepted, so no
// filter can block them.
bool VInputFilter::IsNeverFiltered(const VKeySwitch& key) {
  switch (key.key) {
    case 9:
    case 13:
    case kKeyCharLeftArrow:
    case kKeyCharRightArrow:
    case kKeyCharUpArrow:
    case kKeyCharDownArrow:
    case kKeyCharBackspace:
    case kKeyCharForwardDelete:
    case kKeyCharEnter: return true;
    default: return false;
  }
}

SInt32 VInputFilter::FilterKey(const VKeySwitch& key, VFilteredEditFrame* frame) {
  if (!frame) return 1;
  if (IsNeverFiltered(key)) return frame->HandleKeyUnfiltered(key);
  UniChar ch = key.character;
  if (!IsCharAccepted(&ch, frame->GetSelectionStart())) return 1;
  if (ch == key.character) return frame->HandleKeyUnfiltered(key);
  // The filter replaced the character: the editor types the new one.
  VKeySwitch replaced(key);
  replaced.character = ch;
  // The copy's character no longer matches the original event, so the copy is marked as having
  // none.
  replaced.hasEvent = false;
  return frame->HandleKeyUnfiltered(replaced);
}

bool VInputFilter::FilterClick(VClic* clic, VFilteredEditFrame* frame) {
  return frame ? frame->ClickUnfiltered(clic) : false;
}

// Gives a new filter, which the caller must delete, or null for a code without one.
VInputFilter* NewInputFilterForCode(SInt32 code) {
  switch (code) {
    case -1: return new VIntegerInputFilter;
    case -2: return new VPositiveIntegerInputFilter;
    case -3: return new VRealInputFilter;
    case -4: return new VPositiveRealInputFilter;
    default: return nullptr;
  }
}
