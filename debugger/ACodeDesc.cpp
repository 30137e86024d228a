#include "debugger/ACodeDesc.h"

#include <cstring>

#include "debugger/DebuggerHooks.h"

namespace debugger {
namespace {

void SetUnknownName(StringPtr name) {
  name[0] = UInt8(std::strlen(kUnknownCodeName));
  std::memcpy(name + 1, kUnknownCodeName, name[0]);
}

void CopyName31(StringPtr to, ConstStr255Param from) {
  to[0] = from[0] > 31 ? 31 : from[0];
  std::memcpy(to + 1, from + 1, to[0]);
}

}  // namespace

DebuggerHooks& CurrentDebuggerHooks() {
  static DebuggerHooks hooks;
  return hooks;
}

bool ACodeDesc::IsSame(ACodeDesc& other) {
  // Resolution may fill in a code id read by number only; its answer does
  // not matter for the comparison.
  ResolveIds();
  other.ResolveIds();
  return kind_ == other.kind_ && codeId_ == other.codeId_;
}

void ACodeDesc::LoadCode() {
  auto load = CurrentDebuggerHooks().loadCode;
  codeHandle_ = load ? load(codeId_) : nullptr;
}

AProcDesc::AProcDesc(SInt16 index, bool byId) : ACodeDesc(kProcDescKind) {
  if (byId) {
    SetCodeId(index);
    return;
  }
  resolved_ = 1;
  auto method = CurrentDebuggerHooks().projectMethod;
  SInt16 id = 0;
  Str255 name = {0};
  if (index > 0 && method && method(index, &id, name)) {
    SetCodeId(id);
    CopyName31(name_, name);
  } else {
    SetUnknownName(name_);
  }
}

AProcDesc::AProcDesc(ConstStr255Param name) : ACodeDesc(kProcDescKind), resolved_(1) {
  CopyName31(name_, name);
}

bool AProcDesc::ResolveIds() {
  if (resolved_) return true;
  auto method = CurrentDebuggerHooks().projectMethod;
  if (!method) return false;
  // The first entry of the method table whose code id is ours names us.
  Str255 name = {0};
  SInt16 id = 0;
  for (SInt16 index = 1; index > 0 && method(index, &id, name); ++index) {
    if (id == CodeId()) {
      CopyName31(name_, name);
      resolved_ = 1;
      return true;
    }
  }
  return false;
}

std::unique_ptr<ACodeDesc> AProcDesc::Clone() const {
  std::unique_ptr<AProcDesc> copy(new AProcDesc);
  copy->CopyNumbersFrom(*this);
  if (resolved_) CopyName31(copy->name_, name_);
  copy->resolved_ = resolved_;
  return copy;
}

ALayoutDesc::ALayoutDesc(const void* tableRef, Handle) : ALayoutDesc(tableRef) {
  // The form id comes from the break list's registered form handles, which
  // register none yet: id 0, unresolved, no name.
}

ALayoutDesc::ALayoutDesc(const void* tableRef, SInt16 formIndex) : ALayoutDesc(tableRef) {
  // The table's form list is not reachable from here: every index names
  // "??" until it is.
  (void)formIndex;
  SetUnknownName(formName_);
  resolved_ = 1;
}

std::unique_ptr<ACodeDesc> ALayoutDesc::Clone() const {
  std::unique_ptr<ALayoutDesc> copy(new ALayoutDesc(tableRef_));
  copy->CopyNumbersFrom(*this);
  copy->formId_ = formId_;
  if (resolved_) CopyName31(copy->formName_, formName_);
  copy->resolved_ = resolved_;
  return copy;
}

AScriptDynaDesc::AScriptDynaDesc(const void* tableRef, Handle, const void* object)
    : AScriptDynaDesc(tableRef, object) {}

AScriptDynaDesc::AScriptDynaDesc(const void* tableRef, SInt16 formIndex, const void* object)
    : AScriptDynaDesc(tableRef, object) {
  (void)formIndex;
  SetUnknownName(formName_);
  resolved_ = 1;
}

std::unique_ptr<ACodeDesc> AScriptDynaDesc::Clone() const {
  std::unique_ptr<AScriptDynaDesc> copy(new AScriptDynaDesc(tableRef_, object_));
  copy->CopyNumbersFrom(*this);
  copy->formId_ = formId_;
  if (resolved_) CopyName31(copy->formName_, formName_);
  copy->resolved_ = resolved_;
  return copy;
}

std::unique_ptr<ACodeDesc> AFileFormulaDesc::Clone() const {
  auto copy = std::make_unique<AFileFormulaDesc>(tableRef_);
  copy->CopyNumbersFrom(*this);
  return copy;
}

std::unique_ptr<ACodeDesc> ATriggerDesc::Clone() const {
  auto copy = std::make_unique<ATriggerDesc>(tableRef_);
  copy->CopyNumbersFrom(*this);
  return copy;
}

std::unique_ptr<ACodeDesc> ADBProcDesc::Clone() const {
  auto copy = std::make_unique<ADBProcDesc>(index_);
  copy->CopyNumbersFrom(*this);
  return copy;
}

std::unique_ptr<ACodeDesc> AExternalCallBackDesc::Clone() const {
  auto copy = std::make_unique<AExternalCallBackDesc>(value_);
  copy->CopyNumbersFrom(*this);
  return copy;
}

std::unique_ptr<ACodeDesc> AExpressionDesc::Clone() const {
  auto copy = std::make_unique<AExpressionDesc>(value_);
  copy->CopyNumbersFrom(*this);
  return copy;
}

}  // namespace debugger
