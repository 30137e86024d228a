/*
 * Keeps a snapshot of each table a validation touches and writes it back when the validation
 * fails. NoteSlot and NoteNextNumber must run before the change they cover; both note the table
 * first, so Restore has the slot count from before that change. Restore ends by emptying the
 * snapshot.
 */
#include "engine/data/txn/ValidationUndo.h"

#include "engine/data/DataAllocation.h"
#include "engine/data/DataFile.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/rat/RecordCache.h"
#include "engine/data/records/RecordStore.h"
#include "platform/Log.h"

void ValidationUndo::NoteTable(SInt16 table) {
  // Only the first call for a table counts: a later one would capture values the validation has
  // already changed.
  if (tables_.count(table)) return;
  Table& t = tables_[table];
  t.slots = RecordSlotCount(table);
  t.chainHead = GetDeletedRecordChainHead(table);
  if (const TableDescriptor* d = GetTableDescriptor(table)) t.descriptor = *d;
  order_.push_back(table);
}

OSErr ValidationUndo::NoteSlot(SInt16 table, SInt32 n) {
  NoteTable(table);
  Table& t = tables_[table];
  if (n < 0 || n >= t.slots) return noErr;
  for (const auto& [number, slot] : t.before)
    if (number == n) return noErr;
  RecordSlot slot;
  if (OSErr err = GetRecordSlot(table, n, &slot)) return err;
  t.before.emplace_back(n, slot);
  return noErr;
}

OSErr ValidationUndo::NoteNextNumber(SInt16 table) {
  NoteTable(table);
  const SInt32 head = GetDeletedRecordChainHead(table);
  // A head outside this range names no deleted record to reuse, so there is no slot to note.
  return head >= 0 && head < kEndOfDeletedChain ? NoteSlot(table, head) : OSErr(noErr);
}

void ValidationUndo::Restore() {
  for (auto table = order_.rbegin(); table != order_.rend(); ++table) {
    Table& t = tables_[*table];
    // Blanks the slots added since the note: with 10 noted and 13 now, numbers 12, 11 and 10.
    for (SInt32 n = RecordSlotCount(*table) - 1; n >= t.slots; --n)
      PutBackRecordSlot(*table, n, RecordSlot{});
    for (auto it = t.before.rbegin(); it != t.before.rend(); ++it)
      PutBackRecordSlot(*table, it->first, it->second);
    IgnoreError(SetRecordSlotCount(*table, t.slots),
                "undoing a failed validation: its failure is what the caller hears");
    IgnoreError(SetDeletedRecordChainHead(*table, t.chainHead),
                "undoing a failed validation: its failure is what the caller hears");
    if (TableDescriptor* d = GetTableDescriptor(*table)) *d = t.descriptor;
    MarkDataTableHeaderDirty(*table);
  }
  tables_.clear();
  order_.clear();
}
