#include "engine/data/base/BlockBitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using Page = std::vector<UInt8>;

Page MakePage(std::initializer_list<std::pair<SInt32, SInt32>> setRuns) {
  Page p(kBitmapPageBytes, 0);
  for (auto [first, count] : setRuns) SetBitRun(p.data(), first, count);
  return p;
}

// The allocator's loop: pages in order, the carry passed on; returns the
// first block of the first run of count clear bits, or -1.
SInt64 SearchPages(const std::vector<Page>& pages, SInt32 count) {
  SInt32 carry = 0;
  SInt64 runStart = -1;
  for (size_t i = 0; i < pages.size(); ++i) {
    SInt32 start = FindClearRun(pages[i].data(), &carry, count);
    if (start >= 0) runStart = SInt64(i) * kBitmapPageBits + start;
    if (carry >= count) return runStart;
  }
  return -1;
}

SInt64 BruteSearch(const std::vector<Page>& pages, SInt32 count) {
  SInt64 run = 0;
  SInt64 total = SInt64(pages.size()) * kBitmapPageBits;
  for (SInt64 b = 0; b < total; ++b) {
    bool set = pages[b / kBitmapPageBits][(b % kBitmapPageBits) >> 3] & (1 << (b & 7));
    run = set ? 0 : run + 1;
    if (run == count) return b - count + 1;
  }
  return -1;
}

TEST(BlockBitmap, FindClearRunInsideOnePage) {
  Page p = MakePage({{0, 10}, {12, 20}, {40, 4056}});
  SInt32 carry = 0;
  EXPECT_EQ(FindClearRun(p.data(), &carry, 2), 10);
  EXPECT_GE(carry, 2);
  carry = 0;
  EXPECT_EQ(FindClearRun(p.data(), &carry, 8), 32);
  EXPECT_EQ(carry, 8);
  carry = 0;
  EXPECT_EQ(FindClearRun(p.data(), &carry, 9), -1);  // no run, and nothing trails the page
  EXPECT_EQ(carry, 0);
}

TEST(BlockBitmap, FindClearRunAcrossPageEnds) {
  struct Case {
    const char* what;
    std::vector<Page> pages;
    SInt32 count;
    SInt64 expected;
  } cases[] = {
      {"trailing run joins the next page's head",
       {MakePage({{0, 4090}}), MakePage({{10, 4086}})},
       16,
       4090},
      {"too short across the end, found later",
       {MakePage({{0, 4090}}), MakePage({{5, 100}})},
       16,
       4096 + 105},
      {"run over a whole clear page into a third",
       {MakePage({{0, 4095}}), MakePage({}), MakePage({{3, 10}})},
       4100,
       4095},
      {"a run that starts exactly on a page",
       {MakePage({{0, 4096}}), MakePage({{40, 1}})},
       40,
       4096},
      {"nothing anywhere", {MakePage({{0, 4096}}), MakePage({{0, 4096}})}, 1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SearchPages(c.pages, c.count), c.expected) << c.what;
    EXPECT_EQ(BruteSearch(c.pages, c.count), c.expected) << c.what;
  }
}

TEST(BlockBitmap, SearchAndLongestRunAgreeWithABruteForceScan) {
  std::mt19937 rng(11);
  for (int round = 0; round < 200; ++round) {
    std::vector<Page> pages(3, Page(kBitmapPageBytes));
    int density = rng() % 4;
    for (Page& p : pages)
      for (UInt8& b : p) {
        UInt8 v = UInt8(rng());
        b = density == 0   ? 0
            : density == 1 ? (v & UInt8(rng()) & UInt8(rng()))
            : density == 2 ? v
                           : 0xFF;
        if (rng() % 16 == 0) b = 0;
      }
    SInt32 count = SInt32(1 + rng() % (round % 3 == 0 ? 5000 : 40));
    ASSERT_EQ(SearchPages(pages, count), BruteSearch(pages, count)) << round;
    for (const Page& p : pages) {
      SInt32 best = 0, run = 0;
      for (SInt32 b = 0; b < kBitmapPageBits; ++b) {
        run = (p[b >> 3] & (1 << (b & 7))) ? 0 : run + 1;
        if (run > best) best = run;
      }
      ASSERT_EQ(LongestClearRun(p.data()), best) << round;
    }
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
  EXPECT_EQ(LongestClearRun(p.data()), 4096 - 35);
}

}  // namespace
