/*
 * Reads and writes the per-table fields stored in the table header block and keeps, beside it, the
 * state that the file does not store. A stored field is reached through TableEntry and converted
 * with the big-endian helpers, and a write is followed by MarkDataTableHeaderDirty. Descriptors
 * and structure counters are vectors indexed by table - 1. They follow DataTableCount only when
 * ResetTableDescriptors or GrowTableDescriptors runs, so one of these must be called after the
 * number of tables changes.
 */
#include "engine/data/TableGlobals.h"

#include <limits>

#include "engine/data/DataFileIO.h"
#include "engine/data/base/EngineErrors.h"
#include "platform/Endian.h"

StructureChangedFlags gStructureChanged;
std::array<UInt16, kBusyMarkWords> gDataFileBusyMarks{};

using platform::ReadBE16;
using platform::ReadBE32;
using platform::WriteBE32;

namespace {

std::vector<TableDescriptor> gDescriptors;
TableGlobalsHooks gHooks;

// The table's 32-byte entry in the table header block, or null.
UInt8* TableEntry(SInt16 table) { return DataFileTableEntryForUpdate(table); }

}  // namespace

UInt8* DataTableEntry(SInt16 table) { return TableEntry(table); }

SInt32 RecordSlotCount(SInt16 table) {
  const UInt8* e = TableEntry(table);
  return e ? SInt32(ReadBE32(e + kTblRecordSlots)) : 0;
}

OSErr SetRecordSlotCount(SInt16 table, SInt32 slots) {
  UInt8* e = TableEntry(table);
  if (!e) return kErrTableOutOfRange;
  if (slots < 0) return paramErr;
  WriteBE32(e + kTblRecordSlots, UInt32(slots));
  MarkDataTableHeaderDirty(table);
  return noErr;
}

OSErr SetDeletedRecordChainHead(SInt16 table, SInt32 record) {
  UInt8* e = TableEntry(table);
  if (!e) return kErrTableOutOfRange;
  WriteBE32(e + kTblDeletedChainHead, UInt32(record));
  MarkDataTableHeaderDirty(table);
  return noErr;
}

TableDescriptor* GetTableDescriptor(SInt16 table) {
  if (table < 1 || size_t(table) > gDescriptors.size()) return nullptr;
  return &gDescriptors[size_t(table - 1)];
}

OSErr AdjustTableRecordCount(SInt16 table, SInt32 delta) {
  TableDescriptor* d = GetTableDescriptor(table);
  if (!d) return kErrTableOutOfRange;
  // Added in 64 bits, as a 32-bit sum could overflow before the clamps see it: 2147483647 + 1 is
  // 2147483648 here and is cut back to 2147483647.
  SInt64 count = SInt64(d->recordCount) + delta;
  if (count < 0) count = 0;
  if (count > std::numeric_limits<SInt32>::max()) count = std::numeric_limits<SInt32>::max();
  d->recordCount = SInt32(count);
  return noErr;
}

void GrowTableDescriptors() {
  size_t count = size_t(DataTableCount());
  // Growing may move the vector's storage, so a pointer obtained earlier from GetTableDescriptor
  // must not be used afterwards.
  if (gDescriptors.size() < count) gDescriptors.resize(count);
  if (gStructureChanged.tableSequence.size() < count)
    gStructureChanged.tableSequence.resize(count, 0);
}

void ResetTableDescriptors() {
  gDescriptors.assign(size_t(DataTableCount()), TableDescriptor{});
  gStructureChanged.tableSequence.assign(size_t(DataTableCount()), 0);
}

SInt32 GetNextSequenceNumber(SInt16 table) {
  const UInt8* e = TableEntry(table);
  return e ? SInt32(ReadBE32(e + kTblNextSequence)) : 0;
}

SInt32 TakeNextSequenceNumber(SInt16 table, OSErr* err) {
  UInt8* e = TableEntry(table);
  if (err) *err = e ? OSErr(noErr) : OSErr(kErrTableOutOfRange);
  if (!e) return 0;
  SInt32 next = SInt32(ReadBE32(e + kTblNextSequence));
  if (next < std::numeric_limits<SInt32>::max()) WriteBE32(e + kTblNextSequence, UInt32(next + 1));
  MarkDataTableHeaderDirty(table);
  // Runs after the counter has advanced, so a hook that asks for the next number already sees next
  // + 1 (below the largest value).
  if (gHooks.sequenceNumberDrawn) gHooks.sequenceNumberDrawn(table, next);
  return next;
}

bool GiveBackSequenceNumber(SInt16 table, SInt32 number) {
  // Another process that drew after this one has the counter further on;
  // stepping back then would hand its number out twice.
  if (number == std::numeric_limits<SInt32>::max() || GetNextSequenceNumber(table) != number + 1)
    return false;
  // For a table out of range the counter reads as 0, so number -1 passes the test above; the error
  // from this call is what refuses it.
  if (SetNextSequenceNumber(table, number) != noErr) return false;
  NoteStructureChanged(0);
  return true;
}

TableGlobalsHooks& TableHooks() { return gHooks; }

OSErr SetNextSequenceNumber(SInt16 table, SInt32 next) {
  UInt8* e = TableEntry(table);
  if (!e) return kErrTableOutOfRange;
  WriteBE32(e + kTblNextSequence, UInt32(next));
  MarkDataTableHeaderDirty(table);
  return noErr;
}

OSErr GetTableInfo(SInt16 table, TableInfo* info) {
  // On this error *info is left as the caller had it.
  if (!TableEntry(table)) return kErrTableOutOfRange;
  info->sequenceCounter = GetNextSequenceNumber(table);
  info->recordNumbers = RecordSlotCount(table);
  return noErr;
}

void NoteStructureChanged(SInt16 table) {
  gStructureChanged.structureChanged = true;
  gStructureChanged.tablesChanged = true;
  // A table number beyond the counters still raises both flags but is counted nowhere.
  if (table >= 1 && size_t(table) <= gStructureChanged.tableSequence.size())
    ++gStructureChanged.tableSequence[size_t(table - 1)];
}

void ClearDataFileBusyMarks() { gDataFileBusyMarks.fill(0); }
