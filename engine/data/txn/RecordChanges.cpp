#include "engine/data/txn/RecordChanges.h"

#include "engine/data/TableGlobals.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/rat/RecordAddressTable.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordHooks.h"
#include "engine/data/records/RecordStore.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"

namespace {

const TableStructure* StructureOf(SInt16 table) {
  return table >= 1 && table <= DataTableCount() ? OpenTableStructures().Structure(table) : nullptr;
}

// The image decoded for the index upkeep into *b. A damaged image is left
// null (it has no keys to know), but any other failure (memory short) is
// answered: the keys would then disagree with the records.
OSErr Decode(const TableStructure& s, const std::vector<UInt8>& image, RecordBuffer** b) {
  const OSErr err = DecodeRecordImage(s, image.data(), SInt32(image.size()), b);
  if (err != noErr) *b = nullptr;
  return err == kErrDamagedRecord ? OSErr(noErr) : err;
}

// The stored image of record n decoded into *b, as Decode answers; a record
// that cannot be read is answered too, before anything changes.
OSErr DecodeStored(const TableStructure& s, SInt16 table, SInt32 n, RecordBuffer** b) {
  *b = nullptr;
  std::vector<UInt8> old;
  if (const OSErr err = ReadStoredRecordImage(table, n, old)) return err;
  return Decode(s, old, b);
}

}  // namespace

OSErr PutRecordImageAt(SInt16 table, SInt32 n, const std::vector<UInt8>& image, bool keepIndexes) {
  const TableStructure* s = StructureOf(table);
  if (!s) return kErrTableOutOfRange;
  if (n < 0 || n >= kMaxRecordNumbers) return kErrRecordNumberOutOfRange;
  keepIndexes = keepIndexes && HasIndexUpkeep();
  RecordSlot slot;
  OSErr err = n < RecordSlotCount(table) ? GetRecordSlot(table, n, &slot) : OSErr(noErr);
  if (err) return err;
  RecordBuffer* after = nullptr;
  if (keepIndexes) {
    if (OSErr decoded = Decode(*s, image, &after)) return decoded;
  }
  EngineStep step;  // joins the caller's step, or commits the record alone
  if (slot.address > 0) {
    RecordBuffer* before = nullptr;
    if (keepIndexes) {
      if (OSErr decoded = DecodeStored(*s, table, n, &before)) {
        DisposeRecordBuffer(after);
        return decoded;
      }
    }
    err = WriteStoredRecord(table, n, image, slot);
    if (!err && keepIndexes) err = KeepIndexes(table, n, before, after);
    DisposeRecordBuffer(before);
  } else {
    const SInt32 live = CountTableRecords(table);
    err = TakeGivenRecordNumber(table, n);
    if (!err) err = WriteStoredRecord(table, n, image, RecordSlot{});
    if (!err && live >= 0) err = AdjustTableRecordCount(table, 1);
    if (!err && keepIndexes) err = KeepIndexes(table, n, nullptr, after);
  }
  DisposeRecordBuffer(after);
  return err;
}

OSErr RemoveRecordAt(SInt16 table, SInt32 n, bool keepIndexes) {
  const TableStructure* s = StructureOf(table);
  if (!s) return kErrTableOutOfRange;
  if (n < 0 || n >= RecordSlotCount(table)) return noErr;
  RecordSlot slot;
  if (OSErr err = GetRecordSlot(table, n, &slot)) return err;
  if (slot.address <= 0) return noErr;
  EngineStep step;
  // The keys go with the record or stay with it.
  IndexChangeScope keys;
  if (keepIndexes && HasIndexUpkeep()) {
    RecordBuffer* before = nullptr;
    if (OSErr decoded = DecodeStored(*s, table, n, &before)) return decoded;
    OSErr err = KeepIndexes(table, n, before, nullptr);
    DisposeRecordBuffer(before);
    if (err) return err;
  }
  if (OSErr err = DeleteStoredRecord(table, n)) return err;
  keys.Keep();
  return noErr;
}
