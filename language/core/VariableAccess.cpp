// Variables by scope and name, the tables each scope names, and the system
// variables OK and ERROR.
#include "language/core/VariableAccess.h"

#include "framework/system/PStrings.h"
#include "language/core/ValueNumbers.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace {

const UInt8 kOKName[] = "\x02OK";
const UInt8 kErrorName[] =
    "\x05"
    "ERROR";

// The typed-value half of SetOKVariable and SetErrorVariable.
void StoreNumberVariable(ConstStr255Param name, SInt32 number) {
  LangValue v;
  // A missing variable reads undefined, which becomes a real.
  GetTypedVariable(nullptr, kProcessScope, name, &v, nullptr, nullptr, nullptr);
  // Anything but a longint or 8-byte integer becomes a real: what it owned
  // goes, and a store that then fails must not leave the variable holding it.
  const bool replaced = v.type != kLongintType && v.type != kInt64Type;
  if (replaced) DisposeValue(&v);
  StoreLongintInValue(number, &v);
  VariableAccess().oldContentsReleased = replaced ? 1 : 0;
  if (!SetTypedVariable(nullptr, kProcessScope, name, &v, nullptr, nullptr)) DisposeValue(&v);
  VariableAccess().oldContentsReleased = 0;
}

}  // namespace

VariableHooks& VariableAccessHooks() {
  static VariableHooks hooks;
  return hooks;
}

VariableAccessState& VariableAccess() {
  static VariableAccessState state;
  return state;
}

VQ7Variables* LocalVariableTable() {
  return static_cast<VQ7Variables*>(platform::gProcessGlobals.variableTable);
}
void SetLocalVariableTable(VQ7Variables* table) { platform::gProcessGlobals.variableTable = table; }

VQ7Variables* ProcessVariableTable() {
  void*& slot = platform::gProcessGlobals.processVariables;
  if (slot == nullptr)
    if (shell::taskuser* ctx = shell::CurrentProcessRecord()) slot = ctx->variables;
  return static_cast<VQ7Variables*>(slot);
}
void SetProcessVariableTable(VQ7Variables* table) {
  platform::gProcessGlobals.processVariables = table;
}

VQ7Variables* InterprocessVariableTable() { return VariableAccess().interprocess; }

void* NewProcessVariableTable() { return new VQ7Variables; }

void ReleaseProcessVariableTable(void* table) {
  if (!table) return;
  if (platform::gProcessGlobals.processVariables == table)
    platform::gProcessGlobals.processVariables = nullptr;
  static_cast<VQ7Variables*>(table)->Release();
}

void CreateInterprocessVariables() {
  if (!VariableAccess().interprocess) VariableAccess().interprocess = new VQ7Variables;
}

void ReleaseInterprocessVariables() {
  if (VQ7Variables* t = VariableAccess().interprocess) t->Release();
  VariableAccess().interprocess = nullptr;
}

VQ7Variables* GetVariableTable(VariableProvider* provider, UInt8 scope) {
  if (provider) {
    auto& table = VariableAccessHooks().providerTable;
    return table ? table(provider, scope) : nullptr;
  }
  switch (scope) {
    case kLocalScope: return LocalVariableTable();
    case kProcessScope: return ProcessVariableTable();
    case kInterprocessScope: return InterprocessVariableTable();
    default: return nullptr;
  }
}

bool GetTypedVariable(VariableProvider* provider, UInt8 scope, ConstStr255Param name,
                      LangValue* value, UInt8* typeLocked, UInt8* mark, UInt32* counter) {
  if (provider) {
    auto& get = VariableAccessHooks().providerGet;
    if (get && get(provider, scope, name, value, typeLocked, mark, counter)) return true;
  }
  *value = LangValue{};
  if (mark) *mark = 0;
  if (typeLocked) *typeLocked = 0;
  if (name[0] == 0) return false;
  VQ7Variables* table = GetVariableTable(provider, scope);
  return table && table->GetValue(name, value, typeLocked, mark, counter);
}

bool SetTypedVariable(VariableProvider* provider, UInt8 scope, ConstStr255Param name,
                      const LangValue* value, const UInt8* mark, const UInt32* counter) {
  if (name[0] == 0) return false;
  VQ7Variables* table = GetVariableTable(provider, scope);
  return table && table->SetValue(name, value, mark, counter);
}

bool SetVariableConverted(VariableProvider* provider, UInt8 scope, ConstStr255Param name,
                          const LangValue* value, bool allowBooleans, bool force, const UInt8* mark,
                          const UInt32* counter) {
  if (name[0] == 0) return false;
  VQ7Variables* table = GetVariableTable(provider, scope);
  return table && table->SetValueConverted(name, value, allowBooleans, force, mark, counter);
}

namespace {

// The table of a local variable of another run: true with *table the run's
// table (nil when the chain has no such run); false when the running method's
// own tables serve.
bool RunLocals(UInt8 scope, SInt32 callNumber, VQ7Variables** table) {
  if (scope != kLocalScope || callNumber == 0 || shell::CurrentProcessRecord() == nullptr)
    return false;
  auto& find = VariableAccessHooks().findRunLocals;
  *table = find ? find(callNumber) : nullptr;
  return true;
}

}  // namespace

void GetVariableByName(UInt8 scope, ConstStr255Param name, LangValue* value, SInt32 callNumber) {
  if (name[0] == 0) {
    *value = LangValue{};
    TypeLockedFlag() = 0;
    return;
  }
  UInt8 locked = 0;
  VQ7Variables* runTable = nullptr;
  if (!RunLocals(scope, callNumber, &runTable)) {
    GetTypedVariable(nullptr, scope, name, value, &locked, nullptr, nullptr);
  } else if (runTable) {
    runTable->GetValue(name, value, &locked, nullptr, nullptr);
  } else {
    *value = LangValue{};
    locked = 1;
  }
  TypeLockedFlag() = locked;
}

void SetVariableByName(UInt8 scope, ConstStr255Param name, LangValue* value, SInt32 callNumber) {
  if (name[0] == 0) {
    TypeLockedFlag() = 0;
    return;
  }
  // The table takes over the value's handles; a store that failed (reported
  // by the table) or found no run leaves nobody owning them but us.
  VQ7Variables* runTable = nullptr;
  bool stored = false;
  if (!RunLocals(scope, callNumber, &runTable))
    stored = SetTypedVariable(nullptr, scope, name, value, nullptr, nullptr);
  else if (runTable)
    stored = runTable->SetValue(name, value, nullptr, nullptr);
  if (!stored) DisposeValue(value);
}

void ResolveObjectVariableName(ConstStr255Param name, StringPtr out, bool interprocess) {
  (void)interprocess;  // only compiled variables are looked up by scope
  CopyPString(name, out, kMaxVariableNameLength + 1);
}

void SetOKVariable() { StoreNumberVariable(kOKName, ProcessOKValue()); }

void SetErrorVariable(SInt32 n) { StoreNumberVariable(kErrorName, n); }

void ResetVariableAccessForTests() {
  ReleaseInterprocessVariables();
  VariableAccess() = VariableAccessState{};
  VariableAccessHooks() = VariableHooks{};
}
