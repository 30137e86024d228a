// LangValue: the one value record of the language. Every expression result,
// variable, command argument, method parameter and array row is one. It is a
// typed C++ record, never a byte image: a type code, a flag byte and the
// payload fields of that type, whose handles are the platform's handles.
// Where a value is stored or sent as bytes, an encoder of its own writes them.
//
// Ownership: a value owns the handles its type lists below (text characters,
// picture and BLOB data, the pointer record, array storage and, by element
// kind, the elements' handles). Whoever holds a value disposes it with
// DisposeValue before dropping it or overwriting it with another type.
// CopyValue makes duplicates; CopyValueShallow shares the handles, and such a
// copy must not be disposed unless it takes the place of the original.
//
// Every allocation made while copying or converting goes through the quiet
// allocators of framework/system/HandleUtilities.h, so that a large copy
// cannot raise the low-memory alert halfway through an expression; a failure
// is read from LastFileError.
#pragma once

#include "framework/core/DateRecord.h"
#include "framework/system/Int64Words.h"
#include "framework/system/VPointer.h"
#include "platform/MacTypes.h"
#include "shell/ProcessControl.h"

// Type codes. Codes 3, 7, 12 and 27 to 29 have no payload of their own here:
// copies carry their flag and fields as they stand and disposing frees nothing.
enum LangValueType : UInt8 {
  kAlphaType = 0,
  kRealType = 1,
  kTextType = 2,
  kPictureFieldType = 3,  // a field's type code: used as an empty picture
  kDateType = 4,
  kUndefinedType = 5,
  kBooleanType = 6,
  kIntegerType = 8,
  kLongintType = 9,
  kPictureType = 10,
  kTimeType = 11,
  kTwoDimArrayType = 13,
  kRealArrayType = 14,
  kIntegerArrayType = 15,
  kLongintArrayType = 16,
  kDateArrayType = 17,
  kTextArrayType = 18,
  kPictureArrayType = 19,
  kPointerArrayType = 20,
  kStringArrayType = 21,
  kBooleanArrayType = 22,
  kPointerType = 23,
  kFixedStringType = 24,
  kInt64Type = 25,
  kInt64ArrayType = 26,
  kBlobType = 30,
  kBlobArrayType = 31,
  kTimeArrayType = 32,
};

// The limits every text path keeps.
constexpr SInt16 kAlphaMaxLength = 80;    // ValueToAlpha
constexpr SInt16 kTextMaxLength = 32000;  // a text value's characters
constexpr SInt16 kStringMaxLength = 255;  // length-prefixed strings

// The head every array carries, and the whole of a two-dimensional array's
// row. count is the highest element number; elements 0..count are stored.
// current is the selected element, which appends, replacements and deletions
// leave as it is, even beyond the count.
struct ArrayHead {
  SInt32 count = 0;
  Handle storage = nullptr;
  SInt16 current = 0;
};

// What an undefined value carries while a code runner runs the methods: a
// declared array not yet made (element type 13 to 22, a second code, the
// string arrays' element size).
struct PendingArray {
  UInt8 type = 0;
  UInt8 code = 0;
  SInt16 elementSize = 0;
};

struct LangValue {
  UInt8 type = kUndefinedType;
  // 0 for an ordinary value; a command argument with a non-zero flag is a
  // reference, not a value. The operations here never test it.
  UInt8 flag = 0;

  Str255 string = {0};        // alpha (0), fixed-length string (24)
  SInt16 declaredLength = 0;  // fixed-length string: 1 to 255
  double real = 0.0;          // real (1)
  SInt16 integer = 0;         // integer (8)
  SInt32 longint = 0;         // longint (9), and time (11) in seconds
  UInt8 boolean = 0;          // boolean (6): 0 or 1
  DateRecord date;            // date (4)
  Int64Words int64{0, 0};     // 8-byte integer (25)
  SInt32 size = 0;            // text (2) length, picture (10) and BLOB (30) size
  Handle handle = nullptr;    // text, picture, BLOB; pointer (23): its record
  ArrayHead array;            // arrays 13 to 22, 26, 31, 32
  PendingArray pending;       // undefined (5) under a code runner
};

// Arrays are the types 13 to 22, 26, 31 and 32.
bool IsArrayType(UInt8 type);

// The language's program-wide seams.
struct CompiledHostInterface;
// The language values' calls out. Installed nowhere yet: codeRunner belongs to a native code
// module, never installed on this platform (empty: interpreted code); the form dialogs
// (forms/entry/ui/FormDialogToolkit.cpp) only save, clear and restore it around a dialog's
// methods. yieldIfSliceExpired keeps its default, the shell's YieldIfSliceExpired, which tests
// replace.
struct LanguageHooks {
  // The native code module's entry for running compiled methods; never
  // installed on this platform. While it is set, undefined values may carry
  // a pending array and the array resets keep what they cannot make.
  void (*codeRunner)(CompiledHostInterface* host) = nullptr;
  // Called by long sorts between merges; the shell's YieldIfSliceExpired.
  void (*yieldIfSliceExpired)() = &shell::YieldIfSliceExpired;
};
LanguageHooks& LangHooks();
inline bool CodeRunnerActive() { return LangHooks().codeRunner != nullptr; }

// Frees what the value owns and makes it undefined with zero handle words;
// disposing twice is harmless.
void DisposeValue(LangValue* value);
// Disposes the target, then makes it a deep copy of the source. When memory
// runs out the target ends undefined, owning nothing, and the source is
// unchanged.
void CopyValue(const LangValue* source, LangValue* target);
// The type and payload; handles are shared, not duplicated.
void CopyValueShallow(const LangValue* source, LangValue* target);
// Assigns to a target of the same type, reusing its storage; false when the
// types differ, for integers, for arrays with other storage and for
// fixed-length strings of other declared lengths.
bool AssignValueInPlace(const LangValue* source, LangValue* target);
// *variable becomes a copy of the source's bytes, in its own handle (resized,
// or allocated when nil). Nil or empty source frees *variable. False when
// memory runs out: *variable keeps its old handle (or stays nil).
bool CopyHandleInto(Handle source, Handle* variable);
// Converts the source into the type the target already has (a fixed-length
// string target keeps its declared length). False for a pair that does not
// convert, leaving the target unchanged; booleans become numbers only when
// allowBooleans is set.
bool ConvertValueToType(const LangValue* source, LangValue* target, bool allowBooleans);
// A fixed-length string target takes at most its declared length; any other
// target (owning nothing) becomes a text of the string.
void StringToValue(ConstStr255Param string, LangValue* target);
// The characters of a text, alpha or fixed-length string, at most 80 (an
// 81-byte buffer); empty for any other type.
void ValueToAlpha(const LangValue* value, StringPtr buffer);
// The same up to 255 characters (a 256-byte buffer); false for a non-text type.
bool ValueToString(const LangValue* value, StringPtr buffer);
// A new handle, owned by the caller, with the characters of a non-empty text
// or fixed-length string; nil for anything else, alpha included.
Handle ValueTextToHandle(const LangValue* value);
// Makes a pending array (undefined, under a code runner) an empty array of
// its declared kind; false and no change otherwise.
bool InitArrayValue(LangValue* value);
// Parses the text into the value's own type, or into element `element` of an
// array (-1 nothing, -2 the selected element number), or into byte `element`
// of a picture or BLOB. A two-dimensional array routes to row `element` and
// `second` names the element there.
void AssignValueFromText(ConstStr255Param text, LangValue* value, SInt32 element, SInt32 second);

// Pointer values hold a handle to the 42-byte record of framework/system/VPointer.h.
// The record of a pointer value; 42 zero bytes when it holds none.
PointerRecord PointerValueRecord(const LangValue* value);
// Makes the target (owning nothing) a pointer value holding a copy of the
// record; false when memory runs out (the value then holds none).
bool SetPointerValueRecord(LangValue* target, const PointerRecord& record);

// Makes the target (owning nothing) a text of the bytes, in a quiet handle; on
// a failed allocation the text is empty with a nil handle and false.
bool MakeTextValue(LangValue* target, const void* bytes, SInt32 length);
