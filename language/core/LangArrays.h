// The language's arrays: how each element kind is stored, and the element
// operations that commands, dialogs, lists and the client/server requests
// call. None raises a language error: they answer false, 0, -1 or an empty
// result, and the caller decides what to report.
//
// Storage is one handle holding elements 0..count back to back. Element 0
// exists in every array: made cleared, copied and disposed with the others,
// readable and writable, never counted, searched or deleted. Storage grows by
// exactly one element per append and shrinks on deletion, except:
// - booleans: one bit each, element i at bit (i mod 8) of byte (i div 8),
//   least significant first; made as one cleared 16-bit word, grown to
//   2 x ((count + 16) div 16) bytes, shrunk to (count + 8) div 8 bytes;
// - strings: the storage begins with the element size S as a 16-bit word and
//   element i (a length-prefixed string) lies at 2 + i x S; its capacity is
//   S - 1 characters, never more than 255;
// - integers: made 4 bytes long.
// Appended or stored handles are always copies; the caller keeps its own.
#pragma once

#include "framework/core/DateRecord.h"
#include "language/core/LangValue.h"
#include "platform/MacTypes.h"

// A text array's element.
struct TextArrayElement {
  SInt16 length = 0;
  Handle handle = nullptr;  // nil for an empty element
};
// A two-dimensional array's element: one row, an array of its own.
struct ArrayRow {
  UInt8 type = kUndefinedType;
  UInt8 flag = 0;
  ArrayHead head;
};

// Bytes per element of the kind (string arrays: the S of their storage);
// 0 for booleans and for types that are not arrays.
SInt32 ArrayElementSize(const LangValue* array);
// The bytes the storage of an array of this kind needs for elements 0..count.
SInt32 ArrayStorageBytes(UInt8 type, SInt32 elementSize, SInt32 count);
// A row as an array value (sharing its storage) and back.
void RowToValue(const ArrayRow& row, LangValue* value);
void ValueToRow(const LangValue* value, ArrayRow* row);

// Making empty arrays: count 0, selected 0, element 0 cleared. Whatever the
// value held is not freed (dispose it first); the allocation is not tested
// here, callers read LastFileError.
void NewRealArrayValue(LangValue* value);
void NewIntegerArrayValue(LangValue* value);
void NewLongintArrayValue(LangValue* value);
void NewDateArrayValue(LangValue* value);
void NewTextArrayValue(LangValue* value);
void NewPictureArrayValue(LangValue* value);
void NewPointerArrayValue(LangValue* value);
void NewStringArrayValue(LangValue* value, SInt16 elementSize);
void NewBooleanArrayValue(LangValue* value);
// Types 14 to 22 (elementSize for 21); any other leaves the value undefined
// with nothing allocated.
void MakeArrayValue(LangValue* value, UInt8 elementType, SInt16 elementSize);

// Appending: true when the element was added; false for a kind the operation
// does not serve, or when the storage could not grow (count and elements
// unchanged).
bool AppendRealArrayElement(LangValue* value, double number);  // others: rounded
bool AppendIntegerArrayElement(LangValue* value, SInt16 number);
// 16 as is, 14 as a double, 15 its low 16 bits, 22 true when non-zero.
bool AppendArrayNumber(LangValue* value, SInt32 number);
bool AppendDateArrayElement(LangValue* value, const DateRecord& date);
bool AppendBooleanArrayElement(LangValue* value, bool flag);
// Text and string arrays (strings cut to the capacity without splitting a
// double-byte character).
bool AppendArrayElement(LangValue* value, ConstStr255Param string);
bool AppendTextArrayHandle(LangValue* value, Handle handle);
// By the value's type (alpha and strings as strings, texts by handle, numbers
// through AppendArrayNumber, dates to date arrays, pictures and BLOBs to
// picture arrays, pointers to pointer arrays); false for anything else.
bool AppendValueToArray(LangValue* array, const LangValue* value);

// Reading: out of range (0..count) or a wrong kind gives the default.
UInt8 GetBooleanArrayElement(const LangValue* value, SInt32 index);
SInt16 GetIntegerArrayElement(const LangValue* value, SInt32 index);
// Longints; a real element truncated toward zero; else as the integer read.
SInt32 GetLongintArrayElement(const LangValue* value, SInt32 index);
double GetArrayElementAsReal(const LangValue* value, SInt32 index);
// Leaves *date untouched for any other kind; the caller keeps index in range.
void GetDateArrayElement(const LangValue* value, SInt32 index, DateRecord* date);
// Text or string element cut to n (at most 255) characters; empty by default.
void GetTextArrayElement(const LangValue* value, SInt32 index, StringPtr out, SInt16 n);
void GetStringArrayElement(const LangValue* value, SInt32 index, StringPtr out, SInt16 n);
// handle is emptied, then filled with the element's characters.
void GetTextArrayElementHandle(const LangValue* value, SInt32 index, Handle handle);

// Replacing: an index outside 0..count or a wrong kind changes nothing.
void SetArrayNumberElement(LangValue* value, SInt32 index, SInt32 number);
void SetTextArrayElement(LangValue* value, SInt32 index, ConstStr255Param string);
void SetTextArrayElementFromHandle(LangValue* value, SInt32 index, Handle handle);

// Finding: the 1-based position of the first equal element from start (below
// 1 taken as 1), or -1.
SInt32 FindArrayElement(const LangValue* value, SInt32 number, SInt32 start);
SInt32 FindRealArrayElement(const LangValue* value, double number, SInt32 start);
SInt32 FindIntegerArrayElement(const LangValue* value, SInt16 number, SInt32 start);
// By the database's sort order; an empty element matches only an empty string.
SInt32 FindTextArrayElement(const LangValue* value, ConstStr255Param string, SInt32 start);

// Removes n elements from first (below 1 taken as 1, cut at the count),
// freeing what they own; the selected element is not touched.
void DeleteArrayElements(LangValue* value, SInt32 first, SInt32 n);
// Opens n cleared elements before position (0 to the count + 1; above it
// taken as the count + 1): clear bits of a boolean array, new rows of a
// two-dimensional array made like row 0 (its kind, element size and count).
// All or nothing: false, with the array as it was, when the storage or a
// row cannot be had, the total passes 32 bits, the position is negative or
// the value holds no array storage; true otherwise (n of 0 or less inserts
// nothing). The selected element is not touched.
bool InsertArrayElements(LangValue* value, SInt32 position, SInt32 n);

// Gives the array count elements: new ones cleared (booleans: bits clear),
// removed ones freed with what they own. False when the storage could not be
// resized, leaving the array as it was. The selected element is not touched.
bool SetArrayElementCount(LangValue* value, SInt32 count);

// A text or string array emptied in place; any other value disposed and made
// an empty text array (under a code runner only a pending text or string
// array is made, and anything else is left).
void ResetToEmptyTextArray(LangValue* value);
// The same for real, integer and longint arrays; others become longint arrays.
void ResetToEmptyNumericArray(LangValue* value);
