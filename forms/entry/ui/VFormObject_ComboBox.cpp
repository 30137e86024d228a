// The combo box object: its text frame shows element 0 of the array, the
// drop arrow opens the list window, and the arrow keys step the array.
#include "forms/entry/ui/VFormObject_ComboBox.h"

#include <cstring>
#include <vector>

#include "forms/entry/EntryFilters.h"
#include "forms/entry/ui/ChoiceItems.h"
#include "forms/entry/ui/FormControlTracking.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/entry/ui/PopupListWindow.h"
#include "forms/entry/ui/VFilteredTextEdit.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/VFormContext.h"
#include "framework/core/VString.h"
#include "framework/core/VUniString.h"
#include "framework/ui/controls/text/VFrameTextEdit.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VKeySwitch.h"
#include "shell/ui/WindowList.h"

namespace forms {

namespace {

enum : SInt32 {
  kComboClickEvent = 4,
  kComboDoubleClickEvent = 13,
  kComboBeforeKeystrokeEvent = 17,
  kComboValueChangedEvent = 20,
  kComboAfterEditEvent = 45,
};
constexpr UInt8 kComboUpArrow = 30;
constexpr UInt8 kComboDownArrow = 31;
constexpr SInt16 kComboTabKey = 9;
constexpr SInt16 kComboReturnKey = 13;
constexpr SInt16 kComboEnterKey = 3;

// Null when there is no context, so callers test the result before writing to the input record
// through it.
saisierec* ComboInputOf(VFormContext* context) {
  return context != nullptr ? context->GetEnclosingInputContext() : nullptr;
}

// The frame's justification of an alignment code: 9 right, 11 centre,
// anything else left.
SInt32 ComboFrameJustification(SInt16 code) {
  if (code == 9) return 2;
  if (code == 11) return 3;
  return 1;
}

// The buffer takes two bytes per character plus one and is then cut to the length ToBlock reports:
// a text of 10 characters starts with 21 bytes. The spare byte keeps the buffer from being empty
// when the text is.
std::vector<UInt8> ComboMacBytes(const VString& text) {
  std::vector<UInt8> bytes(size_t(text.GetLength()) * 2 + 1, 0);
  bytes.resize(size_t(text.ToBlock(bytes.data(), SInt32(bytes.size()), kCharSetMacRoman)));
  return bytes;
}

}  // namespace

VFormObject* MakeComboBoxObject(VFormContext* context, Handle record, SInt32 page) {
  return new VFormObject_ComboBox(context, record, page);
}

VFormObject_ComboBox::VFormObject_ComboBox(VFormContext* context, Handle objectRecord, SInt32 page)
    : VFormObject_Control(context, objectRecord, page) {
  wantsIdle = true;
}

VFormObject_ComboBox::~VFormObject_ComboBox() = default;

void VFormObject_ComboBox::GetComboItemText(Str255 out) {
  // Set before the array test, so a variable that is no array leaves a valid empty Pascal string
  // behind.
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

bool VFormObject_ComboBox::GetFrameText(VString& out, bool) {
  Str255 text;
  GetComboItemText(text);
  // Byte 0 holds the length and the characters start at byte 1. An empty element gives an empty
  // text, and the answer is still true.
  out.FromBlock(text + 1, 0, text[0], kCharSetMacRoman, nullptr);
  return true;
}

void VFormObject_ComboBox::ShowItemText() {
  if (textFrame == nullptr) return;
  VText text;
  GetFrameText(text, false);
  // The guard lives to the end of the method and so covers both the text and the justification.
  // Callers that want the change on screen invalidate the object themselves.
  VNoDrawFrameTextEdit quiet(textFrame);
  textFrame->SetText(text, false);
  textFrame->SetJustification(ComboFrameJustification(GetComboAlignment()), false);
}

void VFormObject_ComboBox::GetFormKeys(std::set<SInt16>& out) {
  out.insert(kComboTabKey);
  out.insert(kComboReturnKey);
  out.insert(kComboEnterKey);
}

void VFormObject_ComboBox::SelectAll() {
  if (textFrame != nullptr) textFrame->SelectAll();
}

void VFormObject_ComboBox::Draw(VPainter* painter, bool drawValueOnly) {
  // The look's box (category 19), then the frame's text inside it
  // (DrawThroughLook): the value is element 0, never the selected element a
  // plain variable object would show.
  (void)painter;
  (void)drawValueOnly;
  (void)DrawThroughLook();
}

void VFormObject_ComboBox::SetFocusActive(bool active, bool) {
  // The frame is told of the change only while this object is the focused one; the redraw below
  // happens either way.
  if (textFrame != nullptr && IsFocusedObject()) textFrame->SetFocus(active);
  Invalidate(false);
}

void VFormObject_ComboBox::Idle() {
  if (textFrame == nullptr || context == nullptr) return;
  VFormWindow* owner = context->GetOwnerFrame();
  // The frame gets its idle time only while the window of this form is the one GetFrontModalWindow
  // answers, so a box behind another modal window stays still.
  if (owner == nullptr || shell::GetFrontModalWindow() != owner->GetWindowRef()) return;
  textFrame->Idle(false);
}

void VFormObject_ComboBox::Click(const VClic& click) {
  const Point where = {SInt16(click.clickV), SInt16(click.clickH)};
  const bool doubleClick = click.IsDoubleClick();
  if (saisierec* input = ComboInputOf(context)) input->doubleClick = doubleClick ? 1 : 0;
  if (!IsPointInDropArrow(this, where)) {
    if (textFrame != nullptr) {
      // ClickText takes a pointer it may write through, so it gets a copy of the const click.
      VClic toFrame = click;
      (void)textFrame->ClickText(&toFrame);
    }
    return;
  }
  // A list closed without a choice ends here: no text is refreshed, nothing is marked modified and
  // no event is raised.
  if (!RunPopupList(this)) return;
  if (textFrame != nullptr && IsEnterable()) {
    ShowItemText();
    // The choice counts as an edit, so ValidateEntry does not return early when the focus leaves
    // and can raise event 20. A box that is not enterable skips this but still raises the click
    // events below.
    SetModified(true);
    textFrame->SelectAll();
  }
  Invalidate(false);
  RunStandardAction(doubleClick ? kComboDoubleClickEvent : kComboClickEvent);
  RunButtonClick(ComboInputOf(context), objectRecord, kComboAfterEditEvent);
}

// The empty override keeps the wheel from doing anything to the box.
void VFormObject_ComboBox::MouseWheel(const EventRecord&) {}

bool VFormObject_ComboBox::HandleKey(const VKeySwitch& key) {
  const auto c = UInt8(key.event.message & charCodeMask);
  // Keys other than the up (30) and down (31) arrows go to the base class, which passes them on to
  // the text.
  if (c != kComboUpArrow && c != kComboDownArrow) return VFormObject_Control::HandleKey(key);
  bool changed = false;
  (void)HandlePopupKey(this, key, &changed);
  // An arrow key that changed nothing is still answered as handled, so the caller does not go on
  // to offer it elsewhere.
  if (!changed) return true;
  SetModified(true);
  // Comes after HandlePopupKey because it reads element 0 back from the array; called earlier it
  // would show the old element.
  ShowItemText();
  if (textFrame != nullptr) textFrame->SelectAll();
  // Stored before the events are raised, so the keystroke is already in the input record when the
  // method for event 17 runs.
  if (saisierec* input = ComboInputOf(context)) input->pendingKeystroke.event = key.event;
  Invalidate(false);
  RunObjectEvent(kComboBeforeKeystrokeEvent, 1);
  RunObjectEvent(kComboAfterEditEvent, 0);
  return true;
}

void VFormObject_ComboBox::GotFocus(SInt32 how) {
  // Raised before ShowItemText reads element 0, so a value the method puts there is the one the
  // box opens with.
  RunObjectEvent(15, 0);
  Handle extra = VariableObjectRecord::extraRecord::GetHandle(objectRecord);
  Str255 mask;
  SetCompiledEntryFilter(CompileEntryFilter(extra, mask));
  // Attach normally makes the frame. If there is still none after this second try, the rest of the
  // focus setup is skipped.
  if (textFrame == nullptr) MakeTextFrame();
  if (textFrame == nullptr) return;
  Str255 filter = {0};
  if (extra != nullptr) ObjectExtraRecord::filterText::Get(extra, filter);
  if (filter[0] != 0) {
    VStr<255> filterText;
    filterText.FromBlock(filter + 1, 0, filter[0], kCharSetMacRoman, nullptr);
    textFrame->SetEntryFilter(filterText);
  }
  ShowItemText();
  (void)textFrame->RequestTarget();
  textFrame->SelectAll();
  (void)HasSourceChanged(true);
  // Filling the frame is no edit. With the flag cleared, leaving the box untouched makes
  // ValidateEntry return at once, without storing or raising event 20.
  SetModified(false);
  Invalidate(false);
  (void)how;
}

bool VFormObject_ComboBox::LostFocus(bool raise) {
  // With `raise` false, event 14 and the validation are both skipped: typed text is not stored,
  // and ShowItemText below puts element 0 back in the frame.
  if (raise) {
    RunObjectEvent(14, 2);
    if (!ValidateEntry(true)) return false;
  }
  SetCompiledEntryFilter(nullptr);
  if (textFrame != nullptr) {
    textFrame->SetEntryFilter(VStr<255>(""));
    // Read again after the validation, so the frame shows what element 0 now holds rather than
    // what was typed.
    ShowItemText();
    textFrame->SetSelection(0, 0);
    if (textFrame->IsTarget()) textFrame->ResignTarget(nullptr);
  }
  Invalidate(false);
  if (saisierec* input = ComboInputOf(context)) forms::ClearUndoText(input);
  return true;
}

bool VFormObject_ComboBox::ValidateEntry(bool) {
  if (textFrame == nullptr || !IsModified()) return true;
  VText entered;
  textFrame->GetTextRange(entered, 0, -1);
  const std::vector<UInt8> bytes = ComboMacBytes(entered);
  (void)SetComboBoxEntry(bytes.data(), SInt32(bytes.size()), this, GetCompiledEntryFilter());
  // The flag is tested a second time because SetComboBoxEntry was handed this object: event 20 is
  // raised only if the flag is still set after the store.
  if (IsModified()) RunObjectEvent(kComboValueChangedEvent, 0);
  SetModified(false);
  return true;
}

void VFormObject_ComboBox::ResetForRecord(bool loadDefaults) {
  VFormObject_Control::ResetForRecord(loadDefaults);
}

void VFormObject_ComboBox::Attach(SInt32) {
  wantsIdle = true;
  MakeTextFrame();
  ShowItemText();
}

void VFormObject_ComboBox::Detach(SInt32) { DeleteTextFrame(); }

void VFormObject_ComboBox::MoveResize(const Rect& oldRect, const Rect& newRect) {
  VFormObject_Control::MoveResize(oldRect, newRect);
  if (textFrame == nullptr) return;
  const Rect r = GetRectInWindow(-1);
  // The frame takes the object's whole rectangle. For left 10, top 20, right 110, bottom 40 it
  // moves to (10, 20) and becomes 100 wide and 20 high.
  textFrame->MoveTo(r.left, r.top, false);
  textFrame->ResizeTo(r.right - r.left, r.bottom - r.top, false);
}

bool VFormObject_ComboBox::AcceptsFocus(SInt32 reason) {
  saisierec* input = ComboInputOf(context);
  if (input == nullptr || input->entryAllowed == 0 || input->queryMode != 0) return false;
  // The row test ignores its row, so -1 serves here. The array test comes last and is what refuses
  // a plain variable.
  return AcceptsFocusInRow(reason, -1) && !HasNoValue() && IsFormObjectArrayVariable(this, nullptr);
}

bool VFormObject_ComboBox::AcceptsFocusInRow(SInt32 reason, SInt32) {
  constexpr SInt32 kTabReason = 2;
  if (reason == kTabReason && VariableObjectRecord::takesTabFocus::Get(objectRecord) == 0)
    return false;
  Str255 name;
  VariableObjectRecord::variableName::Get(objectRecord, name);
  return name[0] != 0;
}

bool VFormObject_ComboBox::RefreshContent(bool redraw) {
  // An unchanged source leaves the frame alone, so a refresh does not overwrite text being typed.
  // Once the source has changed, element 0 replaces the frame's text, even in the focused box.
  if (!HasSourceChanged(true)) return false;
  if (textFrame != nullptr) {
    ShowItemText();
    if (IsFocusedObject())
      textFrame->SelectAll();
    else
      textFrame->SetSelection(0, 0);
  }
  // A hidden box is invalidated only when the caller asks for the redraw.
  if (redraw || !IsHidden()) Invalidate(false);
  return true;
}

}  // namespace forms
