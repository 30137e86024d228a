/*
 * Keeps a table's highlighted records in two bitmaps, one for stored records and one for the
 * transaction's new records. The record number chooses between them, and the negated table number
 * makes the bitmap calls measure against the transaction's records. Each change of bits goes
 * through Changed, which drops the cached count. The set is made on first request and hangs on the
 * table state until the release hook deletes it.
 */
#include "engine/index/sets/VUserSet.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/records/TableState.h"
#include "engine/index/selection/RecordBitmap.h"
#include "engine/index/selection/Selection.h"
#include "engine/index/sets/NamedSet.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

VUserSet::VUserSet(SInt16 table) : table_(table) {
  bits_ = NewHandle(0);
  transactionBits_ = NewHandle(0);
}

VUserSet::~VUserSet() {
  DisposeHandle(bits_);
  DisposeHandle(transactionBits_);
}

void VUserSet::Changed() {
  // -1 marks the count as unknown, so the next Count goes through both bitmaps again.
  count_ = -1;
  ++changes_;
}

bool VUserSet::Contains(SInt32 record) const {
  if (record >= kFirstTransactionRecord)
    return TestBitmapBit(transactionBits_, record - kFirstTransactionRecord);
  return TestBitmapBit(bits_, record);
}

SInt32 VUserSet::Count() {
  if (count_ < 0)
    count_ =
        CountBitmapRecords(bits_, table_) + CountBitmapRecords(transactionBits_, SInt16(-table_));
  return count_;
}

void VUserSet::ClearBits() {
  if (bits_ && *bits_) std::memset(*bits_, 0, size_t(GetHandleSize(bits_)));
  if (transactionBits_ && *transactionBits_)
    std::memset(*transactionBits_, 0, size_t(GetHandleSize(transactionBits_)));
  Changed();
}

void VUserSet::Empty() { ClearBits(); }

// Record 18,000,002 becomes bit 2 with owner -table_. The range is checked before any growth, and
// a record already present leaves the count and the change number alone.
OSErr VUserSet::Add(SInt32 record) {
  if (record < 0) return paramErr;
  const bool transaction = record >= kFirstTransactionRecord;
  Handle bits = transaction ? transactionBits_ : bits_;
  const SInt32 bit = transaction ? record - kFirstTransactionRecord : record;
  const SInt16 owner = transaction ? SInt16(-table_) : table_;
  if (bit >= BitmapBitsForTable(owner)) return kErrRecordNumberOutOfRange;
  // Widened to 64 bits because the byte size times 8 can exceed 32 bits. A bitmap of 13 bytes
  // holds bits 0 to 103, so bit 104 makes it grow.
  if (SInt64(bit) >= SInt64(GetHandleSize(bits)) * 8)
    if (OSErr err = SizeBitmapForTable(bits, owner)) return err;
  if (!TestBitmapBit(bits, bit)) {
    SetBitmapBit(bits, bit);
    Changed();
  }
  return noErr;
}

OSErr VUserSet::Remove(SInt32 record) {
  if (!Contains(record)) return noErr;
  if (record >= kFirstTransactionRecord)
    ClearBitmapBit(transactionBits_, record - kFirstTransactionRecord);
  else
    ClearBitmapBit(bits_, record);
  Changed();
  return noErr;
}

// Works on places in the selection, in either direction: with 8, 2, 5, from record 5 to position 1
// adds 2 and 5. A start record not in the selection counts as position 0. An error partway keeps
// the records already added.
OSErr VUserSet::AddSelectionRange(SInt32 fromRecord, SInt32 toPosition) {
  std::vector<SInt32> records;
  if (OSErr err = GetSelectionRecords(table_, &records)) return err;
  if (records.empty()) return noErr;
  auto found = std::find(records.begin(), records.end(), fromRecord);
  SInt32 from = found == records.end() ? 0 : SInt32(found - records.begin());
  SInt32 to = std::clamp<SInt32>(toPosition, 0, SInt32(records.size()) - 1);
  if (from > to) std::swap(from, to);
  for (SInt32 i = from; i <= to; ++i)
    if (records[size_t(i)] >= 0)
      if (OSErr err = Add(records[size_t(i)])) return err;
  return noErr;
}

SInt32 VUserSet::FirstRecordFrom(SInt32 start, bool lookInTransaction) const {
  if (start < kFirstTransactionRecord) {
    const SInt32 found = FindNextSelectedBit(bits_, std::max(start, 0), table_);
    if (found >= 0) return found;
    // Nothing is left among the stored records, so the search goes on at bit 0 of the
    // transaction's.
    start = kFirstTransactionRecord;
  }
  if (!lookInTransaction) return -1;
  const SInt32 k =
      FindNextSelectedBit(transactionBits_, start - kFirstTransactionRecord, SInt16(-table_));
  return k < 0 ? -1 : kFirstTransactionRecord + k;
}

// A false answer can leave the named set created, or its stored records written without the
// transaction's.
bool VUserSet::CopyToNamedSet(ConstStringPtr name) const {
  Handle set = FindOrCreateNamedSet(name);
  if (!set) return false;
  const SInt32 bits = BitmapBitsForTable(table_);
  if (SizeNamedSet(set, bits) != noErr) return false;
  platform::WriteBE16(*set + kNamedSetTable, UInt16(table_));
  platform::WriteBE32(*set + kNamedSetPosition, 0);
  // A reused set still has its old bits, and bits_ may be shorter than the set, so the copy below
  // would not cover them all.
  ClearSetBits(set, table_);
  const SInt32 have = std::min<SInt32>(SInt32(GetHandleSize(bits_)), (bits + 7) / 8);
  if (have > 0) std::memcpy(*set + kNamedSetHeadSize, *bits_, size_t(have));
  IgnoreError(
      SizeNamedSet(set, bits),
      "already at this size: sizing only clears the bits past the count");  // clears what lies past
                                                                            // the count
  const SInt32 tbits = BitmapBitsForTable(SInt16(-table_));
  // With no new records no copy is made, but an existing one is still found and sized to 0 bits,
  // so its old records go.
  Handle copy = TransactionSetCopy(name, tbits > 0);
  if (copy) {
    if (SizeNamedSet(copy, tbits) != noErr) return false;
    platform::WriteBE16(*copy + kNamedSetTable, UInt16(table_));
    ClearSetBits(copy, SInt16(-table_));
    const SInt32 thave = std::min<SInt32>(SInt32(GetHandleSize(transactionBits_)), (tbits + 7) / 8);
    if (thave > 0) std::memcpy(*copy + kNamedSetHeadSize, *transactionBits_, size_t(thave));
    IgnoreError(SizeNamedSet(copy, tbits),
                "already at this size: sizing only clears the bits past the count");
  }
  return true;
}

VUserSet* GetUserSet(SInt16 table) {
  TableState* state = GetTableState(table);
  if (!state) return nullptr;
  if (!state->highlightedSet) {
    try {
      state->highlightedSet = new VUserSet(table);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  return static_cast<VUserSet*>(state->highlightedSet);
}

void ReleaseTableUserSet(TableState& state) {
  delete static_cast<VUserSet*>(state.highlightedSet);
  // Cleared so that a later GetUserSet makes a new set instead of returning the deleted one.
  state.highlightedSet = nullptr;
}

void ConnectUserSetRelease() { AddTableStateReleaseHook(ReleaseTableUserSet); }
