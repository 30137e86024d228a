/*
 * Keeps named sets of records, one bit per record number, in handles that start with a big-endian
 * header of table, position, bit count and name. Each process has its own list, and list 0 holds
 * the shared sets. Records created inside a transaction have no slot yet, so their bits go to a
 * second record of the same name, the transaction copy, kept per process. The calls that fill,
 * combine, count or use a set treat both parts alike. ApplyTransactionSets moves the copies' bits
 * into the sets under final record numbers, and the dispose calls free what the lists own.
 */
#include "engine/index/sets/NamedSet.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "engine/data/TableGlobals.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/TableState.h"
#include "engine/index/namedsel/NamedSelection.h"
#include "engine/index/namedsel/ObjectNames.h"
#include "engine/index/selection/RecordBitmap.h"
#include "engine/index/selection/Selection.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace {

using List = std::vector<Handle>;

// The lists own their handles. The key is the process number, with 0 for the shared sets.
std::map<SInt16, List>& SetLists() {
  static std::map<SInt16, List> lists;
  return lists;
}
// Bit k of a record in these lists stands for record kFirstTransactionRecord + k.
std::map<SInt16, List>& TransactionLists() {
  static std::map<SInt16, List> lists;
  return lists;
}

std::string NameOf(Handle set) {
  const UInt8* p = reinterpret_cast<const UInt8*>(*set) + kNamedSetName;
  // The stored length is capped at the field size, so a bad length byte cannot make the read run
  // past the name.
  const size_t n = std::min<size_t>(p[0], kMaxObjectNameLength);
  return std::string(reinterpret_cast<const char*>(p + 1), n);
}

std::string Key(ConstStringPtr name, bool* shared) {
  return ObjectNameKey(name, shared, "UserSet");
}

List& ListFor(std::map<SInt16, List>& lists, bool shared) {
  // Indexing makes an empty list when the process has none yet, so the reference is valid even for
  // a mere lookup.
  return lists[shared ? 0 : EngineProcessNumber()];
}

List::iterator FindIn(List& list, const std::string& key) {
  return std::find_if(list.begin(), list.end(), [&](Handle h) { return NameOf(h) == key; });
}

Handle NewSetRecord(const std::string& key) {
  // The cleared block gives a new set table 0, position 0 and no bits; the caller fills in the
  // table.
  Handle h = NewHandleClear(kNamedSetEmptySize);
  if (!h) return nullptr;
  UInt8* p = reinterpret_cast<UInt8*>(*h);
  p[kNamedSetName] = UInt8(key.size());
  std::memcpy(p + kNamedSetName + 1, key.data(), key.size());
  return h;
}

// The pointer goes into a relocatable block, so it holds only until the set is resized or memory
// is allocated. Callers fetch it anew after such a step.
UInt8* Bits(Handle set) { return reinterpret_cast<UInt8*>(*set) + kNamedSetHeadSize; }

// Bits the record holds and claims, below limit.
SInt32 HeldBits(Handle set, SInt32 limit) {
  // Worked in 64 bits because the block size is multiplied by 8. With 16 bytes after the head, a
  // stored count of 100 and a limit of 90 the answer is min(128, 100, 90) = 90. Since the real
  // room counts too, a stored count that is too high does not lead past the block.
  const SInt64 room = (SInt64(GetHandleSize(set)) - kNamedSetHeadSize) * 8;
  return SInt32(std::max<SInt64>(0, std::min<SInt64>({room, NamedSetBitCount(set), limit})));
}

bool TestBit(Handle set, SInt32 bit) {
  // Bits run from the lowest of each byte: bit 10 is byte 1, mask 0x04. The limit 0x7FFFFFFF means
  // none, and a negative or too high bit reads as clear.
  return bit >= 0 && bit < HeldBits(set, 0x7FFFFFFF) && ((Bits(set)[bit >> 3] >> (bit & 7)) & 1);
}

SInt32 CountBits(Handle set, SInt32 limit) {
  const SInt32 bits = HeldBits(set, limit);
  const UInt8* b = Bits(set);
  SInt32 n = 0;
  // Whole bytes are counted at once and the rest bit by bit, so bits past the limit in the last
  // byte stay out. For 20 bits that is bytes 0 and 1, then bits 16 to 19.
  for (SInt32 i = 0; i < bits / 8; ++i) n += __builtin_popcount(b[i]);
  for (SInt32 i = bits & ~7; i < bits; ++i) n += (b[i >> 3] >> (i & 7)) & 1;
  return n;
}

// The set's first `bits` bits (those past what it holds read clear) in a
// buffer as long as a bitmap of `bits` bits. A null set reads all clear.
std::vector<UInt8> HeldBitsCopy(Handle set, SInt32 bits) {
  std::vector<UInt8> out(size_t(BitmapBytesForBits(bits)), 0);
  const size_t n = set ? size_t((HeldBits(set, bits) + 7) >> 3) : 0;
  // A table without records makes an empty buffer, whose data() may be null:
  // memcpy may not be given that, even for no bytes.
  if (n > 0) std::memcpy(out.data(), Bits(set), n);
  return out;
}

// x = x AND y (1), x OR y (2), x AND NOT y (3), byte by byte.
void CombineBits(std::vector<UInt8>* x, const std::vector<UInt8>& y, SInt16 operation) {
  for (size_t i = 0; i < x->size(); ++i)
    (*x)[i] = operation == 1   ? UInt8((*x)[i] & y[i])
              : operation == 2 ? UInt8((*x)[i] | y[i])
                               : UInt8((*x)[i] & ~y[i]);
}

void SetTableAndPosition(Handle set, SInt16 table, SInt32 position) {
  platform::WriteBE16(*set + kNamedSetTable, UInt16(table));
  platform::WriteBE32(*set + kNamedSetPosition, UInt32(position));
}

// Sets or clears one bit, growing the set to hold it (the table's record
// numbers, or the transaction's records for a copy) first.
[[nodiscard]] OSErr PutBit(Handle set, SInt32 bit, bool on, SInt32 growTo) {
  if (bit < 0) return paramErr;
  if (bit >= HeldBits(set, 0x7FFFFFFF)) {
    // A bit past the end is already clear, so removing it needs no growth.
    if (!on) return noErr;
    // Growing to the table's whole range at once saves resizing for each added record. With growTo
    // 150, adding bit 120 to a set of 100 bits makes it 150 long; bit + 1 counts only when growTo
    // is too small.
    if (OSErr err = SizeNamedSet(set, std::max(growTo, bit + 1))) return err;
  }
  if (on)
    Bits(set)[bit >> 3] |= UInt8(1 << (bit & 7));
  else
    Bits(set)[bit >> 3] &= UInt8(~(1 << (bit & 7)));
  return noErr;
}

// Fills a set from a table's selection (transaction records to its copy).
SInt16 FillFromSelection(Handle set, ConstStringPtr name, SInt16 table) {
  const SInt32 slots = RecordSlotCount(table);
  if (OSErr err = SizeNamedSet(set, slots)) return err;
  // Sizing keeps the old bits, so they are cleared before the selection's are set.
  ClearSetBits(set, table);
  std::vector<SInt32> records;
  if (OSErr err = GetSelectionRecords(table, &records)) return err;
  Handle copy = nullptr;
  for (SInt32 r : records) {
    if (r >= kFirstTransactionRecord) {
      // The copy is made only when the first transaction record turns up, so a set without such
      // records gets none.
      if (!copy && !(copy = TransactionSetCopy(name, true))) return memFullErr;
      platform::WriteBE16(*copy + kNamedSetTable, UInt16(table));
      if (OSErr err =
              PutBit(copy, r - kFirstTransactionRecord, true, BitmapBitsForTable(SInt16(-table))))
        return err;
    } else if (r >= 0 && r < slots) {
      Bits(set)[r >> 3] |= UInt8(1 << (r & 7));
    }
  }
  return 0;
}

}  // namespace

SInt32 NamedSetPosition(Handle set) {
  return set ? SInt32(platform::ReadBE32(*set + kNamedSetPosition)) : 0;
}
// A null set gives 0, which is no valid table number, so range checks on the result refuse it.
SInt16 NamedSetTable(Handle set) {
  return set ? SInt16(platform::ReadBE16(*set + kNamedSetTable)) : 0;
}
SInt32 NamedSetBitCount(Handle set) {
  return set ? SInt32(platform::ReadBE32(*set + kNamedSetBitCount)) : 0;
}

// Resizes the record to hold `bits` bits and keeps the bits that still fit. Bytes gained by
// growing are cleared, then whatever lies past the new count, and the count is stored last. A
// negative count is taken as 0, and the block never gets smaller than kNamedSetEmptySize. The
// block may move, so pointers taken from the set before the call are void.
OSErr SizeNamedSet(Handle set, SInt32 bits) {
  if (!set) return nilHandleErr;
  if (bits < 0) bits = 0;
  const SInt32 old = SInt32(GetHandleSize(set));
  const SInt32 size = std::max(kNamedSetEmptySize, kNamedSetHeadSize + BitmapBytesForBits(bits));
  SetHandleSize(set, size);
  if (OSErr err = MemError()) return LastFileError() = err;
  if (size > old) std::memset(*set + old, 0, size_t(size - old));
  // Bits beyond the new count stay clear, so growing again finds them clear.
  UInt8* b = Bits(set);
  const SInt32 bytes = size - kNamedSetHeadSize;
  if ((bits >> 3) < bytes) {
    // For 13 bits, byte 1 keeps its low five bits (mask 0x1F) and clearing goes on from byte 2.
    if (bits & 7) b[bits >> 3] &= UInt8((1u << (bits & 7)) - 1);
    const SInt32 from = (bits + 7) >> 3;
    if (from < bytes) std::memset(b + from, 0, size_t(bytes - from));
  }
  platform::WriteBE32(*set + kNamedSetBitCount, UInt32(bits));
  return noErr;
}

// A negated table number clears a transaction copy, whose length follows the transaction's created
// records. Table, position and bit count stay as they are.
void ClearSetBits(Handle set, SInt16 table) {
  if (!set) return;
  const SInt32 bits = HeldBits(set, BitmapBitsForTable(table));
  std::memset(Bits(set), 0, size_t((bits + 7) >> 3));
}

std::vector<Handle> NamedSetList(SInt16 process) {
  // Uses find, not indexing, so that asking about a process does not give it a list. The vector
  // returned is a copy, but its handles still belong to the lists.
  auto it = SetLists().find(process);
  return it == SetLists().end() ? std::vector<Handle>{} : it->second;
}

Handle FindNamedSet(ConstStringPtr name) {
  bool shared = false;
  const std::string key = Key(name, &shared);
  List& list = ListFor(SetLists(), shared);
  auto it = FindIn(list, key);
  return it == list.end() ? nullptr : *it;
}

Handle FindOrCreateNamedSet(ConstStringPtr name) {
  if (Handle set = FindNamedSet(name)) return set;
  bool shared = false;
  Handle set = NewSetRecord(Key(name, &shared));
  // From here on the list owns the set; the caller must not dispose of it.
  if (set) LinkNamedSet(set);
  return set;
}

// Hands the set over to the list its name belongs to, at the front. Another set of that name is
// disposed of, so handles to it held elsewhere become invalid. A set already in the list is only
// moved to the front.
void LinkNamedSet(Handle set) {
  if (!set) return;
  bool shared = false;
  Str255 name;
  // The stored name goes through Key again, as a Pascal string, because that call also tells
  // whether the set is shared.
  const std::string stored = NameOf(set);
  name[0] = UInt8(stored.size());
  std::memcpy(name + 1, stored.data(), stored.size());
  const std::string key = Key(name, &shared);
  List& list = ListFor(SetLists(), shared);
  auto it = FindIn(list, key);
  if (it != list.end() && *it != set) {
    DisposeHandle(*it);
    list.erase(it);
  } else if (it != list.end()) {
    list.erase(it);
  }
  list.insert(list.begin(), set);
}

void DeleteNamedSet(Handle set) {
  if (!set) return;
  // The handle does not say which process owns it, so each list is searched. It must leave its
  // list before it is disposed of, or later lookups would read a freed block.
  for (auto& [owner, list] : SetLists()) {
    auto it = std::find(list.begin(), list.end(), set);
    if (it != list.end()) list.erase(it);
  }
  DisposeHandle(set);
}

SInt16 ClearNamedSet(ConstStringPtr name) {
  Handle set = FindNamedSet(name);
  if (!set) return kSetErrNoSuchSet;
  DeleteNamedSet(set);
  // The copy is looked up by name, so deleting the set first does no harm. It too leaves its list
  // before it is freed.
  if (Handle copy = TransactionSetCopy(name, false)) {
    for (auto& [owner, list] : TransactionLists())
      list.erase(std::remove(list.begin(), list.end(), copy), list.end());
    DisposeHandle(copy);
  }
  return 0;
}

bool IsRecordInNamedSet(ConstStringPtr name, SInt32 record) {
  Handle set = FindNamedSet(name);
  if (!set) {
    LastFileError() = kSetErrNoSuchSet;
    return false;
  }
  // -1 stands for the table's current record. Without a table state it stays -1, for which TestBit
  // answers false.
  if (record == -1) {
    TableState* state = GetTableState(NamedSetTable(set));
    record = state ? state->currentRecord : -1;
  }
  if (record >= kFirstTransactionRecord) {
    Handle copy = TransactionSetCopy(name, false);
    return copy && TestBit(copy, record - kFirstTransactionRecord);
  }
  return TestBit(set, record);
}

SInt32 CountRecordsInSet(ConstStringPtr name) {
  Handle set = FindNamedSet(name);
  if (!set) return 0;
  const SInt16 table = NamedSetTable(set);
  // Counting stops at the table's slot count, so bits for numbers past the last slot are left out.
  SInt32 n = CountBits(set, RecordSlotCount(table));
  if (Handle copy = TransactionSetCopy(name, false))
    n += CountBits(copy, BitmapBitsForTable(SInt16(-table)));
  return n;
}

SInt16 CreateSetFromSelection(ConstStringPtr name, SInt16 table, SInt32 position) {
  if (table < 1 || table > DataTableCount()) return kErrTableOutOfRange;
  Handle set = FindOrCreateNamedSet(name);
  if (!set) return memFullErr;
  // The fill below only adds bits to a copy, so those from the set's earlier content are cleared
  // first.
  if (Handle copy = TransactionSetCopy(name, false)) ClearSetBits(copy, SInt16(-table));
  SetTableAndPosition(set, table, position);
  return FillFromSelection(set, name, table);
}

SInt16 CreateEmptySet(ConstStringPtr name, SInt16 table) {
  if (table < 1 || table > DataTableCount()) return kErrTableOutOfRange;
  Handle set = FindOrCreateNamedSet(name);
  if (!set) return memFullErr;
  if (OSErr err = SizeNamedSet(set, RecordSlotCount(table))) return err;
  SetTableAndPosition(set, table, 0);
  ClearSetBits(set, table);
  if (Handle copy = TransactionSetCopy(name, false)) ClearSetBits(copy, SInt16(-table));
  return 0;
}

// Adds the table's current record to the set, or takes it out when add is 0. Without a current
// record the one at the selection's position is used, and if there is none either, nothing happens
// and 0 is returned. A set of another table is also left alone without an error.
SInt16 AddRecordToSet(ConstStringPtr name, SInt16 table, SInt16 add) {
  Handle set = FindNamedSet(name);
  if (!set) return kSetErrNoSuchSet;
  if (NamedSetTable(set) != table) return 0;
  TableState* state = GetTableState(table);
  if (!state) return kErrTableOutOfRange;
  SInt32 record = state->currentRecord;
  if (record < 0) record = GetSelectedRecordNumber(state->position, table);
  if (record < 0) return 0;
  if (record >= kFirstTransactionRecord) {
    // Only adding creates the copy. A record to be removed is not in a copy that does not exist,
    // so that case succeeds.
    Handle copy = TransactionSetCopy(name, add != 0);
    if (!copy) return add ? OSErr(memFullErr) : OSErr(0);
    platform::WriteBE16(*copy + kNamedSetTable, UInt16(table));
    return PutBit(copy, record - kFirstTransactionRecord, add != 0,
                  BitmapBitsForTable(SInt16(-table)));
  }
  return PutBit(set, record, add != 0, RecordSlotCount(table));
}

SInt16 UseSetAsSelection(ConstStringPtr name, SInt16* table, SInt32* position, SInt32* count) {
  // Cleared at once, so a caller that sees an error finds table 0; position and count are written
  // on success only.
  if (table) *table = 0;
  Handle set = FindNamedSet(name);
  if (!set) return kSetErrNoSuchSet;
  const SInt16 t = NamedSetTable(set);
  if (t < 1 || t > DataTableCount()) return kErrTableOutOfRange;
  // The bits go through a bitmap sized for the table.
  Handle bitmap = NewHandle(0);
  if (!bitmap) return memFullErr;
  OSErr err = SizeBitmapForTable(bitmap, t);
  if (err == noErr) {
    const SInt32 bits = HeldBits(set, RecordSlotCount(t));
    std::memcpy(*bitmap, Bits(set), size_t((bits + 7) >> 3));
    // The copy above takes whole bytes, so bits past the last one wanted are masked off: for 10
    // bits, byte 1 keeps mask 0x03.
    if (bits & 7) (*bitmap)[bits >> 3] &= char((1u << (bits & 7)) - 1);
    err = SelectionFromBitmap(bitmap, t);
  }
  DisposeHandle(bitmap);
  if (err == noErr) {
    if (Handle copy = TransactionSetCopy(name, false)) {
      const SInt32 bits = HeldBits(copy, BitmapBitsForTable(SInt16(-t)));
      // Transaction records follow the stored ones in ascending order, each stored at the position
      // just past the end.
      for (SInt32 k = 0; k < bits && err == noErr; ++k)
        if (TestBit(copy, k))
          err = AddRecordToSelection(SelectionCount(t), t, kFirstTransactionRecord + k);
    }
  }
  if (err != noErr) return err;
  if (table) *table = t;
  if (position) *position = NamedSetPosition(set);
  if (count) *count = SelectionCount(t);
  return 0;
}

// Combines sets A and B of one table into the result set, which takes over A's table and position.
// Operation 1 keeps the records in both, 2 those in either, and 3 those in A but not in B. The
// sets and the operation are checked before the result is created, so a refused call makes no new
// set.
SInt16 CombineSets(SInt16 operation, ConstStringPtr a, ConstStringPtr b, ConstStringPtr result) {
  Handle setA = FindNamedSet(a);
  Handle setB = FindNamedSet(b);
  if (!setA || !setB) return kSetErrNoSuchSet;
  const SInt16 table = NamedSetTable(setA);
  if (NamedSetTable(setB) != table) return kSetErrSetsOfDifferentTables;
  if (operation < 1 || operation > 3) return paramErr;
  // Work on copies: the result may be A or B itself.
  const SInt32 bits = RecordSlotCount(table);
  std::vector<UInt8> x = HeldBitsCopy(setA, bits);
  CombineBits(&x, HeldBitsCopy(setB, bits), operation);
  Handle out = FindOrCreateNamedSet(result);
  if (!out) return memFullErr;
  if (OSErr err = SizeNamedSet(out, bits)) return err;
  SetTableAndPosition(out, table, NamedSetPosition(setA));
  if (!x.empty()) std::memcpy(Bits(out), x.data(), size_t((bits + 7) >> 3));
  // The transaction copies combine the same way.
  Handle copyA = TransactionSetCopy(a, false), copyB = TransactionSetCopy(b, false);
  // One copy is enough to go this way, since a missing one reads as all clear: with operation 3
  // and no copy for B, all of A's transaction records stay.
  if (copyA || copyB) {
    const SInt32 tbits = BitmapBitsForTable(SInt16(-table));
    std::vector<UInt8> p = HeldBitsCopy(copyA, tbits);
    CombineBits(&p, HeldBitsCopy(copyB, tbits), operation);
    Handle copy = TransactionSetCopy(result, true);
    if (!copy) return memFullErr;
    if (OSErr err = SizeNamedSet(copy, tbits)) return err;
    platform::WriteBE16(*copy + kNamedSetTable, UInt16(table));
    if (!p.empty()) std::memcpy(Bits(copy), p.data(), size_t((tbits + 7) >> 3));
  } else if (Handle stale = TransactionSetCopy(result, false)) {
    ClearSetBits(stale, SInt16(-table));
  }
  return 0;
}

SInt16 CopySet(ConstStringPtr source, ConstStringPtr destination) {
  Handle from = FindNamedSet(source);
  if (!from) return kSetErrNoSuchSet;
  // Two different names can lead to the same set, so the handles are compared, not the names.
  if (from == FindNamedSet(destination)) return 0;
  Handle to = FindOrCreateNamedSet(destination);
  if (!to) return memFullErr;
  const Size size = GetHandleSize(from);
  SetHandleSize(to, size);
  // Checked before the bytes are copied: if the resize failed, the destination may be shorter than
  // the source.
  if (OSErr err = MemError()) return err;
  // Everything but the name (and the link word).
  std::memcpy(*to + kNamedSetPosition, *from + kNamedSetPosition,
              kNamedSetName - kNamedSetPosition);
  std::memcpy(*to + kNamedSetHeadSize, *from + kNamedSetHeadSize, size_t(size - kNamedSetHeadSize));
  Handle copyFrom = TransactionSetCopy(source, false);
  if (copyFrom) {
    Handle copyTo = TransactionSetCopy(destination, true);
    if (!copyTo) return memFullErr;
    const Size csize = GetHandleSize(copyFrom);
    SetHandleSize(copyTo, csize);
    if (OSErr err = MemError()) return err;
    std::memcpy(*copyTo + kNamedSetPosition, *copyFrom + kNamedSetPosition,
                kNamedSetName - kNamedSetPosition);
    std::memcpy(*copyTo + kNamedSetHeadSize, *copyFrom + kNamedSetHeadSize,
                size_t(csize - kNamedSetHeadSize));
  } else if (Handle stale = TransactionSetCopy(destination, false)) {
    ClearSetBits(stale, SInt16(-NamedSetTable(from)));
  }
  return 0;
}

// Puts a list of record numbers where mode says: 0 makes it the table's selection and ignores the
// name, 1 stores a named selection, 2 fills a set. A null list is accepted only with a count of 0,
// which gives an empty result.
SInt16 CreateSetFromRecordList(SInt16 table, ConstStringPtr name, SInt16 mode, SInt32 count,
                               const SInt32* records) {
  if (table < 1 || table > DataTableCount()) return kErrTableOutOfRange;
  if (count < 0 || (count > 0 && !records)) return paramErr;
  switch (mode) {
    case 0: {
      // The current record belongs to the selection about to be replaced, so it is unloaded first
      // and the position then starts at 0.
      UnloadCurrentRecord(table);
      if (SelectionFromList(table, records, count) != noErr) return kSetErrSelectionMemory;
      GetTableState(table)->position = 0;
      return 0;
    }
    case 1:
      return StoreNamedSelection(name, table, records, count) == noErr
                 ? SInt16(0)
                 : SInt16(kSetErrNamedSelectionMemory);
    case 2: {
      Handle set = FindOrCreateNamedSet(name);
      if (!set || SizeNamedSet(set, RecordSlotCount(table)) != noErr) return kSetErrSelectionMemory;
      SetTableAndPosition(set, table, 0);
      // The set may exist already, so its bits and those of its transaction copy are cleared; the
      // list replaces the content.
      ClearSetBits(set, table);
      if (Handle copy = TransactionSetCopy(name, false)) ClearSetBits(copy, SInt16(-table));
      const SInt32 slots = RecordSlotCount(table);
      // Order and duplicates are lost, since a number only sets its bit. In a table of 10 slots
      // the list 3, 3, -1, 12 leaves just bit 3 set.
      for (SInt32 i = 0; i < count; ++i) {
        const SInt32 r = records[i];
        if (r >= kFirstTransactionRecord) {
          Handle copy = TransactionSetCopy(name, true);
          if (!copy) return kSetErrSelectionMemory;
          platform::WriteBE16(*copy + kNamedSetTable, UInt16(table));
          if (PutBit(copy, r - kFirstTransactionRecord, true, BitmapBitsForTable(SInt16(-table))))
            return kSetErrSelectionMemory;
        } else if (r >= 0 && r < slots) {
          Bits(set)[r >> 3] |= UInt8(1 << (r & 7));
        }
      }
      return 0;
    }
    default: return paramErr;
  }
}

SInt16 SetLockedSet(SInt16 table, const std::vector<SInt32>& records) {
  // A Pascal string: the first byte is the length, 9 for "LockedSet".
  static const unsigned char kLockedSet[] = "\x09LockedSet";
  return CreateSetFromRecordList(table, kLockedSet, 2, SInt32(records.size()),
                                 records.empty() ? nullptr : records.data());
}

// Builds a set, or a transaction copy for the running process, from a record given as bytes.
// Table, bit count and name length are checked against the table count, the size and the name
// field before anything is allocated, so a refused record changes nothing. The new record replaces
// one of the same name.
OSErr StoreNamedSetRecord(const UInt8* bytes, SInt32 size, bool transactionCopy) {
  if (!bytes || size < kNamedSetHeadSize) return paramErr;
  const SInt16 table = SInt16(platform::ReadBE16(bytes + kNamedSetTable));
  if (table < 1 || table > DataTableCount()) return kErrTableOutOfRange;
  const SInt32 bits = SInt32(platform::ReadBE32(bytes + kNamedSetBitCount));
  // The bits must fit in the bytes after the head: 20 bits need 3. The sum is made in 64 bits
  // because a count near the 32-bit limit would overflow when 7 is added.
  if (bits < 0 || (SInt64(bits) + 7) / 8 > SInt64(size) - kNamedSetHeadSize) return paramErr;
  if (bytes[kNamedSetName] > kMaxObjectNameLength) return paramErr;
  Handle set = NewHandleClear(kNamedSetEmptySize);
  if (!set) return memFullErr;
  if (OSErr err = SizeNamedSet(set, bits)) {
    DisposeHandle(set);
    return err;
  }
  std::memcpy(*set + kNamedSetPosition, bytes + kNamedSetPosition,
              kNamedSetHeadSize - kNamedSetPosition);
  // The link word starts at 0, whatever the given bytes hold there.
  platform::WriteBE32(*set + kNamedSetLink, 0);
  std::memcpy(Bits(set), bytes + kNamedSetHeadSize, size_t((SInt64(bits) + 7) / 8));
  IgnoreError(SizeNamedSet(set, bits),
              "already at this size: sizing only clears the bits past the count in the last byte");
  // The record carries its name as the lists keep it ("<>" made the prefix,
  // the empty name "UserSet"), so that the lookups by name find it.
  bool shared = false;
  const std::string key = Key(bytes + kNamedSetName, &shared);
  UInt8* field = reinterpret_cast<UInt8*>(*set) + kNamedSetName;
  // Clears the whole field first, so nothing of a longer name stays behind a shorter key.
  std::memset(field, 0, size_t(kMaxObjectNameLength) + 1);
  field[0] = UInt8(key.size());
  std::memcpy(field + 1, key.data(), key.size());
  if (!transactionCopy) {
    LinkNamedSet(set);
    return noErr;
  }
  List& list = TransactionLists()[EngineProcessNumber()];
  // Copies do not go through LinkNamedSet, so the older one of this name is disposed of here.
  if (auto it = FindIn(list, key); it != list.end()) {
    DisposeHandle(*it);
    list.erase(it);
  }
  list.insert(list.begin(), set);
  return noErr;
}

// Finds the running process's copy for a name, and makes an empty one if asked. The copy stays in
// the process's own list even when the set is shared, so other processes do not see the records of
// a transaction that is still open. A new copy has table 0 and no bits; the callers write the
// table and size it.
Handle TransactionSetCopy(ConstStringPtr name, bool create) {
  bool shared = false;
  const std::string key = Key(name, &shared);
  List& list = TransactionLists()[EngineProcessNumber()];
  auto it = FindIn(list, key);
  if (it != list.end()) return *it;
  if (!create) return nullptr;
  Handle copy = NewSetRecord(key);
  if (copy) list.insert(list.begin(), copy);
  return copy;
}

// Moves the running process's transaction bits into the real sets. finalNumber turns a transaction
// record number into its stored one: if it answers 57 for kFirstTransactionRecord + 3, bit 3 of
// the copy becomes bit 57 of the set. A failure does not stop the pass; the last error is
// returned, and the copies are disposed of in any case.
OSErr ApplyTransactionSets(SInt32 (*finalNumber)(SInt16 table, SInt32 record)) {
  const SInt16 process = EngineProcessNumber();
  auto it = TransactionLists().find(process);
  if (it == TransactionLists().end()) return noErr;
  OSErr result = noErr;
  for (Handle copy : it->second) {
    const std::string key = NameOf(copy);
    Str255 name;
    name[0] = UInt8(key.size());
    std::memcpy(name + 1, key.data(), key.size());
    Handle set = FindNamedSet(name);
    // The set may have been deleted since the copy was made; its copy is then simply dropped.
    if (!set) continue;
    const SInt16 table = NamedSetTable(set);
    const SInt32 bits = HeldBits(copy, 0x7FFFFFFF);
    for (SInt32 k = 0; k < bits; ++k) {
      if (!TestBit(copy, k)) continue;
      const SInt32 record = finalNumber(table, kFirstTransactionRecord + k);
      // A negative answer or one still in the transaction range gives no slot to mark, so the
      // record is left out.
      if (record < 0 || record >= kFirstTransactionRecord) continue;
      if (OSErr err = PutBit(set, record, true, RecordSlotCount(table))) result = err;
    }
  }
  DisposeTransactionSets(process);
  return result;
}

void DisposeTransactionSets(SInt16 process) {
  auto it = TransactionLists().find(process);
  if (it == TransactionLists().end()) return;
  for (Handle h : it->second) DisposeHandle(h);
  // Erasing the entry also drops the freed handles, so a later lookup starts with an empty list.
  TransactionLists().erase(it);
}

void DisposeProcessNamedSets(SInt16 process) {
  DisposeTransactionSets(process);
  // List 0 holds the shared sets, which do not end with a process; DisposeSharedNamedSets frees
  // them.
  if (process == 0) return;
  auto it = SetLists().find(process);
  if (it == SetLists().end()) return;
  for (Handle h : it->second) DisposeHandle(h);
  SetLists().erase(it);
}

void DisposeSharedNamedSets() {
  auto it = SetLists().find(0);
  if (it == SetLists().end()) return;
  for (Handle h : it->second) DisposeHandle(h);
  SetLists().erase(it);
}
