#include "engine/data/base/BlockBitmap.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Page = std::vector<UInt8>;

BitmapPageRuns BruteRuns(const Page& p) {
  BitmapPageRuns r;
  SInt32 run = 0;
  bool leading = true;
  for (SInt32 b = 0; b < kBitmapPageBits; ++b) {
    if (p[b >> 3] & (1 << (b & 7))) {
      if (leading) r.leading = run, leading = false;
      run = 0;
    } else {
      ++run;
      if (run > r.longest) r.longest = run;
    }
  }
  if (leading) r.leading = run;
  r.trailing = run;
  return r;
}

TEST(BlockBitmap, PageRunsAgreeWithABruteForceScan) {
  std::mt19937 rng(11);
  std::vector<Page> pages = {Page(kBitmapPageBytes, 0), Page(kBitmapPageBytes, 0xFF)};
  for (int round = 0; round < 300; ++round) {
    Page p(kBitmapPageBytes);
    int density = round % 4;
    for (UInt8& b : p) {
      UInt8 v = UInt8(rng());
      b = density == 0   ? UInt8(v & rng() & rng())
          : density == 1 ? v
          : density == 2 ? UInt8(v | rng() | rng())
                         : 0xFF;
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
  }
}

TEST(BlockBitmap, SetClearAndTestRuns) {
  Page p(kBitmapPageBytes, 0);
  SetBitRun(p.data(), 5, 30);
  EXPECT_EQ(p[0], 0xE0);
  EXPECT_TRUE(AllBitsSet(p.data(), 5, 30));
  EXPECT_FALSE(AllBitsSet(p.data(), 4, 2));
  ClearBitRun(p.data(), 10, 5);
  EXPECT_FALSE(AllBitsSet(p.data(), 5, 30));
  BitmapPageRuns r = SummarizeBitmapPage(p.data());
  EXPECT_EQ(r.longest, 4096 - 35);
  EXPECT_EQ(r.leading, 5);
  EXPECT_EQ(r.trailing, 4096 - 35);
}

}  // namespace
