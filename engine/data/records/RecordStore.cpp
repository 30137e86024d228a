#include "engine/data/records/RecordStore.h"

#include <algorithm>
#include <cstring>

#include "engine/data/DataAllocation.h"
#include "engine/data/DataFile.h"
#include "engine/data/DataResources.h"
#include "engine/data/TableGlobals.h"
#include "engine/data/base/CachePool.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/locks/RecordLocks.h"
#include "engine/data/rat/RecordCache.h"
#include "engine/data/records/LentBytes.h"
#include "engine/data/records/RecordHooks.h"
#include "engine/data/records/RecordImage.h"
#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"

using platform::ReadBE32;
using platform::Swap16;
using platform::Swap32;
using platform::WriteBE16;
using platform::WriteBE32;

namespace {

// The largest stored record we accept to read: a size beyond it is damage.
constexpr SInt64 kMaxStoredRecord = 0x40000000;

[[nodiscard]] OSErr LastError(OSErr fallback) {
  OSErr err = platform::gProcessGlobals.lastFileError;
  return err ? err : fallback;
}

// Header words of a foreign file are in the other order.
void SwapHeader(UInt8* h) {
  WriteBE16(h, Swap16(platform::ReadBE16(h)));
  WriteBE16(h + 2, Swap16(platform::ReadBE16(h + 2)));
  WriteBE32(h + 4, Swap32(ReadBE32(h + 4)));
  WriteBE16(h + 8, Swap16(platform::ReadBE16(h + 8)));
  WriteBE32(h + 10, Swap32(ReadBE32(h + 10)));
}

[[nodiscard]] OSErr Damaged(SInt16 table, SInt32 record) {
  IgnoreError(NoteDamagedRecord(table, record), "the damage is what the caller hears");
  return kErrDamagedRecord;
}

// A scan by number reads this much of the file at a time.
constexpr SInt32 kScanReadBytes = 32768;
// A scan caches what it reads while more than this share of the pool is free.
constexpr std::size_t kScanFreeShare = 8;

// The stretch of the file that the last read of a scan by number took.
// Records saved one after another lie one after another in the file, so a
// scan reads a stretch once and takes the records that follow from it,
// instead of a read of the file for each. A record is taken from the
// stretch only where its slot lies inside it; stored records change only
// through this file's writes, which forget the stretch, so what it holds of
// a record is what a read of the file would give.
struct ScanStretch {
  SInt16 table = 0;
  SInt32 lastRead = -2;  // the record the last read of the file or stretch gave
  SInt32 address = 0;    // where the bytes start (0: none held)
  std::vector<UInt8> bytes;
  SInt16 file = 0;  // the segment's open file and the pool they were read under
  UInt32 poolGeneration = 0;
};
ScanStretch gScan;

// Where record images change: what the stretch holds may be stale.
void ForgetStretch() {
  gScan.address = 0;
  gScan.bytes.clear();
}

// The stored bytes of a slot from the stretch, or null.
[[nodiscard]] const UInt8* FromStretch(const RecordSlot& slot, SInt16 file) {
  if (gScan.address == 0 || SegmentOfAddress(gScan.address) != SegmentOfAddress(slot.address) ||
      gScan.file != file || gScan.poolGeneration != CachePoolGeneration())
    return nullptr;
  const SInt64 at = OffsetOfAddress(slot.address) - OffsetOfAddress(gScan.address);
  if (at < 0 || at + slot.size > SInt64(gScan.bytes.size())) return nullptr;
  return gScan.bytes.data() + at;
}

// A scan caches the records it reads only while the pool has room to
// spare: one through more records than the pool holds would otherwise make
// every block it caches push out another (its own earlier ones in the end),
// each a search of the pool for one to drop.
[[nodiscard]] bool ScanMayCache() {
  const std::size_t pool = CachePoolLowLimit();
  return pool == 0 || CachePoolFreeBytes() > pool / kScanFreeShare;
}

// The image of a stored record (header and image as the file holds them)
// into image, when its header names the record and the image checks.
[[nodiscard]] bool TakeStoredImage(SInt16 table, SInt32 record, const UInt8* stored, SInt32 size,
                                   std::vector<UInt8>& image) {
  UInt8 head[kRecordHeaderSize];
  std::memcpy(head, stored, sizeof head);
  if (!DataFile().nativeOrder) SwapHeader(head);
  const RecordHeader h = ReadRecordHeader(head);
  if (!IsRecordTagValid(h.tag) || h.record != record || h.table != table ||
      SInt64(h.length) + kRecordHeaderSize != size)
    return false;
  std::vector<UInt8> body(stored + kRecordHeaderSize, stored + size);
  if (!DataFile().nativeOrder && SwapRecordBytes(body.data(), h.length, kSwapFromForeign) != noErr)
    return false;
  SInt32 used = 0;
  if (RecordImageChecksum(body.data(), h.length) != h.checksum ||
      CheckRecordImage(body.data(), h.length, &used) != noErr || used != h.length)
    return false;
  image.swap(body);
  return true;
}

}  // namespace

void ForgetStoredRecordStretch() { ForgetStretch(); }

SInt32 LoadRecord(SInt32 record, SInt16 table, RecordSlot* out) {
  // A record the running transaction created has no address yet.
  if (record >= kFirstTransactionRecord && RecordLayerHooks().transaction.read) {
    std::vector<UInt8> image;
    OSErr err = RecordLayerHooks().transaction.read(table, record, image);
    if (err == noErr) {
      if (out) *out = RecordSlot{0, SInt32(image.size()) + kRecordHeaderSize};
      return 0;
    }
    if (out) *out = RecordSlot{};
    return RaiseEngineError(err == kRecordNotInTransaction ? OSErr(kErrRecordNumberOutOfRange)
                                                           : err);
  }
  RecordSlot slot;
  if (OSErr err = GetRecordSlot(table, record, &slot)) {
    if (out) *out = RecordSlot{};
    return RaiseEngineError(err);
  }
  if (out) *out = slot;
  return slot.address;
}

OSErr ReadStoredRecordImage(SInt16 table, SInt32 record, std::vector<UInt8>& image) {
  if (auto read = RecordLayerHooks().transaction.read) {
    OSErr err = read(table, record, image);
    if (err != kRecordNotInTransaction) return err;
  }
  if (Handle cached = LookupRecordAddressCache(record, table)) {
    const UInt8* p = reinterpret_cast<const UInt8*>(*cached);
    SInt32 length = SInt32(ReadBE32(p + 2));
    image.assign(p + kStoredDataPrefixSize, p + kStoredDataPrefixSize + length);
    return noErr;
  }
  RecordSlot slot;
  if (OSErr err = GetRecordSlot(table, record, &slot)) return err;
  if (slot.IsDeleted()) return kErrRecordDeleted;
  if (slot.address == 0) return kErrNoSuchRecord;
  if (slot.address < 0 || slot.size < kRecordHeaderSize + 8 || slot.size > kMaxStoredRecord)
    return Damaged(table, record);
  // A block reaching past the space its segment has handed out is damage,
  // found before a buffer of its claimed size is made.
  const SInt32 segment = SegmentOfAddress(slot.address);
  const std::vector<DataSegmentDescriptor>& segments = DataFile().segments;
  if (segment > SInt32(segments.size())) return Damaged(table, record);
  const SInt64 end = segments[size_t(segment - 1)].logicalEnd;
  if (end > 0 && OffsetOfAddress(slot.address) + slot.size > end) return Damaged(table, record);
  // The next record of a scan by number comes from the stretch its last
  // read took, or reads a new one (up to the segment's used end); a record
  // the stretch does not give as sound is read again by itself.
  const SInt16 file = segments[size_t(segment - 1)].openFile;
  const bool next = gScan.table == table && record == gScan.lastRead + 1;
  gScan.table = table;
  gScan.lastRead = record;
  std::vector<UInt8> read;
  if (const UInt8* held = next ? FromStretch(slot, file) : nullptr) {
    if (TakeStoredImage(table, record, held, slot.size, read)) {
      image.swap(read);
      if (ScanMayCache()) StoreRecordInCache(record, table, image.data(), SInt32(image.size()));
      return noErr;
    }
  }
  ForgetStretch();
  const SInt64 room = segments[size_t(segment - 1)].logicalEnd - OffsetOfAddress(slot.address);
  if (next && room > slot.size && slot.size < kScanReadBytes) {
    gScan.bytes.resize(size_t(std::min<SInt64>(room, kScanReadBytes)));
    if (ReadDataAt(slot.address, gScan.bytes.data(), SInt32(gScan.bytes.size())) == noErr &&
        TakeStoredImage(table, record, gScan.bytes.data(), slot.size, read)) {
      gScan.address = slot.address;
      gScan.file = file;
      gScan.poolGeneration = CachePoolGeneration();
      image.swap(read);
      if (ScanMayCache()) StoreRecordInCache(record, table, image.data(), SInt32(image.size()));
      return noErr;
    }
    ForgetStretch();
  }
  std::vector<UInt8> stored(size_t(slot.size));
  if (OSErr err = ReadDataAt(slot.address, stored.data(), slot.size)) {
    if (err == eofErr) return Damaged(table, record);
    return err;
  }
  if (!TakeStoredImage(table, record, stored.data(), slot.size, read))
    return Damaged(table, record);
  image.swap(read);
  StoreRecordInCache(record, table, image.data(), SInt32(image.size()));
  return noErr;
}

OSErr ReadStoredRecordData(SInt16 table, SInt32 record, Handle* data, bool* temporary) {
  *data = nullptr;
  *temporary = false;
  std::vector<UInt8> image;
  bool inTransaction = false;
  if (auto read = RecordLayerHooks().transaction.read) {
    OSErr err = read(table, record, image);
    if (err != kRecordNotInTransaction && err != noErr) return err;
    inTransaction = err == noErr;
  }
  if (!inTransaction) {
    if (Handle cached = LookupRecordAddressCache(record, table)) {
      *data = cached;
      return noErr;
    }
    if (OSErr err = ReadStoredRecordImage(table, record, image)) return err;
  }
  // Reading cached it; hand out the cache's block unless the pool had no room.
  if (Handle cached = inTransaction ? nullptr : LookupRecordAddressCache(record, table)) {
    *data = cached;
    return noErr;
  }
  Handle h = NewHandle(Size(image.size()) + kStoredDataPrefixSize);
  if (!h) return memFullErr;
  UInt8* p = reinterpret_cast<UInt8*>(*h);
  std::memset(p, 0, kStoredDataPrefixSize);
  WriteBE32(p + 2, UInt32(image.size()));
  std::memcpy(p + kStoredDataPrefixSize, image.data(), image.size());
  *data = h;
  *temporary = true;
  return noErr;
}

OSErr WriteStoredRecord(SInt16 table, SInt32 record, const std::vector<UInt8>& image,
                        const RecordSlot& old) {
  SInt64 total = SInt64(image.size()) + kRecordHeaderSize;
  if (total > kMaxStoredRecord) return memFullErr;
  RecordHeader h;
  h.tag = DataFileRecordTag();
  h.checksum = RecordImageChecksum(image.data(), SInt32(image.size()));
  h.record = record;
  h.table = table;
  h.length = SInt32(image.size());
  UInt8 head[kRecordHeaderSize];
  WriteRecordHeader(head, h);
  // In the file's own order the header and the image go into the block as
  // they are; a foreign file takes a swapped copy of both.
  static std::vector<UInt8> spare;
  LentBytes lent(spare);
  std::vector<UInt8>& swapped = *lent;
  const UInt8* rest = image.data();
  if (!DataFile().nativeOrder) {
    swapped.assign(image.begin(), image.end());
    SwapHeader(head);
    if (OSErr err = SwapRecordBytes(swapped.data(), h.length, kSwapToForeign)) return err;
    rest = swapped.data();
  }
  EngineStep step;
  ForgetStretch();
  platform::gProcessGlobals.lastFileError = noErr;
  // A changed record is written beside its old place when there is room,
  // so records keep the order a scan reads them in.
  SInt32 address =
      AllocateDataFileSpaceGrow(SInt32(total), old.address > 0 ? old.address : kNoDataAddress);
  if (address < 0) return LastError(dskFulErr);
  WriteDataBehind(address, head, kRecordHeaderSize, rest, h.length, kCacheKindRecordImage);
  if (OSErr err = EnsureRecordAddressPage(record, table, address, SInt32(total))) {
    // Nothing points at the new space: it is free at once, and what was to
    // be written there goes with it.
    IgnoreError(FreeDataFileSpace(address, SInt32(total)),
                "cleaning up after a failure the caller hears");
    return err;
  }
  if (old.address > 0 && old.size > 0) {
    FreeDataFileSpaceAtCommit(old.address, old.size);
    RememberFreedAddress(old.address, table);
  }
  // A new record sits in the pool as its write-behind block, where reads
  // find it until the checkpoint writes it: a copy in the record cache too
  // would take a second block for every record saved. A changed record keeps
  // its place in the cache with the new version (it was just read, and is
  // likely read again).
  if (old.address > 0)
    StoreRecordInCache(record, table, image.data(), SInt32(image.size()));
  else
    DropRecordFromCache(record, table);
  return noErr;
}

void PutBackRecordSlot(SInt16 table, SInt32 record, const RecordSlot& was) {
  ForgetStretch();
  RecordSlot now;
  if (GetRecordSlot(table, record, &now) == noErr && now.address > 0 && now.address != was.address)
    IgnoreError(FreeDataFileSpace(now.address, now.size),
                "taking back a failed change: its failure is what the caller hears");
  if (was.address > 0) KeepDataFileSpaceAtCommit(was.address, was.size);
  DropRecordFromCache(record, table);
  // The slot's page is in memory and dirty (the step changed it), so
  // setting it cannot fail for want of a read.
  if (OSErr err = EnsureRecordAddressPage(record, table, was.address, was.size))
    platform::Logf(platform::LogLevel::kError,
                   "table %d: record %d could not be put back after a failed change (%d)", table,
                   record, err);
}

OSErr DeleteStoredRecord(SInt16 table, SInt32 record) {
  if (auto remove = RecordLayerHooks().transaction.remove) {
    OSErr err = remove(table, record);
    if (err != kRecordNotInTransaction) return err;
  }
  RecordSlot slot;
  if (OSErr err = GetRecordSlot(table, record, &slot)) return err;
  if (slot.IsDeleted()) return kErrRecordDeleted;
  if (slot.address <= 0) return kErrNoSuchRecord;
  SInt16 owner = GetRecordLockOwner(table, record);
  if (owner != 0 && owner != EngineProcessNumber()) return kErrRecordLocked;
  // Counted before the chain changes, so the count is never taken from a
  // chain that already holds this record.
  SInt32 live = CountTableRecords(table);
  const SInt32 head = GetDeletedRecordChainHead(table);
  EngineStep step;
  ForgetStretch();
  if (OSErr err = ChainDeletedRecord(table, record)) return err;
  DropRecordFromCache(record, table);
  FreeDataFileSpaceAtCommit(slot.address, slot.size);
  // The record is gone whatever the count says; a count that cannot follow
  // is the caller's error, after the locks are let go.
  const OSErr counted = live >= 0 ? AdjustTableRecordCount(table, -1) : OSErr(noErr);
  MarkDataTableHeaderDirty(table);
  // The log takes the deletion or the record stays, locks and all: a
  // deletion the log lacks would bring the record back at the next restore
  // with log integration.
  if (const OSErr noted = NoteRecordOperation(2, table, record, nullptr)) {
    PutBackRecordSlot(table, record, slot);
    IgnoreError(SetDeletedRecordChainHead(table, head),
                "taking back a failed deletion: its failure is what the caller hears");
    if (live >= 0 && counted == noErr)
      IgnoreError(AdjustTableRecordCount(table, 1),
                  "taking back a failed deletion: its failure is what the caller hears");
    return noted;
  }
  RememberFreedAddress(slot.address, table);
  UnlockRecordForProcess(record, table);
  UnlockRecordForProcess(~record, table);
  return counted;
}
