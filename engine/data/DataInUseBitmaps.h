// In-use bits of the data file's allocation pages and segments. A process
// that reads and changes an allocation page or a segment's end takes its bit
// first, so no other process changes the same bytes between its yields.
// Taking a bit that another process holds waits through the scheduler; the
// shell routes the wait and the release to its own lock-bit calls (which
// also hold every other process while the bit stays set).
#pragma once

#include <array>

#include "engine/data/DataFileIO.h"
#include "platform/MacTypes.h"

// Allocation pages per segment (its allocation page table has 4096 entries).
constexpr SInt32 kAllocationPagesPerSegment = 4096;

// Bit n is bit (n mod 8) of byte n / 8 in both maps.
struct DataInUseBitmaps {
  std::array<UInt8, kMaxSegments * kAllocationPagesPerSegment / 8> pages{};
  std::array<UInt8, kMaxSegments / 8> segments{};
};

extern DataInUseBitmaps gDataInUseBitmaps;

// The scheduler's lock-bit calls are the members waitLockBit and clearLockBit
// of DataFileIOHooks() (DataFileIO.h); null members keep the defaults (yield
// while the bit is set, then set it; clear it).

// Bit number of allocation page `page` (0-based) of segment `segment` (1-based).
constexpr SInt32 DataPageBit(SInt32 segment, SInt32 page) {
  return (segment - 1) * kAllocationPagesPerSegment + page;
}
// Takes or releases a page's bit (waiting while another process holds it).
void TakeDataPageInUse(SInt32 segment, SInt32 page);
void ReleaseDataPageInUse(SInt32 segment, SInt32 page);
// The same for a whole segment (its logical end and growth).
void TakeDataSegmentInUse(SInt32 segment);
void ReleaseDataSegmentInUse(SInt32 segment);
// True when the bit is set.
bool IsDataPageInUse(SInt32 segment, SInt32 page);
bool IsDataSegmentInUse(SInt32 segment);
// Clears every bit (data file opened or closed).
void ClearDataInUseBitmaps();
