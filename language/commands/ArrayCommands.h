// The array commands: declaring an array variable with a type and a size
// (218 to 224, 279, 280), its size (274), appending (911), copying (226),
// inserting and deleting elements (227, 228), finding and counting a value
// (230, 907) and sorting arrays together by one key (229) or by several
// (718). Also the sizing routine the other layers build arrays with.
//
// An array parameter is a variable or one row of a two-dimensional array
// (`a{2}`): the routines read the row in place and write its head back into
// its slot, so a row is never copied to be changed.
#pragma once

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "language/core/LangArrays.h"
#include "language/core/LangValue.h"
#include "language/core/VariableRef.h"
#include "platform/MacTypes.h"

namespace language::commands {

// Runtime errors of the array commands (53 and 54 are VariableRef.h's).
enum : SInt16 {
  kErrNotAnArray = 52,            // a parameter is not an array
  kErrSortKeysNotNumeric = 73,    // the pointer form's key list is not a numeric array
  kErrSortSizeMismatch = 74,      // arrays of different sizes
  kErrSortPointedUndefined = 75,  // a pointed variable is undefined
  kErrSortNotAnArray = 76,        // a pointed or given variable is not an array
  kErrSortBadKey = 78,            // a key value or marker that is none, or no key at all
};

// STR# 91 items the array commands report memory failures with.
enum : SInt16 {
  kArraySizeMessage = 62,      // declaring, inserting, appending
  kArrayCopySortMessage = 68,  // copying, sorting
};

// The slot bytes of an element of the array type (14 to 22): for a string
// array (21) the declared length L is read from `length` (ValueToLongint),
// limited to 1..255, and the slot is L + 2 rounded down to an even number;
// without a length value it is 0. Booleans and every other type give 0 (a
// two-dimensional array's caller passes a row's size).
SInt32 ArrayElementSize(UInt8 type, const LangValue* length);
// The landed form (an array value's own slot size) stays callable here.
using ::ArrayElementSize;

// What SizeArrayValue is given and answers.
struct ArraySizing {
  // The array variable (or row) the value is read from and stored into.
  VariableRef ref;
  // Set: only the value is sized; the variable is neither read nor written.
  bool valueOnly = false;
  // The storage bytes the size asks for, computed in 64 bits.
  SInt64 bytes = 0;
};

// Makes the value an array of the type with `count` elements of
// `slotSize` bytes. Unless context->valueOnly, the value is first read from
// context->ref and afterwards stored back. A value of another type, or a
// string array of another slot size, is replaced by a new cleared array
// (rows undefined); an array of the type is resized, new elements cleared,
// removed ones freed with what they own. Answers 0, or memFullErr reported
// as message 62: a size beyond what a handle holds, or a failed allocation,
// leaves the value and the variable as they were. A count of 0 on an array
// variable empties it and keeps its type (the XML layer's use).
OSErr SizeArrayValue(LangValue* value, SInt32 count, SInt32 slotSize, UInt8 type,
                     ArraySizing* context);

// Inserts `count` cleared elements before `position` (beyond the count:
// appended), or deletes `count` elements from `position` (cut at the end),
// then stores the array back into the variable (or row) `ref` names.
// Answers 0, or 53 for a deletion outside 1..count, which changes nothing.
// A negative position or a count below 1 does nothing. A failed growth is
// reported as message 62 and leaves the array as it was.
SInt16 InsertOrDeleteArrayElements(bool insert, VariableRef* ref, LangValue* array, SInt32 position,
                                   SInt32 count);

void Command218(CommandArgs* args, const CommandConstants& constants);
void Command226(CommandArgs* args, const CommandConstants& constants);
void Command227(CommandArgs* args, const CommandConstants& constants);
void Command229(CommandArgs* args, const CommandConstants& constants);
void Command230(CommandArgs* args, const CommandConstants& constants);
void Command274(CommandArgs* args, const CommandConstants& constants);
void Command718(CommandArgs* args, const CommandConstants& constants);
void Command911(CommandArgs* args, const CommandConstants& constants);

}  // namespace language::commands
