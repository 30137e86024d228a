// Reals between their two forms. The program computes in doubles, but reals
// are stored and exchanged as 80-bit extended values: real fields in records,
// real constants in tokenized code, the real slot of the plug-in parameter
// block, the values of query lines sent by clients and the real arrays handed
// between the language and its callers. These routines convert one value at
// a time, whole handles of values, two-level arrays and query lines.
//
// Extended values are always the 10-byte big-endian form of platform/
// Extended80.h. Real array handles are in-memory language values: doubles in
// host order, n + 1 of them for n elements (element 0 included).
//
// Memory failures are answered as the Memory Manager's code; handles handed
// in are never disposed unless the routine says so.
#pragma once

#include "platform/Extended80.h"
#include "platform/MacTypes.h"

// Converts one stored value; *out receives the double, which is also answered.
double X80ToDouble(const extended80* value, double* out);
// Exact: every double has an extended form.
void DoubleToX80(double value, extended80* out);

// Makes `destination` hold one double per 10-byte value of `source` (a
// trailing partial value is ignored): resized first when its size differs
// (on failure nothing is converted and the memory error is answered). Nil
// handles answer nilHandleErr.
OSErr X80HandleToDoubleArray(Handle source, Handle destination);

// *variable is replaced by a new handle of the converted doubles (at most
// 32,767 values). On a memory error (or nilHandleErr for a nil *variable)
// *variable is unchanged. The old handle is not disposed: the caller keeps
// and frees it.
OSErr X80HandleToNewDoubleHandle(Handle* variable);

// The reverse: one 10-byte value per whole 8 bytes of the doubles (at most
// 32,767). A nil *variable answers 0 and does nothing.
OSErr DoubleArrayToX80Handle(Handle* variable);

// One entry of a two-level real array: the rows of a two-dimensional array,
// each a real array handle. The stored record was 12 bytes with a 32-bit
// handle; in memory the handle has the native width.
struct TwoLevelArrayEntry {
  UInt8 kind;    // 14 in the first entry marks a two-level real array
  UInt8 second;  // passed along unread
  SInt32 count;  // elements of the row (its values less element 0)
  Handle row;    // the row's values, or nil
  SInt16 field;  // passed along unread
};
inline constexpr UInt8 kTwoLevelRealArrayKind = 14;

// Converts every row of `source` (rows of extended values) into the rows of
// `destination` (doubles), sizing the destination's entry array like the
// source's and disposing the rows of destination entries beyond its count;
// each entry's count becomes the number of converted values less one. The
// source's rows and then the source array are disposed. When both handles
// are the same array, its rows are converted in place and the array is kept.
void X80TwoLevelArrayToDoubles(Handle source, Handle destination);

// When *variable is a two-level real array (first kind byte 14): builds a new
// array whose rows are new handles of extended values (nil rows stay nil),
// stores it in *variable and answers 0; the old array is the caller's. On a
// memory error everything new is disposed and the error answered. Any other
// array (or an empty one) answers 0 and changes nothing.
OSErr DoubleTwoLevelArrayToX80(Handle* variable);

// Query lines: 96-byte criteria lines kept in their big-endian layout. The
// field number (int16) is at offset 0, the table number (int16, 0 for the
// default table) at 2, the type byte at 6 (1 for a real) and the value at 8:
// 10 bytes of extended, or, once converted for the engine, a big-endian
// double in the first 8 of those bytes.
inline constexpr SInt32 kQueryLineBytes = 96;

// What the conversion asks of the open structure; the structure installs it.
// Without it no table is valid and no line is converted.
struct QueryLineStructure {
  bool (*isValidTable)(SInt16 table) = nullptr;
  SInt32 (*fieldCount)(SInt16 table) = nullptr;
};
QueryLineStructure& CurrentQueryLineStructure();

// Converts the real values of the first `count` lines of `lines` in place:
// extended to double when `toDoubles`, else double to extended. Lines of
// another type, of an unknown table, or whose field number is 0 or above
// the table's field count (negative numbers are accepted) are left alone.
void ConvertQueryLineReals(Handle lines, SInt32 count, SInt16 defaultTable, bool toDoubles);
inline void QueryLineRealsToDoubles(Handle lines, SInt32 count, SInt16 defaultTable) {
  ConvertQueryLineReals(lines, count, defaultTable, true);
}
