/*
 * Turns entered text into a value of the type the receiving value already has, and decides whether
 * an object's extra record allows it. ConvertEnteredText parses by type and hands the result to
 * the check for text, numbers, dates or times. Each check tries the required and excluded choice
 * lists first, and those for numbers, dates and times then try the maximum and minimum. A refusal
 * is kept as a message list, an item and a value, which EntryMessageText turns into words when
 * they are needed. The uniqueness check stands apart and asks the field's index.
 */
#include "forms/entry/EnteredValues.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "forms/entry/ChoiceListItems.h"
#include "forms/runtime/FormRecords.h"
#include "framework/system/DateTimeText.h"
#include "framework/system/NumberText.h"
#include "framework/system/PStrings.h"
#include "framework/system/RealFunctions.h"
#include "framework/system/SortOrder.h"
#include "framework/system/TextSettings.h"
#include "framework/system/VIntlMgr.h"
#include "language/core/DisplayFormats.h"
#include "language/core/RecordDeletion.h"
#include "language/core/ValueOperators.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"

namespace forms {

namespace {

// The list holding the language's wildcard character (item 3).
constexpr SInt16 kTextComparisonList = 106;
constexpr SInt16 kWildcardItem = 3;

// Limit type bytes of the extra record's value1 and value2.
enum : UInt8 { kRealLimit = 1, kDateLimit = 4, kTimeLimit = 11 };

// Without an extra record the answer is -1, which HasList takes as no list, so the list checks
// then let everything through.
SInt16 ListId(Handle extra, bool required) {
  if (extra == nullptr) return -1;
  return required ? ObjectExtraRecord::reference2::Get(extra)
                  : ObjectExtraRecord::reference3::Get(extra);
}

// A null `refusal` means that the caller wants no message; the check that called this still fails.
// The value is kept as text for the placeholder in the message.
void Refuse(EntryMessage* refusal, SInt16 list, SInt16 item, std::string value = {}) {
  if (refusal == nullptr) return;
  refusal->list = list;
  refusal->item = item;
  refusal->value = std::move(value);
}

std::string FromPString(ConstStr255Param s) {
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// Cuts at 255 characters, the most a length byte can count, so `out` must have room for 256 bytes.
void ToPString(const std::string& s, Str255 out) {
  const size_t n = s.size() < 255 ? s.size() : 255;
  out[0] = UInt8(n);
  std::memcpy(out + 1, s.data(), n);
}

// The characters of a text, alpha or fixed-length string value (a text
// whole, however long).
std::string TextOfValue(const LangValue& value) {
  if (value.type == kTextType) {
    if (value.handle == nullptr || *value.handle == nullptr || value.size <= 0) return {};
    const Size held = GetHandleSize(value.handle);
    // Takes the smaller of the recorded size and the handle's real size, so a recorded size that
    // is too large cannot read past the block.
    const Size n = value.size < held ? value.size : held;
    return std::string(*value.handle, size_t(n));
  }
  if (value.type == kAlphaType || value.type == kFixedStringType) return FromPString(value.string);
  return {};
}

// The item's two ends: the text before its first ".." and the text after
// it; a single value is both.
void SplitRange(ConstStr255Param item, Str255 low, Str255 high) {
  // "10..20" gives "10" and "20", and "5" gives "5" twice. Only the first pair of dots splits, so
  // "1..2..3" gives "1" and "2..3", and "..9" has an empty low end.
  const std::string text = FromPString(item);
  const size_t dots = text.find("..");
  if (dots == std::string::npos) {
    ToPString(text, low);
    ToPString(text, high);
    return;
  }
  ToPString(text.substr(0, dots), low);
  ToPString(text.substr(dots + 2), high);
}

bool HasList(SInt16 listId) { return listId != 0 && listId != -1; }

// Whether an item of the list `listId` takes the value, each item tested by
// `inItem` with its two ends (the same text for a single value).
bool AnyItem(SInt16 listId, const std::function<bool(ConstStr255Param, ConstStr255Param)>& inItem) {
  // No list holds nothing. PassesLists makes the same test beforehand, so that a missing required
  // list is not taken for one without a match.
  if (!HasList(listId)) return false;
  std::vector<ChoiceListItem> items;
  (void)LoadChoiceListItems(listId, &items);  // the items read before a short read still count
  // The walk visits child items as well as their parents and stops at the first one that takes the
  // value.
  return WalkChoiceListItems(
      [&](ConstStr255Param item) {
        Str255 low, high;
        SplitRange(item, low, high);
        return inItem(low, high);
      },
      items);
}

// The two lists of the options, each tested by `inList`.
bool PassesLists(Handle extra, const std::function<bool(SInt16)>& inList, EntryMessage* refusal) {
  // The required list must hold the value and the excluded one must not, so a value found in both
  // is refused. Both refusals give the same message.
  const SInt16 required = ListId(extra, true), excluded = ListId(extra, false);
  if (HasList(required) && !inList(required)) {
    Refuse(refusal, kEntryListMessages, 1);
    return false;
  }
  if (HasList(excluded) && inList(excluded)) {
    Refuse(refusal, kEntryListMessages, 1);
    return false;
  }
  return true;
}

double ReadReal(ConstStr255Param text) {
  // Starts at zero so that the result is defined even if the conversion stores nothing.
  double x = 0;
  TextToReal(text, &x, false);
  return x;
}

SInt32 ReadTime(ConstStr255Param text, bool* parsed) {
  SInt32 seconds = 0;
  TextToTime(text, &seconds);
  // Whether the text was a time is not returned by TextToTime but left in the shared text
  // settings, so it has to be read here, before another time is parsed.
  if (parsed != nullptr) *parsed = TextSettings().timeParseValid != 0;
  return seconds;
}

std::string RealText(double x) {
  Str255 s;
  RealToText(&x, s, false);
  return FromPString(s);
}

// A real that is no number for an entry: not finite, formatting to nothing,
// or formatting to a text the pattern "nan" between two wildcards matches.
bool IsNotANumber(double x) {
  // Tested first, so only finite numbers are formatted and compared with the pattern.
  if (!std::isfinite(x)) return true;
  Str255 text;
  RealToText(&x, text, false);
  if (text[0] == 0) return true;
  Str255 wildcard;
  GetIndString(wildcard, kTextComparisonList, kWildcardItem);
  // The wildcard comes from a resource string, and the built-in character stands in when that
  // string is empty.
  const UInt8 w = wildcard[0] > 0 ? wildcard[1] : kWildcardChar;
  // A Pascal string of five characters: wildcard, "nan", wildcard. It therefore matches a text
  // with "nan" anywhere in it.
  const UInt8 pattern[] = {5, w, 'n', 'a', 'n', w};
  return CompareVariableNames(text, pattern) == kCompareEqual;
}

// Stores the real into the number type *value has, rounded as the
// language converts reals.
void StoreNumber(double x, LangValue* value) {
  LangValue real;
  real.type = kRealType;
  real.real = x;
  // A real in the type's range always converts to the number types.
  (void)ConvertValueToType(&real, value, false);
}

}  // namespace

EntryLimit ReadEntryLimit(Handle extra, bool maximum) {
  EntryLimit limit;
  if (extra == nullptr) return limit;
  // Holds the type byte, the pad byte and the longest value, a double of 8 bytes, which makes 10
  // of the 12.
  UInt8 bytes[12];
  if (maximum)
    ObjectExtraRecord::value1::Get(extra, bytes);
  else
    ObjectExtraRecord::value2::Get(extra, bytes);
  // With any other type the number and date keep their defaults. The checks compare this byte
  // before using a value, so a limit of another type is ignored.
  limit.type = bytes[0];
  // The value follows a pad byte: a double, or the date's day, month and
  // year words.
  if (limit.type == kRealLimit || limit.type == kTimeLimit)
    limit.number = platform::ReadBEDouble(bytes + 2);
  if (limit.type == kDateLimit)
    limit.date =
        DateRecord{SInt16(platform::ReadBE16(bytes + 2)), SInt16(platform::ReadBE16(bytes + 4)),
                   SInt16(platform::ReadBE16(bytes + 6))};
  return limit;
}

std::string EntryMessageText(const EntryMessage& message) {
  // A message that was never set gives an empty text, so callers can ask without testing first.
  if (!message.IsSet()) return {};
  Str255 templ, value, text;
  GetIndString(templ, message.list, message.item);
  ToPString(message.value, value);
  // Puts the value, such as a limit or a field's name, where the template has its caret
  // placeholder.
  FillCaretPlaceholder(text, templ, value);
  return FromPString(text);
}

// The type in *value chooses the conversion and must be set before the call. Each false return
// comes before *value is written, so a refused entry leaves the old value whole. For example,
// "40000" is refused for an integer but is in range for a longint.
bool ConvertEnteredText(const LangValue& text, LangValue* value, bool quiet, Handle extra,
                        EntryMessage* refusal) {
  const std::string chars = TextOfValue(text);
  // At most the first 255 characters. The text type stores `chars` in full, while the others work
  // from this copy.
  Str255 shortText;
  ToPString(chars, shortText);
  // Conversion failures are told unless quiet; the number types' lists and
  // limits always are.
  EntryMessage* told = quiet ? nullptr : refusal;
  switch (value->type) {
    case kAlphaType: {
      // The lists see the text before it is cut to the alpha length, so an entry cannot match an
      // item just because its end was dropped.
      if (!quiet && !CheckTextLists(shortText, extra, refusal)) return false;
      VIntlMgr::TruncatePString(shortText, kAlphaMaxLength);
      std::memcpy(value->string, shortText, size_t(shortText[0]) + 1);
      return true;
    }
    case kRealType: {
      const double x = ReadReal(shortText);
      if (IsNotANumber(x)) {
        Refuse(told, kEntryNumberMessages, 5);
        return false;
      }
      if (!CheckNumberLimits(x, extra, refusal)) return false;
      value->real = x;
      return true;
    }
    case kTextType:
    case kUndefinedType: {
      // Texts over 255 characters skip the lists, because the comparison would see only their
      // first 255.
      if (!quiet && chars.size() <= 255 && !CheckTextLists(shortText, extra, refusal)) return false;
      LangValue made;
      const SInt32 length =
          SInt32(chars.size() < size_t(kTextMaxLength) ? chars.size() : size_t(kTextMaxLength));
      // A failed allocation leaves the old text.
      if (!MakeTextValue(&made, chars.data(), length)) return false;
      // The old text is freed only once the new one exists. *value then takes over the new handle,
      // so `made` must not be disposed here.
      DisposeValue(value);
      *value = made;
      return true;
    }
    case kDateType: {
      DateRecord date;
      TextToDate(shortText, &date);
      if (!IsValidDateRecord(date)) {
        Refuse(told, kEntryDateMessages, 7);
        return false;
      }
      if (!quiet && !CheckDateLimits(date, extra, refusal)) return false;
      value->date = date;
      return true;
    }
    // Neither lists nor limits apply to a Boolean and no text is refused; whatever nonzero flag
    // the parser gives is stored as 1.
    case kBooleanType: {
      SInt16 flag = 0;
      TextToBoolean(shortText, &flag);
      value->boolean = flag != 0 ? 1 : 0;
      return true;
    }
    case kIntegerType:
    case kLongintType:
    case kInt64Type: {
      const double x = ReadReal(shortText);
      const bool integer = value->type == kIntegerType;
      // The 64-bit type is held to the same bounds as the longint.
      const double low = integer ? -32768.0 : -2147483648.0;
      const double high = integer ? 32767.0 : 2147483647.0;
      // Written as a negated range so that a NaN, for which both comparisons are false, is refused
      // as well. The test comes before rounding, so 32767.4 is refused for an integer although it
      // is nearest to 32767.
      if (!(x >= low && x <= high)) {
        Refuse(told, kEntryNumberMessages,
               integer                       ? 3
               : value->type == kLongintType ? SInt16(4)
                                             : SInt16(5));
        return false;
      }
      // The limits are tested on the number as entered, before StoreNumber rounds it: with a
      // maximum of 10, an entry of 10.4 is refused.
      if (!CheckNumberLimits(x, extra, refusal)) return false;
      StoreNumber(x, value);
      return true;
    }
    case kTimeType: {
      bool parsed = true;
      const SInt32 seconds = ReadTime(shortText, &parsed);
      if (!parsed) {
        Refuse(told, kEntryTimeMessages, 2);
        return false;
      }
      if (!quiet && !CheckTimeLimits(seconds, extra, refusal)) return false;
      // A time is kept as its seconds in the longint member.
      value->longint = seconds;
      return true;
    }
    case kFixedStringType: {
      if (!quiet && !CheckTextLists(shortText, extra, refusal)) return false;
      // A declared length of zero or less means that none was given, and the type's maximum
      // applies. As with alpha values, the lists have already seen the uncut text.
      const SInt16 room = value->declaredLength > 0 ? value->declaredLength : kStringMaxLength;
      VIntlMgr::TruncatePString(shortText, room);
      std::memcpy(value->string, shortText, size_t(shortText[0]) + 1);
      return true;
    }
    // Other types are accepted and *value is left untouched.
    default: return true;
  }
}

bool CheckTextLists(ConstStr255Param text, Handle extra, EntryMessage* refusal) {
  // A list that cannot be read refuses nothing: as a required list it takes
  // the text, as an excluded one it holds nothing.
  const SInt16 required = ListId(extra, true);
  // Loads the list once just to tell one that cannot be read from one without a match;
  // IsTextInList then loads it again. A list that reads well but has no items is not excused, so
  // as a required list it refuses every text.
  auto inList = [&](SInt16 listId) {
    std::vector<ChoiceListItem> items;
    if (LoadChoiceListItems(listId, &items) != noErr && items.empty()) return listId == required;
    return IsTextInList(text, listId);
  };
  return PassesLists(extra, inList, refusal);
}

bool CheckNumberLimits(double number, Handle extra, EntryMessage* refusal) {
  // Unlike text, a number gets no exception for a list that cannot be read: without items nothing
  // matches, so a required list refuses it.
  if (!PassesLists(
          extra, [&](SInt16 listId) { return IsNumberInList(number, listId); }, refusal))
    return false;
  const EntryLimit maximum = ReadEntryLimit(extra, true), minimum = ReadEntryLimit(extra, false);
  // Limits are inclusive: a number equal to the maximum passes, and so does one equal to the
  // minimum below. The maximum is tested first, so it gives the message if both are broken.
  if (maximum.type == kRealLimit && number > maximum.number) {
    Refuse(refusal, kEntryListMessages, 2, RealText(maximum.number));
    return false;
  }
  if (minimum.type == kRealLimit && number < minimum.number) {
    Refuse(refusal, kEntryListMessages, 3, RealText(minimum.number));
    return false;
  }
  return true;
}

bool CheckDateLimits(const DateRecord& date, Handle extra, EntryMessage* refusal) {
  if (!PassesLists(
          extra, [&](SInt16 listId) { return IsDateInList(date, listId); }, refusal))
    return false;
  const EntryLimit maximum = ReadEntryLimit(extra, true), minimum = ReadEntryLimit(extra, false);
  Str255 shown;
  // A date equal to the limit passes. The message shows the limit itself, not the date entered.
  if (maximum.type == kDateLimit && !IsDateOnOrBefore(date, maximum.date)) {
    DateToText(maximum.date, shown, 4);
    Refuse(refusal, kEntryListMessages, 4, FromPString(shown));
    return false;
  }
  if (minimum.type == kDateLimit && !IsDateOnOrAfter(date, minimum.date)) {
    DateToText(minimum.date, shown, 4);
    Refuse(refusal, kEntryListMessages, 5, FromPString(shown));
    return false;
  }
  return true;
}

bool CheckTimeLimits(SInt32 seconds, Handle extra, EntryMessage* refusal) {
  if (!PassesLists(
          extra, [&](SInt16 listId) { return IsTimeInList(seconds, listId); }, refusal))
    return false;
  const EntryLimit maximum = ReadEntryLimit(extra, true), minimum = ReadEntryLimit(extra, false);
  Str255 shown;
  if (maximum.type == kTimeLimit) {
    // Time limits are stored as reals and rounded to whole seconds before comparing. A limit of
    // 3600 accepts 3600 and refuses 3601.
    const SInt32 limit = RoundToLong(&maximum.number);
    if (limit < seconds) {
      TimeToText(limit, shown, 1);
      Refuse(refusal, kEntryListMessages, 2, FromPString(shown));
      return false;
    }
  }
  if (minimum.type == kTimeLimit) {
    const SInt32 limit = RoundToLong(&minimum.number);
    // The minimum is inclusive too, so only a time earlier than the rounded limit is refused.
    if (limit > seconds) {
      TimeToText(limit, shown, 1);
      Refuse(refusal, kEntryListMessages, 3, FromPString(shown));
      return false;
    }
  }
  return true;
}

bool IsTextInList(ConstStr255Param text, SInt16 listId) {
  // Both ends belong to the range, in the order ComparePStrings sorts by. For a single item the
  // ends are the same text, so only a text that sorts equal to it passes.
  return AnyItem(listId, [&](ConstStr255Param low, ConstStr255Param high) {
    return ComparePStrings(text, low) != kCompareBefore &&
           ComparePStrings(text, high) != kCompareAfter;
  });
}

bool IsNumberInList(double number, SInt16 listId) {
  return AnyItem(listId, [&](ConstStr255Param low, ConstStr255Param high) {
    const double a = ReadReal(low), b = ReadReal(high);
    // Comparing the length byte along with the characters finds single values, and also an item
    // such as "5..5" whose ends are the same text. These go to RealsAreEqual instead of the range
    // test.
    const bool single = std::memcmp(low, high, size_t(low[0]) + 1) == 0;
    if (single) return RealsAreEqual(&number, &a);
    // A range written backwards, such as "20..10", holds no number.
    return number >= a && number <= b;
  });
}

bool IsDateInList(const DateRecord& date, SInt16 listId) {
  return AnyItem(listId, [&](ConstStr255Param low, ConstStr255Param high) {
    DateRecord a, b;
    TextToDate(low, &a);
    TextToDate(high, &b);
    // A single date is both ends, so only that same day meets both conditions.
    return IsDateOnOrAfter(date, a) && IsDateOnOrBefore(date, b);
  });
}

bool IsTimeInList(SInt32 seconds, SInt16 listId) {
  return AnyItem(listId, [&](ConstStr255Param low, ConstStr255Param high) {
    // The null arguments mean that an end which does not parse is not reported; the seconds it
    // gives are used as they are.
    return seconds >= ReadTime(low, nullptr) && seconds <= ReadTime(high, nullptr);
  });
}

bool CheckUniqueFieldValue(SInt16 table, SInt16 field, const LangValue& value, SInt32 currentRecord,
                           EntryMessage* refusal) {
  const TableStructure* structure = OpenTableStructures().Structure(table);
  // A table or field that cannot be found has no uniqueness rule to break, so the value passes.
  // Field numbers start at 1.
  if (structure == nullptr || field < 1 || field > structure->FieldCount()) return true;
  const FieldDescriptor descriptor = structure->Field(field);
  // Uniqueness is looked up through the index, so a field marked unique but not indexed passes
  // unchecked.
  if (!descriptor.IsIndexed() || (descriptor.Flags() & kFieldUnique) == 0) return true;
  const SInt32 found = language::FindRecordByIndexedValue(&value, field, table);
  // A negative answer means that no record has the value. Finding the record being edited is no
  // duplicate: with record 7 current, finding 7 passes and finding 3 is refused.
  if (found < 0 || found == currentRecord) return true;
  Refuse(refusal, kEntryUniqueMessages, 4, descriptor.Name());
  return false;
}

}  // namespace forms
