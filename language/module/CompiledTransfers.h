// Values moving between the module's storage and the language's values:
// command arguments and results, pointers, fields reached through pointers.
//
// The compiled side is the model of the module's memory (CompiledValues.h);
// the language side is the language core's LangValue. A language value has
// no place in the module's 32-bit world, so where the module's blocks hold
// the address of one (a transfer's value, its index values) the calls here
// take the LangValue itself and the list of steps.
//
// Pointer records keep the module's big-endian layout in its storage and the
// language's host-order layout in a pointer value; they are converted when
// they cross. A language value of type 12 (no type yet) takes the type that
// is stored into it. Handles that cross are moved, never shared: the side
// that gives one up lets go of it.
#pragma once

#include <vector>

#include "framework/system/VPointer.h"
#include "language/core/CommandParams.h"
#include "language/core/LangValue.h"
#include "language/module/CompiledValues.h"
#include "platform/MacTypes.h"

namespace language::module {

inline constexpr UInt32 kCompiledPointerRecordBytes = 42;
// Offset of a variable record's element index (-1: the whole variable).
inline constexpr UInt32 kCompiledPointerElement = 34;

// --- Conversion steps. Each shows -7 and stores nothing for a value of a
// type it does not take, and leaves the destination as it was when memory
// runs out.

// A text payload (16-bit length at lengthWord, handle word after it) into v:
// a text, a fixed-length string (cut) or type 12 (made a text). memFullErr
// when memory runs out, paramErr for a damaged payload or another type.
OSErr TextToLangValue(const UInt8* lengthWord, LangValue* v);
// v into a text payload: a text's handle moves into the payload (the
// payload's own is disposed of), a fixed-length string's characters are
// copied.
void LangValueToText(LangValue* v, UInt8* lengthWord);
// size bytes of h into v, a picture (10) or BLOB (30), or type 12 made so;
// size 0 frees v's handle. A size beyond h is refused.
void HandleToPictureValue(Handle h, UInt32 size, LangValue* v);
void HandleToBlobValue(Handle h, UInt32 size, LangValue* v);
// A 42-byte module record into a pointer value (23, or 12 made 23).
void PointerToLangValue(const UInt8* record, LangValue* v);
// A pointer value into a 42-byte module record; v's record handle is
// disposed of. A pointer without record gives 42 zero bytes.
void LangValueToPointer(LangValue* v, UInt8* record);
// A length-prefixed string into v: a text, a fixed-length string (cut) or
// type 12 (made a fixed-length string of capacity 255).
void PStringToLangValue(const UInt8* string, LangValue* v);
// A text or fixed-length string into a length-prefixed buffer of capacity
// characters (-4 first when checks are on and it is longer); a text's handle
// is then disposed of.
void LangValueToPString(LangValue* v, UInt8* buffer, UInt32 capacity);

// Pointer records between the module's layout and the language's.
PointerRecord LanguagePointerRecord(const UInt8* record);
void ModulePointerRecord(const PointerRecord& record, UInt8* out);

// --- Runtime routines.

// Slot 24: makes the pointer value d point at target: a field reference
// parameter's field (kind byte 3, flag byte 1), else the value at target's
// address, with the given first word. On a memory failure d's handle is 0.
void MakeCompiledPointer(UInt32 d, UInt32 target, UInt16 firstWord);
// Slot 26: d's record becomes a copy of s's (made when absent); s without
// record disposes of d's.
void CopyPointerValue(UInt32 d, UInt32 s);

// One step of a transfer's list: the end, following a pointer (-1 in the
// module's list) or an index given by a language value (a real is rounded,
// an integer, longint or time taken as it is, anything else counts as 0).
struct CompiledStep {
  enum Kind : UInt8 { kEnd, kFollow, kIndex };
  Kind kind = kEnd;
  const LangValue* index = nullptr;
};
using CompiledSteps = std::vector<CompiledStep>;

// Slot 25: moves a value between v and the compiled variable at c along the
// steps; toCompiled writes v into the compiled storage, else v receives the
// compiled value. Bad element accesses show -10 and end; with checks on an
// index out of range (1) or a missing pointer target (3) ends the compiled
// code (kUnwindRequested).
CompiledOutcome TransferCompiledValue(LangValue* v, UInt32 c, const CompiledSteps& steps,
                                      bool toCompiled);

// Slot 28: fills p so that a command receives what the compiled pointer
// variable at c designates. With checks on, flags bit 0 accepts a field
// pointer and bit 1 a table pointer.
CompiledOutcome PointerToCommandParam(CommandParam* p, UInt32 c, const CompiledSteps& steps,
                                      UInt32 flags);

}  // namespace language::module
