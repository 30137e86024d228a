/*
 * Works out what the bytes of a data file are used for and prints the result as a table. The
 * segments are measured first from their allocation bitmaps, because the later walks check
 * addresses against the used ends found there. Layouts, records and indexes are then added up from
 * the tables that name them, and allocated space that none of them claims becomes the "other"
 * figure. All parts add to one shared DataFileSpace, which is incomplete if a step fails.
 * ReportDataFileSpace wraps this for a file that is not open yet: attach, measure, let go,
 * describe.
 */
#include "engine/index/btree/DataFileSpace.h"

#include <bit>
#include <cstdio>
#include <utility>
#include <vector>

#include "engine/data/DataAddress.h"
#include "engine/data/DataAllocation.h"
#include "engine/data/DataFile.h"
#include "engine/data/DataInUseBitmaps.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/rat/RecordAddressTable.h"
#include "engine/data/records/RecordImage.h"
#include "engine/index/btree/DataFilePageStore.h"
#include "engine/index/btree/IndexPage.h"
#include "engine/index/btree/IndexTable.h"
#include "platform/Endian.h"
#include "platform/Files.h"

namespace {

// One bit for each block, so a bitmap page covers 4096 blocks.
constexpr SInt32 kSpaceBitmapPageBytes = 512;
constexpr SInt32 kSpacePageTableBytes = kAllocationPagesPerSegment * 4;
// Offsets in the table header block's head.
constexpr SInt32 kSpaceIndexTableAddress = 2;
// Offset of the table word in an index header (0: a free header).
constexpr SInt32 kSpaceIndexHeaderTable = 30;

// Address table words are held in the file's own order; the index
// structures are big-endian in every file.
SInt32 FileWord(const UInt8* p) {
  return SInt32(DataFile().nativeOrder ? platform::ReadBE32(p) : platform::ReadLE32(p));
}
SInt32 BigWord(const UInt8* p) { return SInt32(platform::ReadBE32(p)); }

// Bytes the blocks of `size` bytes at `address` take.
SInt64 BlockBytes(SInt32 address, SInt64 size) {
  // Segments are numbered from 1 and the vector from 0. An address in an unknown segment is
  // rounded with 128-byte blocks instead of reading past the vector.
  const size_t s = size_t(SegmentOfAddress(address) - 1);
  const SInt64 b = s < DataFile().segments.size() ? DataFile().segments[s].blockSize : 128;
  // Rounds up to whole blocks: 300 bytes in 128-byte blocks take 3 blocks, or 384 bytes.
  return (size + b - 1) / b * b;
}

// An address the file holds `size` bytes at.
bool InsideFile(SInt32 address, SInt64 size, const DataFileSpace& space) {
  // Needs MeasureSegments to have run, since it compares with the used ends. A segment number of 0
  // wraps to a huge index and fails the size test.
  const size_t s = size_t(SegmentOfAddress(address) - 1);
  return address > 0 && s < space.segments.size() &&
         OffsetOfAddress(address) + size <= space.segments[s].usedEnd;
}

OSErr ReadBytes(SInt32 address, std::vector<UInt8>* bytes, SInt32 count) {
  // Sizes the buffer as well as clearing it, so callers can reuse one vector for many reads.
  bytes->assign(size_t(count), 0);
  return ReadDataAt(address, bytes->data(), count);
}

// Counts each segment's allocated blocks from its bitmap pages.
OSErr MeasureSegments(DataFileSpace* space) {
  std::vector<UInt8> table, page;
  for (SInt32 n = 1; n <= SInt32(DataFile().segments.size()); ++n) {
    const DataSegmentDescriptor& d = DataFile().segments[size_t(n - 1)];
    DataFileSpace::Segment seg;
    seg.number = n;
    seg.blockSize = d.blockSize;
    if (d.openFile != 0)
      if (const OSErr err = FSGetForkSize(d.openFile, &seg.fileBytes); err != noErr) return err;
    // The place of the page table depends on the segment's number and block size.
    const SInt32 tableOffset = AllocationPageTableOffset(n, d.blockSize);
    if (const OSErr err = ReadBytes(MakeDataAddress(n, tableOffset), &table, kSpacePageTableBytes);
        err != noErr)
      return err;
    SInt64 lastBlock = -1, pages = 0;
    for (SInt32 k = 0; k < kAllocationPagesPerSegment; ++k) {
      const SInt32 at = FileWord(table.data() + 4 * k);
      // Without a bitmap page, the 4096 blocks it would cover count as not allocated.
      if (at == 0) continue;
      ++pages;
      if (const OSErr err = ReadBytes(at, &page, kSpaceBitmapPageBytes); err != noErr) return err;
      for (SInt32 i = 0; i < kSpaceBitmapPageBytes; ++i) {
        if (page[size_t(i)] == 0) continue;
        seg.allocatedBytes += SInt64(std::popcount(page[size_t(i)])) * d.blockSize;
        // Bytes are visited in rising order, so the last assignment leaves the highest allocated
        // block. The lowest bit stands for the lowest block: in page 1, byte 2 with value 5 gives
        // 4096 + 16 + 2 = block 4114.
        lastBlock = SInt64(k) * 4096 + i * 8 + (7 - std::countl_zero(page[size_t(i)]));
      }
    }
    // With no allocated block, lastBlock is -1 and the first term is 0. The segment's logical end
    // counts as used even where the bitmaps show nothing that far out.
    seg.usedEnd = std::max((lastBlock + 1) * d.blockSize, d.logicalEnd);
    // Offset 0 of segment n serves here just to pick that segment's block size for the rounding.
    space->bitmapPageBytes += pages * BlockBytes(MakeDataAddress(n, 0), kSpaceBitmapPageBytes);
    // The segment's head (header or number) and its allocation page table.
    space->layoutBytes += tableOffset + kSpacePageTableBytes;
    space->fileBytes += seg.fileBytes;
    space->allocatedBytes += seg.allocatedBytes;
    space->freeInsideBytes += seg.usedEnd - seg.allocatedBytes;
    // The used end may lie beyond the fork's actual length, so the tail is held at 0 rather than
    // going negative.
    space->tailBytes += std::max<SInt64>(0, seg.fileBytes - seg.usedEnd);
    // Added in number order, so segment n is found at index n - 1, as InsideFile expects.
    space->segments.push_back(seg);
  }
  return noErr;
}

// The file's other layouts, found through the header and table header block.
void MeasureLayouts(DataFileSpace* space) {
  // Works from the header and tables already in memory and reads nothing from the file, so it has
  // no error to return.
  const DataFileState& f = DataFile();
  const SInt32 segmentTable = BigWord(f.header + kHdrSegmentTable);
  space->layoutBytes += BlockBytes(segmentTable, GetSegmentTableSize());
  const SInt32 tableHeaders = BigWord(f.header + kHdrTableHeaders);
  space->layoutBytes += BlockBytes(tableHeaders, SInt64(f.tableHeaders.size()));
  // The index table's address lies in this head, so a shorter block is not read.
  if (f.tableHeaders.size() >= size_t(kTableHeaderHeadSize)) {
    const SInt32 indexTable = BigWord(f.tableHeaders.data() + kSpaceIndexTableAddress);
    if (indexTable > 0 && !f.indexHeaders.empty())
      space->layoutBytes += BlockBytes(indexTable, SInt64(f.indexHeaders.size()));
  }
  const SInt32 prefsLength = BigWord(f.header + kHdrPrefsLength);
  const SInt32 prefsAddress = BigWord(f.header + kHdrPrefsAddress);
  // The preferences count only if the version byte has reached kDataFileVersion and both words are
  // positive.
  if (f.header[kHdrVersion + 1] >= kDataFileVersion && prefsAddress > 0 && prefsLength > 0)
    space->layoutBytes += BlockBytes(prefsAddress, prefsLength);
}

// Each table's address index block and pages, and the records they name.
OSErr MeasureRecords(DataFileSpace* space) {
  const std::vector<UInt8>& th = DataFile().tableHeaders;
  std::vector<UInt8> index, page;
  // The condition leaves out an incomplete entry at the end, so no read goes past the table.
  for (size_t at = size_t(kTableHeaderHeadSize); at + kTableHeaderEntrySize <= th.size();
       at += size_t(kTableHeaderEntrySize)) {
    const SInt32 indexBlock = BigWord(th.data() + at + kTblAddressIndexBlock);
    // Either value means that the table has no address index, and so no records to count.
    if (indexBlock == 0 || indexBlock == kNoDataAddress) continue;
    // An address outside the used area ends the whole measurement with an error instead of reading
    // unrelated bytes.
    if (!InsideFile(indexBlock, kAddressIndexBytes, *space)) return kErrDamagedRecordAddress;
    if (const OSErr err = ReadBytes(indexBlock, &index, kAddressIndexBytes); err != noErr)
      return err;
    space->addressTableBytes += BlockBytes(indexBlock, kAddressIndexBytes);
    for (SInt32 p = 0; p < kAddressIndexBytes / 4; ++p) {
      const SInt32 pageAt = FileWord(index.data() + 4 * p);
      // A zero entry has no address page, and its slots are not counted as unused either.
      if (pageAt == 0) continue;
      if (!InsideFile(pageAt, kAddressPageBytes, *space)) return kErrDamagedRecordAddress;
      if (const OSErr err = ReadBytes(pageAt, &page, kAddressPageBytes); err != noErr) return err;
      space->addressTableBytes += BlockBytes(pageAt, kAddressPageBytes);
      space->addressSlots += kAddressPageEntries;
      for (SInt32 e = 0; e < kAddressPageEntries; ++e) {
        const SInt32 address = FileWord(page.data() + 8 * e);
        const SInt32 size = FileWord(page.data() + 8 * e + 4);
        // A slot without a positive address, or with a size too small for a record header, names
        // no record.
        if (address <= 0 || size < kRecordHeaderSize) {
          ++space->unusedAddressSlots;
          continue;
        }
        ++space->records;
        space->recordHeaderBytes += kRecordHeaderSize;
        space->recordImageBytes += size - kRecordHeaderSize;
        // Header, image and rounding add up to the blocks the record takes: a 300-byte record in
        // 128-byte blocks has 84 bytes of rounding. Sizes come from the address page, and the
        // records themselves are not read.
        space->recordSlackBytes += BlockBytes(address, size) - size;
      }
    }
  }
  return noErr;
}

// Each index's directory, page-address blocks and pages.
OSErr MeasureIndexes(DataFileSpace* space) {
  const std::vector<UInt8>& ih = DataFile().indexHeaders;
  std::vector<UInt8> directory, block, head;
  for (size_t at = 0; at + kIndexHeaderSize <= ih.size(); at += size_t(kIndexHeaderSize)) {
    const SInt32 dirAt = BigWord(ih.data() + at + kIhDirectory);
    // A free header or an index without a directory has no pages, so it is passed over.
    if (platform::ReadBE16(ih.data() + at + kSpaceIndexHeaderTable) == 0 || dirAt <= 0) continue;
    if (!InsideFile(dirAt, kIndexDirectoryBytes, *space)) return kErrDamagedRecordAddress;
    if (const OSErr err = ReadBytes(dirAt, &directory, kIndexDirectoryBytes); err != noErr)
      return err;
    space->indexDirectoryBytes += BlockBytes(dirAt, kIndexDirectoryBytes);
    const SInt32 handedOut = BigWord(directory.data() + kIndexDirectoryHighWater);
    for (SInt32 b = 0; b < kIndexDirectoryEntries; ++b) {
      const SInt32 blockAt = BigWord(directory.data() + 4 * b);
      // A zero entry is simply unused, but a negative one goes on to the check below and is
      // reported as damage.
      if (blockAt == 0) continue;
      if (!InsideFile(blockAt, kIndexAddressBlockBytes, *space)) return kErrDamagedRecordAddress;
      if (const OSErr err = ReadBytes(blockAt, &block, kIndexAddressBlockBytes); err != noErr)
        return err;
      space->indexDirectoryBytes += BlockBytes(blockAt, kIndexAddressBlockBytes);
      for (SInt32 e = 0; e < kIndexAddressBlockPairs; ++e) {
        // The page number follows from its position: entry 3 of block 2 is page 1027.
        const SInt32 n = b * kIndexAddressBlockPairs + e;
        const SInt32 pageAt = BigWord(block.data() + 8 * e);
        // Pairs at or past the high-water mark are not pages of the index, whatever address they
        // hold.
        if (n >= handedOut || pageAt <= 0) continue;
        if (!InsideFile(pageAt, kIndexPageSize, *space)) return kErrDamagedRecordAddress;
        // The head is enough to tell how full the page is, so the rest is not read.
        if (const OSErr err = ReadBytes(pageAt, &head, kIndexPageHeadSize); err != noErr)
          return err;
        ++space->indexPages;
        space->indexPageBytes += BlockBytes(pageAt, kIndexPageSize);
        const SInt32 used = SInt16(platform::ReadBE16(head.data()));
        const SInt32 count = SInt16(platform::ReadBE16(head.data() + 2));
        // A page is free when both counts are zero and the free mark is present, the form FreePage
        // writes. Its block still counts in the page bytes, but it adds nothing to the used bytes.
        // Other pages add their head, the used bytes and 4 bytes for each entry.
        if (used == 0 && count == 0 && BigWord(head.data() + 4) == kFreeIndexPageMark)
          ++space->freeIndexPages;
        else
          space->indexUsedBytes += kIndexPageHeadSize + used + 4 * SInt64(count);
      }
    }
  }
  return noErr;
}

}  // namespace

OSErr MeasureDataFileSpace(DataFileSpace* out) {
  *out = DataFileSpace{};
  // The result is cleared before this test, so a failed call does not leave old figures behind.
  if (!DataFile().open) return paramErr;
  if (const OSErr err = MeasureSegments(out); err != noErr) return err;
  MeasureLayouts(out);
  if (const OSErr err = MeasureRecords(out); err != noErr) return err;
  if (const OSErr err = MeasureIndexes(out); err != noErr) return err;
  // Found by subtraction: allocated blocks that none of the walks above could account for.
  out->otherBytes = out->allocatedBytes - out->bitmapPageBytes - out->layoutBytes -
                    out->recordHeaderBytes - out->recordImageBytes - out->recordSlackBytes -
                    out->addressTableBytes - out->indexDirectoryBytes - out->indexPageBytes;
  return noErr;
}

std::string DescribeDataFileSpace(const DataFileSpace& s) {
  std::string text;
  char line[160];
  // With no records or an empty file the divisor becomes 1, which avoids a division by zero.
  const double perRecord = s.records > 0 ? double(s.records) : 1.0;
  const double whole = s.fileBytes > 0 ? double(s.fileBytes) : 1.0;
  // Gives each figure as bytes, as a share of the whole file and as an average per record. The
  // line buffer is shared, so its text is appended at once.
  auto row = [&](const char* what, SInt64 bytes) {
    std::snprintf(line, sizeof line, "%-28s %15lld  %5.1f%%  %8.1f per record\n", what,
                  static_cast<long long>(bytes), 100.0 * double(bytes) / whole,
                  double(bytes) / perRecord);
    text += line;
  };
  std::snprintf(line, sizeof line, "%lld records in %zu segment(s)\n",
                static_cast<long long>(s.records), s.segments.size());
  text += line;
  // The table sets the order of the rows through member pointers. The indented rows split up the
  // first one: a 10,000-byte file with 6,000 allocated and a used end of 8,000 has 2,000 free
  // inside and 2,000 past the end.
  static constexpr std::pair<const char*, SInt64 DataFileSpace::*> kRows[] = {
      {"file", &DataFileSpace::fileBytes},
      {"  record headers", &DataFileSpace::recordHeaderBytes},
      {"  record images", &DataFileSpace::recordImageBytes},
      {"  record block rounding", &DataFileSpace::recordSlackBytes},
      {"  record address tables", &DataFileSpace::addressTableBytes},
      {"  index pages", &DataFileSpace::indexPageBytes},
      {"  index directories", &DataFileSpace::indexDirectoryBytes},
      {"  allocation bitmaps", &DataFileSpace::bitmapPageBytes},
      {"  file layouts", &DataFileSpace::layoutBytes},
      {"  other allocated", &DataFileSpace::otherBytes},
      {"  free inside used area", &DataFileSpace::freeInsideBytes},
      {"  past the used area", &DataFileSpace::tailBytes},
  };
  for (const auto& [what, bytes] : kRows) row(what, s.*bytes);
  // Fullness leaves free pages out: with 10 pages, 2 of them free, and 16,384 bytes used, it is
  // 16,384 of 8 * 4096, or 50%. With no page in use it prints 0.
  std::snprintf(line, sizeof line,
                "address slots %lld (%lld unused); index pages %lld (%lld free), %.1f%% full\n",
                static_cast<long long>(s.addressSlots),
                static_cast<long long>(s.unusedAddressSlots), static_cast<long long>(s.indexPages),
                static_cast<long long>(s.freeIndexPages),
                s.indexPages > s.freeIndexPages
                    ? 100.0 * double(s.indexUsedBytes) /
                          double((s.indexPages - s.freeIndexPages) * kIndexPageSize)
                    : 0.0);
  text += line;
  for (const DataFileSpace::Segment& seg : s.segments) {
    std::snprintf(line, sizeof line,
                  "segment %d: %d-byte blocks, file %lld, used end %lld, allocated %lld\n",
                  int(seg.number), int(seg.blockSize), static_cast<long long>(seg.fileBytes),
                  static_cast<long long>(seg.usedEnd), static_cast<long long>(seg.allocatedBytes));
    text += line;
  }
  return text;
}

OSErr ReportDataFileSpace(const FSRef& file, DataFileSpace* space, std::string* text) {
  text->clear();
  // Measuring works on the one shared DataFile() state, so a file that is already open must not be
  // replaced.
  if (DataFile().open) return paramErr;
  if (const OSErr err = AttachDataFile(file, true); err != noErr) {
    *text = "cannot open it as a data file (error " + std::to_string(err) + ")";
    // The damage text, when there is any, says more than the error number alone.
    if (!DataFileDamage().empty()) *text += ": " + DataFileDamage();
    return err;
  }
  const OSErr err = MeasureDataFileSpace(space);
  // Let go before the error is looked at, so the file does not stay attached after a failure. The
  // description below needs just the figures.
  ForgetDataFileUnchanged();
  if (err != noErr) {
    *text = "cannot measure it (error " + std::to_string(err) + ")";
    return err;
  }
  *text = DescribeDataFileSpace(*space);
  return noErr;
}
