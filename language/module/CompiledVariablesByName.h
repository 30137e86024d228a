// The language's access to a native code module's process and interprocess
// variables by name, and the request that asks a process's compiled code to
// stop.
//
// A name is a compiled name when its first character is 1, 3 or 7: the
// 32-bit word after it is then an offset from the module base (1), a model
// address (3) or an offset from the process area (7). Any other name is
// folded (upper case, no diacritics) and looked up in 'VART' 1 (process
// scope) or 'VART' 0 (interprocess scope). Every address resolves through
// the model of the module's memory; one outside it finds nothing.
//
// Values cross as the language's variable tables hand them over: a read is a
// shallow copy (texts, pictures and BLOBs share the variable's handle), a
// store takes over the stored value's handles and leaves what the variable
// held to the caller, who fetched it first. Two things are not shared: a
// pointer's record, which the module keeps in its big-endian layout, comes
// as the language's record in a handle the read keeps until the next one,
// and an array's element data, in the module's layout, is not handed over
// (an array reads with its count and selected element and no storage, and
// an array value is not stored).
#pragma once

#include "language/core/LangValue.h"
#include "platform/MacTypes.h"

namespace language::module {

// Set by the database opening when it installs the module host; compiled
// variables exist only while it is set.
UInt8& CompiledModuleLoaded();

// The model address of a variable, or 0. Scope 1 is process, 2
// interprocess; area is the process area meant (0: none).
UInt32 FindCompiledVariable(UInt8 scope, ConstStr255Param name, UInt32 area);

// Reads a variable: true when found. Not found: value undefined (5, with 5
// at its kind), mark and counter 0. The outputs may be null.
bool ReadCompiledVariable(UInt8 scope, ConstStr255Param name, UInt32 area, LangValue* value,
                          UInt8* mark, UInt32* counter);

// Stores into the variable at address and keeps its change prefix; value,
// mark and counter may be null.
void WriteCompiledVariable(UInt32 address, const LangValue* value, bool force, const UInt8* mark,
                           const UInt32* counter);

// Finds and writes (force set): true when found.
bool StoreCompiledVariable(UInt8 scope, ConstStr255Param name, UInt32 area, const LangValue* value,
                           const UInt8* mark, const UInt32* counter);

// Finds, converts the value into the variable's type and writes: true when
// found; *stored (when given) is 1 when the value converted and was stored.
bool StoreCompiledVariableConverted(UInt8 scope, ConstStr255Param name, UInt32 area,
                                    const LangValue* value, bool allowBooleans, bool force,
                                    const UInt8* mark, const UInt32* counter, UInt8* stored);

// Asks process n's compiled code to stop (the abort flag of its area);
// numbers outside the process table, ended processes and processes without
// an area are left alone.
void AbortCompiledProcess(SInt16 n);

}  // namespace language::module
