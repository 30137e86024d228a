// The TextEdit entry with an entry filter. The mask rules themselves are the
// filter's (forms/entry/EntryFilters.h); this file applies them to a
// TextEdit record: its selection is the caret (one selected character, so
// that the next key replaces it) and its text the mask text.
#include "forms/entry/ui/EntryFilterTextEdit.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/data/records/RecordBuffer.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "forms/entry/DataEntryHelpers.h"
#include "forms/entry/EntryFilters.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormValueText.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/system/PStrings.h"
#include "language/core/FieldOperands.h"
#include "platform/Memory.h"
#include "platform/Script.h"
#include "platform/TextUtils.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Windows.h"
#include "shell/OffscreenDrawing.h"

namespace forms {

namespace {

// Serves as an offset past the end. TESetSelect pulls an offset beyond the text back to its
// length, so in a shorter text 0 to 30000 selects all and 30000 to 30000 puts the caret after the
// last character.
constexpr SInt16 kWholeText = 30000;
constexpr SInt16 kLimitBeep = 8;

// Mac character codes 28 to 31 are left, right, up and down. They move the caret and add no text,
// so the length limit and the character set let them through.
bool IsArrowKey(UInt8 ch) { return ch >= 28 && ch <= 31; }

// Selects the one character at c and keeps c as the filter's caret.
void SelectMaskPosition(TEHandle te, Handle filter, SInt32 c) {
  SetEntryFilterPosition(filter, SInt16(c));
  TESetSelect(c, c + 1, te);
}

// Replaces the character at c by `replacement`, the record redrawn in one
// piece so that the deletion never shows on its own.
void WriteAtMaskPosition(TEHandle te, SInt32 c, UInt8 replacement) {
  // A copy, not a pointer into the record: the calls below can move the record's block while they
  // use this address.
  const Rect view = (**te).viewRect;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort((**te).inPort);
  shell::BeginOffscreenDraw(&view);
  // Backspace deletes before the caret, hence c + 1. With c = 2 in "AB_D", the caret goes to 3,
  // code 8 removes "_" and "C" goes in at 2, giving "ABCD": the length, and so the later mask
  // positions, stay the same.
  TESetSelect(c + 1, c + 1, te);
  TEKey(8, te);
  TEKey(replacement, te);
  // The record draws where the buffer stands in for its port.
  GrafPtr buffer = nullptr;
  GetPort(&buffer);
  // TextEdit draws into the record's own inPort, whatever the current port is. The swap must be
  // undone before the offscreen drawing ends, or the record would keep pointing at the buffer.
  GrafPtr own = (**te).inPort;
  (**te).inPort = buffer;
  EraseRect(&view);
  TEUpdate(&view, te);
  (**te).inPort = own;
  shell::EndOffscreenDraw();
  SetPort(saved);
}

}  // namespace

TEHandle NewEntryTE(const Rect* rect, SInt16 font, SInt16 size, Style face, SInt16 verticalOffset) {
  GrafPtr port = nullptr;
  GetPort(&port);
  if (port == nullptr || rect == nullptr) return nullptr;
  // TENew takes the text style from the current port, so the port is changed just for that call.
  // It is restored before the null test, so a failed TENew leaves the port as it was too.
  const SInt16 savedFont = GetPortTextFont(port);
  const SInt16 savedSize = GetPortTextSize(port);
  const Style savedFace = GetPortTextFace(port);
  TextFont(font);
  TextSize(size);
  TextFace(face);
  Rect view = *rect;
  OffsetRect(&view, 0, SInt16(-verticalOffset));
  TEHandle te = TENew(rect, &view);
  TextFont(savedFont);
  TextSize(savedSize);
  TextFace(savedFace);
  if (te == nullptr) return nullptr;
  TEDeactivate(te);
  if (GetSysDirection() == -1) TESetAlignment(teFlushRight, te);
  TEAutoView(true, te);
  return te;
}

void ClickFilteredTE(Point pt, UInt8 extend, TEHandle te, Handle filter) {
  if (te == nullptr) return;
  TEClick(pt, extend != 0, te);
  if (GetEntryFilterForm(filter) != EntryFilterForm::kMask) return;
  // Just the start of the selection left by TEClick counts, so a drag across several mask
  // characters also ends as a single selected one.
  SelectMaskPosition(te, filter, PlaceMaskCaret(filter, (**te).selStart, (**te).teLength));
}

bool KeyFilteredTE(UInt8 ch, UInt16, TEHandle te, Handle filter) {
  if (te == nullptr) return false;
  const EntryFilterForm form = GetEntryFilterForm(filter);
  if (form == EntryFilterForm::kMask) {
    const SInt32 c = (**te).selStart;
    // The filter decides and this function carries out: the raw key never reaches TextEdit under a
    // mask. An outcome other than kWritten moves the caret at most.
    const MaskKeyOutcome key = ApplyMaskKey(filter, ch, c, (**te).teLength);
    if (key.kind == MaskKeyOutcome::kWritten) WriteAtMaskPosition(te, key.at, key.replacement);
    // Must follow the write, because TEKey leaves an empty selection behind the new character.
    SelectMaskPosition(te, filter, key.caret);
    return key.full;
  }
  if (filter != nullptr) {
    // Without a mask, the filter's position value is read as the length limit, not as a caret.
    // Zero or less means the default limit.
    SInt32 limit = GetEntryFilterPosition(filter);
    if (limit <= 0) limit = kEntryFilterDefaultLimit;
    const TERec& r = **te;
    // The limit counts bytes. With limit 5 and 5 bytes present, a key is refused at a bare caret
    // but accepted over a selection, which it replaces. A two-byte character arrives as two keys:
    // at 4 bytes its first byte fits, its second is refused, and the backspace below then takes
    // the first out again.
    if (r.teLength >= limit && r.selStart == r.selEnd && ch != 8 && !IsArrowKey(ch)) {
      SysBeep(kLimitBeep);
      // A lone first byte of a two-byte character would be left before the
      // caret: it goes as well.
      if (GetSystemScript() != smRoman && r.selStart > 0 && r.hText != nullptr &&
          CharacterByteType(*r.hText, SInt16(r.selStart - 1), smSystemScript) == smFirstByte)
        TEKey(8, te);
      return false;
    }
  }
  if (form == EntryFilterForm::kCharacters) {
    const EntryFilterSegment s = GetEntryFilterSegment(filter, 0);
    // Uppercasing comes before the test, so a typed "a" passes a set that holds just capitals.
    if (s.uppercase) ch = UpperCharKeepMarks(ch);
    if (!s.Allows(ch) && ch != 8 && ch != 127 && !IsArrowKey(ch)) return false;
  }
  TEKey(ch, te);
  return false;
}

void SetFilteredTEText(const UInt8* chars, SInt32 length, TEHandle te, Handle filter,
                       UInt8 placeSelection) {
  if (te == nullptr) return;
  if (GetEntryFilterForm(filter) == EntryFilterForm::kMask) {
    TERec& r = **te;
    SInt32 e = -1;
    if (r.hText != nullptr && *r.hText != nullptr) {
      // WriteThroughMask gets a raw pointer into the text, so the block must not move during the
      // call.
      HLock(r.hText);
      e = WriteThroughMask(filter, reinterpret_cast<UInt8*>(*r.hText), r.teLength, chars,
                           chars != nullptr ? length : 0);
      HUnlock(r.hText);
    }
    // The bytes were changed behind TextEdit's back, so its line starts are recomputed. This draws
    // nothing.
    TECalText(te);
    if (e < 0)
      TESetSelect(kWholeText, kWholeText + 1, te);
    else
      TESetSelect(e, e + 1, te);
    return;
  }
  if (length > 0 && chars != nullptr) {
    TESetText(chars, length, te);
  } else if ((**te).teLength > 0) {
    TESetSelect(0, kWholeText, te);
    TEDelete(te);
  }
  if (placeSelection == 0) return;
  const TERec& r = **te;
  const SInt32 viewHeight = r.viewRect.bottom - r.viewRect.top;
  // With a line height of 16, a view 30 high is under 32 and selects everything. A view 48 high
  // puts the caret at the start for 4 lines (64) and at the end for 2 (32).
  if (viewHeight < 2 * r.lineHeight)
    TESetSelect(0, kWholeText, te);
  else if (SInt32(r.nLines) * r.lineHeight > viewHeight)
    TESetSelect(0, 0, te);
  else
    TESetSelect(kWholeText, kWholeText, te);
}

void GetFilteredTEText(Handle text, Handle out, Handle filter) {
  if (out == nullptr) return;
  const SInt32 length = text != nullptr && *text != nullptr ? SInt32(GetHandleSize(text)) : 0;
  // The result is gathered here before `out` is resized, so `out` may be the same handle as
  // `text`.
  std::vector<UInt8> bytes;
  if (length > 0) {
    const UInt8* p = reinterpret_cast<const UInt8*>(*text);
    if (GetEntryFilterForm(filter) == EntryFilterForm::kMask) {
      bytes.resize(size_t(length));
      // The buffer starts at full length, as the mask can only drop characters, and is then cut to
      // the count returned. If position 2 of "12/34" is fixed, "1234" remains.
      bytes.resize(size_t(ReadThroughMask(filter, p, length, bytes.data())));
    } else {
      bytes.assign(p, p + length);
    }
  }
  SetHandleSize(out, Size(bytes.size()));
  if (MemError() == noErr && !bytes.empty()) std::memcpy(*out, bytes.data(), bytes.size());
}

void ShowValueInEntryTE(const LangValue& value, Handle objectExtraRecord, TEHandle te) {
  if (te == nullptr) return;
  Str255 mask = {0};
  Handle filter = CompileEntryFilter(objectExtraRecord, mask);
  std::vector<UInt8> text;
  // The record has no display format: the filter alone decides.
  const Str255 noFormat = {0};
  const SInt16 dateFormat = GetDateFormatForFilter(filter, noFormat);
  (void)ValueEntryBytes(value, dateFormat, true, text);
  if (mask[0] != 0) {
    // The bare mask goes in first, since SetFilteredTEText writes into the text already there.
    // mask[0] is the Pascal length byte.
    TESetText(mask + 1, mask[0], te);
    SetFilteredTEText(text.data(), SInt32(text.size()), te, filter, 0);
  } else {
    TERec& r = **te;
    // Capped so that the count fits the record's 16-bit teLength.
    const SInt32 n = std::min<SInt32>(SInt32(text.size()), kTEMaxLength);
    const SInt16 before = r.teLength;
    SetHandleSize(r.hText, Size(n));
    if (MemError() == noErr) {
      if (n > 0) std::memcpy(*r.hText, text.data(), size_t(n));
      r.teLength = SInt16(n);
      TECalText(te);
      // An equal length keeps the selection as it was. Otherwise a caret moves to the end and a
      // range becomes the whole text: going from 3 to 5 bytes, a selected range becomes 0 to 5.
      if (n != before) {
        if (r.selStart == r.selEnd)
          TESetSelect(n, n, te);
        else
          TESetSelect(0, n, te);
      }
    }
  }
  DisposeHandleAndClear(&filter);
}

void ShowVariableInEntryTE(VFormObject* object, TEHandle te) {
  if (object == nullptr || te == nullptr) return;
  // The value shares the variable's storage: it is shown, never disposed.
  LangValue value;
  if (!object->GetValue(&value, nullptr, false)) value = LangValue{};
  ShowValueInEntryTE(value, object->GetEntryInfo(false), te);
}

void ShowFieldInEntryTE(const TableStructure& table, const RecordBuffer* buffer,
                        Handle fieldObjectRecord, TEHandle te) {
  if (te == nullptr) return;
  if (buffer == nullptr) {
    TERec& r = **te;
    r.teLength = 0;
    r.selStart = 0;
    r.selEnd = 0;
    SetHandleSize(r.hText, 0);
    TECalText(te);
    return;
  }
  const SInt16 field = FieldObjectRecord::fieldNumber::Get(fieldObjectRecord);
  // Field numbers start at 1. A number out of range leaves the shown text alone, whereas a null
  // buffer empties it.
  if (field < 1 || field > table.FieldCount()) return;
  LangValue value;
  switch (table.Field(field).Type()) {
    case kFieldPicture:
    case kFieldBoolean: return;
    case kFieldAlpha:
    case kFieldReal:
    case kFieldText:
    case kFieldDate:
    case kFieldInteger:
    case kFieldLongint:
    case kFieldTime:
    case kFieldInteger64:
      if (language::ReadFieldOperand(&table, buffer, field, &value, false) != noErr) {
        DisposeValue(&value);
        return;
      }
      break;
    default: break;  // shown as undefined: no text
  }
  ShowValueInEntryTE(value, FieldObjectRecord::extraRecord::GetHandle(fieldObjectRecord), te);
  // Unlike the variable's value, this one was read for this call and is released here, once its
  // text is in the record.
  DisposeValue(&value);
}

}  // namespace forms
