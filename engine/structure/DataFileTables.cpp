// The tables of the data file kept in step with the structure.
#include "engine/structure/DataFileTables.h"

#include <cstring>
#include <utility>
#include <vector>

#include "engine/data/DataAllocation.h"
#include "engine/data/DataFile.h"
#include "engine/data/TableGlobals.h"
#include "engine/data/base/ByteSwap.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/Reindexing.h"
#include "engine/structure/TableStructureList.h"
#include "engine/structure/TableStructureLoading.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Memory.h"

namespace {

constexpr SInt32 kThSortOrder = 12;
// The byte-order template of the data file header.
constexpr SInt16 kHeaderTemplate = 44;
constexpr OSErr kErrNoSuchTable = 4001;
// The deepest path an index header can hold: +34 to +43.
constexpr SInt32 kMaxIndexPathDepth = (kIndexHeaderSize - kIhPath) / 2;

SInt32 IndexHeaderCount() { return SInt32(DataFile().indexHeaders.size()) / kIndexHeaderSize; }

const UInt8* IndexHeader(SInt32 i) {
  return DataFile().indexHeaders.data() + SInt64(i - 1) * kIndexHeaderSize;
}

SInt16 Word(const UInt8* p, SInt32 offset) { return SInt16(platform::ReadBE16(p + offset)); }

void Detach(TableStructure& table, SInt32 depth) {
  if (depth > kMaxSubtableDepth) return;
  for (SInt16 n = 1; n <= table.FieldCount(); ++n) {
    FieldDescriptor f = table.Field(n);
    if (f.IsSubtable()) {
      if (TableStructure* sub = table.Subtable(n)) Detach(*sub, depth + 1);
    } else if (f.IsIndexed()) {
      // Every indexed field starts missing, whatever its stored number says:
      // one that no header claims below is built.
      f.SetFlags(UInt8(f.Flags() | kFieldIndexMissing));
      f.SetIndexNumber(-1);
    }
  }
}

// The field an index header names through its table and path; false when it names none.
bool HeaderField(const UInt8* h, TableStructure** owner, SInt16* field) {
  TableStructureList& tables = OpenTableStructures();
  const SInt16 table = Word(h, kIhTable);
  TableStructure* top = tables.Structure(table);
  if (top == nullptr) return false;
  const SInt32 depth = Word(h, kIhDepth);
  if (depth < 0 || depth > kMaxIndexPathDepth) return false;
  std::vector<SInt16> path;
  path.push_back(Word(h, kIhField));
  for (SInt32 i = 0; i < depth; ++i) path.push_back(Word(h, kIhPath + 2 * i));
  return FieldAtPath(*top, path.data(), SInt32(path.size()), owner, field);
}

OSErr Finish(OSErr err) {
  LastFileError() = err;
  return err;
}

// Notes a long of the 64-byte header, in the file's byte order, as a change
// of the running step. Only that field is noted: the state word beside it
// belongs to the cache flush.
[[nodiscard]] OSErr NoteHeaderLong(SInt32 offset) {
  UInt8 stored[kDataFileHeaderSize];
  std::memcpy(stored, DataFile().header, sizeof stored);
  if (!DataFile().nativeOrder)
    if (OSErr err = SwapToFileOrder(kHeaderTemplate, stored, 1, nullptr, kDataFileHeaderSize))
      return err;
  NoteDataFileChange(MakeDataAddress(1, 0), offset, stored + offset, 4);
  return noErr;
}

// Adds one table header as part of the running step: its zeroed address
// index block, the grown table header block in new space, the header's
// pointer to it and the allocation bitmaps all commit with the step, and the
// old block is freed only then. Nothing is written before the commit, so a
// crash leaves the old tables or the new ones, never a header pointing at
// space the bitmap calls free.
[[nodiscard]] OSErr AddTableHeaderInStep() {
  const SInt32 oldCount = DataTableCount();
  const SInt32 oldSize = kTableHeaderHeadSize + kTableHeaderEntrySize * oldCount;
  const SInt32 newSize = oldSize + kTableHeaderEntrySize;

  const SInt32 block = AllocateDataFileSpaceGrow(kRecordAddressIndexBlockSize);
  if (block == kNoDataAddress) return dskFulErr;
  const SInt32 newBlock = AllocateDataFileSpaceGrow(newSize);
  if (newBlock == kNoDataAddress) {
    IgnoreError(FreeDataFileSpace(block, kRecordAddressIndexBlockSize),
                "nothing points at the new block yet; the caller hears the failure");
    return dskFulErr;
  }
  // The whole block is written as zeros: an index block with stale bytes
  // would hand out record addresses that were never written.
  std::vector<UInt8> zeros(kRecordAddressIndexBlockSize, 0);
  NoteDataFileChange(block, 0, zeros.data(), SInt32(zeros.size()));

  std::vector<UInt8> grown = DataFile().tableHeaders;
  grown.resize(size_t(newSize), 0);
  UInt8* entry = grown.data() + oldSize;
  std::memset(entry, 0, kTableHeaderEntrySize);
  platform::WriteBE32(entry + kTblAddressIndexBlock, UInt32(block));
  platform::WriteBE32(entry + kTblDeletedChainHead, UInt32(kEndOfDeletedChain));
  platform::WriteBE16(grown.data(), UInt16(oldCount + 1));
  const SInt32 oldBlock = SInt32(platform::ReadBE32(DataFile().header + kHdrTableHeaders));
  SetDataFileHeaderLong(kHdrTableHeaders, newBlock);
  if (OSErr err = NoteHeaderLong(kHdrTableHeaders)) {
    SetDataFileHeaderLong(kHdrTableHeaders, oldBlock);
    IgnoreError(FreeDataFileSpace(newBlock, newSize),
                "nothing points at the new block yet; the caller hears the failure");
    IgnoreError(FreeDataFileSpace(block, kRecordAddressIndexBlockSize),
                "nothing points at the new block yet; the caller hears the failure");
    return err;
  }
  ReplaceDataFileTableHeaders(std::move(grown));
  MarkDataTableHeadersChanged();
  if (oldBlock != kNoDataAddress) FreeDataFileSpaceAtCommit(oldBlock, oldSize);
  GrowTableDescriptors();
  return noErr;
}

// Changes to the data file's tables need a file they can be written to.
OSErr CheckWritable() {
  if (!DataFile().open) return paramErr;
  if (DataFile().segments.empty() || DataFile().segments[0].readOnly) return wrPermErr;
  return noErr;
}

}  // namespace

OSErr AddTableHeader() {
  if (OSErr err = CheckWritable()) return Finish(err);
  {
    EngineStep step;
    if (OSErr err = AddTableHeaderInStep()) return Finish(err);
  }
  return Finish(WaitForDurableCommit(RunningProcessLastCommit()));
}

void RematchIndexes(bool deleteOrphans, bool rebuildAll) {
  TableStructureList& tables = OpenTableStructures();
  const SInt32 count = IndexHeaderCount();
  std::vector<UInt8> marked(size_t(count + 8) / 8, 0);
  auto mark = [&](SInt32 i) { marked[size_t(i / 8)] |= UInt8(1 << (i % 8)); };
  auto isMarked = [&](SInt32 i) { return (marked[size_t(i / 8)] >> (i % 8)) & 1; };

  for (SInt16 t = 1; t <= tables.Count(); ++t)
    if (TableStructure* s = tables.Structure(t)) Detach(*s, 0);

  for (SInt32 i = 1; i <= count; ++i) {
    const UInt8* h = IndexHeader(i);
    if (h[kIhKind] == kIndexKindWithoutField) {
      mark(i);
      continue;
    }
    if (rebuildAll) continue;
    TableStructure* owner = nullptr;
    SInt16 n = 0;
    if (!HeaderField(h, &owner, &n)) continue;
    FieldDescriptor f = owner->Field(n);
    if (f.IsSubtable() || f.Type() != h[kIhKind] || !f.IsIndexed()) continue;
    if (f.IndexNumber() != -1) continue;  // a second header for one field
    f.SetFlags(UInt8(f.Flags() & ~kFieldIndexMissing));
    f.SetIndexNumber(SInt16(i));
    mark(i);
  }

  IndexServices& services = StructureIndexServices();
  if (deleteOrphans)
    for (SInt32 i = 1; i <= count; ++i)
      if (!isMarked(i) && services.queueIndexDeletion) services.queueIndexDeletion(i);

  for (SInt16 t = 1; t <= tables.Count(); ++t) {
    if (TableStructure* s = tables.Structure(t)) {
      std::vector<SInt16> path;
      QueueMissingIndexBuilds(t, *s, &path);
    }
  }
  LastFileError() = noErr;
  OpeningAbortMark() = false;
}

OSErr MatchDataFileToStructure(bool rebuildAll) {
  OSErr err = CheckWritable();
  if (err != noErr) return Finish(err);
  {
    // Every table added and the sort order commit as one step.
    EngineStep step;
    while (err == noErr && DataTableCount() < OpenTableStructures().Count())
      err = AddTableHeaderInStep();
    if (err == noErr) {
      RematchIndexes(true, rebuildAll);
      SetDataFileTableHeadWord(kThSortOrder, SInt16(StructureIndexServices().currentSortOrder()));
      MarkDataTableHeadersChanged();
    }
  }
  const OSErr durable = WaitForDurableCommit(RunningProcessLastCommit());
  return Finish(err != noErr ? err : durable);
}

TableCreationServices& StructureTableCreationServices() {
  static TableCreationServices services;
  return services;
}

std::unique_ptr<TableStructure> NewTableStructure(const Rect& box, SInt16 tableNumber) {
  auto t = std::make_unique<TableStructure>(std::vector<UInt8>(kNewTableStructureSize, 0));
  t->SetBox(box);
  t->SetTableNumber(tableNumber);
  t->formList.assign(kNewFormListSize, 0);
  return t;
}

namespace {

// Grows a structure resource to `size` bytes (zero-filled), creating it when
// missing; answers its handle or null with the error in *err.
Handle GrownResource(ResType type, SInt16 id, Size size, OSErr* err) {
  Handle h = GetPseudoResource(type, id, false);
  if (h == nullptr) {
    h = NewHandleClear(size);
    if (h == nullptr) {
      *err = memFullErr;
      return nullptr;
    }
    AddPseudoResource(h, type, id);
    if ((*err = PseudoResError()) != noErr) {
      DisposeHandle(h);
      return nullptr;
    }
    return h;
  }
  const Size old = GetHandleSize(h);
  if (old < size) {
    SetHandleSize(h, size);
    if ((*err = MemError()) != noErr) return nullptr;
    std::memset(*h + old, 0, size_t(size - old));
  }
  *err = noErr;
  return h;
}

}  // namespace

OSErr CreateTable(const Rect* givenBox, NewTableInfo* out) {
  TableStructureList& tables = OpenTableStructures();
  TableCreationServices& services = StructureTableCreationServices();
  const SInt16 n = SInt16(tables.Count() + 1);
  if (n > kMaxTables) return kErrNoSuchTable;
  // The structure editor's line height: the server has no editor to measure
  // one, so a new table's box takes the editor's standard.
  constexpr SInt16 kLineHeight = 13;
  Rect box{20, 30, SInt16(22 + 9 * kLineHeight), 90};
  if (givenBox != nullptr && givenBox->bottom > givenBox->top && givenBox->right > givenBox->left)
    box = *givenBox;
  const std::string name = (services.defaultNamePrefix() + std::to_string(n)).substr(0, 31);

  std::unique_ptr<TableStructure> table = NewTableStructure(box, n);
  OSErr err = noErr;
  const SInt16 formListId = AddPseudoResourceUnderNewId('TFQ7', table->formList, &err);
  if (formListId == 0) return err;
  table->SetFormListId(formListId);
  const SInt16 structureId = AddPseudoResourceUnderNewId('FIQ7', table->StoredBytes(), &err);
  if (structureId == 0) {
    RemovePseudoResourceById('TFQ7', formListId, true);
    return err;
  }
  table->resourceId = structureId;

  Handle prefs =
      GrownResource('PRQ7', 0, kStructurePrefsHeaderSize + kTableListEntrySize * n, &err);
  Handle names = prefs ? GrownResource('WNQ7', 0, kTableNameSize * n, &err) : nullptr;
  if (names == nullptr) {
    RemovePseudoResourceById('FIQ7', structureId, true);
    RemovePseudoResourceById('TFQ7', formListId, true);
    return err;
  }
  UInt8* entry = reinterpret_cast<UInt8*>(*prefs) + TableListEntryOffset(n);
  std::memset(entry + 2, 0, kTableListEntrySize - 2);
  platform::WriteBE16(entry + kTleStructureId, UInt16(structureId));
  platform::WriteBE16(entry + kTleOwnerGroup, UInt16(services.defaultOwnerGroup()));
  platform::WriteBE16(*prefs + kPrTableCount, UInt16(n));
  UInt8* slot = reinterpret_cast<UInt8*>(*names) + kTableNameSize * (n - 1);
  std::memset(slot, 0, kTableNameSize);
  slot[0] = UInt8(name.size());
  std::memcpy(slot + 1, name.data(), name.size());
  ChangedPseudoResource(prefs);
  ChangedPseudoResource(names);
  UpdatePseudoResFile(CurPseudoResFile());
  if ((err = PseudoResError()) != noErr) return err;

  if (out != nullptr) {
    out->table = n;
    out->structureId = structureId;
    out->formListId = formListId;
    out->name = name;
    out->visibleLines = SInt16((box.bottom - box.top - kLineHeight - 2) / kLineHeight);
  }
  tables.Append(std::move(table), name);
  services.tableAdded(n);
  return noErr;
}
