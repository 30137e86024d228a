// Distinct values: the sorted values a field takes over a table's current
// selection (or over the whole table), each value once. With a usable index
// the index is walked in key order over a bitmap of the records, a key taken
// when it differs from the last one taken; otherwise the records are read,
// ordered and thinned the same way. Values equal in the key order (alpha
// texts that differ only by case or marks) count once, in the form of the
// lowest record number holding them, whichever way was taken.
#pragma once

#include <vector>

#include "engine/index/sort/FieldKey.h"
#include "platform/MacTypes.h"

// The distinct values of field `field` of the table (of the selection when
// fromSelection, else of every record), ascending, into *values. The index
// is used when the field has one and useIndex is set. -9972, -9971, -9966
// (a field whose type makes no key), and the record and index layers'
// errors.
[[nodiscard]] OSErr CollectDistinctValues(SInt16 table, SInt16 field, bool fromSelection,
                                          bool useIndex, std::vector<FieldKey>* values);

// How the values reach the language's array: the array, the field's type
// (which chooses the array's kind) and the values. It answers 0, or a
// positive runtime error (61: an array of the wrong kind in compiled code).
// The language installs it.
using DistinctArrayHook = SInt16 (*)(void* array, UInt8 fieldType,
                                     const std::vector<FieldKey>& values);
void SetDistinctArrayHook(DistinctArrayHook hook);

// Fills a language array with the distinct values of a field: given by its
// index number, or by its field number negated (then the records are read).
// Answers 0 on success, -1 when there are no values (the array is left
// alone), a negative engine error, or the array's positive runtime error.
// *made tells whether the array was written. Without the language's hook
// nothing can be written: -50.
SInt16 CollectIndexValues(void* array, SInt16 table, SInt16 indexOrField, UInt8 type,
                          bool fromSelection, bool* made);
// The name the language's callers know it by.
inline SInt16 DistinctValuesToArray(void* array, SInt16 table, SInt16 indexOrField, UInt8 type,
                                    bool fromSelection, bool* made) {
  return CollectIndexValues(array, table, indexOrField, type, fromSelection, made);
}
