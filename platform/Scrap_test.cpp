// The program's scrap: flavours kept by type, replaced by type, read into
// handles that are emptied on every failure.
#include "platform/Scrap.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/Memory.h"

namespace {

class ScrapTest : public ::testing::Test {
 protected:
  void TearDown() override {
    platform::sim::ResetScrap();
    platform::sim::ResetMemoryHooks();
  }
  static std::string ReadScrap(OSType type, SInt32* result) {
    Handle h = NewHandle(3);
    *result = GetScrapData(h, type);
    std::string bytes(*h, size_t(GetHandleSize(h)));
    DisposeHandle(h);
    return bytes;
  }
};

TEST_F(ScrapTest, FlavoursAreKeptByTypeAndReplacedByType) {
  ASSERT_EQ(PutScrapData(3, 'TEXT', "abc"), noErr);
  ASSERT_EQ(PutScrapData(2, 'DATA', "xy"), noErr);
  ASSERT_EQ(PutScrapData(1, 'TEXT', "z"), noErr);
  SInt32 result = 0;
  EXPECT_EQ(ReadScrap('TEXT', &result), "z");
  EXPECT_EQ(result, 1);
  EXPECT_EQ(ReadScrap('DATA', &result), "xy");
  EXPECT_EQ(GetScrapFlavorSizeOrError('DATA'), 2);
  EXPECT_TRUE(ScrapHasFlavor('TEXT'));

  ClearScrap();
  EXPECT_FALSE(ScrapHasFlavor('TEXT'));
  EXPECT_EQ(GetScrapFlavorSizeOrError('TEXT'), noScrapFlavorErr);
}

TEST_F(ScrapTest, AnEmptyFlavourIsHeldAndReadsAsNoBytes) {
  ASSERT_EQ(PutScrapData(0, 'NONE', nullptr), noErr);
  SInt32 result = -1;
  EXPECT_EQ(ReadScrap('NONE', &result), "");
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(ScrapHasFlavor('NONE'));
}

TEST_F(ScrapTest, FailedReadsEmptyTheHandleAndFailedPutsChangeNothing) {
  const std::string big(5000, 'h');
  ASSERT_EQ(PutScrapData(5000, 'TEXT', big.data()), noErr);
  SInt32 result = 0;
  EXPECT_EQ(ReadScrap('PICT', &result), "");
  EXPECT_EQ(result, noScrapFlavorErr);

  // The read's own handle is the first request, growing it the second.
  platform::sim::FailAllocationAfter(2);
  EXPECT_EQ(ReadScrap('TEXT', &result), "");
  EXPECT_EQ(result, memFullErr);
  platform::sim::ResetMemoryHooks();

  EXPECT_EQ(GetScrapData(nullptr, 'TEXT'), paramErr);
  EXPECT_EQ(PutScrapData(-1, 'TEXT', "x"), paramErr);
  EXPECT_EQ(PutScrapData(2, 'TEXT', nullptr), paramErr);
  EXPECT_EQ(ReadScrap('TEXT', &result), big);
}

// The Scrap Manager calls see the same scrap as the language's calls, and a
// reference taken before a clear (by us or by another program) is refused.
TEST_F(ScrapTest, ScrapReferencesChangeOnEveryClearAndStaleOnesAreRefused) {
  ScrapRef first = nullptr;
  ASSERT_EQ(GetCurrentScrap(&first), noErr);
  ASSERT_NE(first, nullptr);
  ScrapRef again = nullptr;
  ASSERT_EQ(GetCurrentScrap(&again), noErr);
  EXPECT_EQ(again, first);
  ASSERT_EQ(PutScrapFlavor(first, 'TEXT', kScrapFlavorMaskSenderOnly, 5, "hello"), noErr);
  EXPECT_EQ(GetScrapFlavorSizeOrError('TEXT'), 5);

  ASSERT_EQ(ClearCurrentScrap(), noErr);
  ScrapRef second = nullptr;
  ASSERT_EQ(GetCurrentScrap(&second), noErr);
  EXPECT_NE(second, first);
  Size size = 0;
  EXPECT_EQ(GetScrapFlavorSize(second, 'TEXT', &size), noScrapFlavorErr);
  EXPECT_EQ(PutScrapFlavor(first, 'TEXT', 0, 1, "x"), badScrapRefErr);
  EXPECT_EQ(GetScrapFlavorSize(first, 'TEXT', &size), badScrapRefErr);

  // The language's clear is the same clear.
  ClearScrap();
  ScrapRef third = nullptr;
  ASSERT_EQ(GetCurrentScrap(&third), noErr);
  EXPECT_NE(third, second);
  EXPECT_EQ(PutScrapFlavor(second, 'TEXT', 0, 1, "x"), badScrapRefErr);

  platform::sim::ReplaceScrapFromOutside({{'TEXT', {'o', 'u', 't'}}, {'PICT', {}}});
  EXPECT_EQ(GetScrapFlavorSize(third, 'TEXT', &size), badScrapRefErr);
  ScrapRef outside = nullptr;
  ASSERT_EQ(GetCurrentScrap(&outside), noErr);
  char buffer[8] = {};
  size = sizeof buffer;
  ASSERT_EQ(GetScrapFlavorData(outside, 'TEXT', &size, buffer), noErr);
  EXPECT_EQ(std::string(buffer, size_t(size)), "out");
  ScrapFlavorFlags flags = 99;
  ASSERT_EQ(GetScrapFlavorFlags(outside, 'PICT', &flags), noErr);
  EXPECT_EQ(flags, kScrapFlavorMaskNone);
  SInt32 result = 0;
  EXPECT_EQ(ReadScrap('TEXT', &result), "out");
}

TEST_F(ScrapTest, FlavoursKeepTheirFlagsAndReadsStopAtTheBuffer) {
  ScrapRef scrap = nullptr;
  ASSERT_EQ(GetCurrentScrap(&scrap), noErr);
  ASSERT_EQ(PutScrapFlavor(scrap, 'TEXT', kScrapFlavorMaskTranslated, 6, "abcdef"), noErr);
  ASSERT_EQ(PutScrapFlavor(scrap, 'NONE', kScrapFlavorMaskNone, 0, nullptr), noErr);

  ScrapFlavorFlags flags = 0;
  ASSERT_EQ(GetScrapFlavorFlags(scrap, 'TEXT', &flags), noErr);
  EXPECT_EQ(flags, kScrapFlavorMaskTranslated);
  Size size = -1;
  ASSERT_EQ(GetScrapFlavorSize(scrap, 'NONE', &size), noErr);
  EXPECT_EQ(size, 0);

  char buffer[4] = {'-', '-', '-', '-'};
  size = 3;
  ASSERT_EQ(GetScrapFlavorData(scrap, 'TEXT', &size, buffer), noErr);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(std::string(buffer, 4), "abc-");

  struct Refused {
    const char* what;
    OSStatus status;
    OSStatus expected;
  };
  Size negative = -1;
  Size some = 2;
  const Refused refused[] = {
      {"a second flavour of a held type", PutScrapFlavor(scrap, 'TEXT', 0, 1, "z"),
       duplicateScrapFlavorErr},
      {"unknown flags", PutScrapFlavor(scrap, 'DATA', 4, 1, "z"), illegalScrapFlavorFlagsErr},
      {"a negative size", PutScrapFlavor(scrap, 'DATA', 0, -1, "z"), illegalScrapFlavorSizeErr},
      {"bytes promised but not given", PutScrapFlavor(scrap, 'DATA', 0, 2, nullptr), paramErr},
      {"no flags out", GetScrapFlavorFlags(scrap, 'TEXT', nullptr), paramErr},
      {"no size out", GetScrapFlavorSize(scrap, 'TEXT', nullptr), paramErr},
      {"a negative buffer", GetScrapFlavorData(scrap, 'TEXT', &negative, buffer), paramErr},
      {"no buffer", GetScrapFlavorData(scrap, 'TEXT', &some, nullptr), paramErr},
      {"a type not held", GetScrapFlavorFlags(scrap, 'PICT', &flags), noScrapFlavorErr},
      {"no reference out", GetCurrentScrap(nullptr), paramErr},
  };
  for (const Refused& r : refused) EXPECT_EQ(r.status, r.expected) << r.what;
  size = 8;
  char whole[8] = {};
  ASSERT_EQ(GetScrapFlavorData(scrap, 'TEXT', &size, whole), noErr);
  EXPECT_EQ(std::string(whole, size_t(size)), "abcdef");
  EXPECT_FALSE(ScrapHasFlavor('DATA'));
}

}  // namespace
