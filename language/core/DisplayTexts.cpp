/*
 * Turns language values, pointers, type names, byte sizes, percentages and code tokens into
 * length-prefixed display texts. FormatValueForDisplay lets DtValue pick the text by the value's
 * type; arrays go on to DtArray and a single element to DtElement. The helpers build std::string
 * pieces, so lengths matter only when DtPut cuts the result to the caller's buffer. Type names,
 * value words and marks are looked up in string lists and the shell's symbols at each call.
 * PointerToText and FormatByteSize are entry points of their own and also serve the helpers
 * through local Str255 buffers.
 */
#include "language/core/DisplayTexts.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/structure/TableStructureList.h"
#include "framework/system/DateTimeText.h"
#include "framework/system/NumberText.h"
#include "framework/system/StringLists.h"
#include "language/core/DisplayFormats.h"
#include "language/core/Expressions.h"
#include "language/core/LangArrays.h"
#include "language/core/TokensToText.h"
#include "shell/LanguageSymbols.h"

namespace language {
namespace {

constexpr SInt16 kDtDisplayDateFormat = 4;
constexpr SInt16 kDtDisplayTimeFormat = 1;
// Counts from this value on are shown in kilobytes, so 10239 still appears as bytes and 10240 as
// 10 kilobytes.
constexpr SInt32 kDtKilobyteThreshold = 10240;
// Symbol numbers (shell/LanguageSymbols.h).
enum : SInt16 {
  kDtTextQuote = 5,
  kDtOpenCount = 7,
  kDtCloseCount = 8,
  kDtOpenElement = 9,
  kDtCloseElement = 10,
  kDtLocalMark = 12,
};

// The buffer starts as an empty string, so a lookup that writes nothing yields an empty text.
std::string DtItem(SInt16 list, SInt16 item) {
  Str255 s = {0};
  GetIndStringText(s, list, item);
  return std::string(reinterpret_cast<const char*>(s) + 1, s[0]);
}
std::string DtSymbol(SInt16 n) {
  ConstStringPtr s = shell::LanguageSymbol(n);
  return std::string(reinterpret_cast<const char*>(s) + 1, s[0]);
}
// Copies by the length byte, not up to a terminator, so zero bytes inside the text survive.
std::string DtP(ConstStr255Param s) {
  return std::string(reinterpret_cast<const char*>(s) + 1, s[0]);
}

// Writes the text into the buffer, cut to what it holds.
void DtPut(const std::string& text, StringPtr buffer, SInt16 size) {
  // The size counts the length byte too: a size of 1 leaves room for an empty text only, and below
  // 1 not even the length byte may be written.
  if (size < 1) return;
  // 256 is the most a length byte can describe: 255 characters plus the byte itself.
  const size_t room = size_t(std::min<SInt16>(size, 256) - 1);
  buffer[0] = UInt8(std::min(text.size(), room));
  std::memcpy(buffer + 1, text.data(), buffer[0]);
}

// Uses the system's decimal separator; a NaN gives an empty text.
std::string DtReal(double value) {
  Str255 s = {0};
  RealToText(&value, s, false);
  return DtP(s);
}
// Hexadecimal shows the bit pattern, not a signed number: the cast hands -1 on as 0xFFFFFFFF.
std::string DtLong(SInt32 value, bool hex) {
  Str255 s = {0};
  if (hex)
    LongToHexText(UInt32(value), s, true);
  else
    NumToPString(value, s);
  return DtP(s);
}
std::string DtDate(const DateRecord& date) {
  Str255 s = {0};
  DateToText(date, s, kDtDisplayDateFormat);
  return DtP(s);
}
std::string DtTime(SInt32 seconds) {
  Str255 s = {0};
  TimeToText(seconds, s, kDtDisplayTimeFormat);
  return DtP(s);
}
std::string DtBoolean(bool value) { return DtItem(kValueWordTexts, value ? 7 : 8); }
// The room limits the text alone and the quotes are added on top, so the result can be two quote
// symbols longer than the room; DtPut makes the final cut.
std::string DtDelimited(std::string text, SInt16 options, size_t room) {
  if (text.size() > room) text.resize(room);
  if ((options & kDisplayDelimitTexts) == 0) return text;
  const std::string quote = DtSymbol(kDtTextQuote);
  return quote + text + quote;
}
std::string DtByteSize(SInt32 count) {
  Str255 s = {0};
  FormatByteSize(count, s);
  return DtP(s);
}
std::string DtPointer(const PointerRecord& record) {
  Str255 s = {0};
  PointerToText(&record, s, 256);
  return DtP(s);
}

// One element of an array (0 to count), or nothing.
std::string DtElement(const LangValue* value, SInt32 element, SInt16 options, size_t room) {
  // Only the picture, BLOB and pointer cases read the storage directly; the other types go through
  // the array accessors. The index must already be checked, as DtArray does, because those direct
  // reads have no bounds test.
  const Handle storage = value->array.storage;
  const bool hex = (options & kDisplayHexadecimal) != 0;
  Str255 s = {0};
  switch (value->type) {
    case kRealArrayType: return DtReal(GetArrayElementAsReal(value, element));
    // The hexadecimal option affects longint arrays only; integer arrays stay decimal.
    case kIntegerArrayType: return DtLong(GetIntegerArrayElement(value, element), false);
    case kLongintArrayType: return DtLong(GetLongintArrayElement(value, element), hex);
    // Time elements are read as longints holding seconds.
    case kTimeArrayType: return DtTime(GetLongintArrayElement(value, element));
    case kDateArrayType: {
      DateRecord date;
      GetDateArrayElement(value, element, &date);
      return DtDate(date);
    }
    case kTextArrayType:
      GetTextArrayElement(value, element, s, 255);
      return DtDelimited(DtP(s), options, room);
    case kStringArrayType:
      GetStringArrayElement(value, element, s, 255);
      return DtDelimited(DtP(s), options, room);
    case kPictureArrayType:
    case kBlobArrayType: {
      Handle h = nullptr;
      // Each slot holds a handle and slot 0 is element 0. Missing storage or a null handle shows
      // as a size of 0 bytes.
      if (storage != nullptr)
        std::memcpy(&h, *storage + size_t(element) * sizeof(Handle), sizeof(Handle));
      return DtByteSize(h != nullptr ? SInt32(GetHandleSize(h)) : 0);
    }
    case kPointerArrayType: {
      // Zeroed first, so an array without storage formats an all-zero record and not stray memory.
      PointerRecord record{};
      if (storage != nullptr)
        std::memcpy(record.bytes, *storage + size_t(element) * kPointerRecordSize,
                    kPointerRecordSize);
      return DtPointer(record);
    }
    case kBooleanArrayType: return DtBoolean(GetBooleanArrayElement(value, element) != 0);
    default: return {};  // 8-byte integers and rows have no element text
  }
}

std::string DtArray(const LangValue* value, SInt32 element, SInt16 options, size_t room) {
  // Tested before the special element numbers, so a two-dimensional array gives no text even when
  // the whole array is asked for.
  if (value->type == kTwoDimArrayType) return {};
  const ArrayHead& head = value->array;
  if (element == kDisplayWholeArray) {
    // The word is joined straight to the count, so any space between them has to come from the
    // list item.
    std::string summary = std::to_string(head.count) + DtItem(kDisplayWordTexts, kElementsWordItem);
    if ((options & kDisplayCurrentElement) == 0) return summary;
    ConstStringPtr separator = shell::LanguageSymbols().separator;
    // With 5 elements and element 2 current this gives 2, the separator, the opening symbol, the
    // summary of the 5 elements and the closing symbol.
    return std::to_string(head.current) + DtP(separator) + DtSymbol(kDtOpenCount) + summary +
           DtSymbol(kDtCloseCount);
  }
  // Both special element numbers must be handled before the range check, which would otherwise
  // treat them as indexes.
  if (element == kDisplayCurrentElementNumber) return std::to_string(head.current);
  // Element 0 exists beside the numbered ones: a count of 5 accepts 0 to 5.
  if (element < 0 || element > head.count) return {};
  return DtElement(value, element, options, room);
}

// The element matters only to arrays, pictures and BLOBs; other types ignore it. An empty result
// means the type or element has nothing to show.
std::string DtValue(const LangValue* value, SInt32 element, SInt16 options, size_t room) {
  const bool hex = (options & kDisplayHexadecimal) != 0;
  switch (value->type) {
    case kRealType: return DtReal(value->real);
    case kTextType: {
      // A text without storage still gets its pair of quotes when they are asked for.
      if (value->handle == nullptr || *value->handle == nullptr)
        return DtDelimited({}, options, room);
      // Trusts neither length alone: a recorded size of 300 on a 120-byte handle reads 120 bytes,
      // and a negative size reads none. The copy then stops at the room, so a long text is not
      // copied whole.
      const size_t n = std::min<size_t>(size_t(std::max<SInt32>(value->size, 0)),
                                        size_t(GetHandleSize(value->handle)));
      return DtDelimited(std::string(*value->handle, std::min(n, room)), options, room);
    }
    case kAlphaType:
    case kFixedStringType: return DtDelimited(DtP(value->string), options, room);
    case kPictureFieldType:
    case kPictureType:
    case kBlobType: {
      const SInt32 size = value->handle != nullptr ? value->size : 0;
      // A negative element asks for the size of the data; from 0 on it is a byte offset, so 3
      // bytes have the offsets 0 to 2.
      if (element < 0) return DtByteSize(size);
      if (element >= size || value->handle == nullptr ||
          element >= SInt32(GetHandleSize(value->handle)))
        return {};
      // Goes through UInt8 so that a byte above 127 shows as 128 to 255 and not as a negative
      // number.
      return DtLong(UInt8((*value->handle)[element]), hex);
    }
    case kDateType: return DtDate(value->date);
    case kTimeType: return DtTime(value->longint);
    case kLongintType: return DtLong(value->longint, hex);
    case kBooleanType: return DtBoolean(value->boolean != 0);
    case kUndefinedType: return DtItem(kValueWordTexts, 9);
    case kPointerType: return DtPointer(PointerValueRecord(value));
    default:
      // Array types are recognised only here, after every scalar type has had its case.
      if (IsArrayType(value->type)) return DtArray(value, element, options, room);
      return {};  // integers, 8-byte integers and the codes without a payload
  }
}

}  // namespace

// The size includes the length byte, and more than 256 counts as 256. The type name is added
// behind the value, so a buffer that is too short loses the type name first.
void FormatValueForDisplay(const LangValue* value, SInt32 element, StringPtr buffer, SInt16 size,
                           SInt16 options) {
  if (size < 1) return;
  // Set before the null test, so a missing value leaves an empty text and not the buffer's old
  // content.
  buffer[0] = 0;
  if (value == nullptr) return;
  const size_t room = size_t(std::min<SInt16>(size, 256) - 1);
  std::string text = DtValue(value, element, options, room);
  if ((options & kDisplayTypeName) != 0) {
    SInt16 length = 0;
    const UInt8 type = TextValueLength(value, &length);
    Str255 name = {0};
    ValueTypeName(type, length, name, 256);
    std::string frame = DtItem(kDisplayWordTexts, kTypeFrameItem);
    // The frame's ^0 marks the place of the name: a frame "[^0]" with the name "X" gives "[X]". A
    // frame without the mark gets the name at its end.
    const size_t at = frame.find("^0");
    if (at == std::string::npos)
      frame += DtP(name);
    else
      frame.replace(at, 2, DtP(name));
    text += frame;
  }
  DtPut(text, buffer, size);
}

// Writes a variable pointer as its marks, name and element, and a field pointer as a table and
// field path. A null record and a field pointer to table 0 both read "Nil", without the pointer
// mark.
void PointerToText(const PointerRecord* record, StringPtr buffer, SInt16 size) {
  if (size < 1) return;
  const PointerTarget target = record != nullptr ? ReadPointerRecord(*record) : PointerTarget{};
  if (record == nullptr || (target.kind == kFieldPointerKind && target.field.table == 0)) {
    DtPut("Nil", buffer, size);
    return;
  }
  std::string text = DtSymbol(shell::kSymbolPointerMark);
  if (target.kind == kVariablePointerKind) {
    // Scope 2 gets the interprocess mark and scope 0 the local mark; any other scope shows the
    // bare name.
    if (target.scope == 2) text += DtSymbol(shell::kSymbolInterprocessMark);
    if (target.scope == 0) text += DtSymbol(kDtLocalMark);
    text += DtP(target.name);
    // -1 means the pointer names the whole variable; element 0 is a real element and is shown.
    if (target.elementIndex != -1)
      text += DtSymbol(kDtOpenElement) + std::to_string(target.elementIndex) +
              DtSymbol(kDtCloseElement);
  } else {
    // Every kind other than a variable pointer is read as a field pointer.
    TableStructureList& tables = OpenTableStructures();
    const SInt16 table = target.field.table;
    // The range is tested first, so Structure is asked only for table numbers from 1 to the count.
    if (table >= 1 && table <= tables.Count() && tables.Structure(table) != nullptr) {
      AppendFieldPathText(&text, tables.Structure(table), table, target.field.field,
                          target.field.path, target.field.pathCount, false);
    } else {
      // A table the structure no longer has: its brackets, no name.
      text += DtSymbol(shell::kSymbolTableOpen) + DtSymbol(shell::kSymbolTableClose);
    }
  }
  DtPut(text, buffer, size);
}

// Item 0 means no name, so a type without a case gives an empty text. Scalar names come from the
// type name list, while array names come from the command name list.
void ValueTypeName(UInt8 type, SInt16 length, StringPtr buffer, SInt16 size) {
  if (size < 1) return;
  SInt16 list = kTypeNameTexts;
  SInt16 item = 0;
  bool withLength = false;
  switch (type) {
    case kAlphaType:
    case kFixedStringType: item = 19, withLength = true; break;
    case kRealType:
    case 28: item = 20; break;
    case kTextType: item = 22; break;
    case kPictureFieldType:
    case kPictureType: item = 23; break;
    case kDateType: item = 21; break;
    case kBooleanType: item = 38; break;
    case 7: item = 24; break;  // subtable
    case kIntegerType: item = 33; break;
    case kLongintType: item = 34; break;
    case kTimeType: item = 37; break;
    case kInt64Type: item = 40; break;
    case kBlobType: item = 41; break;
    case kRealArrayType:
    case 29: list = kCommandNameTexts, item = 219; break;
    case kIntegerArrayType: list = kCommandNameTexts, item = 220; break;
    case kLongintArrayType:
    case kInt64ArrayType: list = kCommandNameTexts, item = 221; break;
    case kDateArrayType: list = kCommandNameTexts, item = 224; break;
    case kTextArrayType: list = kCommandNameTexts, item = 222; break;
    case kPictureArrayType:
    case kBlobArrayType: list = kCommandNameTexts, item = 279; break;
    case kPointerArrayType: list = kCommandNameTexts, item = 280; break;
    case kStringArrayType: list = kCommandNameTexts, item = 218, withLength = true; break;
    case kBooleanArrayType: list = kCommandNameTexts, item = 223; break;
    case kPointerType:
      // The item is read, as the list is kept current, but a pointer shows
      // no type name.
      (void)DtItem(kDisplayWordTexts, kPointerTypeItem);
      break;
    default: break;
  }
  std::string text = item != 0 ? DtItem(list, item) : std::string();
  // Only alpha, fixed string and string array types show a length: 20 is added as the opening
  // symbol, 20 and the closing symbol.
  if (withLength) text += DtSymbol(kDtOpenCount) + std::to_string(length) + DtSymbol(kDtCloseCount);
  DtPut(text, buffer, size);
}

// Returns the type unchanged beside the length, so both can be passed to ValueTypeName. Types
// without a text length report 0.
UInt8 TextValueLength(const LangValue* value, SInt16* length) {
  *length = 0;
  switch (value->type) {
    // An alpha value has no declared length: its own length is shown.
    case kAlphaType: *length = value->string[0]; break;
    case kFixedStringType: *length = value->declaredLength; break;
    // The length is one less than the element size: elements of 21 bytes hold 20 characters. The
    // lower bound keeps an element size of 0 from giving -1.
    case kStringArrayType:
      *length = SInt16(std::max<SInt32>(ArrayElementSize(value) - 1, 0));
      break;
    default: break;
  }
  return value->type;
}

// The buffer has no size parameter and must be a full Str255, because the number is stored behind
// its text and the format rewrites the text in place.
void FormatByteSize(SInt64 count, StringPtr buffer) {
  // Kilobytes are cut, not rounded: 11263 bytes show as 10. Negative counts stay in bytes.
  const bool kilobytes = count >= kDtKilobyteThreshold;
  // A machine's memory passes 2^31 bytes; its kilobytes stay in range.
  const SInt32 shown =
      SInt32(std::clamp<SInt64>(kilobytes ? count / 1024 : count, -0x7FFFFFFF, 0x7FFFFFFF));
  NumToPString(shown, buffer);
  Str255 format = {0};
  GetIndStringText(format, kDisplayWordTexts,
                   kilobytes ? kKilobyteSizeFormatItem : kByteSizeFormatItem);
  // Without a format the plain number stays as the text.
  if (format[0] == 0) return;
  // The number travels after its text for the formats that read it.
  const double number = shown;
  // Placed right after the last character, where ApplyDisplayFormat expects the 8 bytes of a
  // number text; it must be stored before that call.
  std::memcpy(buffer + 1 + buffer[0], &number, sizeof number);
  ApplyDisplayFormat(buffer, format);
}

SInt32 PercentOf(SInt32 part, SInt32 whole, StringPtr buffer) {
  // The product is formed in 64 bits, since a part above about 21 million times 100 would overflow
  // 32. The quotient is cut, so 2 of 3 gives 66, and a whole of 0 gives 0 instead of a division by
  // zero.
  const SInt32 percent = whole == 0 ? 0 : SInt32(SInt64(part) * 100 / whole);
  // The buffer may be null when only the number is wanted.
  if (buffer != nullptr) NumToPString(percent, buffer);
  return percent;
}

// Writes the token's text through TokenToPString and classifies the token by its first byte. Both
// output pointers may be null.
void TokenDisplayText(TableStructure* defaultTable, const CodeToken& token, StringPtr buffer,
                      SInt16 size, bool* spacing, SInt16* tokenClass) {
  SInt16 style = 0;
  TokenToPString(defaultTable, token, buffer, size, &style);
  const UInt8 kind = token.bytes[0];
  // A field token counts only when its word at byte 4 is 0. The two keyword ranges depend on the
  // numeric order of the token codes, so a code inserted between their ends joins them.
  const bool named =
      kind == kTokCommand || kind == kTokProcessVar || kind == kTokMethodName ||
      kind == kTokPluginRoutine || kind == kTokUnresolved || kind == kTokConstantName ||
      (kind == kTokField && TokenWord(token.bytes, 4) == 0) ||
      (kind >= kTokWhile && kind <= kTokEndCase) || (kind >= kTokFor && kind <= kTokUntil);
  if (spacing != nullptr) *spacing = named;
  if (tokenClass != nullptr) *tokenClass = style;
}

}  // namespace language
