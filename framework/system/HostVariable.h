// The language's variable as the host entry point exchanges it with the
// framework and plug-ins: a type code (the language's value types) and the
// value. An in-memory record (it holds handles); never stored.
//
// Array stores hold elements 0 (the current element, written first) to the
// count: numbers as 16-bit, 32-bit or double elements; texts as a 16-bit
// length and a handle each; strings as fixed slots of (maximum length + 1,
// rounded up to even) bytes after a 16-bit maximum length; booleans as a bit
// array, element i in bit (i mod 8) of byte (i div 8).
#pragma once

#include <string>
#include <vector>

#include "platform/MacTypes.h"

// Language value types of host variables.
enum : SInt16 {
  kHostTypeAlpha = 0,
  kHostTypeReal = 1,
  kHostTypeText = 2,
  kHostTypePicture = 3,
  kHostTypeDate = 4,
  kHostTypeUndefined = 5,
  kHostTypeBoolean = 6,
  kHostTypeInteger = 8,
  kHostTypeLongint = 9,
  kHostTypeHostPicture = 10,
  kHostTypeTime = 11,
  kHostTypeRealArray = 14,
  kHostTypeIntegerArray = 15,
  kHostTypeLongintArray = 16,
  kHostTypeDateArray = 17,
  kHostTypeTextArray = 18,
  kHostTypePictureArray = 19,
  kHostTypeStringArray = 21,
  kHostTypeBooleanArray = 22,
  kHostTypePointer = 23,
  kHostTypeFixedString = 24,
  kHostTypeBlob = 30,
};

// One element of a text array store: the language's own element, laid out
// as the compiler lays out this struct (the handle pointer-aligned, 16 bytes
// on a 64-bit machine), since the language hands its array storage across as
// it is.
struct HostTextElement {
  SInt16 length = 0;
  Handle handle = nullptr;
};

// The longest text a host variable takes; longer texts are cut.
constexpr SInt32 kHostTextLimit = 32000;

struct HostVariable {
  SInt16 type = kHostTypeUndefined;
  // Numbers (longint, integer, time), the boolean byte, the date parts.
  SInt32 number = 0;
  double real = 0.0;
  UInt8 boolean = 0;
  SInt16 day = 0, month = 0, year = 0;
  // Alpha and fixed strings: the length-prefixed text.
  Str255 string = {0};
  // Text (16-bit length), picture and BLOB (32-bit size): the data handle.
  SInt32 length = 0;
  Handle handle = nullptr;
  // Arrays: element count (elements 1 to count) and current element.
  SInt32 count = 0;
  SInt32 current = 0;
};

// Writes text into the variable's handle, made or grown to twice the
// character count plus one (at most 32,000 bytes) and cut to the text's
// length. memFullErr, with the variable unchanged, when the handle cannot
// be had.
OSErr StoreHostText(HostVariable* v, const UInt8* text, SInt32 length);
// Replaces a string array store with elements[0] (the current element) to
// elements[count]; a store without one takes 255 as maximum length, and
// longer elements are cut to it.
OSErr StoreHostStringArray(HostVariable* v, const std::vector<std::string>& elements);
// Element i (0 to count) of a string array store; empty when out of range.
std::string GetHostStringArrayElement(const HostVariable& v, SInt32 i);
// Replaces a boolean array store with elements[0] to elements[count].
OSErr StoreHostBooleanArray(HostVariable* v, const std::vector<bool>& elements);
bool GetHostBooleanArrayElement(const HostVariable& v, SInt32 i);
// Replaces a longint array store (elements[0] to elements[count]).
OSErr StoreHostLongArray(HostVariable* v, const std::vector<SInt32>& elements);
// Frees the element handles of a text or picture array store (the store
// itself stays); nothing for another type.
void DisposeHostArrayElements(HostVariable* v);
// Frees the variable's handle (and, for text and picture arrays, the
// element handles).
void DisposeHostVariable(HostVariable* v);

// The variable as a 32-bit number: a real truncated toward zero (NaN gives
// 0, and values beyond the 32-bit range the nearest limit), an integer or a
// long integer, or the current element number of an array (types 13 to 22
// and 26); 0 for any other type.
SInt32 GetLangValueNumber(const HostVariable& v);
