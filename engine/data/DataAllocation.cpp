// The search reads only page summaries until it reaches a page that can hold
// the run (or finish one begun on the pages before), so a full segment costs
// a pass over 4,096 small records, not over 2 MB of bits. A new bitmap page
// is stored in space found on the existing pages when there is some, so runs
// stay able to cross into the new page's blocks; otherwise it takes the first
// blocks of the range it describes.
#include "engine/data/DataAllocation.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>

#include "engine/data/DataFileIO.h"
#include "engine/data/SegmentAllocation.h"
#include "engine/data/base/BlockBitmap.h"
#include "engine/data/base/ByteSwap.h"
#include "engine/data/base/CacheStatistics.h"
#include "framework/system/ByteOperations.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Endian.h"

AllocationCounters AllocationStatistics;

namespace {

DataAllocationHooks gHooks;

struct FreedList {
  bool keeps = true;
  std::vector<SInt32> addresses;
};
std::map<SInt16, FreedList>& FreedLists() {
  static std::map<SInt16, FreedList> lists;
  return lists;
}

DataSegmentDescriptor* Segment(SInt32 n) {
  if (n < 1 || n > SInt32(DataFile().segments.size())) return nullptr;
  return DataSegmentForUpdate(n);
}

SInt64 MaxBlocks(const DataSegmentDescriptor& d) {
  SInt64 limit = d.maximumSize > 0 ? SInt64(d.maximumSize) : kMaxSegmentOffset + 64;
  if (limit > kMaxSegmentOffset + 64) limit = kMaxSegmentOffset + 64;
  return std::min<SInt64>(limit >> d.blockShift, SInt64(kAllocationPages) * kBitmapPageBits);
}

// Segment 1 keeps the end of its room for the segment table: the table can
// live nowhere else, and a data file whose first segment is full must still
// be able to write the larger table that names a new segment. 64 KB holds
// three of the largest tables (64 segments) and the bitmap pages that cover
// them, so a new table always fits beside the one it replaces; a segment
// with a small limit of its own keeps a sixteenth of it.
constexpr SInt64 kSegmentTableRoom = 64 * 1024;
// Set while the segment table's own block is allocated: it may use that room.
bool gForSegmentTable = false;
// The last AllocateDataFileSpace failed because the volume refused to grow
// a segment file (rather than every segment reaching its limit).
bool gVolumeFull = false;

SInt64 SegmentTableRoomBlocks(SInt32 segment, const DataSegmentDescriptor& d) {
  if (segment != 1 || gForSegmentTable) return 0;
  return std::min(kSegmentTableRoom, (MaxBlocks(d) << d.blockShift) / 16) >> d.blockShift;
}

SInt32 PageTableAddress(SInt32 segment, const DataSegmentDescriptor& d) {
  return MakeDataAddress(segment, AllocationPageTableOffset(segment, d.blockSize));
}

void AddBitTableStatistics(CacheKindStatistics* record, SInt32 minimum, SInt32 maximum) {
  for (const BitTableFigures& f : GetBitTableFigures()) {
    AddToCacheStatistics(record, kCacheKindBitTableDirectory, f.directoryBytes, minimum, maximum);
    for (SInt32 b = 0; b < f.pageBlocks; ++b) {
      const SInt32 pages = std::min(f.pageCount - b * 4096, SInt32(4096));
      AddToCacheStatistics(record, kCacheKindBitTablePage, pages * kBitmapPageBytes, minimum,
                           maximum);
    }
    for (SInt32 bytes : f.furtherBlockBytes)
      AddToCacheStatistics(record, kCacheKindBitTable, bytes, minimum, maximum);
  }
}
const bool kBitTablesShown = (AddCacheStatisticsContributor(AddBitTableStatistics), true);

[[nodiscard]] OSErr LoadAllocation(SInt32 segment) {
  DataSegmentDescriptor* d = Segment(segment);
  if (!d || !d->openFile) return kErrBadSegment;
  if (d->allocation) return noErr;
  auto a = std::make_unique<SegmentAllocation>();
  UInt8 raw[kAllocationPages * 4];
  if (OSErr err = ReadDataAt(PageTableAddress(segment, *d), raw, sizeof raw)) return err;
  if (!DataFile().nativeOrder) Swap32Array(raw, sizeof raw);
  SInt32 count = 0;
  while (count < kAllocationPages && platform::ReadBE32(raw + 4 * count) != 0) ++count;
  a->Grow(count);
  for (SInt32 k = 0; k < count; ++k) {
    SInt32 address = SInt32(platform::ReadBE32(raw + 4 * k));
    if (SegmentOfAddress(address) != segment || address < 0) return kErrBadSegment;
    a->pageTable[k] = address;
    if (OSErr err = ReadDataAt(address, a->pages[k].data(), kBitmapPageBytes)) return err;
    ++AllocationStatistics.pagesRead;
  }
  a->pageCount = count;
  d->allocation = std::move(a);
  return noErr;
}

struct SearchState {
  SInt64 carry = 0;
  SInt64 runStart = 0;
};

// First fit over pages [from, to). On failure *state holds the clear run
// that ends page to - 1. Full pages at the start of the segment are passed
// over at once, and a search that finds the next one full moves that mark;
// runs of pages known full elsewhere are passed by their marks.
bool SearchRun(SegmentAllocation& a, SInt32 from, SInt32 to, SInt32 n, SInt64* block,
               SearchState* state) {
  SInt64 carry = 0, runStart = 0;
  for (SInt32 p = std::max(from, a.firstOpenPage); p < to; ++p) {
    if (a.KnownFull(p)) {
      // A full page ends any run carried into it.
      const SInt32 open = a.NextNotFull(p, to);
      AllocationStatistics.pagesSkipped += open - p;
      if (p == a.firstOpenPage) a.firstOpenPage = open;
      carry = 0;
      p = open - 1;
      continue;
    }
    // A page answered by its summary is a hit of the allocation tables.
    CountCacheLookup(kLookupAllocationTable, a.summaries[p].longest >= 0);
    const PageSummary& s = a.Summary(p);
    if (carry > 0 && carry + s.leading >= n) {
      *block = runStart;
      return true;
    }
    if (s.longest >= n) {
      const SInt32 start = a.FindRun(p, n);
      if (start >= 0) {
        *block = SInt64(p) * kBitmapPageBits + start;
        return true;
      }
    } else {
      ++AllocationStatistics.pagesSkipped;
    }
    if (p == a.firstOpenPage && s.longest == 0) ++a.firstOpenPage;
    if (s.leading == kBitmapPageBits) {
      if (carry == 0) runStart = SInt64(p) * kBitmapPageBits;
      carry += kBitmapPageBits;
    } else {
      carry = s.trailing;
      runStart = SInt64(p + 1) * kBitmapPageBits - s.trailing;
    }
  }
  if (state) {
    state->carry = carry;
    state->runStart = runStart;
  }
  return false;
}

void MarkRun(SegmentAllocation& a, SInt64 block, SInt64 n, bool set) {
  while (n > 0) {
    SInt32 page = SInt32(block / kBitmapPageBits);
    SInt32 bit = SInt32(block % kBitmapPageBits);
    SInt32 here = SInt32(std::min<SInt64>(n, kBitmapPageBits - bit));
    if (set)
      a.SetRun(page, bit, here);
    else
      a.ClearRun(page, bit, here);
    block += here;
    n -= here;
  }
}

bool RunIsSet(SegmentAllocation& a, SInt64 block, SInt64 n) {
  while (n > 0) {
    SInt32 page = SInt32(block / kBitmapPageBits);
    SInt32 bit = SInt32(block % kBitmapPageBits);
    SInt32 here = SInt32(std::min<SInt64>(n, kBitmapPageBits - bit));
    if (!AllBitsSet(a.pages[page].data(), bit, here)) return false;
    block += here;
    n -= here;
  }
  return true;
}

// Moves the segment's logical end to cover byte `end` and makes sure the file
// holds it, durably, with its space taken on the volume, so a full disk shows
// here and not in a later write. The file grows in steps of an eighth of its size (1 to
// 64 MB) so that appending records does not cost a system call each; closing
// cuts it back to the logical end.
[[nodiscard]] OSErr ExtendSegment(SInt32 segment, SInt64 end) {
  DataSegmentDescriptor& d = *Segment(segment);
  if (end <= d.logicalEnd) return noErr;
  if (d.growthUnsynced) {
    // The file's size past what is in use is not on the disk, and syncing it
    // now would answer noErr without it: a failed sync leaves the changes it
    // covered marked clean. That room is cut and taken anew, so the sync
    // below writes it.
    if (OSErr err = FSSetForkSize(d.openFile, fsFromStart, d.logicalEnd)) return err;
    d.fileEnd = d.logicalEnd;
    d.growthUnsynced = false;
  }
  if (d.fileEnd < 0)
    if (OSErr err = FSGetForkSize(d.openFile, &d.fileEnd)) return err;
  if (d.fileEnd < end) {
    constexpr SInt64 kMinStep = SInt64(1) << 20, kMaxStep = SInt64(64) << 20;
    const SInt64 step = std::clamp(d.fileEnd / 8, kMinStep, kMaxStep);
    const SInt64 limit = std::min<SInt64>(MaxBlocks(d) << d.blockShift, kMaxSegmentOffset + 64);
    SInt64 target = std::max(end, std::min(d.fileEnd + step, limit));
    OSErr err = FSExtendFork(d.openFile, target);
    if (err == dskFulErr && target > end) err = FSExtendFork(d.openFile, target = end);
    // The growth is made durable before any commit can name a block in it:
    // a power cut must not take back the room of a block the journal's
    // bitmaps mark in use, or the file would be refused as cut short (or
    // fail every read of that block) once the journal is replayed.
    if (err == noErr) err = FSFlushFork(d.openFile);
    if (err != noErr) {
      // A failed reservation may have taken part of the room, and a failed
      // sync left the growth off the disk: either way the next growth starts
      // from what is in use.
      d.fileEnd = -1;
      d.growthUnsynced = true;
      return err;
    }
    d.fileEnd = target;
  }
  d.logicalEnd = end;
  MarkSegmentEndMoved();
  return noErr;
}

// Adds bitmap page k (== pageCount) to the segment.
[[nodiscard]] OSErr AddPage(SInt32 segment, SegmentAllocation& a, SInt64 maxBlocks) {
  DataSegmentDescriptor& d = *Segment(segment);
  SInt32 k = a.pageCount;
  SInt32 own = (kBitmapPageBytes + d.blockSize - 1) >> d.blockShift;
  SInt64 block = 0;
  bool inside = SearchRun(a, 0, a.pageCount, own, &block, nullptr) && block + own <= maxBlocks;
  if (!inside) {
    block = SInt64(k) * kBitmapPageBits;
    if (block + own > maxBlocks) return dskFulErr;
  }
  a.Grow(k + 1);
  a.pages[k].fill(0);
  a.pageCount = k + 1;
  MarkRun(a, block, own, true);
  a.pageTable[k] = MakeDataAddress(segment, block << d.blockShift);
  a.pageTableDirty = true;
  a.MarkDirty(k);
  ++AllocationStatistics.pagesCreated;
  OSErr err = ExtendSegment(segment, (block + own) << d.blockShift);
  if (err != noErr) {  // give the page back: it was never used
    MarkRun(a, block, own, false);
    a.pageTable[k] = 0;
    a.pageCount = k;
    a.Grow(k);
  }
  return err;
}

// Takes n blocks from `block` on, found clear, and makes sure the segment
// holds them; the block or -1.
SInt64 TakeRun(SInt32 segment, SegmentAllocation& a, SInt64 block, SInt64 n, OSErr* err) {
  MarkRun(a, block, n, true);
  if ((*err = ExtendSegment(segment, (block + n) << Segment(segment)->blockShift)) != noErr) {
    if (*err == dskFulErr) gVolumeFull = true;
    MarkRun(a, block, n, false);
    return -1;
  }
  return block;
}

// The blocks allocations of one segment may use.
SInt64 UsableBlocks(SInt32 segment, const DataSegmentDescriptor& d) {
  return MaxBlocks(d) - SegmentTableRoomBlocks(segment, d);
}

// Allocates n blocks on bitmap page `page` of a segment or a page beside
// it; the first block or -1 when they have no room (or hold no small run).
SInt64 AllocateNearPage(SInt32 segment, SInt32 page, SInt64 n, OSErr* err) {
  *err = noErr;
  DataSegmentDescriptor* d = Segment(segment);
  if (n > 64 || page < 0 || !d || !d->usable || d->readOnly || !d->openFile) return -1;
  if ((*err = LoadAllocation(segment)) != noErr) return -1;
  SegmentAllocation& a = *d->allocation;
  const SInt64 maxBlocks = UsableBlocks(segment, *d);
  for (SInt32 p : {page, page + 1, page - 1}) {
    SInt64 block = -1;
    if (p >= 0 && p < a.pageCount && SearchRun(a, p, p + 1, SInt32(n), &block, nullptr) &&
        block + n <= maxBlocks)
      return TakeRun(segment, a, block, n, err);
  }
  return -1;
}

// Allocates n blocks in one segment; the first block or -1.
SInt64 AllocateInSegment(SInt32 segment, SInt64 n, OSErr* err) {
  *err = noErr;
  DataSegmentDescriptor* d = Segment(segment);
  if (!d || !d->usable || d->readOnly || !d->openFile) return -1;
  if ((*err = LoadAllocation(segment)) != noErr) return -1;
  SegmentAllocation& a = *d->allocation;
  SInt64 maxBlocks = UsableBlocks(segment, *d);
  if (n > maxBlocks) return -1;
  SInt64 block = -1;
  bool found = false;
  if (n <= 64 && a.rover > 0 && a.rover < a.pageCount) {
    found = SearchRun(a, a.rover, a.pageCount, SInt32(n), &block, nullptr);
    if (found && block + n > maxBlocks) found = false;
  }
  SearchState tail;
  if (!found) {
    found = SearchRun(a, 0, a.pageCount, SInt32(std::min<SInt64>(n, INT32_MAX)), &block, &tail);
    if (found && block + n > maxBlocks) return -1;  // the first fit lies beyond the limit
  }
  while (!found) {
    // Grow: a new page joins the clear run that ends the last page.
    if (a.pageCount >= kAllocationPages || SInt64(a.pageCount) * kBitmapPageBits >= maxBlocks)
      return -1;
    SInt32 from = tail.carry > 0 ? SInt32(tail.runStart / kBitmapPageBits) : a.pageCount;
    if ((*err = AddPage(segment, a, maxBlocks)) != noErr) {
      if (*err == dskFulErr) {
        gVolumeFull = true;
        *err = noErr;  // the next segment may have room
      }
      return -1;
    }
    found = SearchRun(a, from, a.pageCount, SInt32(std::min<SInt64>(n, INT32_MAX)), &block, &tail);
    if (found && block + n > maxBlocks) return -1;
  }
  if (TakeRun(segment, a, block, n, err) < 0) return -1;
  a.rover = SInt32(block / kBitmapPageBits);
  return block;
}

// Writes the changed bitmap pages in address order. A page is marked clean
// before its write, so a change made while the write waits marks it again;
// a failed write leaves it, and every page after it, for the next flush.
[[nodiscard]] OSErr WriteDirtyPages(SegmentAllocation& a) {
  if (!std::is_sorted(a.dirtyPages.begin(), a.dirtyPages.end()))
    std::sort(a.dirtyPages.begin(), a.dirtyPages.end());
  OSErr err = noErr;
  std::size_t done = 0;
  for (; done < a.dirtyPages.size(); ++done) {
    const SInt32 k = a.dirtyPages[done];
    if (!a.pageDirty[k]) continue;  // listed again after a write had begun
    a.pageDirty[k] = false;
    const auto [first, end] = a.dirtySpan[k];
    a.dirtySpan[k] = {0, 0};
    if ((err = WriteDataChangedAt(a.pageTable[k], a.pages[k].data(), kBitmapPageBytes, first,
                                  end)) != noErr) {
      a.pageDirty[k] = true;
      a.MarkDirty(k, first, end);
      break;
    }
    ++AllocationStatistics.pagesWritten;
  }
  a.dirtyPages.erase(a.dirtyPages.begin(), a.dirtyPages.begin() + std::ptrdiff_t(done));
  return err;
}

}  // namespace

SInt32 AllocationPageTableOffset(SInt32 segment, SInt32 blockSize) {
  if (segment != 1) return 512;
  return blockSize + ((blockSize + 511) & ~(blockSize - 1));
}

SInt32 AllocateDataFileSpace(SInt32 length, SInt32 near) {
  gVolumeFull = false;
  if (length <= 0 || !DataFile().open) {
    LastFileError() = paramErr;
    return kNoDataAddress;
  }
  // One segment's answer (beside `at` alone when it is an address): false
  // when it has no room, true with the address or the error set.
  const SInt32 segments = SInt32(DataFile().segments.size());
  SInt32 address = kNoDataAddress;
  auto answered = [&](SInt32 s, SInt32 at) {
    DataSegmentDescriptor& d = *DataSegmentForUpdate(s);
    const SInt64 n = (SInt64(length) + d.blockSize - 1) >> d.blockShift;
    OSErr err = noErr;
    const SInt64 block =
        at >= 0 ? AllocateNearPage(
                      s, SInt32((OffsetOfAddress(at) >> d.blockShift) / kBitmapPageBits), n, &err)
                : AllocateInSegment(s, n, &err);
    if (err != noErr) {
      LastFileError() = err;
      return true;
    }
    if (block < 0) return false;
    ++AllocationStatistics.allocations;
    LastFileError() = noErr;
    address = MakeDataAddress(s, block << d.blockShift);
    return true;
  };
  if (near >= 0 && SegmentOfAddress(near) <= segments && answered(SegmentOfAddress(near), near))
    return address;
  for (SInt32 s = 1; s <= segments; ++s)
    if (answered(s, kNoDataAddress)) return address;
  LastFileError() = dskFulErr;
  return kNoDataAddress;
}

OSErr ReadAllocatedEnd(SInt32 segment, SInt64* end) {
  *end = 0;
  DataSegmentDescriptor* d = Segment(segment);
  if (!d || !d->openFile) return kErrBadSegment;
  UInt8 raw[kAllocationPages * 4];
  if (OSErr err = ReadDataAt(PageTableAddress(segment, *d), raw, sizeof raw)) return err;
  if (!DataFile().nativeOrder) Swap32Array(raw, sizeof raw);
  SInt32 count = 0;
  while (count < kAllocationPages && platform::ReadBE32(raw + 4 * count) != 0) ++count;
  // The last page with a bit set holds the last allocated block.
  UInt8 page[kBitmapPageBytes];
  for (SInt32 k = count - 1; k >= 0; --k) {
    const SInt32 address = SInt32(platform::ReadBE32(raw + 4 * k));
    if (SegmentOfAddress(address) != segment || address < 0) return kErrBadSegment;
    if (OSErr err = ReadDataAt(address, page, kBitmapPageBytes)) return err;
    for (SInt32 i = kBitmapPageBytes - 1; i >= 0; --i)
      if (page[i] != 0) {
        const SInt32 bit = SInt32(std::bit_width(unsigned(page[i]))) - 1;
        *end = (SInt64(k) * kBitmapPageBits + i * 8 + bit + 1) << d->blockShift;
        return noErr;
      }
  }
  return noErr;
}

SInt32 AllocateSegmentTableSpace(SInt32 length) {
  DataSegmentDescriptor* d = DataFile().open ? DataSegmentForUpdate(1) : nullptr;
  if (length <= 0 || !d) {
    LastFileError() = paramErr;
    return kNoDataAddress;
  }
  gForSegmentTable = true;
  OSErr err = noErr;
  const SInt64 block =
      AllocateInSegment(1, (SInt64(length) + d->blockSize - 1) >> d->blockShift, &err);
  gForSegmentTable = false;
  if (block < 0) {
    LastFileError() = err != noErr ? err : OSErr(dskFulErr);
    return kNoDataAddress;
  }
  ++AllocationStatistics.allocations;
  LastFileError() = noErr;
  return MakeDataAddress(1, block << d->blockShift);
}

SInt32 AllocateDataFileSpaceGrow(SInt32 length, SInt32 near) {
  SInt32 address = AllocateDataFileSpace(length, near);
  if (address == kNoDataAddress && LastFileError() == dskFulErr && gHooks.segmentGrowth &&
      gHooks.segmentGrowth())
    address = AllocateDataFileSpace(length);
  return address;
}

OSErr FreeDataFileSpace(SInt32 address, SInt32 size) {
  SInt32 segment = SegmentOfAddress(address);
  DataSegmentDescriptor* d = Segment(segment);
  if (!d || address < 0) return LastFileError() = kErrBadSegment;
  if (size <= 0) return LastFileError() = paramErr;
  if (OSErr err = LoadAllocation(segment)) return LastFileError() = err;
  SegmentAllocation& a = *d->allocation;
  SInt64 offset = OffsetOfAddress(address);
  SInt64 first = offset >> d->blockShift;
  SInt64 end = (offset + size + d->blockSize - 1) >> d->blockShift;
  if (end > SInt64(a.pageCount) * kBitmapPageBits || !RunIsSet(a, first, end - first))
    return LastFileError() = paramErr;
  MarkRun(a, first, end - first, false);
  ++AllocationStatistics.frees;
  if (gHooks.spaceFreed) gHooks.spaceFreed(address, size);
  return LastFileError() = noErr;
}

DataAllocationHooks& AllocationHooks() { return gHooks; }

bool AllocationMetAFullVolume() { return gVolumeFull; }

OSErr InitSegmentAllocation(SInt32 segment) {
  DataSegmentDescriptor* d = Segment(segment);
  if (!d || segment < 2 || !d->openFile) return LastFileError() = kErrBadSegment;
  const SInt32 b = d->blockSize;
  auto rd = [b](SInt64 x) { return x & ~SInt64(b - 1); };
  SInt32 pointer = SInt32((segment - 1) + rd(b + 16895));
  SInt64 pageOffset = OffsetOfAddress(pointer);
  SInt64 end = rd(pointer + b + 511);
  UInt8 word[4];
  platform::WriteBE32(word, UInt32(pointer));
  if (!DataFile().nativeOrder) Swap32InPlace(word);
  if (OSErr err =
          WriteDataAt(MakeDataAddress(segment, AllocationPageTableOffset(segment, b)), word, 4))
    return err;
  auto a = std::make_unique<SegmentAllocation>();
  a->Grow(1);
  a->pages[0].fill(0);
  SetBitRun(a->pages[0].data(), 0, SInt32((end - 1) / b) + 1);
  a->pageTable[0] = pointer;
  a->pageCount = 1;
  UInt8 page[kBitmapPageBytes + 4] = {};
  std::copy(a->pages[0].begin(), a->pages[0].end(), page);
  if (OSErr err = WriteDataAt(MakeDataAddress(segment, pageOffset), page, sizeof page)) return err;
  d->allocation = std::move(a);
  d->logicalEnd = end;
  d->usable = true;
  d->readOnly = false;
  MarkSegmentTableChanged();
  return LastFileError() = noErr;
}

OSErr FlushDataFileAllocation() {
  const std::vector<DataSegmentDescriptor>& segments = DataFile().segments;
  for (SInt32 s = 1; s <= SInt32(segments.size()); ++s) {
    // Every commit asks; most segments have nothing changed.
    const SegmentAllocation* held = segments[std::size_t(s - 1)].allocation.get();
    if (!held || (held->dirtyPages.empty() && !held->pageTableDirty)) continue;
    DataSegmentDescriptor& d = *DataSegmentForUpdate(s);
    SegmentAllocation& a = *d.allocation;
    if (OSErr err = WriteDirtyPages(a)) return err;
    if (a.pageTableDirty) {
      UInt8 raw[kAllocationPages * 4];
      for (SInt32 k = 0; k < kAllocationPages; ++k)
        platform::WriteBE32(raw + 4 * k, UInt32(a.pageTable[k]));
      if (!DataFile().nativeOrder) Swap32Array(raw, sizeof raw);
      if (OSErr err = WriteDataAt(PageTableAddress(s, d), raw, sizeof raw)) return err;
      a.pageTableDirty = false;
    }
  }
  // Into a commit the table goes only for what the opening cannot find
  // elsewhere: a moved used end alone it takes from the bitmaps, which the
  // commit carries. A flush made straight to the file writes it whole.
  if (DataFile().segmentTableChanged && !DataFile().segmentListChanged &&
      DataFileIOHooks().interceptWrite)
    ForgetSegmentEndsMoved();
  if (DataFile().segmentTableChanged)
    if (OSErr err = WriteSegmentTable()) return err;
  return LastFileError() = noErr;
}

OSErr WriteSegmentTable() {
  const DataFileState& file = DataFile();
  const SInt32 size = GetSegmentTableSize();
  std::vector<UInt8> table(size_t(size), 0);
  for (size_t i = 0; i < file.segments.size(); ++i) {
    const DataSegmentDescriptor& d = file.segments[i];
    UInt8* e = table.data() + i * kSegmentEntrySize;
    platform::WriteBE32(e + kSegLogicalEnd, UInt32(d.logicalEnd));
    size_t len = std::min<size_t>(d.path.size(), 255);
    e[kSegPathLength] = UInt8(len);
    std::memcpy(e + kSegPath, d.path.data(), len);
    platform::WriteBE32(e + kSegBlockSize, UInt32(d.blockSize));
    platform::WriteBE16(e + kSegBlockShift, UInt16(d.blockShift));
    platform::WriteBE32(e + kSegMaximumSize, UInt32(d.maximumSize));
    if (i == 0) platform::WriteBE32(e + kSegGeneration, file.generation);
  }
  SInt32 address = DataFileHeaderLong(kHdrSegmentTable);
  bool moved = address == -1;
  if (moved) {
    address = AllocateSegmentTableSpace(size);
    if (address == kNoDataAddress) return LastFileError() = dskFulErr;
  }
  if (!file.nativeOrder)
    for (size_t i = 0; i < file.segments.size(); ++i)
      if (OSErr err = SwapToFileOrder(kSegmentEntryTemplate, table.data() + i * kSegmentEntrySize,
                                      1, nullptr, kSegmentEntrySize))
        return LastFileError() = err;
  if (OSErr err = WriteDataAt(address, table.data(), size)) return err;
  if (moved) {
    SetDataFileHeaderLong(kHdrSegmentTable, address);
    SetDataFileHeaderLong(kHdrSegmentCount, SInt32(file.segments.size()));
    if (OSErr err = WriteDataFileHeader()) return err;
    if (OSErr err = FlushVolumes()) return LastFileError() = err;
    if (file.oldSegmentTableAddress != -1) {
      IgnoreError(FreeDataFileSpace(file.oldSegmentTableAddress, file.oldSegmentTableSize),
                  "the new table is written; a failed free only leaves the old one's space unused");
      ForgetOldSegmentTable();
    }
  }
  NoteSegmentTableWritten();
  return LastFileError() = noErr;
}

void RememberFreedAddress(SInt32 address, SInt16 table) {
  FreedList& list = FreedLists()[table];
  if (list.keeps) list.addresses.push_back(address);
}

void SetTableKeepsFreedAddresses(SInt16 table, bool keeps) {
  FreedList& list = FreedLists()[table];
  list.keeps = keeps;
  if (!keeps) list.addresses.clear();
}

std::vector<SInt32> TakeFreedAddresses(SInt16 table) {
  auto it = FreedLists().find(table);
  if (it == FreedLists().end()) return {};
  return std::exchange(it->second.addresses, {});
}

std::vector<BitTableFigures> GetBitTableFigures() {
  std::vector<BitTableFigures> out;
  for (SInt32 s = 1; s <= SInt32(DataFile().segments.size()); ++s) {
    const DataSegmentDescriptor& d = DataFile().segments[std::size_t(s - 1)];
    if (!d.allocation) continue;
    const SegmentAllocation& a = *d.allocation;
    BitTableFigures f;
    f.segment = s;
    f.unitsPerPage = kBitmapPageBits;
    f.unitCount = a.pageCount * kBitmapPageBits;
    f.directoryBytes = kAllocationPages * 4;
    f.pageCount = a.pageCount;
    f.pageBlocks = (a.pageCount + 4095) / 4096;
    f.pageBytes = a.pageCount * kBitmapPageBytes;
    f.furtherBlockBytes[0] = SInt32(a.summaries.size() * sizeof(PageSummary));
    f.furtherBlockBytes[1] = SInt32((a.pageDirty.size() + 7) / 8);
    out.push_back(f);
  }
  return out;
}
