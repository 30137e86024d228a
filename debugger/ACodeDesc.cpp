/*
 * Fills in the names and code ids of code descriptors and turns them into display text. Whatever
 * lies outside a descriptor, such as the project method table, the tables and their forms, is
 * reached through the one shared DebuggerHooks object, and each hook is tested before it is
 * called. A display name is built in two stages: ResolveIds brings the stored name up to date,
 * then the parts are joined as std::string and cut once, on the way into the caller's Pascal
 * string. A successful resolution is remembered in resolved_ and not repeated, while a failed one
 * is tried again at the next call.
 */
#include "debugger/ACodeDesc.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "debugger/DebuggerHooks.h"
#include "framework/system/PStrings.h"
#include "framework/system/StringLists.h"

namespace debugger {
namespace {

// The length byte becomes 2 and two characters follow, so the buffer needs at least 3 bytes.
void SetUnknownName(StringPtr name) {
  name[0] = UInt8(std::strlen(kUnknownCodeName));
  std::memcpy(name + 1, kUnknownCodeName, name[0]);
}

// The target must hold limit + 1 bytes. With a limit of 31, a name of 40 characters is stored as
// length 31 plus 31 characters, which exactly fills a Str31.
void CopyNameCut(StringPtr to, ConstStr255Param from, UInt8 limit) {
  to[0] = std::min(from[0], limit);
  std::memcpy(to + 1, from + 1, to[0]);
}
void CopyName31(StringPtr to, ConstStr255Param from) { CopyNameCut(to, from, 31); }

std::string Text(ConstStr255Param s) {
  return std::string(reinterpret_cast<const char*>(s) + 1, s[0]);
}

std::string ListItem(SInt16 list, SInt16 item) {
  Str255 s = {0};
  GetIndStringText(s, list, item);
  return Text(s);
}
std::string Separator() { return ListItem(kDisplayWordsList, kNameSeparatorItem); }

// The name into the caller's buffer, cut to size - 1 characters.
void PutDisplayName(const std::string& name, StringPtr text, SInt32 size) {
  if (size < 1) return;
  // The cap of 256 keeps the length within one byte. A size of 32 leaves room for 31 characters, a
  // size of 1000 for 255, and a size of 1 writes only a zero length.
  const size_t room = size_t(std::min<SInt32>(size, 256) - 1);
  text[0] = UInt8(std::min(name.size(), room));
  std::memcpy(text + 1, name.data(), text[0]);
}

// Gives 0 when there is no reference or no hook; the two helpers below take 0 as no table.
SInt16 TableOf(const void* tableRef) {
  auto table = CurrentDebuggerHooks().tableOfReference;
  return tableRef && table ? table(tableRef) : 0;
}

// Empty without a table or a hook, so a caller's text then begins with whatever it appends next.
std::string BracketedTableName(SInt16 table) {
  auto name = CurrentDebuggerHooks().bracketedTableName;
  Str255 s = {0};
  if (table > 0 && name) name(table, s);
  return Text(s);
}

// The form's name by its id in the table's form list; false when not found.
bool FormNameById(SInt16 table, SInt16 formId, StringPtr name) {
  auto form = CurrentDebuggerHooks().formNameById;
  // Emptied before the tests, because callers pass uninitialised buffers and the lookup may never
  // be reached.
  name[0] = 0;
  return table > 0 && formId != 0 && form && form(table, formId, name);
}

}  // namespace

void GetDisplayWord(StringPtr out, SInt16 item, SInt16 capacity) {
  if (!out) return;
  Str255 text = {0};
  GetIndStringText(text, kDisplayWordsList, item);
  CopyPString(text, out, capacity);
}

// One object for the whole program, built at the first call and handed out by reference so that
// hooks can be installed in it.
DebuggerHooks& CurrentDebuggerHooks() {
  static DebuggerHooks hooks;
  return hooks;
}

// Neither argument can be const, since resolving may change both. Two project methods made from
// different names both keep code id 0 and so compare as the same.
bool ACodeDesc::IsSame(ACodeDesc& other) {
  // Resolution may fill in a code id read by number only; its answer does
  // not matter for the comparison.
  ResolveIds();
  other.ResolveIds();
  return kind_ == other.kind_ && codeId_ == other.codeId_;
}

bool ACodeDesc::BeginDisplayName(StringPtr text, SInt32 size, bool skipAvailabilityCheck) {
  // Cleared before resolving, so that a failure leaves an empty string and not the caller's old
  // text.
  if (size >= 1) text[0] = 0;
  // Every code object counts as available: no module manager withholds one
  // on this platform, so the check has nothing to ask.
  (void)skipAvailabilityCheck;
  return ResolveIds();
}

// Takes the code id as it stands, without resolving first.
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
  // Without the hook resolved_ stays 0, so the search can still succeed once one is installed.
  if (!method) return false;
  // The first entry of the method table whose code id is ours names us.
  Str255 name = {0};
  SInt16 id = 0;
  // The table's end shows as a false return. The test index > 0 also stops the loop should the
  // 16-bit index wrap from 32767 to a negative number.
  for (SInt16 index = 1; index > 0 && method(index, &id, name); ++index) {
    if (id == CodeId()) {
      CopyName31(name_, name);
      resolved_ = 1;
      return true;
    }
  }
  return false;
}

void AProcDesc::GetDisplayName(StringPtr text, SInt32 size, bool skipAvailabilityCheck) {
  if (BeginDisplayName(text, size, skipAvailabilityCheck)) PutDisplayName(Text(name_), text, size);
}

std::unique_ptr<ACodeDesc> AProcDesc::Clone() const {
  // The default constructor is private, out of reach of std::make_unique, hence the plain new.
  std::unique_ptr<AProcDesc> copy(new AProcDesc);
  copy->CopyNumbersFrom(*this);
  // An unresolved copy gets no name and looks it up itself from the copied code id.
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

// The stored name changes only on success. Once resolved, a new id from SetFormId no longer alters
// the name.
bool ALayoutDesc::ResolveIds() {
  if (resolved_) return true;
  Str255 name;
  if (!FormNameById(TableOf(tableRef_), formId_, name)) return false;
  CopyName31(formName_, name);
  resolved_ = 1;
  return true;
}

void ALayoutDesc::GetDisplayName(StringPtr text, SInt32 size, bool skipAvailabilityCheck) {
  if (!BeginDisplayName(text, size, skipAvailabilityCheck)) return;
  PutDisplayName(BracketedTableName(TableOf(tableRef_)) + Separator() + Text(formName_), text,
                 size);
}

std::unique_ptr<ACodeDesc> ALayoutDesc::Clone() const {
  std::unique_ptr<ALayoutDesc> copy(new ALayoutDesc(tableRef_));
  copy->CopyNumbersFrom(*this);
  copy->formId_ = formId_;
  if (resolved_) CopyName31(copy->formName_, formName_);
  copy->resolved_ = resolved_;
  return copy;
}

// The form handle is not used: the form id stays 0, and the display name empty, until SetFormId
// gives an id that can be found.
AScriptDynaDesc::AScriptDynaDesc(const void* tableRef, Handle, const void* object)
    : AScriptDynaDesc(tableRef, object) {}

AScriptDynaDesc::AScriptDynaDesc(const void* tableRef, SInt16 formIndex, const void* object)
    : AScriptDynaDesc(tableRef, object) {
  (void)formIndex;
  SetUnknownName(formName_);
  resolved_ = 1;
}

void AScriptDynaDesc::SetObjectName(ConstStr255Param name) { CopyNameCut(objectName_, name, 62); }

bool AScriptDynaDesc::ResolveIds() {
  if (resolved_) return true;
  Str255 name;
  if (!FormNameById(TableOf(tableRef_), formId_, name)) return false;
  // Cut one character shorter than in ALayoutDesc: a form name of 31 characters loses its last one
  // here.
  CopyNameCut(formName_, name, 30);
  resolved_ = 1;
  return true;
}

void AScriptDynaDesc::GetDisplayName(StringPtr text, SInt32 size, bool skipAvailabilityCheck) {
  // The descriptor's own form must resolve even when the text below is built from the origin form.
  if (!BeginDisplayName(text, size, skipAvailabilityCheck)) return;
  const std::string object = Separator() + Text(objectName_);
  if (originTable_ == 0) {
    PutDisplayName(BracketedTableName(TableOf(tableRef_)) + Separator() + Text(formName_) + object,
                   text, size);
    return;
  }
  // An object that comes from another form is named by that form.
  std::string name = BracketedTableName(originTable_);
  Str255 form;
  // When the origin form is not found, the text stops at the table's name and the object is left
  // out as well.
  if (FormNameById(originTable_, originFormId_, form)) name += Separator() + Text(form) + object;
  PutDisplayName(name, text, size);
}

std::unique_ptr<ACodeDesc> AScriptDynaDesc::Clone() const {
  std::unique_ptr<AScriptDynaDesc> copy(new AScriptDynaDesc(tableRef_, object_));
  copy->CopyNumbersFrom(*this);
  copy->formId_ = formId_;
  if (resolved_) CopyName31(copy->formName_, formName_);
  // Copies the length byte and the characters: 6 bytes for a name of 5.
  std::memcpy(copy->objectName_, objectName_, size_t(objectName_[0]) + 1);
  copy->resolved_ = resolved_;
  return copy;
}

AFileFormulaDesc::AFileFormulaDesc(const void* tableRef)
    : ACodeDesc(kFileFormulaDescKind), tableRef_(tableRef) {
  auto id = CurrentDebuggerHooks().tableMethodCodeId;
  // The code id is fetched once, here. The class keeps the base's ResolveIds, which looks nothing
  // up.
  if (tableRef && id) SetCodeId(id(tableRef));
}

void AFileFormulaDesc::GetDisplayName(StringPtr text, SInt32 size, bool skipAvailabilityCheck) {
  if (BeginDisplayName(text, size, skipAvailabilityCheck))
    PutDisplayName(BracketedTableName(TableOf(tableRef_)), text, size);
}

std::unique_ptr<ACodeDesc> AFileFormulaDesc::Clone() const {
  auto copy = std::make_unique<AFileFormulaDesc>(tableRef_);
  // The constructor has just asked the hook for a code id; this overwrites it with the source's,
  // so the copy matches its source even if the hook now answers differently.
  copy->CopyNumbersFrom(*this);
  return copy;
}

void ATriggerDesc::GetDisplayName(StringPtr text, SInt32 size, bool skipAvailabilityCheck) {
  if (BeginDisplayName(text, size, skipAvailabilityCheck))
    PutDisplayName(
        ListItem(kDisplayWordsList, kTriggerNameItem) + BracketedTableName(TableOf(tableRef_)),
        text, size);
}

std::unique_ptr<ACodeDesc> ATriggerDesc::Clone() const {
  auto copy = std::make_unique<ATriggerDesc>(tableRef_);
  copy->CopyNumbersFrom(*this);
  return copy;
}

// Named by its place alone: nothing to resolve, nothing to check.
void ADBProcDesc::GetDisplayName(StringPtr text, SInt32 size, bool) {
  // Item numbers run one ahead of the index: method 1 is item 2 and method 10 is item 11.
  PutDisplayName(ListItem(kDatabaseMethodNamesList, SInt16(index_ + 1)), text, size);
}

std::unique_ptr<ACodeDesc> ADBProcDesc::Clone() const {
  auto copy = std::make_unique<ADBProcDesc>(index_);
  copy->CopyNumbersFrom(*this);
  return copy;
}

// The opaque value plays no part in the text, so callbacks with different values read alike.
void AExternalCallBackDesc::GetDisplayName(StringPtr text, SInt32 size, bool) {
  PutDisplayName(ListItem(kDisplayWordsList, kCallbackNameItem), text, size);
}

std::unique_ptr<ACodeDesc> AExternalCallBackDesc::Clone() const {
  auto copy = std::make_unique<AExternalCallBackDesc>(value_);
  copy->CopyNumbersFrom(*this);
  return copy;
}

void AExpressionDesc::GetDisplayName(StringPtr text, SInt32 size, bool) {
  // Uses the same word as a plug-in callback; only Kind tells the two apart.
  PutDisplayName(ListItem(kDisplayWordsList, kCallbackNameItem), text, size);
}

std::unique_ptr<ACodeDesc> AExpressionDesc::Clone() const {
  auto copy = std::make_unique<AExpressionDesc>(value_);
  copy->CopyNumbersFrom(*this);
  return copy;
}

}  // namespace debugger
