// The in-memory allocation state of one segment: its page table, the bitmap
// pages read so far, a summary per page of its clear runs, and the pages
// changed since they were last written. Private to the data file layer
// (DataFileIO.cpp, DataFile.cpp, DataAllocation.cpp).
//
// A summary is kept up to date as runs are set and cleared, so taking space
// costs a few word steps, not a pass over the page. Its leading and trailing
// runs are exact; its longest run is a bound that never falls below the real
// one: setting bits leaves it (the run they hit may not have been the
// longest), clearing bits raises it to the run they join. A search that
// finds nothing in a page makes it exact again. Every bit below firstClear is
// set, so searches in a page start there: appends find their run at once.
// Likewise every page below firstOpenPage is full, so searches from the
// start of the segment begin there, and a page whose summary shows it full
// is marked in fullPages, so searches pass runs of full pages a word of
// marks at a time.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <utility>
#include <vector>

#include "engine/data/base/BlockBitmap.h"
#include "platform/MacTypes.h"

constexpr SInt32 kAllocationPages = 4096;

struct PageSummary {
  SInt16 longest = -1;    // -1: not computed yet; else never below the longest clear run
  SInt16 leading = 0;     // clear bits from bit 0
  SInt16 trailing = 0;    // clear bits up to bit 4,095
  SInt16 firstClear = 0;  // every bit below it is set
};

class SegmentAllocation {
 public:
  std::array<SInt32, kAllocationPages> pageTable{};        // data addresses, 0 = no page
  std::vector<std::array<UInt8, kBitmapPageBytes>> pages;  // by page number
  std::vector<PageSummary> summaries;
  std::vector<bool> pageDirty;  // changed since last written
  // The bytes of each page changed since it was last written, [first, end)
  // (nothing when first >= end): its write tells the journal's capture
  // where to look instead of comparing the whole page.
  std::vector<std::pair<SInt16, SInt16>> dirtySpan;
  std::vector<SInt32> dirtyPages;  // the pages with pageDirty set, in the order they changed
  bool pageTableDirty = false;
  SInt32 pageCount = 0;           // pages 0 .. pageCount - 1 exist
  SInt32 rover = 0;               // page where small searches start
  SInt32 firstOpenPage = 0;       // no page below it has a clear bit
  std::vector<UInt64> fullPages;  // bit p: page p's summary is exact and shows no clear bit

  bool KnownFull(SInt32 page) const {
    return (fullPages[std::size_t(page) >> 6] >> (page & 63)) & 1;
  }
  // The first page from `page` on (below `to`) not known to be full, or `to`.
  SInt32 NextNotFull(SInt32 page, SInt32 to) const {
    while (page < to) {
      const UInt64 open = ~fullPages[std::size_t(page) >> 6] >> (page & 63);
      if (open) return std::min(to, page + SInt32(std::countr_zero(open)));
      page = (page | 63) + 1;
    }
    return to;
  }

  const PageSummary& Summary(SInt32 page) { return Current(page); }
  void MarkDirty(SInt32 page) { MarkDirty(page, 0, kBitmapPageBytes); }
  // Bytes first .. end - 1 of the page changed.
  void MarkDirty(SInt32 page, SInt32 first, SInt32 end) {
    std::pair<SInt16, SInt16>& span = dirtySpan[page];
    if (span.first >= span.second) {
      span = {SInt16(first), SInt16(end)};
    } else {
      span.first = std::min(span.first, SInt16(first));
      span.second = std::max(span.second, SInt16(end));
    }
    if (pageDirty[page]) return;
    pageDirty[page] = true;
    dirtyPages.push_back(page);
  }
  void Grow(SInt32 count) {
    pages.resize(count);
    summaries.resize(count);
    // Pages beyond the count have no summary: none is known full.
    fullPages.resize((std::size_t(count) + 63) / 64, 0);
    if (count & 63) fullPages.back() &= (UInt64(1) << (count & 63)) - 1;
    pageDirty.resize(count, false);
    dirtySpan.resize(count, {0, 0});
    std::erase_if(dirtyPages, [count](SInt32 page) { return page >= count; });
    firstOpenPage = std::min(firstOpenPage, count);
  }

  // Sets or clears bits bit .. bit + count - 1 of a page (all inside it),
  // keeping its summary, and marks the page for writing.
  void SetRun(SInt32 page, SInt32 bit, SInt32 count) {
    SetBitRun(pages[page].data(), bit, count);
    MarkDirty(page, bit >> 3, (bit + count + 7) >> 3);
    PageSummary& s = summaries[page];
    if (s.longest < 0) return;
    const SInt32 end = bit + count;
    if (bit < s.leading) s.leading = SInt16(bit);
    if (end > kBitmapPageBits - s.trailing) s.trailing = SInt16(kBitmapPageBits - end);
    if (bit <= s.firstClear && s.firstClear < end) s.firstClear = SInt16(end);
  }
  void ClearRun(SInt32 page, SInt32 bit, SInt32 count) {
    const UInt8* p = pages[page].data();
    ClearBitRun(pages[page].data(), bit, count);
    MarkDirty(page, bit >> 3, (bit + count + 7) >> 3);
    firstOpenPage = std::min(firstOpenPage, page);
    PageSummary& s = summaries[page];
    if (s.longest < 0) return;
    // The clear run the bits now belong to.
    const SInt32 from = PreviousSetBit(p, bit) + 1;
    const SInt32 to = NextSetBit(p, bit + count);
    if (from == 0) s.leading = SInt16(to);
    if (to == kBitmapPageBits) s.trailing = SInt16(to - from);
    s.longest = SInt16(std::max<SInt32>(s.longest, to - from));
    s.firstClear = SInt16(std::min<SInt32>(s.firstClear, from));
    MarkFull(page);
  }
  // The first bit of the page's first clear run of n bits (n >= 1), or -1.
  SInt32 FindRun(SInt32 page, SInt32 n) {
    PageSummary& s = Current(page);
    if (s.longest < n) return -1;
    BitmapPageRuns seen;
    const SInt32 start = FindClearRunFrom(pages[page].data(), s.firstClear, n, &seen);
    if (start < 0) {
      // Nothing below firstClear is clear: the pass saw every run.
      s.longest = SInt16(seen.longest);
      s.firstClear = SInt16(seen.first);
      MarkFull(page);
    }
    return start;
  }

 private:
  // Keeps the page's full mark as its summary says.
  void MarkFull(SInt32 page) {
    const UInt64 bit = UInt64(1) << (page & 63);
    UInt64& word = fullPages[std::size_t(page) >> 6];
    word = summaries[page].longest == 0 ? word | bit : word & ~bit;
  }
  PageSummary& Current(SInt32 page) {
    PageSummary& s = summaries[page];
    if (s.longest < 0) {
      BitmapPageRuns r = SummarizeBitmapPage(pages[page].data());
      s = {SInt16(r.longest), SInt16(r.leading), SInt16(r.trailing), SInt16(r.first)};
      MarkFull(page);
    }
    return s;
  }
};
