// Loading the table structures of the open structure.
#include "engine/structure/TableStructureLoading.h"

#include <cstring>
#include <utility>

#include "engine/data/base/EngineErrorHooks.h"
#include "engine/structure/PseudoResources.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace {

// The kind of error message shown for a table structure that cannot load.
constexpr SInt16 kTableStructureErrorKind = 3;

// Stays raised until a caller lowers it through OpeningAbortMark(); a later successful load does
// not clear it.
bool gOpeningAborted = false;

// Called only by the two public loaders. LoadAt returns plain errors, so a failure several
// subtables down still shows one message.
OSErr Fail(OSErr err) {
  ShowEngineErrorMessage(kTableStructureErrorKind, err);
  gOpeningAborted = true;
  return err;
}

// A copy of a structure resource's bytes; null with *err set when missing.
bool ReadResource(ResType type, SInt16 id, std::vector<UInt8>* out, OSErr* err) {
  Handle h = GetPseudoResource(type, id, false);
  // A null handle with no recorded error answers resNotFound, so a missing resource cannot pass as
  // success.
  if (h == nullptr) {
    *err = PseudoResError() != noErr ? PseudoResError() : OSErr(resNotFound);
    return false;
  }
  const Size size = GetHandleSize(h);
  // The bytes are copied, so later edits to the loaded table or form list leave the resource
  // itself unchanged.
  out->assign(reinterpret_cast<const UInt8*>(*h), reinterpret_cast<const UInt8*>(*h) + size);
  return true;
}

// Form list entries whose 120-byte block was never set get it cleared and marked set.
[[nodiscard]] OSErr PrepareFormList(std::vector<UInt8>& list) {
  // The head must be present before the count in it is read.
  if (list.size() < size_t(kFormListHeadSize)) return kErrDamagedTableStructure;
  const SInt32 count = SInt16(platform::ReadBE16(list.data()));
  if (count < 0 ||
      SInt64(kFormListHeadSize) + SInt64(count) * kFormListEntrySize > SInt64(list.size()))
    return kErrDamagedTableStructure;
  for (SInt32 i = 0; i < count; ++i) {
    UInt8* block =
        list.data() + kFormListHeadSize + SInt64(i) * kFormListEntrySize + kFormListEntryBlock;
    // A non-zero first word means the block is in use and keeps its contents. Otherwise the whole
    // block is cleared first and the mark written last, because the clearing would wipe it.
    if (platform::ReadBE16(block) == 0) {
      std::memset(block, 0, kFormListEntryBlockSize);
      platform::WriteBE16(block, 1);
    }
  }
  return noErr;
}

// Builds one table and, by recursion, its subtables. *out is assigned only at the very end, so a
// failure at any step frees the partial tree and hands nothing to the caller.
[[nodiscard]] OSErr LoadAt(std::unique_ptr<TableStructure>* out, SInt16 id, bool converted,
                           SInt32 tableCount, SInt32 depth) {
  // The depth is checked before anything is read, which is what ends a chain of subtable ids that
  // leads back to itself.
  if (depth > kMaxSubtableDepth) return kErrDamagedTableStructure;
  std::vector<UInt8> bytes;
  OSErr err = noErr;
  if (!ReadResource('FIQ7', id, &bytes, &err)) return err;
  // Validation comes before the structure is built, since the form list id, field count and
  // descriptors used below are all taken from these bytes.
  err = ValidateTableStructure(bytes.data(), SInt64(bytes.size()), tableCount);
  if (err != noErr) return err;
  auto table = std::make_unique<TableStructure>(std::move(bytes));
  table->resourceId = id;
  table->SetTableNumber(0);
  if (!ReadResource('TFQ7', table->FormListId(), &table->formList, &err)) return err;
  const SInt16 count = table->FieldCount();
  for (SInt16 n = 1; n <= count; ++n) {
    FieldDescriptor f = table->Field(n);
    if (f.IsSubtable()) {
      std::unique_ptr<TableStructure> sub;
      err = LoadAt(&sub, f.SubtableId(), converted, tableCount, depth + 1);
      if (err != noErr) return err;
      table->SetSubtable(n, std::move(sub));
    } else if (converted && f.Type() != kFieldPicture) {
      // Keeps one old bit and sets another: 0x8001 becomes 0x4000, and 0xBFFF becomes 0x6000.
      f.SetOptionWord(UInt16((f.OptionWord() & kFieldOption2000) | kFieldOption4000));
    }
  }
  err = PrepareFormList(table->formList);
  if (err != noErr) return err;
  *out = std::move(table);
  return noErr;
}

void ClearTargets(TableStructure& table, SInt32 depth) {
  if (depth > kMaxSubtableDepth) return;
  for (SInt16 n = 1; n <= table.FieldCount(); ++n) {
    FieldDescriptor f = table.Field(n);
    // A subtable field stores its resource id where other fields keep their flags, so clearing a
    // bit there would change the id.
    if (f.IsSubtable()) {
      if (TableStructure* sub = table.Subtable(n)) ClearTargets(*sub, depth + 1);
    } else {
      f.SetFlags2(UInt8(f.Flags2() & ~kFieldRelationTarget));
    }
  }
}

// The walk goes down through table and its subtables, but a relation names a top-level table by
// number, so the whole list is passed along.
void MarkTargets(TableStructureList& tables, TableStructure& table, SInt32 depth) {
  if (depth > kMaxSubtableDepth) return;
  for (SInt16 n = 1; n <= table.FieldCount(); ++n) {
    FieldDescriptor f = table.Field(n);
    if (f.IsSubtable()) {
      if (TableStructure* sub = table.Subtable(n)) MarkTargets(tables, *sub, depth + 1);
      continue;
    }
    // Zero in either number means the field has no relation.
    if (f.RelatedTable() == 0 || f.RelatedField() == 0) continue;
    TableStructure* at = tables.Structure(f.RelatedTable());
    const SInt16 steps = f.PathCount();
    // Each step names a subtable field to enter. Table 3 with path {3} and related field 1 leads
    // to field 1 of the subtable held by table 3's field 3. A step that finds no subtable gives
    // null and the relation is skipped.
    for (SInt16 i = 0; at != nullptr && i < steps && i < kMaxRelationPathSteps; ++i)
      at = at->Subtable(f.PathStep(i));
    if (at == nullptr || f.RelatedField() > at->FieldCount()) continue;
    FieldDescriptor target = at->Field(f.RelatedField());
    if (target.IsSubtable()) continue;
    target.SetFlags2(UInt8(target.Flags2() | kFieldRelationTarget));
    // A target whose first flag byte is 0x08 ends as 0x40.
    if (f.Flags2() & kFieldRelationOption)
      target.SetFlags(UInt8((target.Flags() | kFieldTargetOptionA) & ~kFieldTargetOptionB));
  }
}

}  // namespace

bool& OpeningAbortMark() { return gOpeningAborted; }

OSErr LoadTableStructure(std::unique_ptr<TableStructure>* out, SInt16 id,
                         bool convertedTypedStructure, SInt32 tableCount) {
  out->reset();
  const OSErr err = LoadAt(out, id, convertedTypedStructure, tableCount, 0);
  if (err != noErr) {
    out->reset();
    return Fail(err);
  }
  return noErr;
}

OSErr LoadTableStructures(bool convertedTypedStructure) {
  TableStructureList& tables = OpenTableStructures();
  tables.Clear();
  std::vector<UInt8> prefs, names;
  OSErr err = noErr;
  if (!ReadResource('PRQ7', 0, &prefs, &err)) return Fail(err);
  const SInt32 count = TableListCount(prefs.data(), SInt64(prefs.size()));
  if (count < 0) return Fail(kErrDamagedTableStructure);
  // Names are optional: without them the tables still load, each with an empty name.
  if (!ReadResource('WNQ7', 0, &names, &err)) names.clear();
  for (SInt32 t = 1; t <= count; ++t) {
    const SInt16 id =
        SInt16(platform::ReadBE16(prefs.data() + TableListEntryOffset(t) + kTleStructureId));
    std::unique_ptr<TableStructure> table;
    err = LoadTableStructure(&table, id, convertedTypedStructure, count);
    // LoadTableStructure has already reported the error, so calling Fail here would show it twice.
    // The tables loaded so far are dropped, leaving no half-filled list.
    if (err != noErr) {
      tables.Clear();
      return err;
    }
    const SInt16 added =
        tables.Append(std::move(table), TableNameAt(names.data(), SInt64(names.size()), t));
    tables.Record(added)->invisible =
        TableListEntryInvisible(prefs.data(), SInt64(prefs.size()), t) ? 1 : 0;
    // TableListCount has checked that every entry lies within the image.
    tables.Record(added)->secondFlag = prefs[size_t(TableListEntryOffset(t) + kTleSecondFlag)];
  }
  // Relations may point to tables later in the list, so this waits until every table is loaded.
  PrepareTableStructures(tables);
  return noErr;
}

void PrepareTableStructures(TableStructureList& tables) {
  // All clearing must finish before any marking starts. In a single loop, clearing table 2 would
  // erase a mark that table 1's relation had just set on it.
  for (SInt16 t = 1; t <= tables.Count(); ++t)
    if (TableStructure* s = tables.Structure(t)) ClearTargets(*s, 0);
  for (SInt16 t = 1; t <= tables.Count(); ++t)
    if (TableStructure* s = tables.Structure(t)) MarkTargets(tables, *s, 0);
}
