// The stream form of the code-location descriptors, which the break list
// saves with every breakpoint: numbers only, the names are found again from
// them when the list is read.
#include <cstring>

#include "debugger/ACodeDesc.h"
#include "debugger/DebuggerHooks.h"
#include "framework/system/VStreamVIT.h"

namespace debugger {
namespace {

// The longest subtable path a table reference may carry.
constexpr SInt16 kMaxReferencePath = 5;

// Number 0 stands for no reference. A null reference gives it, and so does a missing hook, so a
// save without the hook keeps no table at all.
SInt16 TableNumberOf(const void* tableRef) {
  auto table = CurrentDebuggerHooks().tableOfReference;
  return tableRef && table ? table(tableRef) : 0;
}

// A table reference: its table number, and when there is one the field
// number and the subtable path (a table's own structure has neither).
SInt32 PutTableRef(VStreamVIT* stream, const void* tableRef) {
  // The reference takes one word or three. Table 2 is written as 2, 0, 0, while no table is a
  // single 0 with nothing after it, and GetTableRef stops at the same point.
  const SInt16 table = TableNumberOf(tableRef);
  SInt32 err = stream->PutWord(&table);
  if (err != 0 || table == 0) return err;
  const SInt16 zero = 0;
  if ((err = stream->PutWord(&zero)) != 0) return err;
  return stream->PutWord(&zero);
}

// A number outside the open tables reads as no reference; a path longer
// than any the structure can have fails the read.
SInt32 GetTableRef(VStreamVIT* stream, const void** tableRef) {
  *tableRef = nullptr;
  SInt16 table = 0;
  SInt32 err = stream->GetWord(&table);
  if (err != 0 || table == 0) return err;
  SInt16 field = 0;
  SInt16 pathLength = 0;
  if ((err = stream->GetWord(&field)) != 0) return err;
  if ((err = stream->GetWord(&pathLength)) != 0) return err;
  // The length is checked before the loop trusts it as a count: 5 is accepted, while 6 or -1 ends
  // the read with -1 and *tableRef still null.
  if (pathLength < 0 || pathLength > kMaxReferencePath) return -1;
  // The steps are read and dropped. They must still leave the stream, because the caller's next
  // field, such as a form id, starts right behind them.
  for (SInt16 i = 0; i < pathLength; ++i) {
    SInt16 step = 0;
    if ((err = stream->GetWord(&step)) != 0) return err;
  }
  // The table number alone rebuilds the reference; the field number and path play no part. A null
  // result is not an error, so the descriptor still loads without a table.
  auto reference = CurrentDebuggerHooks().tableReference;
  *tableRef = reference ? reference(table) : nullptr;
  return 0;
}

}  // namespace

// The base part comes first in each descriptor's record: code id, then kind. WriteCodeDesc has
// already put the kind in front, so project method 31 becomes the words 1, 31, 1.
SInt32 ACodeDesc::SaveToStreamVIT(VStreamVIT* stream) {
  SInt32 err = stream->PutWord(&codeId_);
  if (err != 0) return err;
  const SInt16 kind = SInt16(kind_);
  return stream->PutWord(&kind);
}

SInt32 ACodeDesc::LoadFromStreamVIT(VStreamVIT* stream, OSType) {
  SInt32 err = stream->GetWord(&codeId_);
  if (err != 0) return err;
  SInt16 kind = 0;
  err = stream->GetWord(&kind);
  // The member takes the stored kind only after a successful read; codeId_ has already been
  // replaced by then, even if this second read fails.
  if (err == 0) kind_ = kind;
  return err;
}

SInt32 AProcDesc::LoadFromStreamVIT(VStreamVIT* stream, OSType tag) {
  // Names are not in the stream, so the old name and the resolved flag are dropped before reading.
  // A later resolve then looks the name up from the code id just loaded.
  resolved_ = 0;
  name_[0] = 0;
  return ACodeDesc::LoadFromStreamVIT(stream, tag);
}

SInt32 ALayoutDesc::SaveToStreamVIT(VStreamVIT* stream) {
  SInt32 err = ACodeDesc::SaveToStreamVIT(stream);
  // Each step runs only while err is 0, so the first failure is the one returned.
  // LoadFromStreamVIT must read the fields in this same order, as nothing in the record marks
  // them.
  if (err == 0) err = PutTableRef(stream, tableRef_);
  if (err == 0) err = stream->PutWord(&formId_);
  return err;
}

SInt32 ALayoutDesc::LoadFromStreamVIT(VStreamVIT* stream, OSType tag) {
  resolved_ = 0;
  formName_[0] = 0;
  SInt32 err = ACodeDesc::LoadFromStreamVIT(stream, tag);
  if (err == 0) err = GetTableRef(stream, &tableRef_);
  // The form id follows even when the table number was 0, so it is read whether or not a reference
  // came out.
  if (err == 0) err = stream->GetWord(&formId_);
  return err;
}

SInt32 AScriptDynaDesc::SaveToStreamVIT(VStreamVIT* stream) {
  SInt32 err = ACodeDesc::SaveToStreamVIT(stream);
  if (err == 0) err = PutTableRef(stream, tableRef_);
  if (err == 0) err = stream->PutWord(&formId_);
  if (err == 0) err = stream->PutPString(objectName_);
  return err;
}

SInt32 AScriptDynaDesc::LoadFromStreamVIT(VStreamVIT* stream, OSType tag) {
  resolved_ = 0;
  formName_[0] = 0;
  SInt32 err = ACodeDesc::LoadFromStreamVIT(stream, tag);
  if (err == 0) err = GetTableRef(stream, &tableRef_);
  if (err == 0) err = stream->GetWord(&formId_);
  if (err == 0) {
    // The whole name leaves the stream; what is kept is cut to 63.
    Str255 name = {0};
    err = stream->GetPString(name, 255);
    // A stored length of 200 becomes 63 here, and the copy then fills bytes 1 to 63 behind the
    // length byte. With a length of 0 nothing is copied and the name is empty.
    objectName_[0] = name[0] > 63 ? 63 : name[0];
    std::memcpy(objectName_ + 1, name + 1, objectName_[0]);
  }
  return err;
}

SInt32 AFileFormulaDesc::SaveToStreamVIT(VStreamVIT* stream) {
  SInt32 err = ACodeDesc::SaveToStreamVIT(stream);
  return err == 0 ? PutTableRef(stream, tableRef_) : err;
}

SInt32 AFileFormulaDesc::LoadFromStreamVIT(VStreamVIT* stream, OSType tag) {
  SInt32 err = ACodeDesc::LoadFromStreamVIT(stream, tag);
  return err == 0 ? GetTableRef(stream, &tableRef_) : err;
}

SInt32 ATriggerDesc::SaveToStreamVIT(VStreamVIT* stream) {
  SInt32 err = ACodeDesc::SaveToStreamVIT(stream);
  return err == 0 ? PutTableRef(stream, tableRef_) : err;
}

SInt32 ATriggerDesc::LoadFromStreamVIT(VStreamVIT* stream, OSType tag) {
  SInt32 err = ACodeDesc::LoadFromStreamVIT(stream, tag);
  return err == 0 ? GetTableRef(stream, &tableRef_) : err;
}

SInt32 ADBProcDesc::SaveToStreamVIT(VStreamVIT* stream) {
  SInt32 err = ACodeDesc::SaveToStreamVIT(stream);
  return err == 0 ? stream->PutWord(&index_) : err;
}

SInt32 ADBProcDesc::LoadFromStreamVIT(VStreamVIT* stream, OSType tag) {
  SInt32 err = ACodeDesc::LoadFromStreamVIT(stream, tag);
  return err == 0 ? stream->GetWord(&index_) : err;
}

// Without the structure's hooks (no database) the code id attached by the
// interpreter stands.
bool ADBProcDesc::ResolveIds() {
  auto id = CurrentDebuggerHooks().databaseMethodCodeId;
  // The range is tested before the hook, so an index of 0 or 11 clears the code id even when no
  // hook is installed.
  if (index_ < 1 || index_ > 10)
    SetCodeId(0);
  else if (id)
    SetCodeId(id(index_));
  return true;
}

bool ATriggerDesc::ResolveIds() {
  auto id = CurrentDebuggerHooks().tableMethodCodeId;
  // A trigger without a table gets code id 0, and the hook is not called with a null reference.
  // With no hook the present id is kept.
  if (id) SetCodeId(tableRef_ ? id(tableRef_) : SInt16(0));
  return true;
}

// Makes an empty descriptor of the right class, with null references or index 0, for
// LoadFromStreamVIT to fill. Null means that the kind has no stream form.
std::unique_ptr<ACodeDesc> NewCodeDescOfKind(SInt32 kind) {
  switch (kind) {
    case kProcDescKind: {
      std::unique_ptr<AProcDesc> d(new AProcDesc);
      return d;
    }
    case kScriptDynaDescKind:
      return std::unique_ptr<ACodeDesc>(new AScriptDynaDesc(nullptr, nullptr));
    case kLayoutDescKind: return std::unique_ptr<ACodeDesc>(new ALayoutDesc(nullptr));
    case kFileFormulaDescKind: return std::make_unique<AFileFormulaDesc>(nullptr);
    case kDBProcDescKind: return std::make_unique<ADBProcDesc>(0);
    case kTriggerDescKind: return std::make_unique<ATriggerDesc>(nullptr);
    default: return nullptr;
  }
}

SInt32 WriteCodeDesc(VStreamVIT* stream, ACodeDesc* descriptor) {
  // The kind goes first because ReadCodeDesc must choose the class before it can call that class's
  // load.
  const SInt16 kind = SInt16(descriptor->Kind());
  const SInt32 err = stream->PutWord(&kind);
  return err == 0 ? descriptor->SaveToStreamVIT(stream) : err;
}

SInt32 ReadCodeDesc(VStreamVIT* stream, std::unique_ptr<ACodeDesc>* out) {
  out->reset();
  SInt16 kind = 0;
  SInt32 err = stream->GetWord(&kind);
  if (err != 0) return err;
  std::unique_ptr<ACodeDesc> descriptor = NewCodeDescOfKind(kind);
  // An unknown kind counts as success with a null result, so callers must test the pointer as well
  // as the error. Nothing beyond the kind word has been consumed.
  if (!descriptor) return 0;
  err = descriptor->LoadFromStreamVIT(stream, 0);
  // Ownership passes on only after a complete load, so a record that breaks off leaves the caller
  // with null and not with a half-filled descriptor.
  if (err == 0) *out = std::move(descriptor);
  return err;
}

}  // namespace debugger
