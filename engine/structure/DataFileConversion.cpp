// Every new page and block goes to space allocated in the running step, and
// the old ones are freed only when that step commits, so nothing the file in
// format 0 still points at is overwritten before the header says the file
// is converted: the step's one commit carries the new pages, the rewritten
// index blocks and directories, the bitmaps, the table header block and the
// header together. Until the commit is durable the segments hold format 0
// as it was.
#include "engine/structure/DataFileConversion.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/DataAddress.h"
#include "engine/data/DataAllocation.h"
#include "engine/data/DataFile.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/structure/DataFileTables.h"
#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/ProcessGlobals.h"

namespace {
// Names of their own: the unity build puts this file beside others.
namespace v0 {

// A table's record address pages: 4,096 entries, 4 bytes each in format 0,
// an (address, size) pair in the current format.
constexpr SInt32 kRecordPageEntries = 4096;
constexpr SInt32 kOldRecordPageBytes = kRecordPageEntries * 4;
constexpr SInt32 kNewRecordPageBytes = kRecordPageEntries * 8;
// An index's page-address blocks: 512 entries, the same two forms; the
// directory (4 KB at offset 8 of the index header) lists them in both.
constexpr SInt32 kIndexBlockEntries = 512;
constexpr SInt32 kOldIndexBlockBytes = kIndexBlockEntries * 4;
constexpr SInt32 kNewIndexBlockBytes = kIndexBlockEntries * 8;
constexpr SInt32 kIndexDirectoryBytes = 4096;
constexpr SInt32 kIndexHeaderDirectory = 8;
// The largest index page; a page's size is its used bytes rounded up to 512.
constexpr SInt32 kLargestIndexPage = 4096;
constexpr SInt32 kIndexPageUnit = 512;
// A stored record's header: tag at 0, image length at 10.
constexpr SInt32 kStoredRecordHeaderBytes = 14;

OSErr Fail(OSErr err) {
  platform::gProcessGlobals.lastFileError = err;
  return err;
}

// Words of the file's blocks, in the file's own byte order.
UInt32 Word(const UInt8* p) {
  const UInt32 v = platform::ReadBE32(p);
  return DataFile().nativeOrder ? v : platform::Swap32(v);
}
UInt16 HalfWord(const UInt8* p) {
  const UInt16 v = platform::ReadBE16(p);
  return DataFile().nativeOrder ? v : platform::Swap16(v);
}
void PutWord(UInt8* p, UInt32 v) {
  platform::WriteBE32(p, DataFile().nativeOrder ? v : platform::Swap32(v));
}

// The segment of an address when the file has it open; null otherwise.
const DataSegmentDescriptor* ReachableSegment(SInt32 address) {
  const SInt32 n = SegmentOfAddress(address);
  if (n > SInt32(DataFile().segments.size())) return nullptr;
  const DataSegmentDescriptor& d = DataFile().segments[size_t(n - 1)];
  return d.openFile ? &d : nullptr;
}

// An address a block of `bytes` of the file can start at.
bool HoldsBlock(SInt32 address, SInt32 bytes) {
  const DataSegmentDescriptor* d = address > 0 ? ReachableSegment(address) : nullptr;
  return d && OffsetOfAddress(address) + bytes <= d->logicalEnd;
}

OSErr Damaged(const std::string& what) {
  platform::Logf(platform::LogLevel::kError,
                 "the data file of format 0 cannot be converted: %s; nothing was changed in it",
                 what.c_str());
  return Fail(kErrDamagedDataFile);
}

// Space for a new block of the step; the allocator's error otherwise.
[[nodiscard]] OSErr NewBlock(SInt32 bytes, SInt32* address) {
  *address = AllocateDataFileSpace(bytes);
  if (*address >= 0) return noErr;
  const OSErr err = platform::gProcessGlobals.lastFileError;
  return Fail(err != noErr ? err : OSErr(dskFulErr));
}

// Puts the converted form of a listed block (`pairs`) in new space and the
// new address in its entry of the list; the old block, of `oldBytes`, is
// freed when the step commits.
[[nodiscard]] OSErr ReplaceListedBlock(UInt8* entry, SInt32 oldBytes,
                                       const std::vector<UInt8>& pairs) {
  const SInt32 old = SInt32(Word(entry));
  SInt32 fresh = 0;
  if (OSErr err = NewBlock(SInt32(pairs.size()), &fresh)) return err;
  if (OSErr err = WriteDataAt(fresh, pairs.data(), SInt32(pairs.size()))) return err;
  FreeDataFileSpaceAtCommit(old, oldBytes);
  PutWord(entry, UInt32(fresh));
  return noErr;
}

// The size the current format records for the stored record at address:
// its image length plus the header when the header carries one of the
// file's tags and the image lies inside the segment; 0 otherwise.
[[nodiscard]] OSErr StoredRecordSize(SInt32 address, SInt32* size) {
  *size = 0;
  if (!HoldsBlock(address, kStoredRecordHeaderBytes)) return noErr;
  UInt8 header[kStoredRecordHeaderBytes];
  if (OSErr err = ReadDataAt(address, header, kStoredRecordHeaderBytes)) return err;
  const SInt32 length = SInt32(Word(header + 10));
  if (!IsRecordTagValid(platform::ReadBE16(header)) || length < 0 ||
      !HoldsBlock(address, kStoredRecordHeaderBytes + length))
    return noErr;
  *size = kStoredRecordHeaderBytes + length;
  return noErr;
}

// The conversion runs on a file MeasureFile found sound: every page and
// block it lists lies inside the file.

// One record address page: the old 4-byte entries become pairs in a new
// page; *chainHead follows the slots that become deleted.
[[nodiscard]] OSErr ConvertRecordPage(SInt32 page, const UInt8* old, UInt8* pairs,
                                      SInt32* chainHead, Version0Conversion* done) {
  for (SInt32 i = 0; i < kRecordPageEntries; ++i) {
    const SInt32 value = SInt32(Word(old + 4 * i));
    SInt32 address = value, size = 0;
    if (value > 0 && !ReachableSegment(value)) {
      // Nothing can be read there: the slot joins the deleted chain.
      address = ~*chainHead;
      *chainHead = page * kRecordPageEntries + i;
      ++done->unreachable;
    } else if (value > 0) {
      if (OSErr err = StoredRecordSize(value, &size)) return err;
      if (size == 0) ++done->untagged;
      ++done->records;
    }
    PutWord(pairs + 8 * i, UInt32(address));
    PutWord(pairs + 8 * i + 4, UInt32(size));
  }
  return noErr;
}

[[nodiscard]] OSErr ConvertTable(SInt16 table, Version0Conversion* done) {
  const UInt8* entry =
      DataFile().tableHeaders.data() + kTableHeaderHeadSize + (table - 1) * kTableHeaderEntrySize;
  const SInt32 indexBlock = SInt32(platform::ReadBE32(entry + kTblAddressIndexBlock));
  if (indexBlock == 0 || indexBlock == kNoDataAddress) return noErr;  // no record yet
  const SInt32 oldHead = SInt32(platform::ReadBE32(entry + kTblDeletedChainHead));
  SInt32 head = oldHead;
  std::vector<UInt8> index(kRecordAddressIndexBlockSize);
  if (OSErr err = ReadDataAt(indexBlock, index.data(), kRecordAddressIndexBlockSize)) return err;
  std::vector<UInt8> old(kOldRecordPageBytes), pairs(kNewRecordPageBytes);
  for (SInt32 page = 0; page < kRecordAddressIndexBlockSize / 4; ++page) {
    const SInt32 at = SInt32(Word(index.data() + 4 * page));
    if (at == 0) continue;
    if (OSErr err = ReadDataAt(at, old.data(), kOldRecordPageBytes)) return err;
    if (OSErr err = ConvertRecordPage(page, old.data(), pairs.data(), &head, done)) return err;
    if (OSErr err = ReplaceListedBlock(index.data() + 4 * page, kOldRecordPageBytes, pairs))
      return err;
  }
  if (OSErr err = WriteDataAt(indexBlock, index.data(), kRecordAddressIndexBlockSize)) return err;
  if (head != oldHead) {
    platform::WriteBE32(DataFileTableEntryForUpdate(table) + kTblDeletedChainHead, UInt32(head));
    MarkDataTableHeaderDirty(table);
  }
  ++done->tables;
  return noErr;
}

// The size of the index page at address: its used bytes (key bytes, 4 per
// key, the 8-byte head) rounded up to 512; 0 when they make no page.
[[nodiscard]] OSErr IndexPageSize(SInt32 address, SInt32* size) {
  *size = 0;
  if (!HoldsBlock(address, 4)) return noErr;
  UInt8 head[4];
  if (OSErr err = ReadDataAt(address, head, 4)) return err;
  const SInt32 used = SInt32(SInt16(HalfWord(head))) + 4 * SInt32(SInt16(HalfWord(head + 2))) + 8;
  const SInt32 rounded = (used + kIndexPageUnit - 1) / kIndexPageUnit * kIndexPageUnit;
  if (used >= 8 && rounded <= kLargestIndexPage && HoldsBlock(address, rounded)) *size = rounded;
  return noErr;
}

[[nodiscard]] OSErr ConvertIndex(SInt32 number, Version0Conversion* done) {
  const UInt8* header = DataFile().indexHeaders.data() + size_t(number - 1) * kIndexHeaderSize;
  if (header[kIhKind] == kIndexKindWithoutField) return noErr;
  const SInt32 directory = SInt32(platform::ReadBE32(header + kIndexHeaderDirectory));
  if (directory == 0 || directory == kNoDataAddress) return noErr;
  std::vector<UInt8> list(kIndexDirectoryBytes);
  if (OSErr err = ReadDataAt(directory, list.data(), kIndexDirectoryBytes)) return err;
  std::vector<UInt8> old(kOldIndexBlockBytes), pairs(kNewIndexBlockBytes);
  for (SInt32 block = 0; block < kIndexBlockEntries; ++block) {
    const SInt32 at = SInt32(Word(list.data() + 4 * block));
    if (at == 0) continue;
    if (OSErr err = ReadDataAt(at, old.data(), kOldIndexBlockBytes)) return err;
    for (SInt32 i = 0; i < kIndexBlockEntries; ++i) {
      const SInt32 page = SInt32(Word(old.data() + 4 * i));
      SInt32 size = 0;
      if (page > 0)
        if (OSErr err = IndexPageSize(page, &size)) return err;
      PutWord(pairs.data() + 8 * i, UInt32(page));
      PutWord(pairs.data() + 8 * i + 4, UInt32(size));
    }
    if (OSErr err = ReplaceListedBlock(list.data() + 4 * block, kOldIndexBlockBytes, pairs))
      return err;
  }
  if (OSErr err = WriteDataAt(directory, list.data(), kIndexDirectoryBytes)) return err;
  ++done->indexes;
  return noErr;
}

// The blocks a list of `bytes` at address names (its entries other than
// 0), each of `each` bytes: *count of them, or Damaged when the list or
// one of them lies outside the file. `what` names the list.
[[nodiscard]] OSErr CheckListed(SInt32 address, SInt32 bytes, SInt32 listed, SInt32 each,
                                const std::string& what, SInt64* count) {
  *count = 0;
  if (address == 0 || address == kNoDataAddress) return noErr;
  if (!HoldsBlock(address, bytes)) return Damaged(what + " lies outside the file");
  std::vector<UInt8> list(static_cast<size_t>(bytes));
  if (OSErr err = ReadDataAt(address, list.data(), bytes)) return err;
  for (SInt32 i = 0; i < listed; ++i) {
    const SInt32 at = SInt32(Word(list.data() + 4 * i));
    if (at == 0) continue;
    if (!HoldsBlock(at, each))
      return Damaged("entry " + std::to_string(i) + " of " + what +
                     " names space outside the file");
    ++*count;
  }
  return noErr;
}

// Checks, reading only, that every page and block the conversion reads
// lies inside the file; *bytes gets what the step's commit will carry at
// most: every new page and block, the rewritten index blocks and
// directories.
[[nodiscard]] OSErr MeasureFile(SInt64* bytes) {
  *bytes = 0;
  const SInt32 tables = SInt32(SInt16(platform::ReadBE16(DataFile().tableHeaders.data())));
  for (SInt32 t = 1; t <= tables; ++t) {
    const UInt8* entry =
        DataFile().tableHeaders.data() + kTableHeaderHeadSize + (t - 1) * kTableHeaderEntrySize;
    SInt64 pages = 0;
    if (OSErr err = CheckListed(SInt32(platform::ReadBE32(entry + kTblAddressIndexBlock)),
                                kRecordAddressIndexBlockSize, kRecordAddressIndexBlockSize / 4,
                                kOldRecordPageBytes,
                                "the record address block of table " + std::to_string(t), &pages))
      return err;
    *bytes += kRecordAddressIndexBlockSize + pages * kNewRecordPageBytes;
  }
  const SInt32 indexes = SInt32(DataFile().indexHeaders.size()) / kIndexHeaderSize;
  for (SInt32 i = 0; i < indexes; ++i) {
    const UInt8* header = DataFile().indexHeaders.data() + size_t(i) * kIndexHeaderSize;
    if (header[kIhKind] == kIndexKindWithoutField) continue;
    SInt64 blocks = 0;
    if (OSErr err = CheckListed(SInt32(platform::ReadBE32(header + kIndexHeaderDirectory)),
                                kIndexDirectoryBytes, kIndexBlockEntries, kOldIndexBlockBytes,
                                "the page directory of index " + std::to_string(i + 1), &blocks))
      return err;
    *bytes += kIndexDirectoryBytes + blocks * kNewIndexBlockBytes;
  }
  return noErr;
}

[[nodiscard]] OSErr ConvertInStep(Version0Conversion* done) {
  SInt64 bytes = 0;
  if (OSErr err = MeasureFile(&bytes)) return err;
  if (OSErr err = ReserveJournalRoom(bytes + kJournalStepMargin)) return Fail(err);
  const SInt16 tables = SInt16(platform::ReadBE16(DataFile().tableHeaders.data()));
  for (SInt16 t = 1; t <= tables; ++t)
    if (OSErr err = ConvertTable(t, done)) return err;
  const SInt32 indexes = SInt32(DataFile().indexHeaders.size()) / kIndexHeaderSize;
  for (SInt32 i = 1; i <= indexes; ++i)
    if (OSErr err = ConvertIndex(i, done)) return err;
  if (OSErr err = WriteDataFileTableHeaders()) return err;
  SetDataFileHeaderWord(kHdrVersion, SInt16(kDataFileVersion));
  SetDataFileHeaderLong(kHdrPrefsAddress, kNoDataAddress);
  SetDataFileHeaderLong(kHdrPrefsLength, 0);
  return WriteDataFileHeader();
}

}  // namespace v0
}  // namespace

OSErr CheckVersion0DataFile() {
  if (!DataFile().open || platform::ReadBE16(DataFile().header + kHdrVersion) != 0)
    return v0::Fail(paramErr);
  SInt64 bytes = 0;
  return v0::Fail(v0::MeasureFile(&bytes));
}

OSErr ConvertVersion0DataFile(Version0Conversion* done) {
  Version0Conversion counts;
  if (!DataFile().open || DataFile().segments.empty() ||
      platform::ReadBE16(DataFile().header + kHdrVersion) != 0 || !CacheJournalIsOpen())
    return v0::Fail(paramErr);
  const std::string path = FSRefGetColonPath(DataFile().segments[0].file);
  OSErr err = noErr;
  {
    EngineStep step;
    DataFileWritesJoinStep join;
    err = v0::ConvertInStep(&counts);
    if (err != noErr) {
      // Nothing reaches the journal: the step is dropped and the file
      // closed as it is on disk, in format 0.
      AbandonEngineStep();
      ForgetDataFileUnchanged();
    }
  }
  if (err == noErr && (err = WaitForDurableCommit(RunningProcessLastCommit())) != noErr)
    ForgetDataFileUnchanged();  // the journal decides, at the next opening
  if (err != noErr) return v0::Fail(err);
  platform::Logf(platform::LogLevel::kInfo,
                 "the data file %s was converted from format 0: %d record(s) in %d table(s), "
                 "%d index(es)",
                 path.c_str(), int(counts.records), int(counts.tables), int(counts.indexes));
  if (counts.unreachable > 0)
    platform::Logf(platform::LogLevel::kWarning,
                   "the data file %s: %d record slot(s) named a segment the file does not have "
                   "and were made deleted slots",
                   path.c_str(), int(counts.unreachable));
  if (counts.untagged > 0)
    platform::Logf(platform::LogLevel::kWarning,
                   "the data file %s: %d record(s) do not carry the file's record tag; they are "
                   "kept and reported damaged when read",
                   path.c_str(), int(counts.untagged));
  if (done) *done = counts;
  return v0::Fail(noErr);
}
