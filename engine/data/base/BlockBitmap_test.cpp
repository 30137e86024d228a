/*
 * Compares the word-wise bitmap searches and the byte-wise run changes with plain loops that look
 * at one bit at a time. Pages come from seeded generators, so a failure comes back with the same
 * pages on the next run. They range from empty to full, with clear and set runs of many lengths in
 * between. The slow helpers define the expected answer, so they must stay independent of the
 * functions under test.
 */
#include "engine/data/base/BlockBitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using Page = std::vector<UInt8>;

// The reference for SummarizeBitmapPage: run counts the clear bits since the last set bit, and the
// first set bit met fixes the leading run.
BitmapPageRuns BruteRuns(const Page& p) {
  BitmapPageRuns r;
  SInt32 run = 0;
  bool leading = true;
  for (SInt32 b = 0; b < kBitmapPageBits; ++b) {
    if (p[b >> 3] & (1 << (b & 7))) {
      if (leading) r.leading = run, leading = false;
      run = 0;
    } else {
      if (r.first == kBitmapPageBits) r.first = b;
      ++run;
      if (run > r.longest) r.longest = run;
    }
  }
  // A page without a set bit never ends its leading run inside the loop, so it is taken here and
  // is 4,096.
  if (leading) r.leading = run;
  r.trailing = run;
  return r;
}

TEST(BlockBitmap, PageRunsAgreeWithABruteForceScan) {
  std::mt19937 rng(11);
  std::vector<Page> pages = {Page(kBitmapPageBytes, 0), Page(kBitmapPageBytes, 0xFF)};
  for (int round = 0; round < 300; ++round) {
    Page p(kBitmapPageBytes);
    // Three random bytes and-ed together leave about one bit in eight set, or-ed together about
    // seven in eight; the last density is a full page.
    int density = round % 4;
    for (UInt8& b : p) {
      UInt8 v = UInt8(rng());
      b = density == 0   ? UInt8(v & rng() & rng())
          : density == 1 ? v
          : density == 2 ? UInt8(v | rng() | rng())
                         : 0xFF;
      // A zeroed byte now and then puts clear runs of at least 8 bits even into the full pages.
      if (rng() % 16 == 0) b = 0;
    }
    pages.push_back(p);
  }
  for (const Page& p : pages) {
    BitmapPageRuns want = BruteRuns(p);
    BitmapPageRuns got = SummarizeBitmapPage(p.data());
    ASSERT_EQ(got.longest, want.longest);
    ASSERT_EQ(got.leading, want.leading);
    ASSERT_EQ(got.trailing, want.trailing);
    ASSERT_EQ(got.first, want.first);
  }
}

TEST(BlockBitmap, SetClearAndTestRuns) {
  Page p(kBitmapPageBytes, 0);
  SetBitRun(p.data(), 5, 30);
  // The run covers bits 5 to 34, so byte 0 has its top three bits set.
  EXPECT_EQ(p[0], 0xE0);
  EXPECT_TRUE(AllBitsSet(p.data(), 5, 30));
  EXPECT_FALSE(AllBitsSet(p.data(), 4, 2));
  ClearBitRun(p.data(), 10, 5);
  EXPECT_FALSE(AllBitsSet(p.data(), 5, 30));
  BitmapPageRuns r = SummarizeBitmapPage(p.data());
  // Bits 35 to 4,095 stay clear, 4,061 of them, which outdoes the gap of 5 opened at bit 10.
  EXPECT_EQ(r.longest, 4096 - 35);
  EXPECT_EQ(r.leading, 5);
  EXPECT_EQ(r.trailing, 4096 - 35);
}

// A page of random density with runs of every length, some crossing words.
Page BitmapRandomPage(std::mt19937& rng, int density) {
  Page p(kBitmapPageBytes, 0);
  SInt32 bit = 0;
  while (bit < kBitmapPageBits) {
    // Density 0 has clear runs of up to 299 bits, density 1 up to 39 and density 2 up to 3. A
    // length may be 0, in which case neighbouring runs join.
    const SInt32 clear = SInt32(rng() % (density == 0 ? 300 : density == 1 ? 40 : 4));
    const SInt32 set = SInt32(rng() % (density == 2 ? 300 : 40));
    bit += clear;
    if (bit >= kBitmapPageBits) break;
    SInt32 count = std::min(set, kBitmapPageBits - bit);
    for (SInt32 i = bit; i < bit + count; ++i) p[i >> 3] |= UInt8(1 << (i & 7));
    bit += count;
  }
  return p;
}

bool BitmapBit(const Page& p, SInt32 b) { return p[b >> 3] & (1 << (b & 7)); }

// The first clear run of count bits from `from` on, bit by bit.
SInt32 BruteFindFrom(const Page& p, SInt32 from, SInt32 count) {
  SInt32 run = 0;
  for (SInt32 b = from; b < kBitmapPageBits; ++b) {
    run = BitmapBit(p, b) ? 0 : run + 1;
    // The run ends at b, so with count 3 and bits 5 to 7 clear it is found at b = 7 and starts at
    // 7 - 3 + 1 = 5.
    if (run >= count) return b - count + 1;
  }
  return -1;
}

// Searches from any bit agree with a bit-by-bit search, and a search that
// fails reports the runs of the part of the page it passed.
TEST(BlockBitmap, SearchesFromAnyBitAgreeWithABruteForceScan) {
  std::mt19937 rng(23);
  std::vector<Page> pages = {Page(kBitmapPageBytes, 0), Page(kBitmapPageBytes, 0xFF)};
  for (int round = 0; round < 60; ++round) pages.push_back(BitmapRandomPage(rng, round % 3));
  // Lengths lie on and beside the 32- and 64-bit edges; 4,096 fits only an empty page searched
  // from bit 0.
  const SInt32 counts[] = {1, 2, 31, 32, 33, 63, 64, 65, 200, 4095, 4096};
  for (const Page& p : pages) {
    for (int k = 0; k < 12; ++k) {
      // The first and the last bit of the page are tried on every page, the other ten starts are
      // random.
      const SInt32 from = k == 0 ? 0 : k == 1 ? kBitmapPageBits - 1 : SInt32(rng() % 4096);
      Page tail = p;  // bits below `from` count as set
      for (SInt32 b = 0; b < from; ++b) tail[b >> 3] |= UInt8(1 << (b & 7));
      const BitmapPageRuns want = BruteRuns(tail);
      for (SInt32 count : counts) {
        BitmapPageRuns seen;
        const SInt32 got = FindClearRunFrom(p.data(), from, count, &seen);
        ASSERT_EQ(got, BruteFindFrom(p, from, count)) << "from " << from << " count " << count;
        // The runs are reported only by a search that fails. The leading run is not compared,
        // since such a search leaves it at 0.
        if (got >= 0) continue;
        ASSERT_EQ(seen.longest, want.longest) << "from " << from;
        ASSERT_EQ(seen.trailing, want.trailing) << "from " << from;
        ASSERT_EQ(seen.first, want.first) << "from " << from;
      }
      SInt32 next = from;
      while (next < kBitmapPageBits && !BitmapBit(p, next)) ++next;
      ASSERT_EQ(NextSetBit(p.data(), from), next) << from;
      SInt32 previous = from - 1;
      while (previous >= 0 && !BitmapBit(p, previous)) --previous;
      ASSERT_EQ(PreviousSetBit(p.data(), from), previous) << from;
    }
    // 4,096 is a valid start too: nothing follows it, and the search backwards from it covers the
    // whole page.
    ASSERT_EQ(NextSetBit(p.data(), kBitmapPageBits), kBitmapPageBits);
    SInt32 last = kBitmapPageBits - 1;
    while (last >= 0 && !BitmapBit(p, last)) --last;
    ASSERT_EQ(PreviousSetBit(p.data(), kBitmapPageBits), last);
  }
}

// Runs that start and end inside bytes, on byte edges and across many whole
// bytes change exactly their own bits.
TEST(BlockBitmap, RunsChangeExactlyTheirBits) {
  // {6, 3} crosses from byte 0 into byte 1, {5, 100} has whole bytes between two partial ones, and
  // {4000, 96} ends on the page's last bit.
  struct Case {
    SInt32 first, count;
  } cases[] = {{0, 1}, {7, 1}, {3, 4}, {6, 3}, {8, 8}, {5, 100}, {0, 4096}, {4095, 1}, {4000, 96}};
  std::mt19937 rng(29);
  for (const Case& c : cases) {
    for (bool set : {true, false}) {
      Page p = BitmapRandomPage(rng, 1);
      const Page before = p;
      if (set)
        SetBitRun(p.data(), c.first, c.count);
      else
        ClearBitRun(p.data(), c.first, c.count);
      for (SInt32 b = 0; b < kBitmapPageBits; ++b) {
        const bool inside = b >= c.first && b < c.first + c.count;
        ASSERT_EQ(BitmapBit(p, b), inside ? set : BitmapBit(before, b))
            << "bit " << b << " of run " << c.first << "+" << c.count;
      }
      // After clearing, every bit of the run is 0 and no run here is empty, so the answer must be
      // false.
      EXPECT_EQ(AllBitsSet(p.data(), c.first, c.count), set) << c.first << "+" << c.count;
    }
  }
}

}  // namespace
