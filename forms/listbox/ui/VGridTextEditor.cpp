#include "forms/listbox/ui/VGridTextEditor.h"

#include <algorithm>
#include <string>
#include <vector>

#include "forms/entry/EnteredValues.h"
#include "forms/listbox/ui/VGridFormat.h"
#include "forms/runtime/FormRecords.h"
#include "framework/core/VBoolean.h"
#include "framework/core/VByteString.h"
#include "framework/core/VDate.h"
#include "framework/core/VHour.h"
#include "framework/core/VReal.h"
#include "framework/core/VUniString.h"
#include "language/core/DisplayFormats.h"
#include "language/core/LangValue.h"
#include "platform/Memory.h"

namespace {

// The whole text of a frame, however long.
void WholeText(VFrameTextEdit* frame, VString& out) { frame->GetTextRange(out, 0, 0x7FFFFFFF); }

// The entry options record ConvertEnteredText reads the lists from: the
// required list in its second reference, the excluded one in its third.
class ListsRecord {
 public:
  ListsRecord(SInt16 required, SInt16 excluded) {
    if (required == -1 && excluded == -1) return;
    record_ = NewHandleClear(forms::ObjectExtraRecord::filterText::offset + 256);
    if (!record_) return;
    forms::ObjectExtraRecord::reference2::Set(record_, required);
    forms::ObjectExtraRecord::reference3::Set(record_, excluded);
  }
  ~ListsRecord() {
    if (record_) DisposeHandle(record_);
  }
  ListsRecord(const ListsRecord&) = delete;
  ListsRecord& operator=(const ListsRecord&) = delete;
  Handle Get() const { return record_; }
  // Lists were asked for and no record could be had.
  bool Failed(SInt16 required, SInt16 excluded) const {
    return (required != -1 || excluded != -1) && !record_;
  }

 private:
  Handle record_ = nullptr;
};

VValue* TextValue(const UInt8* bytes, SInt32 count) {
  auto* text = new VMacText;
  if (count > 0) text->FromBlock(bytes, 0, count, kCharSetMacRoman, nullptr);
  return text;
}

// The framework value of a converted language value; null for a type the
// editor does not make.
VValue* FrameworkValue(const LangValue& value) {
  switch (value.type) {
    case kAlphaType:
    case kFixedStringType: return TextValue(value.string + 1, value.string[0]);
    case kTextType: {
      if (!value.handle || value.size <= 0) return new VMacText;
      const SInt32 n = std::min<SInt32>(value.size, SInt32(GetHandleSize(value.handle)));
      return TextValue(reinterpret_cast<const UInt8*>(*value.handle), n);
    }
    case kRealType: return new VReal(value.real);
    case kIntegerType: return new VReal(value.integer);
    case kLongintType: return new VReal(value.longint);
    case kInt64Type: return new VReal(double(Int64Value(value.int64)));
    case kDateType: return new VDate(value.date);
    case kTimeType: return new VHour(value.longint);
    case kBooleanType: return new VBoolean(value.boolean != 0);
    default: return nullptr;
  }
}

}  // namespace

VGridTextEditor::VGridTextEditor(VView* parent, UInt32 options, const VRect* bounds)
    : VFilteredTextEdit(parent, options, bounds, nullptr, nullptr) {}

VGridTextEditor::~VGridTextEditor() {
  if (fOwnerSlot && *fOwnerSlot == this) *fOwnerSlot = nullptr;
}

OSType VGridTextEditor::GetFrameType() const { return 'LBTE'; }

void VGridTextEditor::GetTextForConversion(VString& out) {
  // A date's or a time's separators are part of what the conversion reads.
  if (fValueKind == kDateType || fValueKind == kTimeType)
    WholeText(this, out);
  else
    GetEnteredText(out);
}

SInt32 GridEditKindOfValue(const VValue& value) {
  switch (value.GetValueKind()) {
    case kValueKindString: return kTextType;
    case kValueKindWord:
    case kValueKindLong:
    case 4:
    case kValueKindReal: return kRealType;
    case kValueKindDate: return kDateType;
    case kValueKindHour: return kTimeType;
    case kValueKindBoolean: return kBooleanType;
    default: return kUndefinedType;
  }
}

void FormatValueForEditing(const VValue& value, const VString& entryFilterText,
                           const VGridFormat& format, VString& out) {
  out.SetEmpty(false);
  switch (value.GetValueKind()) {
    case kValueKindString: value.GetString(out); return;
    case kValueKindWord:
    case kValueKindLong:
    case 4:
    case kValueKindReal: {
      // A number's entry filter is its display format while it is edited;
      // a character filter ("&...") is not one.
      if (entryFilterText.GetLength() > 0 && entryFilterText.GetUniChar(0) != '&' &&
          entryFilterText.GetUniChar(0) != '~') {
        double number = value.GetReal();
        Str255 bytes, pattern;
        language::RealToText(&number, bytes, false);
        entryFilterText.ToPString(pattern, 255, kCharSetMacRoman);
        language::ApplyDisplayFormat(bytes, pattern);
        out.FromPStringInCharSet(bytes, kCharSetMacRoman);
        return;
      }
      value.GetString(out);
      return;
    }
    case kValueKindHour: out.FromTimeFormatted(value, format.GetTimeFormat()); return;
    case kValueKindDate: {
      DateRecord date;
      value.GetDate(date);
      if (date.day == 0 || date.month == 0 || date.year == 0) return;
      out.SetDateText(date, format.GetDateFormat());
      return;
    }
    case kValueKindBoolean: {
      VStr<255> text;
      value.GetBoolean() ? format.GetTrueText(text) : format.GetFalseText(text);
      out.FromString(text);
      return;
    }
    default: return;
  }
}

VValue* MakeValueFromText(const VString& text, SInt32 valueKind, SInt16 /*choiceList*/,
                          SInt16 requiredList, SInt16 excludedList) {
  // The choice list only offers values; the required and excluded lists
  // judge them.
  LangValue target;
  switch (valueKind) {
    case kAlphaType:
    case kRealType:
    case kTextType:
    case kDateType:
    case kBooleanType:
    case kIntegerType:
    case kLongintType:
    case kTimeType:
    case kInt64Type: target.type = UInt8(valueKind); break;
    case kFixedStringType:
      target.type = kFixedStringType;
      target.declaredLength = kStringMaxLength;
      break;
    default: return nullptr;
  }
  std::vector<char> bytes(size_t(text.GetLength()) + 1);
  const SInt32 count = text.ToBlock(bytes.data(), SInt32(bytes.size()), kCharSetMacRoman);
  LangValue typed;
  if (!MakeTextValue(&typed, bytes.data(), std::clamp<SInt32>(count, 0, kTextMaxLength)))
    return nullptr;
  ListsRecord lists(requiredList, excludedList);
  VValue* made = nullptr;
  if (!lists.Failed(requiredList, excludedList)) {
    forms::EntryMessage refusal;
    // Not quiet: the quiet form skips the text kinds' lists. The refusal
    // is not shown; the edit just writes nothing.
    if (forms::ConvertEnteredText(typed, &target, false, lists.Get(), &refusal))
      made = FrameworkValue(target);
  }
  DisposeValue(&typed);
  DisposeValue(&target);
  return made;
}
