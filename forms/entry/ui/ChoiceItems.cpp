// The item texts of arrays and hierarchical lists shown as a choice, the
// companion array that disables items, the drop arrow's part and the
// stepping and type-ahead rules that the list window, the keys and the
// wheel share.
#include "forms/entry/ui/ChoiceItems.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "forms/entry/HListModel.h"
#include "forms/entry/ui/VFormObject_Control.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormValueText.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/system/DateTimeText.h"
#include "framework/system/Int64Words.h"
#include "framework/system/PStrings.h"
#include "framework/system/SortOrder.h"
#include "language/core/ArrayStorage.h"
#include "language/core/DisplayFormats.h"
#include "language/core/LangArrays.h"
#include "language/core/VariableAccess.h"
#include "language/core/VariableRef.h"
#include "platform/Memory.h"
#include "platform/TextUtils.h"

namespace forms {

namespace {

// A list's item text is kept to this many characters.
constexpr SInt16 kListItemTextLength = 35;
// What a format may rewrite of a fixed-length string.
constexpr SInt16 kFormattedStringLength = 80;

bool IsVariableRecord(Handle record) {
  return record != nullptr && FormObjectRecord::kind::Get(record) == kVariableObject;
}

// The record's display format, empty when it has none ("!" counts as none).
void DisplayFormatOf(Handle record, Str255 format) {
  format[0] = 0;
  if (!IsVariableRecord(record)) return;
  VariableObjectRecord::format::Get(record, format);
  if (format[0] == 1 && format[1] == '!') format[0] = 0;
}

// The number formats read the number from the 8 bytes after its text.
void FormatNumber(Str255 text, double number, ConstStr255Param format) {
  if (format[0] == 0) return;
  // Leaves eight bytes free behind the text, so that the number copied next stays inside the
  // Str255.
  TruncatePString(text, kStringMaxLength - SInt16(sizeof number));
  // The length byte is not raised, so the number's bytes are not part of the text: after "12" they
  // occupy text[3] to text[10].
  std::memcpy(text + 1 + text[0], &number, sizeof number);
  language::ApplyDisplayFormat(text, format);
}

// The characters of a text handle, at most 255.
void CopyHandleText(Handle handle, SInt32 size, Str255 text) {
  text[0] = 0;
  if (handle == nullptr || *handle == nullptr || size <= 0) return;
  // Takes the smallest of the stated size, the handle's real size and the string limit, so a
  // stated size that is too large cannot read past the block.
  const SInt64 length =
      std::min<SInt64>({SInt64(size), SInt64(GetHandleSize(handle)), SInt64(kStringMaxLength)});
  std::memcpy(text + 1, *handle, size_t(length));
  text[0] = UInt8(length);
}

// Accepts element 0, unlike GetChoiceItemText, which starts at 1. False means no such element or a
// type without a text here, and the text may then be untouched.
bool ArrayItemText(Handle record, const LangValue& array, SInt32 n, Str255 text) {
  // Both limits count: the array's declared count and the number of elements its storage holds.
  if (n < 0 || n > array.array.count || n > StoredElementLimit(&array)) return false;
  LangValue element;
  GetArrayElementValue(&array, n, -1, false, &element);
  Str255 format;
  DisplayFormatOf(record, format);
  switch (element.type) {
    case kRealType:
      language::RealToText(&element.real, text, false);
      FormatNumber(text, element.real, format);
      return true;
    case kLongintType:
      NumToString(element.longint, text);
      FormatNumber(text, element.longint, format);
      return true;
    case kInt64Type: {
      // The language has no text of 8-byte integers: the decimal digits,
      // which a number format can take.
      const SInt64 value = Int64Value(element.int64);
      // The longest value, -9223372036854775808, takes 20 characters and the terminator.
      char digits[24];
      const int length =
          std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value));
      // snprintf answers a negative number on failure, which becomes an empty text here.
      CopyPStringRange(text, digits, 0, SInt16(std::max(length, 0)));
      FormatNumber(text, double(value), format);
      return true;
    }
    case kTextType:
      CopyHandleText(element.handle, element.size, text);
      if (format[0] != 0 && text[0] != 0) language::ApplyTextDisplayFormat(text, format);
      return true;
    case kFixedStringType:
      std::memcpy(text, element.string, size_t(element.string[0]) + 1);
      if (format[0] != 0) {
        // The cut applies only when there is a format; without one the string keeps its full
        // length.
        TruncatePString(text, kFormattedStringLength);
        language::ApplyTextDisplayFormat(text, format);
      }
      return true;
    case kDateType: DateToText(element.date, text, DisplayFormatCode(format)); return true;
    case kTimeType:
      // The remainder by 8 picks the time format: code 13 gives 5.
      TimeToText(element.longint, text, SInt16(DisplayFormatCode(format) % 8));
      return true;
    // A boolean element succeeds with an empty text, so it still counts as an item.
    case kBooleanType: text[0] = 0; return true;
    default: return false;
  }
}

// Walks the chain from its first item, so the cost grows with n: item 3 follows two next links.
// Past the end the answer is null.
HListItemHandle TopLevelItem(HListRecord* list, SInt32 n) {
  if (n < 1) return nullptr;
  HListItemHandle item = list->firstItem;
  for (SInt32 i = 1; item != nullptr && i < n; ++i) item = (**item).next;
  return item;
}

}  // namespace

// Leaves the text empty on failure, clearing whatever a failed attempt may have written. Arrays of
// two dimensions are refused.
bool GetChoiceElementText(Handle record, const LangValue& array, SInt32 n, Str255 text) {
  text[0] = 0;
  if (!IsArrayType(array.type) || array.type == kTwoDimArrayType) return false;
  if (ArrayItemText(record, array, n, text)) return true;
  text[0] = 0;
  return false;
}

// Narrower than IsArrayType: boolean arrays, for one, have element texts but do not pass here.
bool IsChoiceArrayType(UInt8 type) {
  switch (type) {
    case kRealArrayType:
    case kIntegerArrayType:
    case kLongintArrayType:
    case kDateArrayType:
    case kTextArrayType:
    case kStringArrayType: return true;
    default: return false;
  }
}

// The value is reset first, and `local` takes it when the caller wants only the answer. On false,
// `out` may still hold a value of some other type, so the result has to be tested before the value
// is used.
bool IsFormObjectArrayVariable(VFormObject* object, LangValue* out) {
  LangValue local;
  LangValue* value = out != nullptr ? out : &local;
  *value = LangValue{};
  if (object == nullptr || !IsVariableRecord(object->GetObjectRecord())) return false;
  if (!object->GetValue(value, nullptr, false)) return false;
  return IsChoiceArrayType(value->type);
}

HListRecord* ChoiceSourceList(const LangValue& source) {
  if (source.type == kLongintType) return HListForReference(source.longint);
  // The range test comes before the conversion because casting a real outside SInt32 is undefined
  // in C++. A NaN fails both comparisons, and a fraction is dropped.
  if (source.type == kRealType && source.real >= -2147483648.0 && source.real <= 2147483647.0)
    return HListForReference(SInt32(source.real));
  return nullptr;
}

// Only top-level items of a list count, whatever is expanded below them. For an array it is the
// smaller of the declared count and the stored elements, never below 0: a count of 10 with 6
// stored gives 6.
SInt32 CountChoiceItems(const LangValue& source) {
  if (IsArrayType(source.type) && source.type != kTwoDimArrayType)
    return std::max<SInt32>(0, std::min(source.array.count, StoredElementLimit(&source)));
  if (HListRecord* list = ChoiceSourceList(source)) {
    SInt32 count = 0;
    for (HListItemHandle item = list->firstItem; item != nullptr; item = (**item).next) ++count;
    return count;
  }
  return 0;
}

// Items count from 1. The reference is set for list items only; for arrays and on failure it stays
// 0.
bool GetChoiceItemText(Handle record, const LangValue& source, SInt32 n, Str255 text,
                       SInt32* reference) {
  text[0] = 0;
  if (reference != nullptr) *reference = 0;
  if (IsArrayType(source.type)) return n >= 1 && GetChoiceElementText(record, source, n, text);
  HListRecord* list = ChoiceSourceList(source);
  if (list == nullptr) return false;
  HListItemHandle item = TopLevelItem(list, n);
  if (item == nullptr) return false;
  GetHListItemText(item, text);
  TruncatePString(text, kListItemTextLength);
  if (reference != nullptr) *reference = (**item).reference;
  return true;
}

// Looks for a boolean array named like the object's variable with "_" added. Each case that gives
// no clear answer, such as no companion, another type or an index outside it, leaves the item
// enabled; only a stored false disables it.
bool IsItemEnabledByCompanion(VFormObject* object, SInt32 n) {
  if (object == nullptr || !IsVariableRecord(object->GetObjectRecord())) return true;
  Handle record = object->GetObjectRecord();
  Str255 name;
  VariableObjectRecord::variableName::Get(record, name);
  // The name needs room for one more character, so a name of full length has no companion.
  if (name[0] == 0 || name[0] >= kStringMaxLength) return true;
  // Raises the length byte and writes at the new end: "Ab" with length 2 becomes "Ab_" with length
  // 3.
  name[++name[0]] = '_';
  VFormContext* context = object->GetContext();
  LangValue companion;
  // Searched in the scope of the object's own variable, so a same-named array of another scope is
  // not what is asked for.
  if (!GetTypedVariable(context != nullptr ? context->AsVariableProvider() : nullptr,
                        VariableObjectScope(record), name, &companion, nullptr, nullptr, nullptr))
    return true;
  if (companion.type != kBooleanArrayType || n < 1 || n > companion.array.count ||
      n > StoredElementLimit(&companion))
    return true;
  return GetBooleanArrayElement(&companion, n) != 0;
}

// Tests the horizontal position only, so a caller must know from elsewhere that the point lies
// within the object's height.
bool IsPointInDropArrow(VFormObject* object, Point point) {
  if (object == nullptr || object->IsHidden()) return false;
  Handle record = object->GetObjectRecord();
  const Rect r = object->GetRectInWindow(-1);
  const bool combo =
      IsVariableRecord(record) && VariableObjectRecord::displayKind::Get(record) == kComboBoxKind;
  SInt32 look = 0;
  // A control object's own look number wins over the one stored in the record.
  if (auto* control = dynamic_cast<VFormObject_Control*>(object))
    look = control->GetLookNumber();
  else if (IsVariableRecord(record))
    look = VariableObjectRecord::lookNumber::Get(record);
  // Decided before the writing direction is looked at, so these combo boxes have their arrow on
  // the right in right-to-left forms too.
  if (combo && (look == 4 || look == kThemeLookNumber))
    return point.h >= r.right - kComboDropArrowWidth && point.h < r.right;
  VFormContext* context = object->GetContext();
  if (context != nullptr && context->UsesRightToLeft())
    return point.h > r.left && point.h <= r.left + kDropArrowWidth;
  return point.h >= r.right - kDropArrowWidth && point.h < r.right;
}

// Exactly one hyphen; "--" is an ordinary item.
bool IsChoiceSeparator(ConstStr255Param text) { return text[0] == 1 && text[1] == '-'; }

// An index outside the source has no text and so is not selectable. The companion array is not
// asked here.
bool IsChoiceItemSelectable(Handle record, const LangValue& source, SInt32 n) {
  Str255 text;
  return GetChoiceItemText(record, source, n, text) && !IsChoiceSeparator(text);
}

// Goes to the next item that is not a separator: from 3 forward, with a separator at 4, the answer
// is 5. If only separators remain, the last one passed is returned, and if there is no further
// item, `from` comes back unchanged. A direction of 0 steps forward.
SInt32 StepChoiceItem(Handle record, const LangValue& source, SInt32 from, SInt32 direction) {
  const SInt32 count = CountChoiceItems(source);
  const SInt32 step = direction < 0 ? -1 : 1;
  SInt32 last = from;
  for (SInt32 n = from + step; n >= 1 && n <= count; n += step) {
    last = n;
    if (IsChoiceItemSelectable(record, source, n)) return n;
  }
  return last;
}

// Finds the item that sorts first among those not before the typed text; the array itself need not
// be sorted. With "pear", "apple", "fig" and "b" typed, "apple" is passed over, "pear" is taken,
// then "fig" replaces it, giving 3. The answer is 0 when all items sort before the typed text or
// the source is a list.
SInt32 FindItemByTypedText(Handle record, const LangValue& source, ConstStr255Param typed) {
  if (!IsArrayType(source.type)) return 0;
  const SInt32 count = CountChoiceItems(source);
  SInt32 best = 0;
  Str255 bestText = {0};
  for (SInt32 n = 1; n <= count; ++n) {
    Str255 text;
    if (!GetChoiceItemText(record, source, n, text)) continue;
    if (CompareVariableNames(text, typed) == kCompareBefore) continue;
    // Only a text strictly before the best replaces it, so of equal texts the lowest index wins.
    if (best == 0 || CompareVariableNames(text, bestText) == kCompareBefore) {
      best = n;
      std::memcpy(bestText, text, size_t(text[0]) + 1);
    }
  }
  return best;
}

// Copies element n into element 0 and changes no other element. An index outside 1 to the stored
// count is refused with the array untouched.
bool SetElementZeroFrom(LangValue* array, SInt32 n) {
  if (array == nullptr || !IsChoiceArrayType(array->type) || n < 1 || n > array->array.count ||
      n > StoredElementLimit(array))
    return false;
  switch (array->type) {
    case kTextArrayType: {
      // Element 0 gets its own copy of the characters; its old text is
      // freed by the store.
      LangValue element;
      GetArrayElementValue(array, n, -1, false, &element);
      if (element.type != kTextType) return false;
      SetTextArrayElementFromHandle(array, 0, element.handle);
      return true;
    }
    case kStringArrayType: {
      Str255 text;
      GetStringArrayElement(array, n, text, kStringMaxLength);
      SetTextArrayElement(array, 0, text);
      return true;
    }
    // Real, integer, longint and date arrays arrive here, whose elements are copied as plain
    // bytes.
    default: {
      Handle storage = array->array.storage;
      const SInt32 size = ArrayElementSize(array);
      if (storage == nullptr || size <= 0) return false;
      // Element 0 lies at the start of the storage: with a size of 4 and n = 3, bytes 12 to 15 go
      // to bytes 0 to 3. The offset is computed in 64 bits so that a large index does not
      // overflow.
      std::memmove(*storage, *storage + SInt64(n) * size, size_t(size));
      return true;
    }
  }
}

}  // namespace forms
