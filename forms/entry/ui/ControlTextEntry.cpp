// Text entry of the control object: the text frame a field or a text-showing
// variable shows and edits its value in, the edit's life between gaining and
// losing the focus (keys through the methods' before-keystroke event, the
// value converted and checked when the object is left), the edit commands
// with their filter and size rules, and the default values a new record's
// objects take.
#include "forms/entry/ui/ControlTextEntry.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "forms/entry/DataEntryHelpers.h"
#include "forms/entry/EntryFilters.h"
#include "forms/entry/ui/ChoiceItems.h"
#include "forms/entry/ui/EnteredValueEntry.h"
#include "forms/entry/ui/EntryFilterTextEdit.h"
#include "forms/entry/ui/FormFocusAndActions.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/entry/ui/RelatedRecordEntry.h"
#include "forms/entry/ui/TextFrameDrop.h"
#include "forms/entry/ui/VFilteredTextEdit.h"
#include "forms/entry/ui/VFormObject_Control.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/VDBTableContext.h"
#include "forms/runtime/ui/VFormContext.h"
#include "framework/core/VUniString.h"
#include "framework/system/DateTimeText.h"
#include "framework/ui/views/VKeySwitch.h"
#include "language/core/LangValue.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/Scrap.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextEdit.h"
#include "platform/draw/TextMetrics.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"
#include "shell/ui/WindowList.h"

namespace forms {

namespace {

constexpr SInt32 kBeforeKeystrokeEvent = 17;
constexpr SInt32 kValueChangedEvent = 20;
constexpr SInt32 kAfterKeystrokeEvent = 28;
constexpr SInt32 kAfterEditEvent = 45;
// Reasons passed to GotFocus. A click leaves the text unselected and offers no choice list; the
// quiet reason raises no focus event and offers no list either.
constexpr SInt32 kClickReason = 1;
constexpr SInt32 kQuietReason = 4;
constexpr UInt8 kEnterKey = 3;
constexpr UInt8 kReturnKey = 13;
constexpr UInt8 kTabKey = 9;
constexpr UInt8 kBackspaceKey = 8;
constexpr UInt8 kDeleteKey = 127;
constexpr SInt16 kPictureFieldType = kFieldPicture;
constexpr SInt16 kTextFieldType = kFieldText;
constexpr SInt16 kBooleanFieldType = kFieldBoolean;
constexpr SInt16 kSubtableFieldType = kFieldSubtable;
constexpr SInt32 kTextInputWhat = 44;
// The frame's option bits this object sets beyond the framework's named
// ones (kFrameText...).
constexpr UInt32 kTabFocusOption = 4096;
constexpr UInt32 kClickFocusOption = 0x8000;
// The line options exclude one another: TextFrameOptions puts in this set, the single-line one or
// a scroll bar's, and later rewrites some of these bits for a horizontal bar.
constexpr UInt32 kMultiLineOptions = 0x80085;
constexpr UInt32 kSingleLineOptions = 0x10;
constexpr UInt32 kAlwaysOptions = 0x30000 | 0x400000;
constexpr UInt32 kRightToLeftOption = 0x100;

bool IsVariable(Handle record) { return FormObjectRecord::kind::Get(record) == kVariableObject; }

// The input context around a form context, or null without one. Callers must test the result,
// since an object can be used where no entry is running.
saisierec* InputOf(VFormContext* context) {
  return context != nullptr ? context->GetEnclosingInputContext() : nullptr;
}

// These are the Mac character codes of Home, End, Page Up, Page Down and the four arrows. They
// move the caret without changing the text, so HandleTextKey neither marks the object modified nor
// raises the after-edit event for them.
bool IsNavigationKey(UInt8 c) {
  return c == 1 || c == 4 || c == 11 || c == 12 || (c >= 28 && c <= 31);
}

// The text as 8-bit text, and back.
std::vector<UInt8> MacBytesOf(const VString& text) {
  // Two bytes are reserved for each character, and one more so that an empty text still has a
  // buffer to pass. The second resize cuts the result to the bytes really written.
  std::vector<UInt8> bytes(size_t(text.GetLength()) * 2 + 1, 0);
  bytes.resize(size_t(text.ToBlock(bytes.data(), SInt32(bytes.size()), kCharSetMacRoman)));
  return bytes;
}

// The field type of a field object, -1 for a variable or an invalid field.
SInt16 FieldTypeOf(VFormObject* object) {
  // A field number is good from 1 to FieldCount, so it is tested before the table is asked for it.
  // Callers can treat -1 as "no such field type" without a separate error path.
  TableStructure* table = nullptr;
  SInt16 field = 0;
  RecordBuffer* record = nullptr;
  if (!object->GetFieldRef(&table, &field, &record) || table == nullptr) return -1;
  if (field < 1 || field > table->FieldCount()) return -1;
  return SInt16(table->Field(field).Type());
}

// The 'TEXT' of the scrap, at most limit bytes.
std::vector<UInt8> ScrapText(SInt32 limit) {
  ScrapRef scrap = nullptr;
  Size size = 0;
  if (GetCurrentScrap(&scrap) != noErr || GetScrapFlavorSize(scrap, 'TEXT', &size) != noErr)
    return {};
  // A negative size is raised to 0 before it becomes a vector length. An empty flavor skips the
  // read and gives an empty result, the same answer as a scrap without text.
  std::vector<UInt8> bytes(size_t(std::max<Size>(size, 0)));
  Size read = size;
  if (size > 0 && GetScrapFlavorData(scrap, 'TEXT', &read, bytes.data()) != noErr) return {};
  // The cut comes after the read, so the whole flavor is fetched even when the limit is small. The
  // limit must not be negative; TextEditPasteLimit sees to that by stopping at 0.
  bytes.resize(size_t(std::min<Size>(read, limit)));
  return bytes;
}

bool ScrapHolds(ScrapFlavorType type) {
  ScrapRef scrap = nullptr;
  Size size = 0;
  return GetCurrentScrap(&scrap) == noErr && GetScrapFlavorSize(scrap, type, &size) == noErr;
}

// The frame's justification of an alignment code: 1 left, 2 right, 3
// centre; 0 (automatic) for any other code.
SInt32 FrameJustification(SInt16 code) {
  switch (code) {
    case 8: return 1;
    case 9: return 2;
    case 11: return 3;
    default: return 0;
  }
}

// Fields keep an alignment whatever their type, variables only for the display kinds listed.
// GetAlignment answers 0 and SetAlignment leaves the record alone for the others, so both must go
// by this one test.
bool KeepsAlignment(Handle record) {
  if (!IsVariable(record)) return true;
  switch (VariableObjectRecord::displayKind::Get(record)) {
    case 0:
    case 1:
    case 6:
    case 25:
    case 26: return true;
    default: return false;
  }
}

}  // namespace

// ---- Pure rules.

bool IsMultiLineHeight(SInt32 height, SInt32 lineHeight) { return 2 * height >= 3 * lineHeight; }

// Works from the traits alone, without touching an object, so the rule can be used before a frame
// exists. ComputeTextFrameOptions gathers the traits from the record.
UInt32 TextFrameOptions(const TextFrameTraits& t) {
  UInt32 options = kAlwaysOptions;
  if (t.tabFocus) options |= kTabFocusOption;
  if (t.transparent) options |= kFrameTextTransparent;
  // Click focus and read-only are opposites here: a frame gets exactly one of them. SetEnterable
  // later changes the same two options on a living frame.
  if (t.acceptsClick)
    options |= kClickFocusOption;
  else
    options |= kFrameTextReadOnly;
  if (t.fontNumber == kPasswordFontNumber) options |= kFrameTextPassword;
  // A vertical bar decides the line options first. Without one the height does: with a line height
  // of 12, a frame 18 high is multi-line (36 >= 36) and one 17 high is single-line (34 < 36).
  if (t.verticalScrollBar)
    options |= t.rightToLeft ? 0xA7 : 0x87;
  else if (IsMultiLineHeight(t.height, t.lineHeight))
    options |= kMultiLineOptions;
  else
    options |= kSingleLineOptions;
  if (t.horizontalScrollBar) options = (options & ~UInt32(0x80098)) | 0x98;
  if (t.visible) options |= kFrameTextVisible;
  if (t.rightToLeft) options |= kRightToLeftOption;
  return options;
}

// The selected text is about to be replaced, so it does not count against the limit. With 10
// characters of which 4 are selected, the room is the limit less 6. A text already over the limit
// leaves 0, not a negative room.
SInt32 TextEditPasteLimit(SInt32 textLength, SInt32 selectionLength) {
  return std::max<SInt32>(0, kEntryFilterDefaultLimit - (textLength - selectionLength));
}

// Only the first # is looked at, and a # in last place is plain text. A date or time token
// replaces the whole default, so any text around it is dropped, while a number token is replaced
// in place. On success the caller owns the value in out and disposes it.
bool ExpandDefaultToken(ConstStr255Param text, SInt16 table, LangValue* out) {
  std::string s(reinterpret_cast<const char*>(text + 1), text[0]);
  const size_t hash = s.find('#');
  if (hash == std::string::npos || hash + 1 >= s.size()) {
    return MakeTextValue(out, s.data(), SInt32(s.size()));
  }
  // Clearing bit 0x20 folds lower case to upper, so "#d" and "#D" mean the same.
  const char letter = char(s[hash + 1] & ~0x20);
  UInt32 seconds = 0;
  GetDateTime(&seconds);
  DateTimeRec now{};
  SecondsToDate(seconds, &now);
  if (letter == 'D') {
    out->type = kDateType;
    out->date = DateRecord{now.day, now.month, now.year};
    return true;
  }
  if (letter == 'H') {
    out->type = kTimeType;
    // The time is kept as seconds since midnight: 14:30:15 gives 50400 + 1800 + 15 = 52215.
    out->longint = SInt32(now.hour) * 3600 + SInt32(now.minute) * 60 + now.second;
    return true;
  }
  // The number is taken only here, when the token is met and a table is known, so other defaults
  // do not use one up. With number 12, "A-#N-B" becomes "A-12-B". Without a table the token stays
  // in the text as written.
  if (letter == 'N' && table > 0) {
    const SInt32 number = TakeRecordSequenceNumber(table);
    s.replace(hash, 2, std::to_string(number));
    return MakeTextValue(out, s.data(), SInt32(s.size()));
  }
  return MakeTextValue(out, s.data(), SInt32(s.size()));
}

bool EditedTextOfRunningForm(std::string* out) {
  shell::taskuser* process = shell::CurrentProcessRecord();
  auto* context =
      process != nullptr ? static_cast<saisierec*>(process->currentInputFormContext) : nullptr;
  // The process may still point at an input context that has ended, so its life is checked before
  // the focus is read through it.
  if (context == nullptr || !IsInputContextAlive(context) || context->focusObject == nullptr)
    return false;
  VFormObject* focused = VFormObject::OfRecord(context->focusObject);
  if (focused == nullptr || !focused->HasTextEditor()) return false;
  VText text;
  focused->GetText(text);
  const std::vector<UInt8> bytes = MacBytesOf(text);
  // The text is written only on success; after false the caller's string still holds what it held
  // before.
  out->assign(bytes.begin(), bytes.end());
  return true;
}

// ---- The object's text frame.

Handle VFormObject_Control::ExtraRecord() const {
  return IsVariable(objectRecord) ? VariableObjectRecord::extraRecord::GetHandle(objectRecord)
                                  : FieldObjectRecord::extraRecord::GetHandle(objectRecord);
}

bool VFormObject_Control::IsTextObject() {
  if (IsVariable(objectRecord)) {
    // The display kind alone is not enough for a variable: NeedsTextFrame must agree. Other kinds
    // are not text objects, so their focus and refresh go to the base class or to branches of
    // their own.
    const UInt8 kind = VariableObjectRecord::displayKind::Get(objectRecord);
    // A combo box edits its element 0 as text.
    return (kind == 0 || kind == 1 || kind == 25) && NeedsTextFrame();
  }
  // A variable was answered above, so -1 here means an invalid field, which is no text object.
  // Pictures, booleans and subtables have no text to edit and are left out.
  const SInt16 type = FieldTypeOf(this);
  return type >= 0 && type != kPictureFieldType && type != kBooleanFieldType &&
         type != kSubtableFieldType;
}

SInt16 VFormObject_Control::LineHeight() const {
  const bool variable = IsVariable(objectRecord);
  const SInt16 font = variable ? VariableObjectRecord::fontNumber::Get(objectRecord)
                               : FieldObjectRecord::fontNumber::Get(objectRecord);
  const SInt16 size = variable ? VariableObjectRecord::fontSize::Get(objectRecord)
                               : FieldObjectRecord::fontSize::Get(objectRecord);
  const UInt8 style = variable ? VariableObjectRecord::fontStyle::Get(objectRecord)
                               : FieldObjectRecord::fontStyle::Get(objectRecord);
  // The height is worked out from the record's font, not from a frame, because it is needed to
  // choose the options before the frame is made.
  FontInfo info{};
  platform::FontMetricsFor(font, size, Style(style), &info);
  return SInt16(info.ascent + info.descent + info.leading);
}

UInt32 VFormObject_Control::ComputeTextFrameOptions() {
  const bool variable = IsVariable(objectRecord);
  const Rect r = GetRecordRect();
  Handle extra = ExtraRecord();
  TextFrameTraits t;
  t.height = r.bottom - r.top;
  t.lineHeight = LineHeight();
  t.fontNumber = variable ? VariableObjectRecord::fontNumber::Get(objectRecord)
                          : FieldObjectRecord::fontNumber::Get(objectRecord);
  t.tabFocus = (variable ? VariableObjectRecord::takesTabFocus::Get(objectRecord)
                         : FieldObjectRecord::fieldOption97::Get(objectRecord)) != 0;
  t.transparent = (variable ? VariableObjectRecord::transparentPlain::Get(objectRecord)
                            : FieldObjectRecord::transparentPlain::Get(objectRecord)) != 0;
  // Asked with the click reason, so the frame follows the object's own rule on taking the focus by
  // a click, and becomes read-only where that rule refuses.
  t.acceptsClick = AcceptsFocusAt(kClickReason, -1);
  t.visible = !IsHidden();
  t.verticalScrollBar = extra != nullptr && ObjectExtraRecord::verticalScrollBar::Get(extra) != 0;
  t.horizontalScrollBar =
      extra != nullptr && ObjectExtraRecord::horizontalScrollBar::Get(extra) != 0;
  return TextFrameOptions(t);
}

bool VFormObject_Control::IsMultiLineText() {
  // A living frame is asked for its own options, which can be multi-line because of a scroll bar
  // whatever its height. The height rule serves only while there is no frame.
  if (textFrame != nullptr) return (textFrame->GetOptionFlags() & kFrameTextMultiLine) != 0;
  const Rect r = GetRecordRect();
  return IsMultiLineHeight(r.bottom - r.top, LineHeight());
}

void VFormObject_Control::MakeTextFrame() {
  // Calling this again is harmless: an existing frame is kept. A hidden object, a non-text object
  // or a context without an owner frame gets none, so callers must test textFrame afterwards.
  if (textFrame != nullptr || context == nullptr) return;
  VFormWindow* owner = context->GetOwnerFrame();
  if (owner == nullptr || IsHidden() || !IsTextObject()) return;
  const Rect r = GetRectInWindow(-1);
  const VRect bounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
  textFrame = new VFilteredTextEdit(owner, ComputeTextFrameOptions(), &bounds, nullptr, this);
  // The owner is remembered so that DeleteTextFrame can tell whether the context still has the
  // window this frame was made in.
  textFrameOwner = owner;
  textFrame->SetActive(true);
  (void)textFrame->SetDropHandler(QueueTextFrameDrop, this);
  const bool variable = IsVariable(objectRecord);
  textFrame->SetFont(variable ? VariableObjectRecord::fontNumber::Get(objectRecord)
                              : FieldObjectRecord::fontNumber::Get(objectRecord),
                     0);
  textFrame->SetFontSize(variable ? VariableObjectRecord::fontSize::Get(objectRecord)
                                  : FieldObjectRecord::fontSize::Get(objectRecord),
                         0);
  const UInt8 style = variable ? VariableObjectRecord::fontStyle::Get(objectRecord)
                               : FieldObjectRecord::fontStyle::Get(objectRecord);
  // The style byte is taken apart here: 1 is bold, 2 italic and 4 underline, so 3 gives bold
  // italic. SetFontStyle uses the same bits and must stay in step.
  textFrame->SetBold((style & 1) != 0, 0);
  textFrame->SetItalic((style & 2) != 0, 0);
  textFrame->SetUnderline((style & 4) != 0, 0);
  textFrame->SetJustification(FrameJustification(GetAlignment()), false);
  // The display text goes in first and the source is then noted as seen, so that the next
  // RefreshContent does not take the value just shown for a change.
  ShowDisplayText();
  (void)HasSourceChanged(true);
}

// The fallback for an entry when MakeTextFrame could make no frame. The record lives for one edit
// only: LostFocus disposes it, whereas a frame stays on to show the value.
void VFormObject_Control::MakeTextEditRecord() {
  const bool variable = IsVariable(objectRecord);
  const Rect r = GetRectInWindow(-1);
  TEHandle te = NewEntryTE(&r,
                           variable ? VariableObjectRecord::fontNumber::Get(objectRecord)
                                    : FieldObjectRecord::fontNumber::Get(objectRecord),
                           variable ? VariableObjectRecord::fontSize::Get(objectRecord)
                                    : FieldObjectRecord::fontSize::Get(objectRecord),
                           Style(variable ? VariableObjectRecord::fontStyle::Get(objectRecord)
                                          : FieldObjectRecord::fontStyle::Get(objectRecord)),
                           variable ? VariableObjectRecord::scrollPosition::Get(objectRecord)
                                    : FieldObjectRecord::scrollPosition::Get(objectRecord));
  // On failure textEdit stays null and the object has no editor; the edit methods test for that.
  if (te == nullptr) return;
  textEdit = reinterpret_cast<Handle>(te);
  TEActivate(te);
  // An alpha field without a mask takes no more characters than it holds.
  Handle filter = GetCompiledEntryFilter();
  TableStructure* table = nullptr;
  SInt16 field = 0;
  RecordBuffer* record = nullptr;
  // GotFocus must have compiled the filter before this runs, since the alpha length is stored in
  // the compiled filter. A mask is left alone, and so is any object that is not a valid alpha
  // field.
  if (filter != nullptr && GetEntryFilterForm(filter) != EntryFilterForm::kMask &&
      GetFieldRef(&table, &field, &record) && table != nullptr && field >= 1 &&
      field <= table->FieldCount() && table->Field(field).Type() == kFieldAlpha)
    SetEntryFilterPosition(filter, SInt16(table->Field(field).AlphaLength()));
}

void VFormObject_Control::DeleteTextFrame() {
  // A window that went first took its frames with it.
  if (textFrame != nullptr && context != nullptr && context->GetOwnerFrame() == textFrameOwner)
    delete textFrame;
  // The pointers are cleared even when the frame was not deleted here, so nothing reaches a frame
  // that went with its window.
  textFrame = nullptr;
  rowTextFrame = nullptr;
  textFrameOwner = nullptr;
}

bool VFormObject_Control::GetFrameText(VString& out, bool editing) {
  SInt32 alignment = 0;
  // Editing takes the value's plain text, showing takes the text after the display format. The two
  // can differ, which is why GotFocus and LostFocus each refill the editor.
  return editing ? GetValueText(out) : GetDisplayText(out, &alignment, false);
}

void VFormObject_Control::ShowDisplayText() {
  if (textFrame == nullptr) return;
  VText text;
  // A value without text empties the frame, so the former text is not left standing.
  if (!GetFrameText(text, false)) text.Clear();
  textFrame->SetText(text, false);
}

void VFormObject_Control::SetEditText(bool selectAll) {
  VText text;
  if (!GetFrameText(text, true)) text.Clear();
  // The TextEdit record goes first, as in the other methods that serve both editors. Its text
  // passes through the compiled filter, while a frame was given its filter beforehand by GotFocus.
  if (textEdit != nullptr) {
    const std::vector<UInt8> bytes = MacBytesOf(text);
    SetFilteredTEText(bytes.data(), SInt32(bytes.size()), reinterpret_cast<TEHandle>(textEdit),
                      GetCompiledEntryFilter(), selectAll ? 1 : 0);
    return;
  }
  if (textFrame == nullptr) return;
  textFrame->SetText(text, false);
  if (!selectAll) return;
  // Only a single-line frame has its whole text selected on entry. A multi-line one gets the
  // position -1, -1 instead, so that the first key typed does not replace a long text.
  if (!IsMultiLineText())
    textFrame->SelectAll();
  else
    textFrame->SetSelection(-1, -1);
}

bool VFormObject_Control::IsModified() {
  const bool variable = IsVariable(objectRecord);
  const bool marked = (variable ? VariableObjectRecord::modified::Get(objectRecord)
                                : FieldObjectRecord::modified::Get(objectRecord)) != 0;
  // Either mark is enough: the record's flag, which the object sets, or the frame's own, which
  // covers changes the frame made by itself.
  return marked || (textFrame != nullptr && textFrame->IsChanged());
}

void VFormObject_Control::SetModified(bool on) {
  if (IsVariable(objectRecord))
    VariableObjectRecord::modified::Set(objectRecord, on ? 1 : 0);
  else
    FieldObjectRecord::modified::Set(objectRecord, on ? 1 : 0);
  // Both marks are written together. Clearing the record's flag alone would leave IsModified true
  // through the frame.
  if (textFrame != nullptr) textFrame->SetChanged(on);
}

bool VFormObject_Control::RefreshContent(bool redraw) {
  if (!IsTextObject()) {
    // A tab control whose value changed lays its tabs out again.
    if (IsVariable(objectRecord) &&
        VariableObjectRecord::displayKind::Get(objectRecord) == kTabControlKind) {
      if (!HasSourceChanged(true)) return false;
      LayOutTabs();
      Invalidate(false);
      return true;
    }
    return VFormObject::RefreshContent(redraw);
  }
  // The test also notes the present value as seen, so a second refresh without a change ends here
  // and leaves the user's typing alone.
  if (!HasSourceChanged(true)) return false;
  // A text object that had no frame, for instance because it was hidden before, gets one at its
  // next changed refresh.
  if (textFrame == nullptr) MakeTextFrame();
  if (textEdit != nullptr) {
    SetEditText(false);
  } else if (textFrame != nullptr) {
    VText shown;
    // The focused object is refilled with the text as edited, any other with the text as
    // displayed, so a format does not get into the middle of an edit.
    const bool editing = IsFocusedObject();
    if (!GetFrameText(shown, editing)) shown.Clear();
    VText held;
    textFrame->GetTextRange(held, 0, -1);
    // Refilled only when the text differs from what the frame holds.
    if (MacBytesOf(held) != MacBytesOf(shown)) {
      SInt32 start = 0, end = 0;
      textFrame->GetSelection(&start, &end);
      // Noted before the refill, which can change the length. A held text of 5 characters selected
      // from 0 to 5 counts as wholly selected, and the new text is then wholly selected even if it
      // is longer.
      const bool wholeSelected = start == 0 && end >= held.GetLength();
      {
        // The guard lives only as long as this block: the frame does not draw while its text is
        // replaced, and the Invalidate below has the object drawn afterwards.
        VNoDrawFrameTextEdit quiet(textFrame);
        textFrame->SetText(shown, false);
      }
      if (editing) {
        // The empty text is tested first because it also passes as wholly selected (start 0, end
        // at least 0); the caret should then not turn into a selection of the new text.
        if (held.GetLength() == 0)
          textFrame->SetSelection(-1, -1);
        else if (wholeSelected)
          textFrame->SelectAll();
        else
          textFrame->SetSelection(start, end);
      }
    }
  }
  Invalidate(false);
  return true;
}

// ---- Text properties.

void VFormObject_Control::GetText(VString& out) {
  // While an edit runs this gives the text as typed so far, which need not be the stored value.
  // The handle from TEGetText belongs to the record and must not be disposed here.
  if (textEdit != nullptr) {
    auto te = reinterpret_cast<TEHandle>(textEdit);
    Handle chars = TEGetText(te);
    out.FromBlock(*chars, 0, (**te).teLength, kCharSetMacRoman, nullptr);
    return;
  }
  if (textFrame != nullptr) {
    textFrame->GetTextRange(out, 0, -1);
    return;
  }
  VFormObject::GetText(out);
}

void VFormObject_Control::SetText(const VString& text) {
  // Only the editor changes: the value is not stored and the object is not marked modified. A
  // caller that wants the text kept calls SetModified(true) next, as PickChoiceListItem does.
  // Without an editor the call does nothing.
  if (textEdit != nullptr) {
    const std::vector<UInt8> bytes = MacBytesOf(text);
    TESetText(bytes.data(), SInt32(bytes.size()), reinterpret_cast<TEHandle>(textEdit));
    return;
  }
  if (textFrame != nullptr) {
    VNoDrawFrameTextEdit quiet(textFrame);
    textFrame->SetText(text, false);
  }
}

bool VFormObject_Control::IsEnterable() {
  // The extra record decides when there is one. Without it a field may be entered, and a variable
  // only when its display kind is 0.
  Handle extra = ExtraRecord();
  if (extra != nullptr) return ObjectExtraRecord::enterable::Get(extra) != 0;
  return !IsVariable(objectRecord) || VariableObjectRecord::displayKind::Get(objectRecord) == 0;
}

void VFormObject_Control::SetEnterable(bool enterable) {
  // The extra record is asked for with true because the setting has nowhere else to go; if there
  // is none even so, nothing is changed.
  Handle extra = GetEntryInfo(true);
  if (extra == nullptr) return;
  ObjectExtraRecord::enterable::Set(extra, enterable ? 1 : 0);
  MarkDirty(false);
  if (IsVariable(objectRecord)) {
    const UInt8 kind = VariableObjectRecord::displayKind::Get(objectRecord);
    // Kinds 0 and 1 are the enterable and the non-enterable form of the same text variable, so the
    // kind must follow the flag. Other kinds keep theirs.
    if (enterable && kind == 1) VariableObjectRecord::displayKind::Set(objectRecord, 0);
    if (!enterable && kind == 0) VariableObjectRecord::displayKind::Set(objectRecord, 1);
  }
  if (textFrame == nullptr) return;
  // An object without a value stays read-only even when it is made enterable, since there would be
  // nothing to store the text in.
  textFrame->SetOption(kFrameTextReadOnly, !enterable || HasNoValue());
  textFrame->SetOption(kClickFocusOption, enterable);
}

void VFormObject_Control::SetEntryFilter(ConstStr255Param filter) {
  Handle extra = GetEntryInfo(true);
  if (extra == nullptr) return;
  // The handle is sized to the filter before the text is written: 5 characters give 76 bytes. If
  // memory is short the old filter stays, because the write is not reached.
  SetHandleSize(extra, Size(filter[0]) + 71);
  if (MemError() != noErr) return;
  ObjectExtraRecord::filterText::Set(extra, filter);
  MarkDirty(false);
}

void VFormObject_Control::GetFormat(Str255 out, bool) {
  out[0] = 0;
  if (IsVariable(objectRecord)) {
    VariableObjectRecord::format::Get(objectRecord, out);
    return;
  }
  // A text field answers an empty format whatever its record holds, so callers need no test of
  // their own.
  if (FieldTypeOf(this) == kTextFieldType) return;
  FieldObjectRecord::format::Get(objectRecord, out);
}

void VFormObject_Control::SetFormat(ConstStr255Param format) {
  const bool variable = IsVariable(objectRecord);
  // The fixed part of the record, then the format.
  const Size fixed = variable ? 219 : 143;
  // The format ends the record, so the handle must fit it exactly before it is written. A format
  // of 3 characters makes a variable's record 222 bytes and a field's 146. On failure the old
  // format stays.
  SetHandleSize(objectRecord, fixed + format[0]);
  if (MemError() != noErr) return;
  if (variable)
    VariableObjectRecord::format::Set(objectRecord, format);
  else
    FieldObjectRecord::format::Set(objectRecord, format);
  MarkDirty(false);
}

void VFormObject_Control::SetAlignment(SInt16 code) {
  // A living frame is changed even for a display kind whose record keeps no alignment, so the
  // effect there lasts only as long as the frame.
  if (textFrame != nullptr) textFrame->SetJustification(FrameJustification(code), true);
  if (!KeepsAlignment(objectRecord)) return;
  StoreWithChangeRule(false, [&] {
    if (IsVariable(objectRecord))
      VariableObjectRecord::justification::Set(objectRecord, UInt8(code));
    else
      FieldObjectRecord::justification::Set(objectRecord, UInt8(code));
  });
}

SInt16 VFormObject_Control::GetAlignment() {
  if (!KeepsAlignment(objectRecord)) return 0;
  return IsVariable(objectRecord) ? VariableObjectRecord::justification::Get(objectRecord)
                                  : FieldObjectRecord::justification::Get(objectRecord);
}

void VFormObject_Control::SetFont(SInt16 fontNumber) {
  const bool variable = IsVariable(objectRecord);
  const SInt16 now = variable ? VariableObjectRecord::fontNumber::Get(objectRecord)
                              : FieldObjectRecord::fontNumber::Get(objectRecord);
  // The frame is changed inside the same step as the record, so the two cannot come apart whatever
  // StoreWithChangeRule decides about an unchanged value. SetFontSize and SetFontStyle work the
  // same way.
  StoreWithChangeRule(now == fontNumber, [&] {
    if (variable)
      VariableObjectRecord::fontNumber::Set(objectRecord, fontNumber);
    else
      FieldObjectRecord::fontNumber::Set(objectRecord, fontNumber);
    if (textFrame != nullptr) textFrame->SetFont(fontNumber, 0);
  });
}

void VFormObject_Control::SetFontSize(SInt16 fontSize) {
  const bool variable = IsVariable(objectRecord);
  const SInt16 now = variable ? VariableObjectRecord::fontSize::Get(objectRecord)
                              : FieldObjectRecord::fontSize::Get(objectRecord);
  StoreWithChangeRule(now == fontSize, [&] {
    if (variable)
      VariableObjectRecord::fontSize::Set(objectRecord, fontSize);
    else
      FieldObjectRecord::fontSize::Set(objectRecord, fontSize);
    if (textFrame != nullptr) textFrame->SetFontSize(fontSize, 0);
  });
}

void VFormObject_Control::SetFontStyle(UInt8 fontStyle) {
  const bool variable = IsVariable(objectRecord);
  const UInt8 now = variable ? VariableObjectRecord::fontStyle::Get(objectRecord)
                             : FieldObjectRecord::fontStyle::Get(objectRecord);
  StoreWithChangeRule(now == fontStyle, [&] {
    if (variable)
      VariableObjectRecord::fontStyle::Set(objectRecord, fontStyle);
    else
      FieldObjectRecord::fontStyle::Set(objectRecord, fontStyle);
    if (textFrame == nullptr) return;
    textFrame->SetBold((fontStyle & 1) != 0, 0);
    textFrame->SetItalic((fontStyle & 2) != 0, 0);
    textFrame->SetUnderline((fontStyle & 4) != 0, 0);
  });
}

// The middle colour has no place in the record and is ignored; only the fore and back colours are
// compared and stored.
void VFormObject_Control::SetColors(SInt32 fore, SInt32, SInt32 back) {
  const bool variable = IsVariable(objectRecord);
  const bool same = variable ? VariableObjectRecord::foreColor::Get(objectRecord) == fore &&
                                   VariableObjectRecord::backColor::Get(objectRecord) == back
                             : FieldObjectRecord::foreColor::Get(objectRecord) == fore &&
                                   FieldObjectRecord::backColor::Get(objectRecord) == back;
  StoreWithChangeRule(same, [&] {
    if (variable) {
      VariableObjectRecord::foreColor::Set(objectRecord, fore);
      VariableObjectRecord::backColor::Set(objectRecord, back);
    } else {
      FieldObjectRecord::foreColor::Set(objectRecord, fore);
      FieldObjectRecord::backColor::Set(objectRecord, back);
    }
  });
}

void VFormObject_Control::SetEntryCode(SInt16 code) {
  Handle extra = GetEntryInfo(true);
  if (extra == nullptr) return;
  // The code and its mark are written together because OpenChoiceListOnEntry reads the mark first.
  // Code -1 clears it, so a field falls back to the list of its own descriptor.
  ObjectExtraRecord::reference1::Set(extra, code);
  ObjectExtraRecord::option2::Set(extra, code != -1 ? 1 : 0);
}

void VFormObject_Control::GetFormKeys(std::set<SInt16>& out) {
  // These are the keys the form keeps for itself. Where the text has several lines, Return and
  // Enter are taken out again so that they reach the object.
  out = {kTabKey, kReturnKey, kEnterKey};
  bool severalLines = false;
  if (IsVariable(objectRecord)) {
    if (textEdit != nullptr) {
      auto te = reinterpret_cast<TEHandle>(textEdit);
      // The record is measured by its own rectangle and needs two full lines: with a line height
      // of 12, from 24 on. This is stricter than the one and a half lines asked of a frame.
      severalLines = (**te).destRect.bottom - (**te).destRect.top >= 2 * (**te).lineHeight;
    } else {
      severalLines = IsMultiLineText();
    }
  } else {
    // For a field only the text type counts as several lines, however tall the object is, so
    // Return in a tall alpha field stays with the form.
    severalLines =
        (textFrame == nullptr || IsMultiLineText()) && FieldTypeOf(this) == kTextFieldType;
  }
  if (severalLines) {
    out.erase(kReturnKey);
    out.erase(kEnterKey);
  }
}

void VFormObject_Control::GetEditMenuState(FormEditMenuState& out) {
  saisierec* input = InputOf(context);
  out = FormEditMenuState{};
  out.canUndo = input != nullptr && input->undoValid != 0;
  out.canRedo = false;
  out.canClear = true;
  out.canSelectAll = true;
  if (textEdit != nullptr || textFrame != nullptr) {
    SInt32 start = 0, end = 0;
    if (textEdit != nullptr) {
      start = (**reinterpret_cast<TEHandle>(textEdit)).selStart;
      end = (**reinterpret_cast<TEHandle>(textEdit)).selEnd;
    } else {
      textFrame->GetSelection(&start, &end);
    }
    // With an editor, cut and copy need a selection and paste needs text on the scrap. Without
    // one, the object is treated as a picture: cut and copy are offered and paste looks for a
    // picture.
    out.canCut = out.canCopy = start != end;
    out.canPaste = ScrapHolds('TEXT');
    return;
  }
  out.canCut = out.canCopy = true;
  out.canPaste = ScrapHolds('PICT');
}

bool VFormObject_Control::HasTextEditor() { return textEdit != nullptr || textFrame != nullptr; }

// Null during an edit in a TextEdit record, although HasTextEditor is true then; callers must not
// take the one for the other.
VObject* VFormObject_Control::GetTextEditor() { return textFrame; }

// ---- The edit's life.

void VFormObject_Control::GotFocus(SInt32 how) {
  // The event runs before the editor is filled, so a value that a method sets in it is already the
  // one SetEditText picks up.
  if (how != kQuietReason) RunObjectEvent(15, 0);
  saisierec* input = InputOf(context);
  if (IsTextObject()) {
    Str255 mask;
    // Compiled before an editor is made, because MakeTextEditRecord stores the alpha length in the
    // compiled filter. Without this order the length would have no filter to go into.
    SetCompiledEntryFilter(CompileEntryFilter(ExtraRecord(), mask));
    if (textFrame == nullptr) MakeTextFrame();
    // The TextEdit record is made only when there is still no frame, so an edit uses one editor
    // and not both.
    if (textFrame == nullptr && textEdit == nullptr) MakeTextEditRecord();
    if (textEdit != nullptr) {
      // The mask's own text goes in first, and SetEditText then brings the value in through the
      // same filter.
      if (mask[0] != 0) {
        auto te = reinterpret_cast<TEHandle>(textEdit);
        TESetText(mask + 1, mask[0], te);
      }
    } else if (textFrame != nullptr) {
      // The frame takes the filter as text rather than in its compiled form. An object without an
      // extra record passes an empty one, which replaces whatever the frame had before.
      Handle extra = ExtraRecord();
      Str255 filter = {0};
      if (extra != nullptr) ObjectExtraRecord::filterText::Get(extra, filter);
      VStr<255> filterText;
      filterText.FromBlock(filter + 1, 0, filter[0], kCharSetMacRoman, nullptr);
      textFrame->SetEntryFilter(filterText);
    }
    // A click leaves the text unselected; an entry from the keyboard or by a program selects it as
    // SetEditText allows.
    SetEditText(how != kClickReason);
    // What the edit starts from is the value now: a refresh changes it only
    // when the value changes.
    (void)HasSourceChanged(true);
    // Filling the editor must not count as an entry: ValidateEntry would otherwise store and check
    // a value the user never touched.
    SetModified(false);
    if (textFrame != nullptr) {
      (void)textFrame->RequestTarget();
      // LostFocus switches this off again, so the selection stays visible only in the object being
      // edited.
      textFrame->SetOption(kFrameTextSelectionAlwaysShown, true);
    }
    Invalidate(false);
  }
  if (input != nullptr) {
    // The value just put in is no edit of the user's: a frame's engine
    // would undo it back to the display text.
    if (textEdit != nullptr)
      SaveUndoText(input, TEGetText(reinterpret_cast<TEHandle>(textEdit)));
    else if (textFrame != nullptr)
      SetUndoValid(input, false);
    else
      forms::ClearUndoText(input);
  }
  // Entered from the keyboard or by a program, the object offers its list.
  if (how != kClickReason && how != kQuietReason && IsEnterable()) OpenChoiceListOnEntry();
}

void VFormObject_Control::SetFocusActive(bool active, bool force) {
  if (!IsTextObject()) return VFormObject::SetFocusActive(active, force);
  // The record is switched before the focus test, so its caret state follows the call in either
  // case, while a frame is changed only for the focused object.
  if (textEdit != nullptr) {
    auto te = reinterpret_cast<TEHandle>(textEdit);
    if (active)
      TEActivate(te);
    else
      TEDeactivate(te);
  }
  if (!IsFocusedObject()) return;
  // A forced change (the application's own activation) reaches the frame
  // only in a modal window of the program: a document window keeps its
  // caret state until it is itself activated.
  const bool reaches = !force || (textFrameOwner != nullptr &&
                                  shell::IsModalAppWindow(textFrameOwner->GetWindowRef()));
  if (textFrame != nullptr && reaches) textFrame->SetFocus(active);
  Invalidate(false);
}

bool VFormObject_Control::LostFocus(bool raise) {
  if (!IsTextObject()) return VFormObject::LostFocus(raise);
  bool answer = true;
  if (raise) {
    // The event runs before the check, so a text that a method changes in it is checked too. With
    // raise false neither takes place, and text typed but not stored is dropped when the display
    // text comes back.
    RunObjectEvent(14, 2);
    answer = ValidateEntry(true);
  }
  // A refusal returns before anything is taken down: the editor, the filter and the undo text
  // stay, and the user goes on with the same edit.
  if (!answer) return false;
  SetCompiledEntryFilter(nullptr);
  if (textEdit != nullptr) {
    TEDeactivate(reinterpret_cast<TEHandle>(textEdit));
    TEDispose(reinterpret_cast<TEHandle>(textEdit));
    // Cleared at once after the disposal, because the methods below and SetModified's callers
    // decide by this pointer which editor is in use.
    textEdit = nullptr;
    SetModified(false);
  }
  if (textFrame != nullptr) {
    // The filter goes before the display text comes in: a formatted value need not consist of the
    // characters the entry filter allows.
    textFrame->SetEntryFilter(VStr<255>(""));
    SInt32 start = 0, end = 0;
    // The selection is read before the text is replaced. Afterwards only its start is kept, as a
    // caret, so an object that has lost the focus shows no selected range.
    textFrame->GetSelection(&start, &end);
    ShowDisplayText();
    textFrame->SetSelection(start, start);
    textFrame->SetOption(kFrameTextSelectionAlwaysShown, false);
    if (textFrame->IsTarget()) textFrame->ResignTarget(nullptr);
    // Last for the frame, because ShowDisplayText puts in a new text; the object must leave the
    // edit unmodified or the next check would store the formatted text.
    SetModified(false);
  }
  Invalidate(false);
  if (saisierec* input = InputOf(context)) forms::ClearUndoText(input);
  return true;
}

bool VFormObject_Control::ValidateEntry(bool) {
  // An object without an editor or without a change is accepted as it is: no storing, no events
  // and no question about related records.
  if ((textEdit == nullptr && textFrame == nullptr) || !IsModified()) return true;
  saisierec* input = InputOf(context);
  VText entered;
  // The typed text is kept apart from the value made of it, so that a refusal can put back just
  // what the user wrote.
  GetText(entered);
  const std::vector<UInt8> bytes = MacBytesOf(entered);
  LangValue text;
  (void)MakeTextValue(&text, bytes.data(), SInt32(bytes.size()));
  // In a cancelled input the value is handled quietly: the related records are not checked, since
  // that could put a question to the user.
  const bool quiet = input != nullptr && input->cancelled != 0;
  // The number of the current record is used when the table context has one; otherwise the entry
  // counts as belonging to a new record.
  SInt32 record = kNewCurrentRecord;
  if (context != nullptr && context->tableContext != nullptr)
    if (RecordBuffer* current = context->tableContext->GetCurrentRecord())
      record = current->recordNumber;
  bool accepted = StoreEnteredText(this, quiet, record, text);
  // The related table follows the value, or offers to create its record.
  if (accepted && !quiet) accepted = CheckRelatedRecordsAtEntry(this, &text);
  DisposeValue(&text);
  // Other objects may show values that depend on this one, so they are refreshed before the
  // changed event lets methods look at the form.
  if (accepted && input != nullptr) RefreshFormValues(input);
  if (accepted && IsFocusedObject() && input != nullptr) {
    // The flag is up only while the event runs, so code called from it can tell that the object is
    // being left. It must come down again before the rejection is looked at.
    input->inLosingFocusEvent = 1;
    (void)input->RunObjectAndFormEvent(kValueChangedEvent, this, nullptr, true);
    input->inLosingFocusEvent = 0;
    // A method can still refuse a value that passed the earlier checks: rejecting the field in the
    // event turns the acceptance into a refusal.
    if (IsRejectedFieldFocused(input, this)) accepted = false;
  }
  // The refused text is shown again and selected, so typing replaces it. Under a mask the editor
  // is left alone, because SetText would bypass the filter that keeps the mask's characters in
  // place.
  if (!accepted && IsFocusedObject() &&
      GetEntryFilterForm(GetCompiledEntryFilter()) != EntryFilterForm::kMask) {
    SetText(entered);
    SelectAll();
  }
  // A refused entry stays modified, so the next attempt to leave checks it again; an accepted one
  // is not stored twice.
  SetModified(!accepted);
  return accepted;
}

// ---- Keys.

bool VFormObject_Control::HandleTextKey(const VKeySwitch& key) {
  if (textEdit == nullptr && textFrame == nullptr) return false;
  const EventRecord& event = key.hasEvent ? key.event : key.pendingEvent;
  // Text input arrives without a single key to offer the methods, so it is only marked as a change
  // and skips the keystroke events below.
  if (event.what == kTextInputWhat) {
    SetModified(true);
    return true;
  }
  saisierec* input = InputOf(context);
  SInt32 start = 0, end = 0;
  // The selection is saved before the methods run and put back before the key is handled, so an
  // event that moves it does not change where the character goes.
  if (textFrame != nullptr) textFrame->GetSelection(&start, &end);
  const UInt8 typed = key.GetMacChar();
  UInt8 c = typed;
  if (input != nullptr) {
    input->pendingKeystroke.event = event;
    // Only the character byte is replaced; the key code and the other bits of the message stay as
    // they came.
    input->pendingKeystroke.event.message = (event.message & ~UInt32(charCodeMask)) | typed;
    RunObjectEvent(kBeforeKeystrokeEvent, 1);
    // A method may have put another character in the pending event, or 0 to drop the key. From
    // here on c is what counts, and typed serves only to see whether it was changed.
    c = UInt8(input->pendingKeystroke.event.message & charCodeMask);
  }
  bool full = false;
  if (c == 0) {
    // Dropped by a method: nothing typed, no later event.
  } else if (c == kEnterKey) {
    // Enter is not typed into the text: it moves the focus on, which runs the check through
    // LostFocus. The mark makes sure that the check does not pass over an unchanged text.
    SetModified(true);
    if (input != nullptr) MoveFocusToNextObject(input, false);
    return true;
  } else {
    if (textEdit != nullptr) {
      full = KeyFilteredTE(c, event.modifiers, reinterpret_cast<TEHandle>(textEdit),
                           GetCompiledEntryFilter());
    } else {
      VKeySwitch sent = key;
      // A replaced character needs a changed copy of the key. The key code is cleared with it, as
      // it belongs to the key really pressed, and a control character is sent with character 0 and
      // only its code in the message.
      if (c != typed) {
        sent.character = c < 0x20 ? 0 : c;
        sent.event.message = (sent.event.message & ~UInt32(charCodeMask | keyCodeMask)) | c;
        sent.pendingEvent.message = sent.event.message;
      }
      textFrame->SetSelection(start, end);
      // A result of 2 counts as full only under a mask. The object is then left by itself, further
      // below, without the user pressing Tab.
      full = textFrame->HandleKey(sent) == 2 &&
             GetEntryFilterForm(textFrame->GetFilterInForce()) == EntryFilterForm::kMask;
    }
    // The character really used is written back before the later events, so a method reading the
    // keystroke there sees the replacement and not the key pressed.
    if (input != nullptr)
      input->pendingKeystroke.event.message =
          (input->pendingKeystroke.event.message & ~UInt32(charCodeMask)) | c;
    RunObjectEvent(kAfterKeystrokeEvent, 1);
    if (!IsNavigationKey(c)) RunObjectEvent(kAfterEditEvent, 0);
  }
  if (!IsNavigationKey(c)) SetModified(true);
  if (input != nullptr) {
    // Moved on only after the events have run and the modified mark is set, because leaving the
    // object checks the entry and skips an unmodified one.
    if (full) MoveFocusToNextObject(input, true);
    if (textFrame != nullptr) SetUndoValid(input, textFrame->CanUndo());
  }
  return true;
}

bool VFormObject_Control::HandlePictureKey(const VKeySwitch& key) {
  const UInt8 c = key.GetMacChar();
  if (c != kBackspaceKey && c != kDeleteKey) return false;
  // Backspace and Delete both empty the object through Clear, which raises the changed event;
  // other keys are answered as not handled.
  Clear();
  return true;
}

// ---- Edit commands.

void VFormObject_Control::RaiseAfterEdit() { RunObjectEvent(kAfterEditEvent, 0); }

void VFormObject_Control::Undo() {
  saisierec* input = InputOf(context);
  // The mark is tested first for both editors: a frame keeps its own undo, a TextEdit record uses
  // the text saved in the input context.
  if (input == nullptr || input->undoValid == 0) return;
  if (textFrame != nullptr) {
    textFrame->Undo();
    SetModified(true);
  } else if (textEdit != nullptr && input->undoText != nullptr) {
    auto te = reinterpret_cast<TEHandle>(textEdit);
    // The record shows the undo text; what it showed becomes the undo text.
    Handle former = TEGetText(te);
    // A copy is needed because the handle belongs to the record and TESetText overwrites it. Since
    // the former text becomes the undo text, a second Undo brings the first one back.
    if (HandToHand(&former) != noErr) return;
    // Locked because TESetText is given a bare pointer into the handle and may move memory while
    // it copies.
    HLock(input->undoText);
    TESetText(*input->undoText, SInt32(GetHandleSize(input->undoText)), te);
    HUnlock(input->undoText);
    SaveUndoText(input, former);
    DisposeHandle(former);
    SetModified(true);
  } else {
    return;
  }
  RaiseAfterEdit();
}

void VFormObject_Control::Cut() {
  saisierec* input = InputOf(context);
  if (textEdit != nullptr) {
    auto te = reinterpret_cast<TEHandle>(textEdit);
    // Saved before the cut changes the text, as Paste and Clear also do for the record; a frame
    // keeps its own undo and is only asked afterwards whether it has one.
    if (input != nullptr) SaveUndoText(input, TEGetText(reinterpret_cast<TEHandle>(textEdit)));
    // Under a mask the selection is only copied: removing characters would shift the mask's fixed
    // ones out of their places.
    if (GetEntryFilterForm(GetCompiledEntryFilter()) == EntryFilterForm::kMask) {
      TECopy(te);
    } else {
      TECut(te);
      SetModified(true);
    }
    (void)ClearCurrentScrap();
    (void)TEToScrap();
  } else if (textFrame != nullptr) {
    textFrame->Cut();
    SetModified(true);
    if (input != nullptr) SetUndoValid(input, textFrame->CanUndo());
  } else {
    // Without an editor the object is cut in two steps, and Clear already raises the event, so
    // nothing more is raised here.
    Copy();
    Clear();
    return;
  }
  Invalidate(false);
  RaiseAfterEdit();
}

void VFormObject_Control::Copy() {
  if (textEdit != nullptr) {
    TECopy(reinterpret_cast<TEHandle>(textEdit));
    (void)ClearCurrentScrap();
    (void)TEToScrap();
    return;
  }
  if (textFrame != nullptr) {
    textFrame->Copy();
    return;
  }
  // A picture goes on the scrap without its trailer.
  LangValue value;
  if (!GetValue(&value, nullptr, false) || value.type != kPictureType || value.handle == nullptr)
    return;
  const Size data = PictureDataSize(value.handle);
  // An empty picture ends here, before the scrap is cleared, so copying nothing does not lose what
  // the user had copied earlier.
  if (data < 1) return;
  ScrapRef scrap = nullptr;
  (void)ClearCurrentScrap();
  // The scrap is asked for after the clearing, because clearing makes a reference obtained earlier
  // invalid.
  if (GetCurrentScrap(&scrap) != noErr) return;
  HLock(value.handle);
  (void)PutScrapFlavor(scrap, 'PICT', 0, data, *value.handle);
  HUnlock(value.handle);
}

void VFormObject_Control::Paste() {
  saisierec* input = InputOf(context);
  if (input != nullptr) {
    if (textEdit != nullptr)
      SaveUndoText(input, TEGetText(reinterpret_cast<TEHandle>(textEdit)));
    else if (textFrame != nullptr)
      SetUndoValid(input, textFrame->CanUndo());
    else
      forms::ClearUndoText(input);
  }
  // A picture is pasted only into an object without an editor whose present value is a picture.
  // Any other value leaves the object as it was.
  if (textEdit == nullptr && textFrame == nullptr && ScrapHolds('PICT')) {
    LangValue value;
    if (!GetValue(&value, nullptr, false) || value.type != kPictureType) return;
    Handle picture = nullptr;
    if (ReadClipboardPicture(false, nullptr, &picture) == 0 || picture == nullptr) return;
    LangValue pasted;
    pasted.type = kPictureType;
    pasted.handle = picture;
    pasted.size = SInt32(GetHandleSize(picture));
    SetValue(pasted, true);
    // The picture read from the clipboard is this method's to dispose, and that only after
    // SetValue has used it.
    DisposeHandle(picture);
    SetModified(true);
    Invalidate(false);
    RunObjectEvent(kValueChangedEvent, 0);
    RaiseAfterEdit();
    return;
  }
  if (textEdit != nullptr) {
    auto te = reinterpret_cast<TEHandle>(textEdit);
    // The text that remains when the selection goes: 10 characters with 3 to 7 selected keep 6.
    // The next line turns this back into the selection's length, 4.
    const SInt32 kept = (**te).teLength - ((**te).selEnd - (**te).selStart);
    std::vector<UInt8> bytes =
        ScrapText(TextEditPasteLimit((**te).teLength, (**te).teLength - kept));
    Handle filter = GetCompiledEntryFilter();
    switch (GetEntryFilterForm(filter)) {
      // A mask takes no pasted text at all; a character filter lets the allowed characters through
      // and drops the rest, which shortens the text.
      case EntryFilterForm::kMask: bytes.clear(); break;
      case EntryFilterForm::kCharacters: {
        std::vector<UInt8> allowed(bytes.size());
        allowed.resize(size_t(
            KeepAllowedCharacters(filter, bytes.data(), SInt32(bytes.size()), allowed.data())));
        bytes.swap(allowed);
        break;
      }
      case EntryFilterForm::kNone: break;
    }
    // When the filter leaves nothing, the selection must stay: deleting it would lose text without
    // putting any in its place.
    if (!bytes.empty()) {
      // TEInsert puts text in front of the selection without replacing it, so the selected text
      // has to be deleted first.
      TEDelete(te);
      TEInsert(bytes.data(), SInt32(bytes.size()), te);
      SetModified(true);
    }
    Invalidate(false);
  } else if (textFrame != nullptr) {
    textFrame->Paste();
    SetModified(true);
  } else {
    return;
  }
  RaiseAfterEdit();
}

void VFormObject_Control::Clear() {
  saisierec* input = InputOf(context);
  if (textEdit != nullptr) {
    auto te = reinterpret_cast<TEHandle>(textEdit);
    if (input != nullptr) SaveUndoText(input, TEGetText(reinterpret_cast<TEHandle>(textEdit)));
    if (GetEntryFilterForm(GetCompiledEntryFilter()) != EntryFilterForm::kMask) {
      // With only a caret the whole text is cleared, with a selection just the selected part.
      // Under a mask neither happens.
      if ((**te).selStart == (**te).selEnd) TESetSelect(0, (**te).teLength, te);
      TEDelete(te);
      SetModified(true);
      Invalidate(false);
    }
  } else if (textFrame != nullptr) {
    textFrame->Clear(false);
    if (input != nullptr) SetUndoValid(input, textFrame->CanUndo());
    SetModified(true);
    Invalidate(false);
  } else {
    if (input != nullptr) forms::ClearUndoText(input);
    LangValue value;
    if (!GetValue(&value, nullptr, false)) return;
    if (value.type == kPictureType) {
      LangValue empty;
      empty.type = kPictureType;
      // An empty picture is a handle of no bytes rather than a null one, and it is disposed here
      // once SetValue has used it.
      empty.handle = NewHandle(0);
      SetValue(empty, true);
      DisposeHandle(empty.handle);
    } else if (value.type == kBooleanType && !IsVariable(objectRecord)) {
      SetFlagValue(false);
    } else if (IsVariable(objectRecord)) {
      return;
    }
    SetModified(true);
    Invalidate(false);
    RunObjectEvent(kValueChangedEvent, 0);
    // This way ends with the changed event, since the value itself was altered; the after-edit
    // event below is for text changed in an editor.
    return;
  }
  RaiseAfterEdit();
}

void VFormObject_Control::SelectAll() {
  if (textEdit != nullptr)
    TESetSelect(0, 32766, reinterpret_cast<TEHandle>(textEdit));
  else if (textFrame != nullptr)
    textFrame->SelectAll();
}

void VFormObject_Control::SetSelection(SInt32 start, SInt32 end) {
  if (textEdit != nullptr) {
    TESetSelect(start, end, reinterpret_cast<TEHandle>(textEdit));
  } else if (textFrame != nullptr) {
    textFrame->SetSelection(start, end);
    // Scrolled as well, so that a position set by a program in a long text is brought into view.
    textFrame->ScrollToSelection(false, true, true);
  }
}

// ---- Default values.

void VFormObject_Control::ApplyDefaultValue() {
  Handle extra = ExtraRecord();
  if (extra == nullptr) return;
  Str255 text;
  ObjectExtraRecord::defaultText::Get(extra, text);
  // An empty default leaves the object's value alone instead of setting it to an empty text.
  if (text[0] == 0) return;
  SInt16 table = 0;
  if (!IsVariable(objectRecord)) {
    TableStructure* structure = nullptr;
    SInt16 field = 0;
    RecordBuffer* record = nullptr;
    // A field needs a record to put the value in; a variable does not, and takes its table only
    // for the number token.
    if (!GetFieldRef(&structure, &field, &record) || structure == nullptr || record == nullptr)
      return;
    table = structure->TableNumber();
  } else if (context != nullptr && context->tableContext != nullptr) {
    // A variable without a table context keeps table 0, and ExpandDefaultToken then leaves the
    // number token in the text.
    table = context->tableContext->GetTable()->TableNumber();
  }
  LangValue value;
  if (!ExpandDefaultToken(text, table, &value)) return;
  SetValue(value, true);
  DisposeValue(&value);
}

}  // namespace forms
