// What the array command files share: reading an array parameter in place
// and writing it back, and the kinds each command takes. Included by the
// array command files alone.
#pragma once

#include "language/commands/ArrayCommands.h"
#include "language/core/CommandParams.h"
#include "language/core/LangValue.h"
#include "language/core/VariableRef.h"
#include "platform/MacTypes.h"

namespace language::commands {

// The most bytes a handle holds.
inline constexpr SInt64 kMaxHandleBytes = 0x7FFFFFFF;

// Where FetchArrayValue found the value.
enum class ArrayPlace : UInt8 {
  kVariable,  // the whole variable: the value shares its handles
  kRow,       // a row of a two-dimensional array: shares the row's storage
  kElement,   // any other element: a copy, never an array (release it)
};

// An array parameter read in place; errors of the reference (52, 53) are
// raised as the variable layer raises them. ResetValueForRef releases the
// value on every path where it is not stored back.
ArrayPlace FetchArrayValue(VariableRef* ref, LangValue* out);
// Writes an array read by FetchArrayValue back: the whole variable takes
// the value; a row's head goes into its slot. `fresh` says the value is a
// new one and the variable's old contents are freed already, so that a store
// that fails leaves the variable undefined rather than holding them, and
// disposes the value. False when the variable could not take the value
// (reported by the variable layer), with -108 left in LastFileError.
bool StoreArrayValue(VariableRef* ref, LangValue* value, bool fresh = false);

// Parameter i's variable reference. False when absent, or (raising 52) when
// the parameter is no variable.
bool ArrayParamRef(const CommandArgs* args, SInt16 i, VariableRef* ref);

// Parameter i read as an array (types 13 to 22) into *array, its reference
// in *ref. False otherwise: the value released, and `notArray` raised unless
// the reference raised an error of its own (or the parameter is absent).
bool FetchArrayParam(const CommandArgs* args, SInt16 i, SInt16 notArray, VariableRef* ref,
                     LangValue* array);

// The array types the commands take as arrays: 13 to 22.
bool IsDeclaredArray(UInt8 type);
// True when an array of the type takes a value of the type by appending.
bool AppendAccepts(UInt8 arrayType, UInt8 valueType);
// The array type an undefined variable becomes to take the value; 0 none.
UInt8 ArrayTypeForValue(UInt8 valueType);

}  // namespace language::commands
