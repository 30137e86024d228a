/*
 * Finds and changes record slots through two levels of the data file: an index block of page
 * addresses, then pages of address and size pairs. Both are kept as cache blocks in gTables, and
 * the pool may drop them between calls, so lookups go through LoadIndex and LoadPage, which read a
 * dropped block again. Writes go through EnsureRecordAddressPage, which makes an absent page,
 * changes the pair in the held block and reports the changed bytes with NoteCacheChange.
 * TakeRecordNumber and ChainDeletedRecord build on these two paths to pop and push the chain of
 * deleted numbers.
 */
#include "engine/data/rat/RecordAddressTable.h"

#include <cstring>
#include <vector>

#include "engine/data/DataAllocation.h"
#include "engine/data/DataFile.h"
#include "engine/data/TableGlobals.h"
#include "engine/data/base/CachePool.h"
#include "engine/data/base/CacheStatistics.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/cache/CacheJournal.h"
#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/ProcessGlobals.h"

using platform::ReadBE32;
using platform::WriteBE32;

namespace {

// The held blocks of one table. The vector stays empty until the index is first loaded, then has
// 4,096 entries, one for each address in the index.
struct TableAddresses {
  Handle index = nullptr;     // 16 KB: 4,096 page addresses
  std::vector<Handle> pages;  // [page]: 32 KB of pairs, or null
};

std::vector<TableAddresses> gTables;  // [table - 1]

// Records the error where callers that get only a null handle or a negative address can find it.
// The range errors for a table or record number are returned without it, so they leave
// lastFileError as it was.
OSErr Fail(OSErr err) {
  platform::gProcessGlobals.lastFileError = err;
  return err;
}

// A data address that can hold a block of the data file.
bool PlausibleAddress(SInt32 address) {
  // Address 0 fails here, so a caller for which 0 means "not made yet" must test for that first,
  // as LoadPage does.
  return address > 0 && SegmentOfAddress(address) <= SInt32(DataFile().segments.size());
}

// The held blocks keep the file's own bytes (so the cache writes them as
// they are); words are read and written in the file's order.
UInt32 Word(const UInt8* p) {
  // The swap is its own inverse, so PutWord followed by Word gives back the same value in either
  // byte order.
  const UInt32 v = ReadBE32(p);
  return DataFile().nativeOrder ? v : platform::Swap32(v);
}
void PutWord(UInt8* p, UInt32 v) { WriteBE32(p, DataFile().nativeOrder ? v : platform::Swap32(v)); }

// A block of the file held in the cache: read through the cache's pending
// bytes, placed at its address, purgeable while clean.
Handle ReadHeldBlock(SInt32 address, SInt32 bytes, SInt16 kind) {
  // The order matters: the block is filled and given its address before it becomes purgeable,
  // since a purged block can only be replaced by reading that address again. A null answer has two
  // causes: a failed read leaves its error in lastFileError, a failed allocation sets nothing
  // here.
  Handle h = NewCacheHandle(bytes, kind);
  if (!h) return nullptr;
  if (OSErr err = ReadDataAt(address, *h, bytes)) {
    ReleaseCacheHandle(h);
    Fail(err);
    return nullptr;
  }
  SetCacheHandleAddress(h, address);
  MakeCacheHandlePurgeable(h);
  return h;
}

// The pointer is into gTables, so it lasts only until the vector grows for a higher table number
// or is cleared. Use it within one operation and do not store it.
TableAddresses* TableOf(SInt16 table) {
  if (table < 1 || table > DataTableCount()) return nullptr;
  if (gTables.size() < size_t(table)) gTables.resize(size_t(table));
  return &gTables[size_t(table - 1)];
}

SInt32 IndexBlockAddress(SInt16 table) {
  // Fields of the table's header entry are read big-endian whatever nativeOrder says, unlike the
  // words of held blocks, which go through Word. A missing entry gives -1, which PlausibleAddress
  // then turns down.
  const UInt8* entry = DataTableEntry(table);
  return entry ? SInt32(ReadBE32(entry + kTblAddressIndexBlock)) : -1;
}

// A held block that the pool may have dropped: null when it must be read again.
Handle Live(Handle& h) {
  // Takes the handle by reference because the caller's own copy must be cleared along with the
  // release. Otherwise a later call would test or release a handle that is gone.
  if (h && IsCacheHandlePurged(h)) {
    ReleaseCacheHandle(h);
    h = nullptr;
  }
  return h;
}

[[nodiscard]] OSErr LoadIndex(SInt16 table, TableAddresses& t) {
  if (Live(t.index)) return noErr;
  SInt32 address = IndexBlockAddress(table);
  if (!PlausibleAddress(address)) return Fail(kErrDamagedRecordAddress);
  // Cleared before the read so that a null handle can be told apart afterwards: an error found
  // here came from the read, and none means there was no memory.
  platform::gProcessGlobals.lastFileError = noErr;
  Handle h = ReadHeldBlock(address, kAddressIndexBytes, kCacheKindAddressTable);
  if (!h)
    return platform::gProcessGlobals.lastFileError ? platform::gProcessGlobals.lastFileError
                                                   : Fail(memFullErr);
  t.index = h;
  // A reload after the pool dropped only the index must not clear this list, since pages still
  // held stay usable without it.
  if (t.pages.empty()) t.pages.assign(4096, nullptr);
  return noErr;
}

// The address of a page (0 when not made yet).
SInt32 PageAddress(const TableAddresses& t, SInt32 page) {
  return SInt32(Word(reinterpret_cast<const UInt8*>(*t.index) + 4 * page));
}

// Makes the page held; *missing when the table has none for it yet.
[[nodiscard]] OSErr LoadPage(SInt16 table, TableAddresses& t, SInt32 page, bool* missing) {
  *missing = false;
  // The index is loaded even when the page is already held, which also guarantees that t.pages has
  // its 4,096 entries before it is subscripted.
  if (OSErr err = LoadIndex(table, t)) return err;
  bool hit = Live(t.pages[size_t(page)]) != nullptr;
  CountCacheLookup(kLookupAddressTablePage, hit);
  if (hit) {
    NoteCacheHandleUsed(t.pages[size_t(page)]);
    return noErr;
  }
  SInt32 address = PageAddress(t, page);
  // A page not made yet is a normal answer, not an error: a reader takes the slot as empty, and a
  // writer goes on to MakePage.
  if (address == 0) {
    *missing = true;
    return noErr;
  }
  if (!PlausibleAddress(address)) return Fail(kErrDamagedRecordAddress);
  // Keep the index while the page is read in: the new block may push others out.
  LockCacheHandle(t.index);
  platform::gProcessGlobals.lastFileError = noErr;
  Handle h = ReadHeldBlock(address, kAddressPageBytes, kCacheKindAddressTablePage);
  UnlockCacheHandle(t.index);
  if (!h)
    return platform::gProcessGlobals.lastFileError ? platform::gProcessGlobals.lastFileError
                                                   : Fail(memFullErr);
  t.pages[size_t(page)] = h;
  return noErr;
}

// Makes a page for a table: a zero block placed at new space, and its
// address in the index block, both changes of the running step.
[[nodiscard]] OSErr MakePage(SInt16 table, TableAddresses& t, SInt32 page) {
  // The steps go from what can fail to what cannot: file space and memory are obtained first, and
  // the index and header entry change only once both are there. A failure therefore gives the
  // space back and leaves no address pointing at it.
  if (OSErr err = LoadIndex(table, t)) return err;
  SInt32 address = AllocateDataFileSpaceGrow(kAddressPageBytes);
  if (address < 0)
    return platform::gProcessGlobals.lastFileError ? platform::gProcessGlobals.lastFileError
                                                   : Fail(dskFulErr);
  LockCacheHandle(t.index);
  Handle h = NewCacheHandle(kAddressPageBytes, kCacheKindAddressTablePage);
  UnlockCacheHandle(t.index);
  // The allocation may have made the pool drop blocks, so the index is tested again before an
  // address is written into it.
  if (!h || !Live(t.index)) {
    ReleaseCacheHandle(h);
    IgnoreError(FreeDataFileSpace(address, kAddressPageBytes),
                "cleaning up after a failure the caller hears");
    return Fail(memFullErr);
  }
  std::memset(*h, 0, kAddressPageBytes);
  SetCacheHandleAddress(h, address);
  MakeCacheHandlePurgeable(h);
  // The whole page is noted, zeros included, because nothing has been written at its new address
  // yet. Later changes note only the 8 bytes of a pair.
  NoteCacheChange(h, 0, kAddressPageBytes);
  t.pages[size_t(page)] = h;
  PutWord(reinterpret_cast<UInt8*>(*t.index) + 4 * page, UInt32(address));
  // Page 2, for example, has its address in bytes 8 to 11 of the index, and only those four are
  // noted.
  NoteCacheChange(t.index, 4 * page, 4);
  UInt8* entry = DataTableEntry(table);
  WriteBE32(entry + kTblAddressPageCount, ReadBE32(entry + kTblAddressPageCount) + 1);
  MarkDataTableHeaderDirty(table);
  return noErr;
}

}  // namespace

OSErr GetRecordSlot(SInt16 table, SInt32 record, RecordSlot* slot) {
  *slot = RecordSlot{};
  TableAddresses* t = TableOf(table);
  if (!t) return kErrTableOutOfRange;
  // Both limits are needed: the slot count comes from the table, while kMaxRecordNumbers keeps the
  // page number inside the index.
  if (record < 0 || record >= RecordSlotCount(table) || record >= kMaxRecordNumbers)
    return kErrRecordNumberOutOfRange;
  bool missing = false;
  // Record 10,000 is in page 2 (10,000 / 4,096), pair 1,808 (10,000 - 8,192), so its pair starts
  // at byte 14,464 of the page.
  SInt32 page = record / kAddressPageEntries;
  if (OSErr err = LoadPage(table, *t, page, &missing)) return err;
  // The slot was emptied on entry, so a number whose page was never made reads as (0, 0) with
  // noErr.
  if (missing) return noErr;
  const UInt8* pair =
      reinterpret_cast<const UInt8*>(*t->pages[size_t(page)]) + 8 * (record % kAddressPageEntries);
  slot->address = SInt32(Word(pair));
  slot->size = SInt32(Word(pair + 4));
  return noErr;
}

OSErr EnsureRecordAddressPage(SInt32 record, SInt16 table, SInt32 value, SInt32 size) {
  TableAddresses* t = TableOf(table);
  if (!t) return kErrTableOutOfRange;
  // Only the fixed limit is tested, not the table's slot count, so success here does not make the
  // slot readable: GetRecordSlot still refuses a number at or above the count.
  if (record < 0 || record >= kMaxRecordNumbers) return kErrRecordNumberOutOfRange;
  SInt32 page = record / kAddressPageEntries;
  bool missing = false;
  if (OSErr err = LoadPage(table, *t, page, &missing)) return err;
  if (missing) {
    if (OSErr err = MakePage(table, *t, page)) return err;
    // Loading again takes the new page through the ordinary path, which finds it held or reads it
    // back. If it is still missing, the index did not keep the address.
    if (OSErr err = LoadPage(table, *t, page, &missing)) return err;
    if (missing) return Fail(kErrDamagedRecordAddress);
  }
  const SInt32 at = 8 * (record % kAddressPageEntries);
  Handle h = t->pages[size_t(page)];
  UInt8* pair = reinterpret_cast<UInt8*>(*h) + at;
  PutWord(pair, UInt32(value));
  PutWord(pair + 4, UInt32(size));
  NoteCacheChange(h, at, 8);
  return noErr;
}

SInt32 GetRecordAddress(SInt32 record, SInt16 table) {
  RecordSlot slot;
  // Errors, empty slots and deleted slots all come back as -1; a caller that must tell them apart
  // needs GetRecordSlot.
  if (GetRecordSlot(table, record, &slot) != noErr) return -1;
  return slot.address > 0 ? slot.address : -1;
}

OSErr TakeRecordNumber(SInt16 table, SInt32* record) {
  *record = -1;
  if (!TableOf(table)) return kErrTableOutOfRange;
  SInt32 slots = RecordSlotCount(table);
  SInt32 head = GetDeletedRecordChainHead(table);
  if (head >= 0 && head < kEndOfDeletedChain) {
    RecordSlot slot;
    OSErr err =
        head < slots ? GetRecordSlot(table, head, &slot) : OSErr(kErrRecordNumberOutOfRange);
    if (err == noErr && slot.IsDeleted()) {
      SInt32 next = slot.NextDeleted();
      // A next number must be an existing slot or an end mark. With 100 slots, a next of 150 is
      // neither, so the head is still used but the chain ends after it.
      if (next < 0 || (next >= slots && next < kEndOfDeletedChain)) {
        platform::Logf(platform::LogLevel::kWarning,
                       "table %d: deleted-record chain cut after record %d", table, head);
        next = kEndOfDeletedChain;
      }
      // The slot is emptied before the head moves on. The next number was taken from the slot
      // above, as this write erases it.
      if ((err = EnsureRecordAddressPage(head, table, 0, 0))) return err;
      if ((err = SetDeletedRecordChainHead(table, next))) return err;
      *record = head;
      return noErr;
    }
    // A failed read says nothing about the chain, so it is passed on and the chain kept. Only a
    // head outside the slots, or one that is not deleted, cuts it.
    if (err && err != kErrRecordNumberOutOfRange) return err;
    platform::Logf(platform::LogLevel::kWarning,
                   "table %d: deleted-record chain head %d is not a deleted record; cut", table,
                   head);
    if (OSErr err = SetDeletedRecordChainHead(table, kEndOfDeletedChain)) return err;
  }
  if (slots >= kMaxRecordNumbers) return kErrRecordNumberOutOfRange;
  // Only the count grows. The new slot's page may not exist until EnsureRecordAddressPage is
  // called for it.
  if (OSErr err = SetRecordSlotCount(table, slots + 1)) return err;
  *record = slots;
  return noErr;
}

OSErr ChainDeletedRecord(SInt16 table, SInt32 record) {
  SInt32 head = GetDeletedRecordChainHead(table);
  // With head 5 the slot gets ~5 = -6, and NextDeleted turns -6 back into 5. The slot is written
  // before the head, so a failure here leaves the old chain whole.
  if (OSErr err = EnsureRecordAddressPage(record, table, ~head, 0)) return err;
  return SetDeletedRecordChainHead(table, record);
}

SInt32 CountTableRecords(SInt16 table) {
  TableDescriptor* d = GetTableDescriptor(table);
  if (!d) return -1;
  if (d->counted) return d->recordCount;
  SInt32 slots = RecordSlotCount(table);
  SInt32 deleted = 0;
  // The test against slots bounds the walk when a damaged chain loops. With 10 slots and the chain
  // 7, 3, end, deleted reaches 2 and the answer is 8. A slot that cannot be read or is not deleted
  // ends the count early.
  for (SInt32 n = GetDeletedRecordChainHead(table); n >= 0 && n < slots && deleted < slots;
       ++deleted) {
    RecordSlot slot;
    if (GetRecordSlot(table, n, &slot) != noErr || !slot.IsDeleted()) break;
    n = slot.NextDeleted();
    // Gives way once in 4,096 deleted numbers, so a long chain does not hold up the rest of the
    // program.
    if ((deleted & 4095) == 4095) EngineYield();
  }
  d->recordCount = slots - deleted;
  d->counted = true;
  return d->recordCount;
}

CacheFigures TableAddressTableCacheFigures(SInt16 table) {
  CacheFigures figures;
  // Looks at gTables directly instead of through TableOf, so asking for figures never adds an
  // entry.
  if (table < 1 || gTables.size() < size_t(table)) return figures;
  const TableAddresses& t = gTables[size_t(table - 1)];
  AddCacheBlockFigures(&figures, t.index);
  for (Handle page : t.pages) AddCacheBlockFigures(&figures, page);
  return figures;
}

void ForgetRecordAddressTables(SInt16 table) {
  for (size_t i = 0; i < gTables.size(); ++i) {
    if (table != 0 && size_t(table) != i + 1) continue;
    TableAddresses& t = gTables[i];
    ReleaseCacheHandle(t.index);
    t.index = nullptr;
    // The handles are cleared but the list keeps its length, so LoadIndex can fill it again
    // without a new allocation. Only table 0 drops the entries themselves.
    for (Handle& h : t.pages) {
      ReleaseCacheHandle(h);
      h = nullptr;
    }
  }
  if (table == 0) gTables.clear();
}
