// Space allocation in the data file. Each segment keeps an allocation page
// table of 4,096 data addresses of 512-byte bitmap pages (segment 1 at P0,
// the others at offset 512); bit n of page k is block k x 4,096 + n, set when
// allocated. A bitmap page that does not exist yet covers blocks that were
// never used.
//
// In memory each segment also keeps, per page, the longest clear run and the
// clear runs at both ends, so a search skips full pages without looking at
// their bits and finds runs that cross page ends; each change keeps them up
// to date (SegmentAllocation.h). Small requests (up to 64 blocks) search
// first-fit from a roving cursor; larger ones from the start. Within a page
// a search starts at its first clear bit, so appends cost no pass over the
// page.
// When no run fits, the segment grows past its logical end (new bitmap pages
// are made as needed) up to its maximum size and the 2 GB address limit;
// then the next segment is tried. The last 64 KB of segment 1 (a sixteenth
// of a smaller limit) are kept for the segment table.
//
// Changes stay in memory until FlushDataFileAllocation writes the changed
// pages, page tables and the segment table; the cache flush calls it inside
// the same step that makes the changes that freed or took the space durable.
// The changed pages are listed as they change, so a flush costs the pages it
// writes, not a pass over all of them.
#pragma once

#include <vector>

#include "engine/data/DataAddress.h"
#include "platform/MacTypes.h"

// Offset of a segment's allocation page table (P0 for segment 1).
SInt32 AllocationPageTableOffset(SInt32 segment, SInt32 blockSize);

// Allocates length bytes; the data address, or -1 with LastFileError set
// (dskFulErr when no segment has room). With `near` (a data address), space
// of a small request is first looked for beside it (its bitmap page and
// the pages either side), so that a record written again stays where it
// was; without room there it is found as without it.
SInt32 AllocateDataFileSpace(SInt32 length, SInt32 near = kNoDataAddress);
// Space for the segment table, in segment 1 where the opening looks for it;
// it may take the end of segment 1's room that other allocations leave to
// it, so a full data file can still list a new segment.
SInt32 AllocateSegmentTableSpace(SInt32 length);
// As AllocateDataFileSpace; on failure, when the growth hook adds a segment
// (the database's 'SGGA' setting), tries once more.
SInt32 AllocateDataFileSpaceGrow(SInt32 length, SInt32 near = kNoDataAddress);
// The last AllocateDataFileSpace failed because the disk (volume) had no
// room to grow a segment file, rather than every segment being at its limit.
bool AllocationMetAFullVolume();
// Clears the blocks of (address, size) in the segment's bitmap. paramErr
// (and nothing cleared) when the range lies outside the segment's pages or
// was not wholly allocated; kErrBadSegment for a segment that does not exist.
[[nodiscard]] OSErr FreeDataFileSpace(SInt32 address, SInt32 size);

// Called when a full data file may grow by a new segment; returns true when
// it added one. Installed by the database layer, which reads 'SGGA'.
using SegmentGrowthHook = bool (*)();

// Told of every range FreeDataFileSpace frees: whatever the cache still
// holds to write there belongs to nobody now. Null removes it.
using DataSpaceFreedObserver = void (*)(SInt32 address, SInt32 size);
// The calls above the allocation: engine/structure/DataFileOpening.cpp installs segmentGrowth (a
// full file grows by a new segment, as the structure allows), engine/data/cache/CacheJournal.cpp
// spaceFreed (the journal hears of freed space). Empty: a full file stays full (dskFulErr), and
// nobody hears of freed space.
struct DataAllocationHooks {
  SegmentGrowthHook segmentGrowth = nullptr;
  DataSpaceFreedObserver spaceFreed = nullptr;
};
DataAllocationHooks& AllocationHooks();

// The end of segment n's last allocated block as its bitmaps say (0 when
// none is), read from the file: the opening's used end when the stored one
// lags behind it.
[[nodiscard]] OSErr ReadAllocatedEnd(SInt32 segment, SInt64* end);
// Gives segment n (2 and up, a freshly created file) its allocation page
// table and first bitmap page; it becomes usable.
[[nodiscard]] OSErr InitSegmentAllocation(SInt32 segment);
// Writes every changed bitmap page and page table, then the segment table
// when it changed; into a commit (a write interceptor installed) not for a
// moved logical end alone, which the opening finds in the bitmaps.
[[nodiscard]] OSErr FlushDataFileAllocation();

// Freed-address lists kept for the callers that read them.
void RememberFreedAddress(SInt32 address, SInt16 table);
void SetTableKeepsFreedAddresses(SInt16 table, bool keeps);
std::vector<SInt32> TakeFreedAddresses(SInt16 table);

// The allocation bit tables (one per segment with its allocation loaded) as
// the cache statistics show them: units (blocks), units per page, the page
// directory (kind 18), the bitmap pages (kind 17, one page block per 4,096
// pages) and two further blocks (kind 4: the run summaries and the page
// marks).
struct BitTableFigures {
  SInt32 segment = 0;
  SInt32 unitCount = 0;
  SInt32 unitsPerPage = 0;
  SInt32 directoryBytes = 0;
  SInt32 pageCount = 0;
  SInt32 pageBlocks = 0;
  SInt32 pageBytes = 0;
  SInt32 furtherBlockBytes[2] = {};
};
std::vector<BitTableFigures> GetBitTableFigures();

struct AllocationCounters {
  SInt64 allocations = 0;
  SInt64 frees = 0;
  SInt64 pagesRead = 0;
  SInt64 pagesWritten = 0;
  SInt64 pagesSkipped = 0;  // passed over by their summary (the hit counter)
  SInt64 pagesCreated = 0;
};
extern AllocationCounters AllocationStatistics;
