// Array variables by scope and name, element by element: what the list
// boxes' columns read and write their arrays through. Each call looks the
// variable up again (GetTypedVariable), so nobody keeps an address into a
// variable between calls.
//
// The variable's storage is shared with the table, not copied: a caller that
// changes elements in place writes the same head back with
// WriteArrayVariable, which makes the change seen (the variable's change
// counter moves) and takes nothing over that the table does not hold already.
#pragma once

#include "language/core/LangValue.h"
#include "platform/MacTypes.h"

// What ReadArrayVariable found. An undefined variable, a name no table
// holds, a scope naming no table: found false, type 5, count 0.
struct ArrayVariable {
  bool found = false;
  // The variable's type: an array's 13 to 22 (and 26, 31, 32), or any
  // other type the variable holds.
  UInt8 type = kUndefinedType;
  // count, storage handle and selected element of an array; zero otherwise.
  ArrayHead head;
  // The variable's change counter: moves with every store.
  UInt32 stamp = 0;
};

// The variable as it now is (a shallow copy: the handles are the table's).
ArrayVariable ReadArrayVariable(UInt8 scope, ConstStr255Param name);
// Stores the array's head (same type, storage shared with the table) back
// into the variable; false when the variable cannot be written.
bool WriteArrayVariable(UInt8 scope, ConstStr255Param name, const ArrayVariable& array);

// Inserts count cleared elements before position (1-based; above the count
// appends at count + 1). False, with nothing changed, when the variable is
// not found, is no array of types 13 to 22, the position is negative, a
// language error is pending, or the storage cannot grow; true otherwise
// (also for a count of 0 or less, which inserts nothing).
bool InsertArrayVariableElements(UInt8 scope, ConstStr255Param name, SInt32 position, SInt32 count);
// Removes count elements from position, never past the last, freeing what
// they own (texts, pictures, rows); a position outside 1..count or a count of
// 0 or less changes nothing. False when nothing could be removed.
bool DeleteArrayVariableElements(UInt8 scope, ConstStr255Param name, SInt32 position, SInt32 count);
