// VFilteredTextEdit. The text engine keeps UTF-16; the filters test the
// program's 8-bit character codes, so the area's text is read and written
// as Mac Roman text (one byte per character, which keeps the mask's
// positions the text's offsets).
//
// A mask area always holds the whole mask: a text put into it is laid into
// a copy of the current text and the result replaces the whole text, never
// only the selection (which would put a second mask beside the first).
#include "forms/entry/ui/VFilteredTextEdit.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "forms/entry/EntryFilters.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/core/VUniString.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/PStrings.h"
#include "framework/system/ScrapFunctions.h"
#include "framework/system/VIntlMgr.h"
#include "framework/ui/views/VKeySwitch.h"
#include "platform/Memory.h"
#include "platform/ui/Windows.h"

namespace {

using forms::EntryFilterForm;
using forms::MaskKeyOutcome;

constexpr SInt32 kMacRoman = 0;
constexpr SInt16 kLimitBeep = 8;
// Stands for the caret when a mask has no position to offer. It must fit in 16 bits, as
// SelectMaskPosition narrows the position to SInt16 for the filter.
constexpr SInt32 kNoPlaceholder = 30000;
constexpr OSType kTextFlavor = 'TEXT';

// The Mac character codes 28 to 31 are left, right, up and down; they move the caret and so pass
// the length limit and the character test.
bool IsArrowKey(UInt8 ch) { return ch >= 28 && ch <= 31; }

UInt8 KeyCharacter(const VKeySwitch& key) {
  return UInt8((key.hasEvent ? key.event : key.pendingEvent).message & charCodeMask);
}

// The key with another character, as the base key handling reads it.
VKeySwitch WithCharacter(const VKeySwitch& key, UInt8 ch, VIntlMgr* manager) {
  // Both event records get the new code, since KeyCharacter reads one or the other depending on
  // `hasEvent`. Only the low byte of each message changes; the key code above it stays.
  VKeySwitch out = key;
  out.useLayout = false;
  out.character = manager != nullptr ? manager->ConvertChar(ch) : UniChar(ch);
  out.event.message = (out.event.message & ~UInt32(charCodeMask)) | ch;
  out.pendingEvent.message = (out.pendingEvent.message & ~UInt32(charCodeMask)) | ch;
  return out;
}

std::vector<UInt8> MacBytes(const VString& text) {
  const SInt32 n = text.GetLength();
  // The two spare bytes also keep the buffer from being empty for an empty text. The vector is
  // then cut to the count ToBlock answers.
  std::vector<UInt8> bytes(size_t(n) + 2);
  bytes.resize(size_t(text.ToBlock(bytes.data(), SInt32(bytes.size()), kMacRoman)));
  return bytes;
}

}  // namespace

VFilteredTextEdit::VFilteredTextEdit(VView* parent, UInt32 options, const VRect* bounds,
                                     const void* extra, forms::VFormObject* owner)
    : VFrameTextEdit(parent, options, bounds, extra), ownerObject(owner) {}

VFilteredTextEdit::~VFilteredTextEdit() {
  // Only a filter compiled by SetEntryFilter is disposed; the one an owner object supplies is
  // never touched here.
  if (ownsFilter) forms::DisposeHandleAndClear(&ownFilter);
}

// An owner's filter takes precedence, even when it is null: `ownFilter` counts only in an area
// without an owner. Callers must expect null, which means no filter.
Handle VFilteredTextEdit::GetFilterInForce() const {
  return ownerObject != nullptr ? ownerObject->GetCompiledEntryFilter() : ownFilter;
}

std::vector<UInt8> VFilteredTextEdit::GetMacText() {
  VText text;
  (void)GetTextRange(text, 0, -1);
  return MacBytes(text);
}

// Calls the base class by name: this class's own ReplaceSelection ends here for a mask, so a
// virtual call would lay the text through the mask again without end. With `replaceSelection`
// false the whole text is replaced, and empty bytes clear it.
void VFilteredTextEdit::ReplaceWithMacText(const std::vector<UInt8>& bytes, bool replaceSelection) {
  VText text;
  if (!bytes.empty())
    text.FromBlock(bytes.data(), 0, SInt32(bytes.size()), kMacRoman, GetIntlMgr());
  VFrameTextEdit::ReplaceSelection(text, replaceSelection);
}

// Keeps the filter's position and the selection together. One character is selected, not a bare
// caret, so that the current mask position is marked.
void VFilteredTextEdit::SelectMaskPosition(Handle filter, SInt32 c) {
  forms::SetEntryFilterPosition(filter, SInt16(c));
  SetSelection(c, c + 1);
}

// The old filter is dropped and the members reset first, so an empty filter text or a failed
// allocation leaves the area with no filter of its own.
void VFilteredTextEdit::SetEntryFilter(const VString& filterText) {
  if (ownsFilter) forms::DisposeHandleAndClear(&ownFilter);
  ownFilter = nullptr;
  ownsFilter = 0;
  if (filterText.GetLength() == 0) return;
  // The filter goes through an extra-properties record as a form object's
  // would, so that both are compiled alike.
  constexpr Size kWorkBytes =
      forms::ObjectExtraRecord::filterText::offset + forms::ObjectExtraRecord::filterText::width;
  Handle work = AllocHandleQuiet(kWorkBytes);
  if (work == nullptr) return;
  std::memset(*work, 0, kWorkBytes);
  // At most 255 characters are compiled.
  const std::vector<UInt8> bytes = MacBytes(filterText);
  Str255 text = {0};
  // The text becomes a Pascal string, whose length byte can hold no more than 255.
  text[0] = UInt8(std::min<size_t>(bytes.size(), forms::kEntryFilterMaxText));
  std::memcpy(text + 1, bytes.data(), text[0]);
  forms::ObjectExtraRecord::filterText::Set(work, text);
  Str255 mask = {0};
  ownFilter = forms::CompileEntryFilter(work, mask);
  // A mask filter hands back its mask as a Pascal string, which becomes the area's whole text at
  // once; later keys and texts are written into it. A length byte of 5 takes bytes 1 to 5.
  if (mask[0] != 0) ReplaceWithMacText(std::vector<UInt8>(mask + 1, mask + 1 + mask[0]), false);
  DisposeHandle(work);
  ownsFilter = 1;
}

// For a mask, ReadThroughMask picks out what was entered, and the buffer is cut to the count it
// answers. The result is the number of Mac Roman bytes, which is also the number of characters.
SInt32 VFilteredTextEdit::GetEnteredText(VString& out) {
  Handle filter = GetFilterInForce();
  std::vector<UInt8> bytes = GetMacText();
  if (forms::GetEntryFilterForm(filter) == EntryFilterForm::kMask) {
    std::vector<UInt8> entered(bytes.size());
    entered.resize(
        size_t(forms::ReadThroughMask(filter, bytes.data(), SInt32(bytes.size()), entered.data())));
    bytes.swap(entered);
  }
  out.SetEmpty(false);
  if (!bytes.empty()) out.FromBlock(bytes.data(), 0, SInt32(bytes.size()), kMacRoman, GetIntlMgr());
  return SInt32(bytes.size());
}

// A mask decides on the key first and returns from its own branch; the length limit and the
// character test concern the other filters. The mask branch answers 2 when the mask is full or the
// key fell outside it, except that a backspace outside answers 1.
SInt32 VFilteredTextEdit::HandleKey(const VKeySwitch& key) {
  Handle filter = GetFilterInForce();
  const EntryFilterForm form = forms::GetEntryFilterForm(filter);
  UInt8 ch = KeyCharacter(key);
  if (form == EntryFilterForm::kMask) {
    SInt32 start = 0, end = 0;
    GetSelection(&start, &end);
    const SInt32 length = MLTEGetTextLength(GetTextObject(), 3);
    const MaskKeyOutcome outcome = forms::ApplyMaskKey(filter, ch, start, length);
    SInt32 answer = 1;
    if (outcome.kind == MaskKeyOutcome::kWritten) {
      // Selecting the one character at the position makes the base class overwrite it instead of
      // inserting, so the mask keeps its length.
      SetSelection(outcome.at, outcome.at + 1);
      answer = VFrameTextEdit::HandleKey(WithCharacter(key, outcome.replacement, GetIntlMgr()));
    }
    // Must follow the base key handling, which moves the selection itself. It also runs when
    // nothing was written.
    SelectMaskPosition(filter, outcome.caret);
    if (outcome.kind == MaskKeyOutcome::kOutside) return ch == 8 ? 1 : 2;
    return outcome.full ? 2 : answer;
  }
  if (filter == nullptr) return VFrameTextEdit::HandleKey(key);

  // Outside a mask, the filter's position field holds the greatest text length, with the default
  // taking the place of 0 or less.
  SInt32 limit = forms::GetEntryFilterPosition(filter);
  if (limit <= 0) limit = forms::kEntryFilterDefaultLimit;
  SInt32 start = 0, end = 0;
  GetSelection(&start, &end);
  // A key typed over a selection passes, because it does not lengthen the text: with a limit of 10
  // and 10 characters, 3 of them selected, the key is accepted.
  if (MLTEGetTextLength(GetTextObject(), 3) >= limit && start == end && ch != 8 &&
      !IsArrowKey(ch)) {
    SysBeep(kLimitBeep);
    return 1;
  }
  if (form == EntryFilterForm::kCharacters) {
    const forms::EntryFilterSegment s = forms::GetEntryFilterSegment(filter, 0);
    // Raised to upper case before the test, so that a typed "a" passes a filter that allows only
    // "A" to "Z".
    if (s.uppercase) ch = UpperCharKeepMarks(ch);
    // A refused character is swallowed without a beep and answered as handled; backspace (8),
    // forward delete (127) and the arrows go on to the base class.
    if (!s.Allows(ch) && ch != 8 && ch != 127 && !IsArrowKey(ch)) return 1;
    return VFrameTextEdit::HandleKey(WithCharacter(key, ch, GetIntlMgr()));
  }
  return VFrameTextEdit::HandleKey(key);
}

void VFilteredTextEdit::InsertThroughCharacterFilter(Handle filter,
                                                     const std::vector<UInt8>& bytes) {
  std::vector<UInt8> kept(bytes.size());
  kept.resize(size_t(
      forms::KeepAllowedCharacters(filter, bytes.data(), SInt32(bytes.size()), kept.data())));
  // When the filter leaves nothing, the selection is not replaced and the area is not marked
  // modified.
  if (kept.empty()) return;
  ReplaceWithMacText(kept, true);
  MarkModified(1);
}

void VFilteredTextEdit::Paste() {
  Handle filter = GetFilterInForce();
  const EntryFilterForm form = forms::GetEntryFilterForm(filter);
  // A mask area ignores a paste altogether.
  if (form == EntryFilterForm::kMask) return;
  if (form != EntryFilterForm::kCharacters) {
    VFrameTextEdit::Paste();
    return;
  }
  Handle scrap = NewHandle(0);
  if (scrap == nullptr) return;
  const SInt32 size = GetScrapData(scrap, kTextFlavor);
  // GetScrapData answers a negative error code when the scrap has no text, so this test covers
  // both failure and an empty scrap.
  if (size > 0) {
    const UInt8* p = reinterpret_cast<const UInt8*>(*scrap);
    // The bytes are copied out of the handle before the insertion, since its block may move when
    // memory is allocated.
    InsertThroughCharacterFilter(filter, std::vector<UInt8>(p, p + size));
  }
  DisposeHandle(scrap);
}

void VFilteredTextEdit::InsertTextAt(const VString& text, SInt32 offset, bool keepUserSelection,
                                     SInt32 ignored, bool forceSelect) {
  Handle filter = GetFilterInForce();
  if (forms::GetEntryFilterForm(filter) != EntryFilterForm::kCharacters) {
    VFrameTextEdit::InsertTextAt(text, offset, keepUserSelection, ignored, forceSelect);
    return;
  }
  // An empty selection at the offset turns the replacement below into a pure insertion. The caret
  // moves there even if the filter then keeps nothing.
  SetSelection(offset, offset);
  InsertThroughCharacterFilter(filter, MacBytes(text));
}

bool VFilteredTextEdit::ClickText(VClic* clic) {
  const bool answer = VFrameTextEdit::ClickText(clic);
  Handle filter = GetFilterInForce();
  if (forms::GetEntryFilterForm(filter) != EntryFilterForm::kMask) return answer;
  SInt32 start = 0, end = 0;
  GetSelection(&start, &end);
  // The base class has already placed the selection; its start is moved to a position the mask
  // accepts, and a range selected by dragging shrinks to that one character.
  SelectMaskPosition(filter,
                     forms::PlaceMaskCaret(filter, start, MLTEGetTextLength(GetTextObject(), 3)));
  return answer;
}

void VFilteredTextEdit::ReplaceSelection(const VString& text, bool replaceSelection) {
  Handle filter = GetFilterInForce();
  UInt8 throughMask = 0;
  if (forms::GetEntryFilterForm(filter) != EntryFilterForm::kMask) {
    VFrameTextEdit::ReplaceSelection(text, replaceSelection);
  } else {
    std::vector<UInt8> current = GetMacText();
    const std::vector<UInt8> chars = MacBytes(text);
    const SInt32 first = forms::WriteThroughMask(filter, current.data(), SInt32(current.size()),
                                                 chars.data(), SInt32(chars.size()));
    // The text goes in before the position is selected, because replacing the whole text would
    // lose the selection. For a mask the caller's `replaceSelection` has no effect.
    ReplaceWithMacText(current, false);
    const SInt32 c = first < 0 ? kNoPlaceholder : first;
    SelectMaskPosition(filter, c);
    throughMask = 1;
  }
  // A one-time answer: whoever set the pointer learns whether the text went through a mask (1) or
  // not (0). It is cleared at once so that a later call does not write to that variable again.
  if (maskResult != nullptr) {
    *maskResult = throughMask;
    maskResult = nullptr;
  }
}
