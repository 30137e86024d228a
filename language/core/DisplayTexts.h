// Short display texts of language values, pointers, type names and single
// tokens, as the debugger, the runtime explorer, tips and watch items show
// them. The words come from the application's string lists (booleans and
// the undefined word STR# 50, type names STR# 22 and the array names of the
// command-name list STR# 8, the element word and byte-size formats STR# 852)
// and the symbols of shell/LanguageSymbols.h.
//
// Every buffer is a length-prefixed string whose size counts the length
// byte (at most 256): a text never grows past size - 1 characters.
#pragma once

#include "framework/system/VPointer.h"
#include "language/core/LangValue.h"
#include "language/core/TokenizedCode.h"
#include "platform/MacTypes.h"

class TableStructure;

namespace language {

inline constexpr SInt16 kValueWordTexts = 50;     // 7 true, 8 false, 9 undefined
inline constexpr SInt16 kTypeNameTexts = 22;      // scalar type names
inline constexpr SInt16 kDisplayWordTexts = 852;  // 4, 10, 11, 12, 13 below
inline constexpr SInt16 kElementsWordItem = 4;
inline constexpr SInt16 kTypeFrameItem = 10;  // "^0" stands for the type name
inline constexpr SInt16 kPointerTypeItem = 11;
inline constexpr SInt16 kByteSizeFormatItem = 12;
inline constexpr SInt16 kKilobyteSizeFormatItem = 13;

// FormatValueForDisplay options.
enum : SInt16 {
  kDisplayDelimitTexts = 1,    // texts between the text delimiters
  kDisplayHexadecimal = 2,     // longints and bytes as 0x hexadecimal
  kDisplayTypeName = 4,        // the type name after the text
  kDisplayCurrentElement = 8,  // an array's current element before its summary
};
// Element numbers of FormatValueForDisplay besides 0 and up.
inline constexpr SInt32 kDisplayWholeArray = -1;
inline constexpr SInt32 kDisplayCurrentElementNumber = -2;

// The value as text: element -1 the whole value (an array's count and the
// elements word), -2 an array's current element number, 0 or more one
// element of an array, or one byte of a picture or BLOB.
void FormatValueForDisplay(const LangValue* value, SInt32 element, StringPtr buffer, SInt16 size,
                           SInt16 options);

// "Nil" for no record or a field pointer to table 0; otherwise the pointer
// mark, then the variable with its scope mark and element number, or the
// field path of the table or field.
void PointerToText(const PointerRecord* record, StringPtr buffer, SInt16 size);

// The name of a type: STR# 22 for scalars, the array names of STR# 8 for
// arrays; alpha, fixed-length strings and string arrays carry the length
// between parentheses. Empty for types without a name.
void ValueTypeName(UInt8 type, SInt16 length, StringPtr buffer, SInt16 size);

// The value's type code, and in *length the length its type name shows: an
// alpha value's own length, a fixed-length string's declared length, a
// string array's element capacity; 0 for other types.
UInt8 TextValueLength(const LangValue* value, SInt16* length);

// A byte count through the byte format (below 10,240) or, divided by 1024,
// the kilobyte format (buffer: a Str255).
void FormatByteSize(SInt64 count, StringPtr buffer);

// 100 * part / whole (0 when whole is 0), and its decimal text into the
// buffer (a Str255) when one is given.
SInt32 PercentOf(SInt32 part, SInt32 whole, StringPtr buffer);

// One token as source text (the text of TokensToText.h), whether the caller
// should put a space before it (names and keywords, which would otherwise
// run into a name before them), and its class (its style).
void TokenDisplayText(TableStructure* defaultTable, const CodeToken& token, StringPtr buffer,
                      SInt16 size, bool* spacing, SInt16* tokenClass);

}  // namespace language
