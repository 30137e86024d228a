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

}  // namespace
