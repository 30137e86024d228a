// The row cache: where rows land, how the arrays and slots grow and are
// replaced, which flags are kept, and that a failed allocation loses only the
// row it was for and nothing leaks.
#include "forms/runtime/VCVCache.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "language/core/LangValue.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/Memory.h"

namespace forms {
namespace {

using language::test::MakeAlpha;
using language::test::MakeLongint;
using language::test::TextOf;

std::string AlphaText(const LangValue& v) {
  return std::string(reinterpret_cast<const char*>(v.string + 1), v.string[0]);
}

class RowCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    handlesBefore = platform::sim::LiveHandleCount();
    ptrsBefore = platform::sim::LivePtrCount();
  }
  void TearDown() override {
    platform::sim::ResetMemoryHooks();
    EXPECT_EQ(platform::sim::LiveHandleCount(), handlesBefore) << "a handle leaked";
    EXPECT_EQ(platform::sim::LivePtrCount(), ptrsBefore) << "a block leaked";
  }
  SInt32 handlesBefore = 0;
  SInt32 ptrsBefore = 0;
};

// One Put and what the cache holds right after it.
struct PutStep {
  SInt32 row;
  std::optional<LangValue> value;
  std::optional<UInt8> flag;
  SInt32 index;          // where the row lives
  SInt32 valueCapacity;  // the arrays afterwards
  SInt32 flagCapacity;
  SInt16 slotBytes;  // of the row's slot
  UInt8 gotFlag;     // what Get answers for the row's flag
};

struct PutCase {
  const char* name;
  std::vector<PutStep> steps;
};

const std::vector<PutCase>& PutCases() {
  static const std::vector<PutCase> cases = {
      {"row 5 on a fresh cache lives at index 7 among 20 slots, row 25 grows to 40",
       {{5, MakeLongint(1), std::nullopt, 7, 20, 0, VCVCache::kShortValueSlot, 0},
        {25, MakeLongint(2), std::nullopt, 27, 40, 0, VCVCache::kShortValueSlot, 0}}},
      {"row -1 lives at index 0 and needs one slot only",
       {{-1, MakeLongint(1), std::nullopt, 0, 1, 0, VCVCache::kShortValueSlot, 0},
        {0, MakeLongint(2), std::nullopt, 2, 20, 0, VCVCache::kShortValueSlot, 0}}},
      {"index 19 still fits 20 slots, index 20 needs 40",
       {{17, MakeLongint(1), std::nullopt, 19, 20, 0, VCVCache::kShortValueSlot, 0},
        {18, MakeLongint(2), std::nullopt, 20, 40, 0, VCVCache::kShortValueSlot, 0}}},
      {"an alpha replaces a short slot by a full one, which then takes any type",
       {{3, MakeLongint(1), std::nullopt, 5, 20, 0, VCVCache::kShortValueSlot, 0},
        {3, MakeAlpha("Smith"), std::nullopt, 5, 20, 0, VCVCache::kFullValueSlot, 0},
        {3, MakeLongint(4), std::nullopt, 5, 20, 0, VCVCache::kFullValueSlot, 0}}},
      {"a first alpha gets a full slot at once",
       {{2, MakeAlpha("A"), std::nullopt, 4, 20, 0, VCVCache::kFullValueSlot, 0}}},
      {"a flag 0 past the flags is not stored, a non-zero one grows them, inside them 0 is stored",
       {{5, std::nullopt, 0, 7, 0, 0, 0, 0},
        {5, std::nullopt, 1, 7, 0, 20, 0, 1},
        {40, std::nullopt, 0, 42, 0, 20, 0, 0},
        {5, std::nullopt, 0, 7, 0, 20, 0, 0}}},
      {"a row below the base clears the cache and becomes the base",
       {{4, MakeLongint(1), 3, 6, 20, 20, VCVCache::kShortValueSlot, 3},
        {-3, MakeLongint(2), std::nullopt, 1, 20, 0, VCVCache::kShortValueSlot, 0}}},
  };
  return cases;
}

TEST_F(RowCacheTest, PutPlacesRowsAndGrowsTheArrays) {
  for (const PutCase& c : PutCases()) {
    SCOPED_TRACE(c.name);
    VCVCache cache;
    for (const PutStep& step : c.steps) {
      SCOPED_TRACE("row " + std::to_string(step.row));
      cache.Put(step.row, step.value ? &*step.value : nullptr, step.flag ? &*step.flag : nullptr);
      EXPECT_EQ(cache.IndexOfRow(step.row), step.index);
      EXPECT_EQ(cache.ValueCapacity(), step.valueCapacity);
      EXPECT_EQ(cache.FlagCapacity(), step.flagCapacity);
      EXPECT_EQ(cache.SlotBytes(step.index), step.slotBytes);
      LangValue got;
      UInt8 flag = 99;
      const bool found = cache.Get(step.row, &got, &flag);
      EXPECT_EQ(found, step.value.has_value());
      if (step.value) {
        EXPECT_EQ(got.type, step.value->type);
        if (got.type == kLongintType) {
          EXPECT_EQ(got.longint, step.value->longint);
        }
        if (got.type == kAlphaType) {
          EXPECT_EQ(AlphaText(got), AlphaText(*step.value));
        }
      } else {
        EXPECT_EQ(got.type, kUndefinedType);
      }
      EXPECT_EQ(flag, step.gotFlag);
    }
  }
}

TEST_F(RowCacheTest, ReBasingDropsTheRowsOfTheOldBase) {
  VCVCache cache;
  const LangValue seven = MakeLongint(7);
  cache.Put(4, &seven, nullptr);
  const UInt8 mark = 2;
  cache.Put(4, nullptr, &mark);
  cache.Put(-3, nullptr, nullptr);
  EXPECT_EQ(cache.BaseRow(), -3);
  // Row 4 now maps to index 8: its old value and flag are gone.
  LangValue got;
  UInt8 flag = 9;
  EXPECT_FALSE(cache.Get(4, &got, &flag));
  EXPECT_EQ(got.type, kUndefinedType);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(cache.ValueCapacity(), 0);
}

TEST_F(RowCacheTest, GetAnswersForRowsItNeverHeld) {
  VCVCache cache;
  LangValue out = MakeLongint(5);
  UInt8 flag = 7;
  EXPECT_FALSE(cache.Get(3, &out, &flag));
  EXPECT_EQ(out.type, kUndefinedType);
  EXPECT_EQ(flag, 0);
  // Without out only the flag is asked: the answer is true.
  EXPECT_TRUE(cache.Get(3, nullptr, &flag));
  // Rows below the base have no index.
  EXPECT_FALSE(cache.Get(-9, &out, &flag));
}

TEST_F(RowCacheTest, SlotsHoldDeepCopiesThatTheCacheFrees) {
  VCVCache cache;
  LangValue text;
  ASSERT_TRUE(MakeTextValue(&text, "Main street", 11));
  cache.Put(1, &text, nullptr);
  // The original can go; the slot owns a copy of the characters.
  DisposeValue(&text);
  LangValue got;
  ASSERT_TRUE(cache.Get(1, &got, nullptr));
  EXPECT_EQ(got.type, kTextType);
  EXPECT_EQ(TextOf(got), "Main street");
  // A text written over a text disposes the old copy (the fixture counts).
  LangValue other;
  ASSERT_TRUE(MakeTextValue(&other, "Elm", 3));
  cache.Put(1, &other, nullptr);
  DisposeValue(&other);
  ASSERT_TRUE(cache.Get(1, &got, nullptr));
  EXPECT_EQ(TextOf(got), "Elm");
  cache.Clear();
  EXPECT_EQ(cache.ValueCapacity(), 0);
  EXPECT_EQ(cache.FlagCapacity(), 0);
  EXPECT_EQ(cache.BaseRow(), -1);
}

TEST_F(RowCacheTest, TheDestructorFreesEverySlot) {
  {
    VCVCache cache;
    LangValue text;
    ASSERT_TRUE(MakeTextValue(&text, "kept", 4));
    for (SInt32 row = -1; row < 45; ++row) cache.Put(row, &text, nullptr);
    const UInt8 mark = 1;
    cache.Put(30, nullptr, &mark);
    DisposeValue(&text);
  }
  // TearDown finds every handle and block given back.
}

// The nth allocation of a Put fails: that row goes without its value, what
// was stored before stays, the arrays keep their size, nothing leaks.
struct FailureCase {
  const char* name;
  SInt32 failingAllocation;
  SInt32 valueCapacity;  // after the failed Put of row 25
};

TEST_F(RowCacheTest, AFailedAllocationLosesOnlyThatRow) {
  const FailureCase cases[] = {
      {"the grown slot array", 1, 20},
      {"the slot", 2, 40},
      {"the copy of the text's characters", 3, 40},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    VCVCache cache;
    LangValue text;
    ASSERT_TRUE(MakeTextValue(&text, "Oak", 3));
    cache.Put(5, &text, nullptr);
    platform::sim::FailAllocationAfter(c.failingAllocation);
    cache.Put(25, &text, nullptr);
    platform::sim::FailAllocationAfter(0);
    EXPECT_EQ(cache.ValueCapacity(), c.valueCapacity);
    LangValue got;
    EXPECT_FALSE(cache.Get(25, &got, nullptr));
    EXPECT_EQ(got.type, kUndefinedType);
    ASSERT_TRUE(cache.Get(5, &got, nullptr));
    EXPECT_EQ(TextOf(got), "Oak");
    DisposeValue(&text);
  }
}

TEST_F(RowCacheTest, AFailedFlagGrowthKeepsTheFlagsAsTheyWere) {
  VCVCache cache;
  const UInt8 mark = 3;
  cache.Put(1, nullptr, &mark);
  platform::sim::FailAllocationAfter(1);
  cache.Put(30, nullptr, &mark);
  platform::sim::FailAllocationAfter(0);
  EXPECT_EQ(cache.FlagCapacity(), 20);
  UInt8 flag = 9;
  cache.Get(30, nullptr, &flag);
  EXPECT_EQ(flag, 0);
  cache.Get(1, nullptr, &flag);
  EXPECT_EQ(flag, 3);
}

}  // namespace
}  // namespace forms
