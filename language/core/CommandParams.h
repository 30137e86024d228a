// Command parameter access: how a built-in command's routine reads and writes
// the arguments it was given. Every routine receives one CommandArgs block and
// touches its parameters only through the operations here.
//
// A parameter is a slot pointer. The record it points to starts with a type
// (or kind) byte and a flag byte: flag 0 is an evaluated LangValue, any other
// flag a CommandParam, a reference to a field, a variable (optionally one
// element of an array), a parameter of the running method, or an operator
// marker. A code position takes three slots: the code handle, the position of
// the first argument left unparsed, and a null slot.
//
// Ownership: a by-name variable read shares the variable's handles and a
// store takes the stored value's handles without releasing what the variable
// held. So every write fetches the old value into PreviousValue, stores the
// new one, and only then releases PreviousValue (not when the write went into
// an element of an array whose storage stays). Field values of kind picture,
// BLOB and text are the record buffer's own handles: never dispose them. A
// handle given to SetArgumentHandle belongs to the callee, which stores or
// releases it on every path.
//
// Every operation checks the position against the count: compiled code and
// the plug-in host's entry point call routines without the syntax's
// guarantee, and a missing parameter is treated as absent.
#pragma once

#include "language/core/Expressions.h"
#include "language/core/LangValue.h"
#include "language/core/VariableRef.h"
#include "platform/MacTypes.h"

class RecordBuffer;
class TableStructure;

namespace language {

struct MethodFrame;

// Errors raised here, beside 53, 61 and 62 (VariableRef.h).
enum : SInt16 {
  kErrNotAVariable = 30,        // the parameter is not a variable reference
  kErrArgumentKindLocked = 64,  // a field of another kind, or a variable locked to another type
};

// The kinds of a reference slot.
enum : UInt8 {
  kParamOperator = 0,          // an operator token given as an argument by itself
  kParamField = 3,             // a field reference
  kParamVariable = 9,          // a variable (any kind but 0, 3 and 13 reads as one)
  kParamMethodParameter = 13,  // $n of the running method
};

// A reference slot: a copy of the reference the argument parser matched.
struct CommandParam {
  UInt8 kind = kParamVariable;
  UInt8 marker = 1;  // never 0: the flag byte that tells it from a value slot
  // kParamField: the field reference (table 0: the running frame's table).
  FieldRefWords field;
  // kParamVariable: the name, the element index (-1 none), the scope (0
  // local, 1 process, 2 interprocess) and, for a local, the call-chain key of
  // the run whose locals the name means (0: the running method's).
  Str31 name = {0};
  SInt32 elementIndex = -1;
  UInt8 scope = 1;
  SInt32 localTableKey = 0;
  // kParamMethodParameter: the parameter's number; its magnitude is the
  // position (a computed ${n} comes negated).
  SInt16 parameterNumber = 0;
  // kParamOperator: the operator code.
  UInt8 operatorCode = 0;
};

// A slot of the parameter list: a LangValue*, a CommandParam*, or one word
// of a code position.
using CommandSlot = void*;

// One per command call, on the dispatcher's stack.
struct CommandArgs {
  SInt16 command = 0;
  LangValue* result = nullptr;  // the command's function result
  // The last field parameter resolved: its table's structure, the process's
  // record buffer of that table (nil when none is loaded) and the field.
  TableStructure* table = nullptr;
  RecordBuffer* record = nullptr;
  SInt16 field = 0;
  MethodFrame* frame = nullptr;   // CurrentMethodFrame at the call
  CommandSlot* params = nullptr;  // parameter i is params[i - 1]
  SInt16 count = 0;
};

// --- Slots.

// Parameter i's slot, or nil when i is outside 1..count.
CommandSlot ArgumentSlot(const CommandArgs& args, SInt16 i);
// True when the slot is a reference (its flag byte is not 0).
bool SlotIsReference(CommandSlot slot);
// Parameter i as an evaluated value, or nil (absent, or a reference).
LangValue* ArgumentValue(const CommandArgs& args, SInt16 i);
// Parameter i as a reference, or nil (absent, or a value).
CommandParam* ArgumentParam(const CommandArgs& args, SInt16 i);
// The running method's parameter a kParamMethodParameter slot names (the
// value itself, writable), or nil when the frame has no such parameter.
LangValue* ArgumentMethodParameter(const CommandArgs& args, const CommandParam& param);
// The reference to the variable a reference slot names, for the variable
// layer.
VariableRef MakeVariableRef(const CommandParam& param);

// A variable reference as the engine keeps it until it reads the variable
// through the language (the criteria of a query by values): 46 bytes, the
// name (32, length-prefixed), the element index at 32, the second index at
// 36, the scope at 40, a spare byte, the call number at 42; the words
// big-endian, as every layout given by its offsets.
constexpr SInt32 kVariableRefBytes = 46;
void VariableRefToBytes(const VariableRef& ref, UInt8* bytes);
VariableRef VariableRefFromBytes(const UInt8* bytes);

// Stores *value, which the callee now owns (it is left empty), into the
// variable the reference names, releasing what the variable held; an
// element's array stays.
void StoreOwnedValueAtRef(VariableRef* ref, LangValue* value);

// --- The process's work values (see the header's note on ownership). Not
// switched with the process: no operation here yields, and a routine fills
// and stores an array without yielding.
LangValue& WorkValue();
LangValue& PreviousValue();

// --- Pictures and BLOBs (kind 10 picture, 30 BLOB).

// The handle of a picture or BLOB parameter: a field's is the record buffer's
// own (the buffer stays untouched); a variable's or method parameter's value
// is read into *buffer, and for an element of a picture or BLOB array the
// element's handle is answered with the whole array left in *buffer. None
// when the kind does not match; 53 for an element outside 0..count.
Handle GetArgumentHandle(CommandArgs& args, SInt16 i, UInt8 kind, LangValue* buffer);
Handle GetArgumentBlob(CommandArgs& args, SInt16 i, LangValue* buffer);
// Stores h (which the callee now owns) into the parameter as a value of the
// kind. 64 for a field of another kind or a variable locked to another type,
// 53 for an element out of range; h is released wherever it is not stored.
void SetArgumentHandle(CommandArgs& args, SInt16 i, Handle h, UInt8 kind);
void SetArgumentBlob(CommandArgs& args, SInt16 i, Handle h);
// Writes back h, got from GetArgumentHandle with the same buffer and changed
// in place. An element of a picture or BLOB array keeps the changed handle
// and the variable stays an array.
void StoreArgumentHandle(CommandArgs& args, SInt16 i, Handle h, UInt8 kind, LangValue* buffer);
void StoreArgumentBlob(CommandArgs& args, SInt16 i, Handle h, LangValue* buffer);

// --- Variables and numbers.

// Parameter i when it is a variable reference, its current value fetched
// into PreviousValue; nil when absent, 30 (and nil) when not a reference.
CommandParam* GetArgumentVariable(CommandArgs& args, SInt16 i);
// A variable parameter's value as a 32-bit integer: longints and times as
// they are, reals truncated toward zero. False for any other type (out
// unchanged), when absent, or on 30. The variable is only read.
bool GetVariableArgumentLong(CommandArgs& args, SInt16 i, SInt32* out);
// An evaluated numeric parameter as a 32-bit integer: longints and times as
// they are, anything else as a real rounded to the nearest. False (out
// unchanged) when absent.
bool GetOptionalLongArgument(CommandArgs& args, SInt16 i, SInt32* out);
// A new handle (the caller's) with the characters of an evaluated text or
// fixed-length string parameter; none for other types.
Handle GetArgumentTextHandle(CommandArgs& args, SInt16 i);
// The type of the parameter's current value: a field's type, a method
// parameter's (5 when absent), a variable's.
UInt8 GetArgumentType(CommandArgs& args, SInt16 i);

// --- Writing texts and numbers into a variable (or method) parameter.

// A fixed-length string variable keeps its type, cut to its maximum length;
// anything else becomes a text.
void SetArgumentText(CommandArgs& args, SInt16 i, ConstStr255Param text);
// At most the first 32,000 bytes of h; h stays the caller's, unchanged.
void SetArgumentTextFromHandle(CommandArgs& args, SInt16 i, Handle h);
void SetArgumentTextFromBuffer(CommandArgs& args, SInt16 i, const void* bytes, SInt32 length);
// Cuts h itself to 32,000 bytes first, then stores a copy of its bytes; h
// stays the caller's.
void SetArgumentTextHandle(CommandArgs& args, SInt16 i, Handle h);
// A longint stays a longint; anything else becomes a real.
void SetArgumentLong(CommandArgs& args, SInt16 i, SInt32 n);
// The variable or method parameter becomes a boolean.
void SetArgumentBoolean(CommandArgs& args, SInt16 i, bool flag);

// --- Arrays, filled in WorkValue (or a buffer) and stored by the routine.

// WorkValue becomes an empty text array of n elements (a string array keeps
// its element size); element 0 exists and is empty. A memory failure is left
// in LastFileError for the routine to report (62).
void PrepareTextArrayArgument(CommandArgs& args, SInt16 i, SInt32 n);
// Appends one element to the text or string array in WorkValue; does nothing
// while LastFileError or LanguageErrorCode is set.
void AppendTextArrayElement(ConstStr255Param text);
// Stores a filled array (WorkValue, or the buffer given to
// PrepareNumberArrayArgument) into parameter i's variable, which takes its
// handles (the array is left owning nothing), then releases the variable's
// old value kept in PreviousValue. Until then the variable keeps its old
// value whole, so a routine that gives up releases only its array.
void StoreArrayArgument(CommandArgs& args, SInt16 i, LangValue* array);
// The count of a real, integer or longint array parameter fetched into
// *buffer (a scratch value when nil); -1 for anything else.
SInt32 GetNumberArrayArgumentCount(CommandArgs& args, SInt16 i, LangValue* buffer);
// *buffer becomes an empty numeric array of n elements (a longint or integer
// array keeps its kind, anything else becomes a real array); true on failure.
bool PrepareNumberArrayArgument(CommandArgs& args, SInt16 i, SInt32 n, LangValue* buffer);

// --- The small readers and writers every routine and the inline commands
// share.

// Parameter i as a 32-bit number: a longint or time as it is, a real rounded
// to the nearest, other values as ValueToLongint reads them; 0 when absent
// or a reference.
SInt32 ParamLong(const CommandArgs* args, SInt16 i);
// Parameter i as a 16-bit position: a real through RoundToShort, anything
// else the low 16 bits of its 32-bit number.
SInt16 ParamShort(const CommandArgs* args, SInt16 i);
// Parameter i's characters (a fixed-length string's own, any other value's
// text), at most `limit` bytes; empty when absent or a reference.
void ParamText(const CommandArgs* args, SInt16 i, Str255 text, UInt8 limit = 255);
// Parameter i as a table number: a table or field reference's table, a
// number's low 16 bits; 0 when absent or another reference.
SInt16 ParamTable(const CommandArgs* args, SInt16 i);
// The two readings of a yes-or-no parameter. ParamFlag: a boolean as it is,
// any other value true when its number (ParamLong) is not 0. ParamBoolean:
// true only for a boolean that is true, so a number or a text is false.
// Both are false when the parameter is absent or a reference.
bool ParamFlag(const CommandArgs* args, SInt16 i);
bool ParamBoolean(const CommandArgs* args, SInt16 i);
// The command's numeric result: a longint when the result slot holds one,
// else a real. Nothing without a result slot.
void SetNumber(CommandArgs* args, SInt32 number);
void SetBoolean(CommandArgs* args, bool flag);
// The process's OK value, copied into the variable OK.
void SetOK(SInt32 ok);

// --- Shared services of the routines.

// The command's result becomes the handle's bytes as text (a fixed-length
// string result takes at most 80, cut to its maximum).
void HandleToValueText(CommandArgs& args, Handle h);
// OK becomes 1 (flag set) or 0, and is copied into the variable OK.
void SetCommandOK(bool flag);
// The number of the table whose field array the structure is, or that owns
// it as a subtable at any depth; *depth 0 for a table's own array, 1 for any
// subtable. 0 when it belongs to no open table.
SInt16 GetTableOfStructure(const TableStructure* structure, SInt16* depth);

void ResetCommandParamsForTests();

}  // namespace language
