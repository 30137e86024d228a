/*
 * Turns a language value into text along two paths. ValueEntryBytes yields unformatted bytes, and
 * FormatValueToString puts them into a VString after DateFormatForFilter has picked the date
 * format from the entry filter's mask or else the display format. FormatValueToPString applies the
 * display format itself, and takes booleans but no arrays. Both paths build short texts in a
 * Str255, whose byte 0 is the length, while a text value without a format goes around that buffer
 * and so may exceed 255 characters. A type without a text here leaves the output empty and returns
 * false.
 */
#include "forms/runtime/FormValueText.h"

#include <algorithm>
#include <cstring>

#include "forms/runtime/EntryFilterText.h"
#include "framework/core/DateRecord.h"
#include "framework/core/VString.h"
#include "framework/system/DateTimeText.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/NumberText.h"
#include "framework/system/PStrings.h"
#include "language/core/DisplayFormats.h"
#include "language/core/LangArrays.h"
#include "platform/Memory.h"
#include "platform/TextUtils.h"
#include "shell/ApplicationGlobals.h"

namespace forms {

namespace {

// What a format may rewrite of an alpha value or a text.
constexpr SInt16 kFormattedAlphaLength = 80;
// The date format of plain value texts, and the one masks of eight input
// positions (and the formats that ask for it) choose.
constexpr SInt16 kPlainDateFormat = 4;
constexpr SInt16 kEightDigitDateFormat = 7;
constexpr SInt32 kNumberAlignment = 9;
// The time format of plain value texts.
constexpr SInt16 kPlainTimeFormat = 1;
// Item of the display-format characters ('COM#' 8) that splits a boolean
// format into its true and false texts.
constexpr size_t kBooleanSeparatorItem = 5;

VIntlMgr* ManagerOrDefault(VIntlMgr* manager) {
  return manager != nullptr ? manager : Framework().intlMgr;
}

// A count of 0 or less empties the output without reading the bytes, so callers may pass null for
// an empty text.
void PutBytes(VString& out, const void* bytes, SInt32 count, VIntlMgr* manager) {
  if (count <= 0) {
    out.SetEmpty(false);
    return;
  }
  out.FromBlock(bytes, 0, count, kCharSetMacRoman, ManagerOrDefault(manager));
}

void PutPString(VString& out, ConstStr255Param text, VIntlMgr* manager) {
  PutBytes(out, text + 1, text[0], manager);
}

// The characters of a text value: its length, never past its handle.
SInt32 TextLength(const LangValue& value) {
  // The handle and the pointer it holds are each checked, as either can be null. A size of 300
  // over a handle of 200 bytes gives 200, and a negative size gives 0.
  if (value.handle == nullptr || *value.handle == nullptr) return 0;
  return SInt32(std::clamp<SInt64>(value.size, 0, SInt64(GetHandleSize(value.handle))));
}

bool HasFormat(ConstStr255Param format) { return format != nullptr && format[0] != 0; }

// The text of an array's element, by the array's kind.
void ArrayElementText(const LangValue& array, SInt32 element, SInt16 dateFormat, Str255 text) {
  switch (array.type) {
    case kRealArrayType: {
      const double number = GetArrayElementAsReal(&array, element);
      language::RealToText(&number, text, false);
      break;
    }
    case kIntegerArrayType: NumToString(GetIntegerArrayElement(&array, element), text); break;
    case kLongintArrayType: NumToString(GetLongintArrayElement(&array, element), text); break;
    case kDateArrayType: {
      DateRecord date;
      GetDateArrayElement(&array, element, &date);
      DateToText(date, text, dateFormat);
      break;
    }
    case kTextArrayType: GetTextArrayElement(&array, element, text, kStringMaxLength); break;
    case kStringArrayType: GetStringArrayElement(&array, element, text, kStringMaxLength); break;
    default: text[0] = 0; break;
  }
}

// The number formats read the number from the 8 bytes after its text.
void FollowWithNumber(Str255 text, double number) {
  // The number starts right behind the last character: after "42" it fills bytes 3 to 10. The text
  // may have at most 247 characters for it to fit a Str255. The address may be unaligned, hence
  // memcpy.
  std::memcpy(text + 1 + text[0], &number, sizeof number);
}

void ApplyNumberFormat(Str255 text, ConstStr255Param format) {
  if (HasFormat(format)) language::ApplyDisplayFormat(text, format);
}

// Cuts the text before formatting it. Unlike ApplyNumberFormat it doesn't check for an empty
// format, so callers do that first.
void ApplyAlphaFormat(Str255 text, ConstStr255Param format) {
  TruncatePString(text, kFormattedAlphaLength);
  language::ApplyTextDisplayFormat(text, format);
}

bool IsNumberType(UInt8 type) {
  return type == kRealType || type == kIntegerType || type == kLongintType || type == kInt64Type;
}

}  // namespace

// A first character below 32 is itself the code; otherwise the format's length is. One byte of
// value 7 gives 7, and "###" gives 3. A null or empty format gives 0.
SInt16 DisplayFormatCode(ConstStr255Param format) {
  if (!HasFormat(format)) return 0;
  return format[1] < 32 ? SInt16(format[1]) : SInt16(format[0]);
}

// Counts the placeholders over all runs, so runs of 2, 2 and 4 between literals give 8. A filter
// of literals alone is still a mask and gives 0; -1 means there is no mask.
SInt32 EntryFilterMaskLength(ConstStr255Param entryFilter) {
  if (entryFilter == nullptr) return -1;
  Str255 read;
  bool mask = false;
  SInt32 positions = 0;
  for (const EntryFilterTextStep& step : ReadEntryFilterText(entryFilter, read)) {
    if (step.kind == EntryFilterTextStep::kPlaceholderRun) positions += step.count;
    if (step.kind == EntryFilterTextStep::kPlaceholderRun ||
        step.kind == EntryFilterTextStep::kLiteralRun)
      mask = true;
  }
  return mask ? positions : -1;
}

// A mask outranks the format: with six positions the plain format is used even if the format's
// code is 7. The format is consulted just when there is no mask.
SInt16 DateFormatForFilter(ConstStr255Param entryFilter, ConstStr255Param format) {
  const SInt32 positions = EntryFilterMaskLength(entryFilter);
  if (positions >= 0) return positions == 8 ? kEightDigitDateFormat : kPlainDateFormat;
  const SInt16 code = DisplayFormatCode(format);
  return code == 7 || code == 15 ? kEightDigitDateFormat : kPlainDateFormat;
}

// False means the type has no text in this mode; true with empty bytes means the text is empty.
// Booleans and arrays need entryElements.
bool ValueEntryBytes(const LangValue& value, SInt16 dateFormat, bool entryElements,
                     std::vector<UInt8>& out) {
  out.clear();
  Str255 text = {0};
  const SInt32 element = value.array.current;
  // Both ends count, so an array of count 3 shows elements 0 to 3. An element outside that range
  // gives an empty text, and the call still returns true.
  const bool elementShown = entryElements && element >= 0 && element <= value.array.count;
  switch (value.type) {
    case kAlphaType:
    case kFixedStringType: std::memcpy(text, value.string, size_t(value.string[0]) + 1); break;
    case kTextType: {
      const SInt32 length = TextLength(value);
      if (length > 0) {
        const auto* bytes = reinterpret_cast<const UInt8*>(*value.handle);
        out.assign(bytes, bytes + length);
      }
      return true;
    }
    case kRealType: language::RealToText(&value.real, text, false); break;
    case kDateType: DateToText(value.date, text, dateFormat); break;
    case kIntegerType: NumToString(value.integer, text); break;
    case kLongintType: NumToString(value.longint, text); break;
    case kTimeType: TimeToText(value.longint, text, kPlainTimeFormat); break;
    case kInt64Type: break;  // no text form here
    case kBooleanType:
      if (!entryElements) return false;
      BooleanToText(value.boolean != 0, text);
      break;
    case kRealArrayType:
    case kIntegerArrayType:
    case kLongintArrayType:
    case kDateArrayType:
    case kTextArrayType:
    case kStringArrayType:
      if (!entryElements) return false;
      if (elementShown) ArrayElementText(value, element, dateFormat, text);
      break;
    default: return false;
  }
  out.assign(text + 1, text + 1 + text[0]);
  return true;
}

// The display format matters here for dates alone, and booleans and arrays fail because
// entryElements is false.
bool FormatValueToString(const LangValue& value, ConstStr255Param entryFilter,
                         ConstStr255Param format, VString& out, VIntlMgr* manager) {
  std::vector<UInt8> bytes;
  if (!ValueEntryBytes(value, DateFormatForFilter(entryFilter, format), false, bytes)) {
    out.SetEmpty(false);
    return false;
  }
  PutBytes(out, bytes.data(), SInt32(bytes.size()), manager);
  return true;
}

bool FormatValueToPString(const LangValue& value, ConstStr255Param format, VString& out,
                          SInt32* alignment, VIntlMgr* manager) {
  if (alignment != nullptr) *alignment = IsNumberType(value.type) ? kNumberAlignment : 0;
  const bool formatted = HasFormat(format);
  Str255 text = {0};
  switch (value.type) {
    case kAlphaType:
    case kFixedStringType:
      std::memcpy(text, value.string, size_t(value.string[0]) + 1);
      if (formatted) ApplyAlphaFormat(text, format);
      break;
    case kTextType: {
      const SInt32 length = TextLength(value);
      const char* bytes = length > 0 ? *value.handle : nullptr;
      if (!formatted) {
        PutBytes(out, bytes, length, manager);
        return true;
      }
      // The length byte holds at most 255, so longer texts are cut here before ApplyAlphaFormat
      // shortens them further.
      text[0] = UInt8(std::min<SInt32>(length, 255));
      if (text[0] != 0) std::memcpy(text + 1, bytes, text[0]);
      ApplyAlphaFormat(text, format);
      break;
    }
    case kRealType:
      language::RealToText(&value.real, text, false);
      ApplyNumberFormat(text, format);
      break;
    case kIntegerType:
    case kLongintType: {
      const SInt32 number = value.type == kIntegerType ? value.integer : value.longint;
      NumToString(number, text);
      // Has to follow NumToString, whose length byte decides where the number goes, and precede
      // the format that reads it.
      FollowWithNumber(text, double(number));
      ApplyNumberFormat(text, format);
      break;
    }
    case kInt64Type:
      // No text form here; the format sees the empty text.
      FollowWithNumber(text, 0.0);
      ApplyNumberFormat(text, format);
      break;
    // Without a format the code passed is 0, not the plain date format used for entry bytes.
    case kDateType: DateToText(value.date, text, DisplayFormatCode(format)); break;
    // The remainder keeps the code within 0 to 7, so a code of 9 selects time format 1.
    case kTimeType: TimeToText(value.longint, text, SInt16(DisplayFormatCode(format) % 8)); break;
    case kBooleanType: {
      const UInt8 separator = UInt8(shell::AppGlobals().displayFormats[kBooleanSeparatorItem]);
      // The position counts from 1, and 0 means no separator. If the separator were ";", "Yes;No"
      // would give position 4: true takes the 3 characters before it, false the 6 - 4 = 2 after
      // it.
      const SInt16 at = formatted ? language::FindCharInString(separator, format) : SInt16(0);
      if (at > 0) {
        if (value.boolean != 0) {
          text[0] = UInt8(at - 1);
          std::memcpy(text + 1, format + 1, text[0]);
        } else {
          text[0] = UInt8(format[0] - at);
          std::memcpy(text + 1, format + 1 + at, text[0]);
        }
      } else {
        BooleanToText(value.boolean != 0, text);
      }
      break;
    }
    default: out.SetEmpty(false); return false;
  }
  PutPString(out, text, manager);
  return true;
}

}  // namespace forms
