// Variables by scope and name: the entry points through which the
// interpreter, the commands and the debugger read and write variables.
//
// Scopes are 0 local (the running method's table, or the table of a given
// run found by its call number in the process's call chain), 1 process (the
// running process's table) and 2 interprocess (the one program-wide table).
// Any other scope names no table.
//
// The interprocess table is shared by every process without a lock: no
// operation here yields, so each runs to its end before another process can
// touch the table.
//
// A provider is a form dialog's context, which keeps tables of its own; the
// form layer answers for it through VariableHooks. Without one (nil) the
// process's tables are used.
#pragma once

#include "debugger/ATaskSwitcher.h"
#include "language/core/LangValue.h"
#include "language/core/VQ7Variables.h"
#include "platform/MacTypes.h"
#include "platform/ProcessGlobals.h"

enum VariableScope : UInt8 {
  kLocalScope = 0,
  kProcessScope = 1,
  kInterprocessScope = 2,
};

// A form context (forms/runtime/ui's VFormContext, passed as its VObject
// pointer) that names the tables of its variables; owned by the form layer.
struct VariableProvider;
namespace shell {
class taskuser;
}

// What variable access needs of the call chain and of variable providers (form contexts).
// app/LanguageServices.cpp installs findRunLocals, app/FormsRuntimeServices.cpp the provider
// members. Empty: no run's locals are found, and no provider answers.
struct VariableHooks {
  // The local table of the run with this call number in the running
  // process's call chain, or nil when the chain holds no such run. Filled by
  // the call chain's owner.
  VQ7Variables* (*findRunLocals)(SInt32 callNumber) = nullptr;
  // The table a provider names for a scope, or nil.
  VQ7Variables* (*providerTable)(VariableProvider* provider, UInt8 scope) = nullptr;
  // The provider's own variable read: true when it answered (the value and
  // the type-locked and mark results are then its own).
  bool (*providerGet)(VariableProvider* provider, UInt8 scope, ConstStr255Param name,
                      LangValue* value, UInt8* typeLocked, UInt8* mark, UInt32* counter) = nullptr;
};
VariableHooks& VariableAccessHooks();

// Program-wide state of the variable layer.
struct VariableAccessState {
  VQ7Variables* interprocess = nullptr;
  // The inverse of the structure's strict language option: an element index
  // on a variable that is not an array then reads the renamed variable
  // without an error, and a scalar may replace a whole row of a
  // two-dimensional array. Set when a database opens; 0 for a new one.
  UInt8 lenientLanguageFlag = 0;
  // Set around a store whose caller has already released the variable's old
  // contents: a store that then fails leaves the variable undefined rather
  // than referring to freed handles.
  UInt8 oldContentsReleased = 0;
};
VariableAccessState& VariableAccess();
inline UInt8& LenientLanguageFlag() { return VariableAccess().lenientLanguageFlag; }

// Left by every GetVariableByName: the entry's type-locked bit, 1 when a
// local variable's run cannot be found. Per process.
inline UInt8& TypeLockedFlag() { return platform::gProcessGlobals.typeLockedFlag; }
// The running process's OK value, stored into the variable OK by SetOKVariable.
inline SInt32& ProcessOKValue() { return platform::gProcessGlobals.okValue; }

// The running method's local table (nil outside a method run).
VQ7Variables* LocalVariableTable();
void SetLocalVariableTable(VQ7Variables* table);
// The running process's table: the save area's pointer, taken from the
// process record's table the first time it is asked for.
VQ7Variables* ProcessVariableTable();
void SetProcessVariableTable(VQ7Variables* table);
// The program-wide table.
VQ7Variables* InterprocessVariableTable();

// Lends another process's variable table to the running process for a scope
// (the swap the task switcher makes, written once there).
using LentProcessVariables = debugger::ProcessVariableSwap;

// What the shell's process and start-up slots install: a new table (one
// reference) as the shell keeps it, and its release.
void* NewProcessVariableTable();
void ReleaseProcessVariableTable(void* table);
void CreateInterprocessVariables();
void ReleaseInterprocessVariables();

// The table for a scope: the provider's, else local, process or
// interprocess; nil for any other scope.
VQ7Variables* GetVariableTable(VariableProvider* provider, UInt8 scope);

// Out arguments other than value may be nil. The value is a shallow copy.
bool GetTypedVariable(VariableProvider* provider, UInt8 scope, ConstStr255Param name,
                      LangValue* value, UInt8* typeLocked, UInt8* mark, UInt32* counter);
bool SetTypedVariable(VariableProvider* provider, UInt8 scope, ConstStr255Param name,
                      const LangValue* value, const UInt8* mark, const UInt32* counter);
bool SetVariableConverted(VariableProvider* provider, UInt8 scope, ConstStr255Param name,
                          const LangValue* value, bool allowBooleans, bool force, const UInt8* mark,
                          const UInt32* counter);

// Reads a variable; a local one of another run through its call number (0:
// the running method's). Sets TypeLockedFlag. A run not in the chain reads
// undefined and type-locked.
void GetVariableByName(UInt8 scope, ConstStr255Param name, LangValue* value, SInt32 callNumber);
// Writes a variable the same way; the table takes over the value's handles.
// When the run cannot be found the value is disposed instead.
void SetVariableByName(UInt8 scope, ConstStr255Param name, LangValue* value, SInt32 callNumber);

// Copies a form object's variable name (32 bytes) into out. Names naming
// compiled variables are not produced on this platform.
void ResolveObjectVariableName(ConstStr255Param name, StringPtr out, bool interprocess);

// Stores the process's OK value into the process variable OK, and n into
// ERROR, keeping a longint or 8-byte integer type, else as a real.
void SetOKVariable();
void SetErrorVariable(SInt32 n);

// Puts the layer's program-wide state back as at start-up (releases the
// interprocess table).
void ResetVariableAccessForTests();
