/*
 * Keeps the columns of an import or export as arrays with one element per row, and converts
 * between elements and text. Columns are filled from a table record, from a variable found by
 * name, or from document values, and the shared base class reads elements back as formatted text.
 * An array is made when the first value needs it; its kind is settled then and lasts until the
 * values are disposed. Callers count rows from 0 and arrays count from 1, so the methods add 1.
 * The columns share one cache of language words.
 */
#include "importexport/IE_Field.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/TableState.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/DateTimeText.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/SortOrder.h"
#include "framework/system/StringLists.h"
#include "importexport/IE.h"
#include "importexport/IE_Settings.h"
#include "language/core/DisplayFormats.h"
#include "language/core/DisplayTexts.h"
#include "language/core/LangArrays.h"
#include "language/core/VariableAccess.h"
#include "language/core/VariableRef.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TextUtils.h"
#include "shell/ApplicationGlobals.h"

namespace {

// The value words and the display-format separator, from the language pack.
constexpr SInt16 kValueWordsList = 50;
constexpr SInt16 kTrueWordItem = 7;
constexpr SInt16 kFalseWordItem = 8;
constexpr SInt16 kFormatSeparatorList = 104;
constexpr SInt16 kFormatSeparatorItem = 1;

// The length byte is copied along with the text, so the target needs from[0] + 1 bytes. The two
// must not overlap.
void CopyPString(ConstStr255Param from, StringPtr to) { std::memcpy(to, from, from[0] + 1u); }

// The words the columns compare and write for every boolean value, read once
// per run instead of once per value (a run turns the cache on and off).
struct ColumnWords {
  bool cached = false;
  Str255 trueWord = {0};
  Str255 falseWord = {0};
  Str255 separator = {0};
};
ColumnWords gColumnWords;

// While the cache is on, only the separator and the true and false words may be asked for: another
// list is taken as the value words, and an item other than the true word gives the false word. A
// further word needs a place in ColumnWords as well.
void GetColumnWord(StringPtr out, SInt16 list, SInt16 item) {
  if (!gColumnWords.cached) {
    GetIndStringText(out, list, item);
    return;
  }
  if (list == kFormatSeparatorList)
    CopyPString(gColumnWords.separator, out);
  else
    CopyPString(item == kTrueWordItem ? gColumnWords.trueWord : gColumnWords.falseWord, out);
}

// Position (1-based) of the separator text in the format, 0 when absent.
SInt16 FindSeparator(ConstStr255Param format, ConstStr255Param separator) {
  // An empty separator would match at position 1, so it is answered as absent. The comparison is
  // byte by byte, case included.
  if (separator[0] == 0 || format[0] < separator[0]) return 0;
  for (SInt16 p = 1; p + separator[0] - 1 <= format[0]; ++p) {
    if (std::memcmp(format + p, separator + 1, separator[0]) == 0) return p;
  }
  return 0;
}

// The true text (before the separator) or false text (after it) of a
// boolean display format; false when the format holds no separator.
bool BooleanFormatPart(ConstStr255Param format, bool forTrue, StringPtr out) {
  Str255 separator;
  GetColumnWord(separator, kFormatSeparatorList, kFormatSeparatorItem);
  // If the separator were a semicolon, Yes;No would give 4: the true text is the 3 bytes before
  // it, and the false text starts at 5 with 6 - 5 + 1 = 2 bytes. A separator at either end gives
  // an empty text that still counts as found. Without a separator, out is left untouched.
  const SInt16 at = FindSeparator(format, separator);
  if (at == 0) return false;
  if (forTrue) {
    out[0] = UInt8(at - 1);
    std::memcpy(out + 1, format + 1, at - 1);
  } else {
    const SInt16 from = SInt16(at + separator[0]);
    out[0] = UInt8(format[0] - from + 1);
    std::memcpy(out + 1, format + from, out[0]);
  }
  return true;
}

// The language array kind that holds values of a kind (time as the time
// array); 0 for none.
UInt8 ArrayKindOf(UInt8 kind) {
  switch (kind) {
    case kAlphaType:
    case kFixedStringType: return kTextArrayType;
    case kRealType: return kRealArrayType;
    case kTextType: return kTextArrayType;
    case kPictureFieldType:
    case kPictureType: return kPictureArrayType;
    case kDateType: return kDateArrayType;
    case kBooleanType: return kBooleanArrayType;
    case kIntegerType: return kIntegerArrayType;
    case kLongintType: return kLongintArrayType;
    case kTimeType: return kTimeArrayType;
    case kInt64Type: return kInt64ArrayType;
    case kBlobType: return kBlobArrayType;
    default: return 0;
  }
}

// Stores a scalar value in element `element` (1-based) of the array.
void StoreElement(LangValue* array, SInt32 element, const LangValue* value) {
  const SInt16 saved = array->array.current;
  // StoreArrayElementValue takes the element number from this shared index, so it is set for one
  // call only. It and the array's current element are both put back, so that storing a column
  // value does not disturb an assignment under way or the element selected in the array.
  const SInt32 savedPending = PendingElementIndex();
  PendingElementIndex() = element;
  StoreArrayElementValue(array, value);
  PendingElementIndex() = savedPending;
  array->array.current = saved;
}

}  // namespace

// The column owns its values and its item. That is why SetItem stores a clone and why an item
// handed to the IE_BaseField constructor belongs to the column from then on.
IE_Field::~IE_Field() {
  DisposeValue(&values);
  delete item;
}

SInt16 IE_Field::DefaultWidth() const {
  switch (kind) {
    case kFieldAlpha:
    case kFixedStringType: {
      // The declared length is available only when the item names a field of a known structure,
      // with a number from 1 to FieldCount. In other cases the width is the 80 used for texts.
      if (item == nullptr || !item->NamesField()) return 80;
      const TableStructure* s = OpenTableStructures().Structure(item->table);
      if (s == nullptr || item->field < 1 || item->field > s->FieldCount()) return 80;
      return s->Field(item->field).AlphaLength();
    }
    case kFieldText: return 80;
    case kFieldReal: return 16;
    case kFieldDate:
    case kFieldTime: return 8;
    case kFieldBoolean:
    case kFieldInteger:
    case kFieldLongint:
    case kFieldInteger64: return 10;
    default: return 0;
  }
}

// The caller keeps its own item, as a clone is stored. The kind follows a new item but stays as it
// was when the item is cleared. The second argument has an effect only in the IE_StreamField
// version.
void IE_Field::SetItem(const IE_Item* newItem, bool) {
  delete item;
  item = newItem != nullptr ? newItem->Clone() : nullptr;
  if (item != nullptr) kind = item->GetFieldKind();
}

void IE_Field::GetValueText(StringPtr out, SInt32 i, Handle* outHandle, SInt32* outLength,
                            bool asAlpha, bool option) const {
  // The outputs are cleared before the range check, so a row out of range or a column without an
  // array reads as an empty text with no handle.
  out[0] = 0;
  if (outHandle != nullptr) *outHandle = nullptr;
  if (outLength != nullptr) *outLength = 0;
  if (values.type == kUndefinedType || i < 0 || i >= values.array.count) return;
  const SInt32 element = i + 1;
  const auto displayText = [&] { language::FormatValueForDisplay(&values, element, out, 255, 0); };
  // asAlpha asks for the general text of the element and passes over the column's kind and
  // formats.
  if (asAlpha) {
    displayText();
    return;
  }
  LangValue v;
  switch (kind) {
    case kFieldAlpha:
    case kFixedStringType:
      displayText();
      if (displayFormat[0] != 0) language::ApplyTextDisplayFormat(out, displayFormat);
      return;
    case kFieldReal: {
      const double number = GetArrayElementAsReal(&values, element);
      language::RealToText(&number, out, false);
      if (displayFormat[0] != 0) language::ApplyDisplayFormat(out, displayFormat);
      return;
    }
    case kFieldText: {
      if (values.type != kTextArrayType) {
        displayText();
        return;
      }
      const auto* elements = reinterpret_cast<const TextArrayElement*>(*values.array.storage);
      // A text value goes out as the array's own handle, and out stays empty. The element still
      // owns the handle, so the caller must not dispose it or use it after the element has
      // changed.
      if (outHandle != nullptr) *outHandle = elements[element].handle;
      if (outLength != nullptr) *outLength = elements[element].length;
      return;
    }
    case kFieldPicture:
    case kFieldPictureLike:
    case kFieldBlob:
      if (option) displayText();
      return;
    case kFieldDate: {
      DateRecord date;
      GetDateArrayElement(&values, element, &date);
      DateToText(date, out, dateFormat);
      return;
    }
    case kFieldTime:
      GetArrayElementValue(&values, element, -1, false, &v);
      // An element that does not give a time is written as 0 seconds. For this kind dateFormat
      // holds the format of the time.
      TimeToText(v.type == kTimeType ? v.longint : 0, out, dateFormat);
      return;
    case kFieldBoolean: {
      const bool flag = GetBooleanArrayElement(&values, element) != 0;
      if (!BooleanFormatPart(displayFormat, flag, out))
        GetColumnWord(out, kValueWordsList, flag ? kTrueWordItem : kFalseWordItem);
      return;
    }
    case kFieldInteger:
    case kFieldLongint:
      NumToString(GetLongintArrayElement(&values, element), out);
      if (displayFormat[0] != 0) language::ApplyDisplayFormat(out, displayFormat);
      return;
    case kFieldInteger64: {
      GetArrayElementValue(&values, element, -1, false, &v);
      // A signed 64-bit number takes at most 20 characters with its sign, so the digits fit the
      // string.
      const std::string digits =
          std::to_string(v.type == kInt64Type ? Int64Value(v.int64) : SInt64(0));
      out[0] = UInt8(digits.size());
      std::memcpy(out + 1, digits.data(), digits.size());
      if (displayFormat[0] != 0) language::ApplyDisplayFormat(out, displayFormat);
      return;
    }
    default: return;
  }
}

bool IE_Field::IsTrueText(ConstStr255Param text) const {
  if (item == nullptr || item->GetFieldKind() != kFieldBoolean) return false;
  Str255 trueText;
  // The true text has three sources: without a format it is the language's word, with a separator
  // in the format it is the part before it, and otherwise it is the whole format. A text that does
  // not match is no error; StoreText stores it as false.
  if (displayFormat[0] == 0) {
    GetColumnWord(trueText, kValueWordsList, kTrueWordItem);
  } else if (!BooleanFormatPart(displayFormat, true, trueText)) {
    CopyPString(displayFormat, trueText);
  }
  return ComparePStrings(text, trueText) == kCompareEqual;
}

void IE_Field::GetItem(SInt16* outTable, SInt16* outField, StringPtr outName) const {
  if (item != nullptr) {
    item->Get(outTable, outField, outName);
    return;
  }
  if (outTable != nullptr) *outTable = 0;
  if (outField != nullptr) *outField = 0;
  if (outName != nullptr) outName[0] = 0;
}

void IE_Field::GetDisplayName(StringPtr out) const {
  out[0] = 0;
  if (item != nullptr) item->GetDisplayName(out);
}

// Meant for cutting down an array that PrepareValues made with kIEColumnArraySize elements. A
// failure is not passed on to the caller, and a column without an array stays without one.
void IE_Field::SetElementCount(SInt32 n) {
  if (values.type == kUndefinedType) return;
  IgnoreError(SetArrayElementCount(&values, n) ? noErr : memFullErr,
              "shrinking never needs memory");
}

void IE_Field::ReadElement(SInt32 i, LangValue* out) const {
  // out is disposed before the checks, so it must hold a valid value on entry, and a row out of
  // range cannot leave the value of the row before in it.
  DisposeValue(out);
  if (values.type == kUndefinedType || i < 0 || i >= values.array.count) return;
  GetArrayElementValue(&values, i + 1, -1, true, out);
}

SInt16 IE_Field::GetDecimalPlaces() const {
  if (kind != kFieldReal || displayFormat[0] == 0) return 0;
  // The system's decimal separator is looked up as a one-byte string. With a point there and 0 and
  // # as placeholders, "##0.0# kg" has it at 4; positions 5 and 6 count, the space at 7 stops the
  // loop, and the result is 2.
  const Str255 separator = {1, UInt8(shell::AppGlobals().systemDecimalSeparator)};
  const SInt16 at = FindSeparator(displayFormat, separator);
  if (at == 0) return 0;
  // Items 1 and 4 of the display-format characters: the two digit placeholders.
  const auto& syntax = shell::AppGlobals().displayFormats;
  const UInt8 zero = UInt8(syntax[0]);
  const UInt8 hash = UInt8(syntax[3]);
  SInt16 places = 0;
  for (SInt16 p = SInt16(at + 1); p <= displayFormat[0]; ++p) {
    const UInt8 c = displayFormat[p];
    if (c == zero || c == hash)
      ++places;
    else
      break;
  }
  return places;
}

bool IE_Field::PrepareValues(UInt8 elementKind) {
  // An existing array is kept whatever kind is asked for, so true means that there is an array,
  // not that it has elementKind. To change the kind, the values must be disposed first, as
  // ResetValues does.
  if (values.type != kUndefinedType) return true;
  if (!PrepareArrayValue(&values, elementKind, kIEColumnArraySize, true, 255, true)) return false;
  // The language makes a BLOB array as a picture array. A column must keep
  // BLOB values as BLOBs: a picture array refuses to store them, so they
  // would come back as empty pictures. Both hold one handle per element, so
  // only the kind changes.
  if (elementKind == kBlobArrayType) values.type = kBlobArrayType;
  return true;
}

IE_BaseField::IE_BaseField(IE_Item* ownedItem, IE* engine) {
  owner = engine;
  item = ownedItem;
  if (item != nullptr) kind = item->GetFieldKind();
  // DefaultWidth reads both kind and item, so it must come after they are set.
  width = DefaultWidth();
}

void IE_CritField::FetchValue(TableState* table, SInt32 i) {
  if (item == nullptr || !item->NamesField()) return;
  const TableStructure* s = OpenTableStructures().Structure(item->table);
  if (s == nullptr || item->field < 1 || item->field > s->FieldCount()) return;
  // The kind is taken from the structure at each fetch, and the array is prepared before the
  // record is looked at, so a column with no record still gets an array of the field's kind.
  kind = s->Field(item->field).Type();
  const UInt8 arrayKind = ArrayKindOf(kind == kFieldAlpha ? UInt8(kAlphaType) : kind);
  if (arrayKind == 0 || !PrepareValues(arrayKind)) return;
  if (table == nullptr || table->record == nullptr) return;  // no record: the element stays empty
  FieldValue field;
  if (GetRecordFieldValue(*s, *table->record, item->field, &field) != noErr) return;
  const SInt32 element = i + 1;
  if (element < 1 || element > values.array.count) return;
  LangValue v;
  // Alpha, text, picture and BLOB values are stored inside their cases, which return. The plain
  // values fill v and leave the switch for the StoreElement call at the end.
  switch (kind) {
    case kFieldAlpha: SetTextArrayElement(&values, element, field.alpha); return;
    case kFieldReal:
      v.type = kRealType;
      v.real = field.real;
      break;
    case kFieldInteger:
      v.type = kIntegerType;
      v.integer = field.word;
      break;
    case kFieldLongint:
      v.type = kLongintType;
      v.longint = field.longValue;
      break;
    case kFieldTime:
      v.type = kTimeType;
      v.longint = field.longValue;
      break;
    case kFieldInteger64:
      v.type = kInt64Type;
      v.int64 = Int64FromValue(field.wide);
      break;
    case kFieldDate:
      v.type = kDateType;
      v.date.day = field.day;
      v.date.month = field.month;
      v.date.year = field.year;
      break;
    case kFieldBoolean:
      v.type = kBooleanType;
      v.boolean = field.word != 0 ? 1 : 0;
      break;
    case kFieldText:
      if (field.handle == nullptr || field.size <= 0) return;
      SetTextArrayElementFromHandle(&values, element, field.handle);
      return;
    case kFieldPicture:
    case kFieldPictureLike:
    case kFieldBlob: {
      if (field.handle == nullptr) return;
      Handle copy = nullptr;
      // The element owns its handle, so it gets a copy and the record keeps the original. The
      // storage address is taken only after copying, because allocating can move a handle's block,
      // and the old handle is freed only once the copy exists.
      DuplicateHandleQuiet(field.handle, &copy);
      if (copy == nullptr) return;  // no memory: the element stays empty
      auto* elements = reinterpret_cast<Handle*>(*values.array.storage);
      DisposeHandle(elements[element]);
      elements[element] = copy;
      return;
    }
    default: return;
  }
  StoreElement(&values, element, &v);
}

void IE_VarField::FetchValue(TableState*, SInt32 i) {
  if (item == nullptr || item->name[0] == 0) return;
  LangValue v;
  // The prefix of the name picks the scope: $i is local, <>total is interprocess and total is a
  // process variable. The length is tested first so that no character beyond a short name is
  // looked at.
  const UInt8 scope = item->name[0] >= 1 && item->name[1] == '$' ? kLocalScope
                      : item->name[0] >= 2 && item->name[1] == '<' && item->name[2] == '>'
                          ? kInterprocessScope
                          : kProcessScope;
  // The value shares the variable's handles: it is copied into the element,
  // never disposed here.
  GetVariableByName(scope, item->name, &v, 0);
  // An undefined variable leaves its element as it is and does not settle the array's kind. The
  // first defined value does that, and later values go into the same array whatever their type.
  if (v.type == kUndefinedType) return;
  if (values.type == kUndefinedType) {
    const UInt8 arrayKind = ArrayKindOf(v.type);
    if (arrayKind == 0 || !PrepareValues(arrayKind)) return;
    kind = v.type == kFixedStringType ? UInt8(kAlphaType) : v.type;
    // GetValueText switches on the kinds of fields, so the language's picture kind is changed to
    // the field's.
    if (kind == kPictureType) kind = kFieldPicture;
  }
  if (i + 1 <= values.array.count) StoreElement(&values, i + 1, &v);
}

IE_StreamField::IE_StreamField(UInt8 valueKind, ConstStr255Param title, IE* engine) {
  owner = engine;
  kind = valueKind;
  CopyPString(title, name);
}

// Unlike the base version, this leaves kind alone. With emptyValues the array goes too, so the
// next value can make one for the new item; without it the rows read so far stay, and
// PrepareValues keeps their array.
void IE_StreamField::SetItem(const IE_Item* newItem, bool emptyValues) {
  delete item;
  item = newItem != nullptr ? newItem->Clone() : nullptr;
  if (emptyValues) DisposeValue(&values);
}

void IE_StreamField::ResetValues() { DisposeValue(&values); }

// Here the first value, not the item, decides the array's kind. i must not be negative, and a row
// past the end of the array is dropped.
void IE_StreamField::StoreValue(const LangValue* value, SInt32 i) {
  if (values.type == kUndefinedType) {
    const UInt8 arrayKind = ArrayKindOf(value->type);
    if (arrayKind == 0 || !PrepareValues(arrayKind)) return;
  }
  if (i + 1 <= values.array.count) StoreElement(&values, i + 1, value);
}

UInt8 IE_StreamField::ElementKind(bool asAlpha) const {
  if (asAlpha || item == nullptr) return kAlphaType;
  const UInt8 fieldKind = item->GetFieldKind();
  return fieldKind == kFieldPictureLike ? UInt8(kFieldPicture) : fieldKind;
}

namespace {

// An empty text counts as blank too, since all_of holds when there are no characters.
bool IsBlankText(ConstStr255Param text, UInt8 pad) {
  return std::all_of(text + 1, text + 1 + text[0], [pad](UInt8 c) { return c == ' ' || c == pad; });
}

bool IsDigit(UInt8 c) { return c >= '0' && c <= '9'; }

// Whether a text converts to a value of the element kind: a number holds
// digits with signs, separators, an exponent or pads around them (or is
// hexadecimal after "0x"), a date is a day of the calendar or the empty date
// written with zeros. A blank text is the kind's empty value; texts of the
// other kinds always convert.
bool TextConverts(UInt8 kind, ConstStr255Param text, UInt8 pad) {
  if (IsBlankText(text, pad)) return true;
  const UInt8* begin = text + 1;
  const UInt8* end = text + 1 + text[0];
  switch (kind) {
    case kRealType:
    case kIntegerType:
    case kLongintType:
    case kInt64Type: {
      const UInt8* c = begin;
      while (c < end && (*c == ' ' || *c == pad)) ++c;
      // The prefix needs something after it: 0x1F passes, while 0x alone goes on to the number
      // test and fails there on the x. That test also refuses 12x for its x and a lone minus sign
      // for want of a digit.
      if (end - c > 2 && c[0] == '0' && (c[1] == 'x' || c[1] == 'X'))
        return std::all_of(c + 2, end, [](UInt8 x) { return std::isxdigit(x) != 0 || x == ' '; });
      return std::any_of(begin, end, IsDigit) && std::all_of(begin, end, [pad](UInt8 x) {
               return IsDigit(x) || x == ' ' || x == pad || x == '+' || x == '-' || x == '.' ||
                      x == ',' || x == 'e' || x == 'E';
             });
    }
    case kDateType: {
      DateRecord date;
      TextToDate(text, &date);
      // A record of zeros may come from the empty date or from a text without a date, so the
      // characters decide: 00/00/00 has only zero digits and passes, while a text with a digit
      // from 1 to 9, or with no digit at all, is refused.
      if (date.day == 0 && date.month == 0 && date.year == 0)
        return std::none_of(begin, end, [](UInt8 x) { return IsDigit(x) && x != '0'; }) &&
               std::any_of(begin, end, IsDigit);
      return IsValidDateRecord(date);
    }
    default: return true;
  }
}

}  // namespace

// The result is 0 for a stored value and also for a text with nowhere to go, because of a missing
// item, a missing array or a row out of range. Only a text that does not convert gives
// kIEBadValue.
SInt16 IE_StreamField::StoreText(ConstStr255Param text, SInt32 i, bool asAlpha) {
  if (item == nullptr) return 0;
  const UInt8 elementKind = ElementKind(asAlpha);
  const UInt8 arrayKind = ArrayKindOf(elementKind);
  if (arrayKind == 0 || !PrepareValues(arrayKind)) return 0;
  if (i < 0 || i + 1 > values.array.count) return 0;
  if (elementKind == kBooleanType) {
    // The value the language's true or false word would convert to.
    LangValue flag;
    flag.type = kBooleanType;
    flag.boolean = IsTrueText(text) ? 1 : 0;
    StoreElement(&values, i + 1, &flag);
    return 0;
  }
  // Without an engine or its settings the pad is a space, which the checks pass over anyway.
  const UInt8 pad =
      owner != nullptr && owner->settings != nullptr ? owner->settings->numberPad[0] : UInt8(' ');
  if (!TextConverts(elementKind, text, pad)) {
    // The element keeps the kind's empty value: a date of month 13 or a
    // number of "12x" is no value the field can hold.
    if (owner != nullptr) owner->NoteBadValue(i, this, text);
    return kIEBadValue;
  }
  Str255 converted;
  CopyPString(text, converted);
  // A real whose last non-digit is '.' or ',' converts with that character as
  // its decimal separator, whatever the system's: documents come from
  // programs of either convention.
  char& separator = shell::AppGlobals().systemDecimalSeparator;
  const char systemSeparator = separator;
  if (elementKind == kRealType) {
    // The scan starts one before the last character. In "1.234,56" it passes the 5 at position 7
    // and stops at the comma at 6, which becomes the separator. "12" has no such character and
    // keeps the system's, and so does "12,", whose comma is the last character and is not looked
    // at.
    SInt16 p = SInt16(converted[0] - 1);
    while (p >= 1 && converted[p] >= '0' && converted[p] <= '9') --p;
    if (p >= 1 && (converted[p] == ',' || converted[p] == '.')) separator = char(converted[p]);
  }
  AssignValueFromText(converted, &values, i + 1, -1);
  separator = systemSeparator;
  return 0;
}

// On true the column has taken the handle over and will dispose it; on false it still belongs to
// the caller. Only alpha and text elements accept one.
bool IE_StreamField::StoreHandle(Handle text, SInt32 length, SInt32 i, bool asAlpha) {
  if (item == nullptr) return false;
  const UInt8 elementKind = ElementKind(asAlpha);
  if (elementKind != kAlphaType && elementKind != kTextType) return false;
  if (!PrepareValues(kTextArrayType)) return false;
  if (i < 0 || i + 1 > values.array.count) return false;
  auto* elements = reinterpret_cast<TextArrayElement*>(*values.array.storage);
  DisposeHandle(elements[i + 1].handle);
  elements[i + 1].handle = text;
  // The length field has 16 bits: a length of 40000 is stored as 32767, while the handle keeps its
  // full size.
  elements[i + 1].length = SInt16(length > 32767 ? 32767 : length);
  return true;
}

// The flag is cleared first and set only after the three words are read, so no word comes from a
// half-filled cache. Calling this again with true reads the words anew; until then a change in the
// language's lists goes unseen.
void CacheColumnWords(bool on) {
  gColumnWords.cached = false;
  if (!on) return;
  GetIndStringText(gColumnWords.trueWord, kValueWordsList, kTrueWordItem);
  GetIndStringText(gColumnWords.falseWord, kValueWordsList, kFalseWordItem);
  GetIndStringText(gColumnWords.separator, kFormatSeparatorList, kFormatSeparatorItem);
  gColumnWords.cached = true;
}

// Courier 12 in plain style is set first and stays the answer when the resource is missing, too
// short or without a usable name, so the outputs are complete on every return.
void GetListFont(StringPtr outName, SInt16* outSize, SInt16* outStyle) {
  // The length byte stands in a literal of its own because c is a hexadecimal digit: joined to the
  // name, the escape would take it in and spoil both the length and the name.
  static const unsigned char kCourier[] =
      "\x07"
      "courier";
  CopyPString(kCourier, outName);
  *outSize = 12;
  *outStyle = 0;
  Handle style = GetResource('Stlx', 430);
  if (style == nullptr) style = GetResource('Stl#', 431);
  if (style == nullptr) return;
  // The Mac OS X entry: 204 bytes after the first one at byte 4.
  constexpr SInt32 kEntry = 208;
  const SInt32 size = SInt32(GetHandleSize(style));
  // The last byte read is entry[103], at offset 208 + 103 = 311, so at least 312 bytes are needed.
  if (size < kEntry + 104) return;
  const UInt8* bytes = reinterpret_cast<const UInt8*>(*style);
  const UInt8* entry = bytes + kEntry;
  const UInt8 nameLength = entry[36];
  // The name starts at 37 and must end before the size at 102, so it may have 1 to 65 bytes.
  if (nameLength == 0 || 37 + nameLength > 102) return;
  CopyPString(entry + 36, outName);
  *outSize = entry[102];
  *outStyle = entry[103];
}
