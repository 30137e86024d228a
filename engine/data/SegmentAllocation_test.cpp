#include "engine/data/SegmentAllocation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/data/base/BlockBitmap.h"

namespace {

// One page with its summary computed, so every change goes through the
// kept summary rather than a fresh one.
SegmentAllocation SummaryOnePage() {
  SegmentAllocation a;
  a.Grow(1);
  a.pages[0].fill(0);
  a.pageCount = 1;
  a.Summary(0);
  return a;
}

// The first clear run of n bits from bit 0, bit by bit.
SInt32 SummaryBruteFirstFit(const SegmentAllocation& a, SInt32 n) {
  SInt32 run = 0;
  for (SInt32 b = 0; b < kBitmapPageBits; ++b) {
    run = (a.pages[0][b >> 3] & (1 << (b & 7))) ? 0 : run + 1;
    if (run >= n) return b - n + 1;
  }
  return -1;
}

// The kept summary against a full one: ends exact, the longest never below
// the real one, nothing clear below firstClear, and searches for every size
// answering as a first fit over the bits would.
void SummaryExpectAgrees(SegmentAllocation& a, const std::string& what) {
  const BitmapPageRuns full = SummarizeBitmapPage(a.pages[0].data());
  const PageSummary kept = a.Summary(0);
  EXPECT_EQ(kept.leading, full.leading) << what;
  EXPECT_EQ(kept.trailing, full.trailing) << what;
  EXPECT_GE(kept.longest, full.longest) << what;
  EXPECT_LE(kept.firstClear, full.first) << what;
  EXPECT_TRUE(a.pageDirty[0]) << what;
  for (SInt32 n : {1, 2, 5, 64, 65, 300, 4096})
    EXPECT_EQ(a.FindRun(0, n), SummaryBruteFirstFit(a, n)) << what << ", run of " << n;
  // A search for a run as long as the bound either finds one (the bound was
  // exact) or fails and makes it exact.
  const SInt32 bound = std::max<SInt32>(a.Summary(0).longest, 1);
  EXPECT_EQ(a.FindRun(0, bound), SummaryBruteFirstFit(a, bound)) << what;
  EXPECT_EQ(a.Summary(0).longest, full.longest) << what << ", after a search as long as the bound";
}

struct SummaryOp {
  bool set;
  SInt32 bit, count;
};

TEST(SegmentAllocationSummary, KeptSummaryAgreesWithAFullOne) {
  struct Case {
    const char* what;
    std::vector<SummaryOp> ops;
  } cases[] = {
      {"appends from a header to the end",
       {{true, 0, 141}, {true, 141, 3}, {true, 144, 1}, {true, 145, 60}, {true, 205, 3891}}},
      {"a run in the middle of an empty page", {{true, 1000, 50}}},
      {"the longest run split, a shorter one left elsewhere",
       {{true, 100, 10}, {true, 2000, 1000}, {true, 500, 4}}},
      {"free joins the run before it", {{true, 0, 300}, {false, 200, 100}}},
      {"free joins the run after it", {{true, 0, 4096}, {false, 1000, 10}, {false, 990, 10}}},
      {"free joins runs on both sides",
       {{true, 0, 4096}, {false, 10, 5}, {false, 20, 5}, {false, 15, 5}}},
      {"free at bit 0 grows the leading run", {{true, 0, 4096}, {false, 0, 1}, {false, 1, 63}}},
      {"free at the last bit grows the trailing run",
       {{true, 0, 4096}, {false, 4095, 1}, {false, 4000, 95}}},
      {"a page filled and emptied", {{true, 0, 4096}, {false, 0, 4096}}},
      {"a set inside the leading run", {{true, 4000, 10}, {true, 64, 1}}},
      {"a set inside the trailing run", {{true, 10, 10}, {true, 4090, 3}}},
      {"a hole below firstClear", {{true, 0, 2000}, {false, 700, 2}, {true, 700, 1}}},
  };
  for (const Case& c : cases) {
    SegmentAllocation a = SummaryOnePage();
    std::string what = c.what;
    for (std::size_t i = 0; i < c.ops.size(); ++i) {
      const SummaryOp& op = c.ops[i];
      if (op.set)
        a.SetRun(0, op.bit, op.count);
      else
        a.ClearRun(0, op.bit, op.count);
      SummaryExpectAgrees(a, what + ", step " + std::to_string(i + 1));
    }
  }
}

// Random first-fit allocations and frees of live runs, as the allocator makes
// them: the kept summary never disagrees with a full one, and no run is
// handed out over a set bit.
TEST(SegmentAllocationSummary, RandomAllocationsAndFreesKeepTheSummary) {
  std::mt19937 rng(31);
  SegmentAllocation a = SummaryOnePage();
  std::map<SInt32, SInt32> live;  // first bit -> count
  for (int i = 0; i < 3000; ++i) {
    if (!live.empty() && rng() % 5 < 2) {
      auto it = live.begin();
      std::advance(it, rng() % live.size());
      ASSERT_TRUE(AllBitsSet(a.pages[0].data(), it->first, it->second));
      a.ClearRun(0, it->first, it->second);
      live.erase(it);
    } else {
      const SInt32 n = rng() % 10 == 0 ? SInt32(1 + rng() % 400) : SInt32(1 + rng() % 12);
      const SInt32 start = a.FindRun(0, n);
      ASSERT_EQ(start, SummaryBruteFirstFit(a, n)) << "step " << i;
      if (start < 0) continue;
      a.SetRun(0, start, n);
      live[start] = n;
    }
    const BitmapPageRuns full = SummarizeBitmapPage(a.pages[0].data());
    ASSERT_EQ(a.Summary(0).leading, full.leading) << "step " << i;
    ASSERT_EQ(a.Summary(0).trailing, full.trailing) << "step " << i;
    ASSERT_GE(a.Summary(0).longest, full.longest) << "step " << i;
    ASSERT_LE(a.Summary(0).firstClear, full.first) << "step " << i;
  }
}

// Each changed page is listed once for writing, however often it changes;
// a page that shrinks away leaves the list.
TEST(SegmentAllocationSummary, ChangedPagesAreListedOnce) {
  SegmentAllocation a;
  a.Grow(3);
  for (auto& p : a.pages) p.fill(0);
  a.pageCount = 3;
  a.SetRun(2, 0, 1);
  a.SetRun(0, 5, 1);
  a.ClearRun(2, 0, 1);
  a.SetRun(0, 6, 1);
  EXPECT_EQ(a.dirtyPages, (std::vector<SInt32>{2, 0}));
  a.Grow(2);
  EXPECT_EQ(a.dirtyPages, (std::vector<SInt32>{0}));
}

}  // namespace
