// The in-memory allocation state of one segment: its page table, the bitmap
// pages read so far, and a summary per page of its clear runs. Private to the
// data file layer (DataFile.cpp, DataAllocation.cpp).
#pragma once

#include <array>
#include <vector>

#include "engine/data/base/BlockBitmap.h"
#include "platform/MacTypes.h"

constexpr SInt32 kAllocationPages = 4096;

struct PageSummary {
  SInt16 longest = -1;  // -1: not computed yet
  SInt16 leading = 0;   // clear bits from bit 0
  SInt16 trailing = 0;  // clear bits up to bit 4,095
};

class SegmentAllocation {
 public:
  std::array<SInt32, kAllocationPages> pageTable{};        // data addresses, 0 = no page
  std::vector<std::array<UInt8, kBitmapPageBytes>> pages;  // by page number
  std::vector<PageSummary> summaries;
  std::vector<bool> pageDirty;
  bool pageTableDirty = false;
  SInt32 pageCount = 0;  // pages 0 .. pageCount - 1 exist
  SInt32 rover = 0;      // page where small searches start

  const PageSummary& Summary(SInt32 page) {
    PageSummary& s = summaries[page];
    if (s.longest < 0) Summarize(page);
    return s;
  }
  void Invalidate(SInt32 page) {
    summaries[page].longest = -1;
    pageDirty[page] = true;
  }
  void Grow(SInt32 count) {
    pages.resize(count);
    summaries.resize(count);
    pageDirty.resize(count, false);
  }

 private:
  void Summarize(SInt32 page) {
    BitmapPageRuns r = SummarizeBitmapPage(pages[page].data());
    summaries[page] = {SInt16(r.longest), SInt16(r.leading), SInt16(r.trailing)};
  }
};
