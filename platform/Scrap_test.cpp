// The Scrap Manager's scrap: generations of references, flavours with their
// flags, and what it refuses.
#include "platform/Scrap.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ScrapTest : public ::testing::Test {
 protected:
  // The scrap is a static that outlives each test. Without this, a flavour left behind would make
  // the next test's PutScrapFlavor answer duplicateScrapFlavorErr.
  void TearDown() override { platform::sim::ResetScrap(); }
  // The whole flavour under the current reference; "<error>" when absent.
  static std::string ReadScrap(OSType type) {
    ScrapRef scrap = nullptr;
    Size size = 0;
    if (GetCurrentScrap(&scrap) != noErr || GetScrapFlavorSize(scrap, type, &size) != noErr)
      return "<error>";
    // The string is sized from the first call, so the second call has room for the whole flavour.
    std::string bytes(size_t(size), '\0');
    if (GetScrapFlavorData(scrap, type, &size, bytes.data()) != noErr) return "<error>";
    return bytes;
  }
};

// A reference taken before a clear (by us or by another program) is refused.
TEST_F(ScrapTest, ScrapReferencesChangeOnEveryClearAndStaleOnesAreRefused) {
  ScrapRef first = nullptr;
  ASSERT_EQ(GetCurrentScrap(&first), noErr);
  ASSERT_NE(first, nullptr);
  ScrapRef again = nullptr;
  ASSERT_EQ(GetCurrentScrap(&again), noErr);
  // Fetching a reference does not start a new generation; only a clear does.
  EXPECT_EQ(again, first);
  ASSERT_EQ(PutScrapFlavor(first, 'TEXT', kScrapFlavorMaskSenderOnly, 5, "hello"), noErr);
  EXPECT_EQ(ReadScrap('TEXT'), "hello");

  ASSERT_EQ(ClearCurrentScrap(), noErr);
  ScrapRef second = nullptr;
  ASSERT_EQ(GetCurrentScrap(&second), noErr);
  EXPECT_NE(second, first);
  Size size = 0;
  // A current reference with a missing type gives noScrapFlavorErr, while the stale one below
  // gives badScrapRefErr. The two errors tell an empty scrap from an outdated reference.
  EXPECT_EQ(GetScrapFlavorSize(second, 'TEXT', &size), noScrapFlavorErr);
  EXPECT_EQ(PutScrapFlavor(first, 'TEXT', 0, 1, "x"), badScrapRefErr);
  EXPECT_EQ(GetScrapFlavorSize(first, 'TEXT', &size), badScrapRefErr);

  // The scrap is already empty here, yet the reset still moves the generation on, so the second
  // reference goes stale too.
  platform::sim::ResetScrap();
  ScrapRef third = nullptr;
  ASSERT_EQ(GetCurrentScrap(&third), noErr);
  EXPECT_NE(third, second);
  EXPECT_EQ(PutScrapFlavor(second, 'TEXT', 0, 1, "x"), badScrapRefErr);

  // PICT is given no bytes: a held flavour of size 0 is not the same as an absent one, and its
  // flags can still be read below.
  platform::sim::ReplaceScrapFromOutside({{'TEXT', {'o', 'u', 't'}}, {'PICT', {}}});
  EXPECT_EQ(GetScrapFlavorSize(third, 'TEXT', &size), badScrapRefErr);
  ScrapRef outside = nullptr;
  ASSERT_EQ(GetCurrentScrap(&outside), noErr);
  char buffer[8] = {};
  // size goes in as the capacity, 8, and comes back as the 3 bytes of "out".
  size = sizeof buffer;
  ASSERT_EQ(GetScrapFlavorData(outside, 'TEXT', &size, buffer), noErr);
  EXPECT_EQ(std::string(buffer, size_t(size)), "out");
  // 99 is no flag value the scrap accepts, so a call that reported noErr without writing the flags
  // would show up.
  ScrapFlavorFlags flags = 99;
  ASSERT_EQ(GetScrapFlavorFlags(outside, 'PICT', &flags), noErr);
  EXPECT_EQ(flags, kScrapFlavorMaskNone);
  EXPECT_EQ(ReadScrap('TEXT'), "out");
}

TEST_F(ScrapTest, FlavoursKeepTheirFlagsAndReadsStopAtTheBuffer) {
  ScrapRef scrap = nullptr;
  ASSERT_EQ(GetCurrentScrap(&scrap), noErr);
  ASSERT_EQ(PutScrapFlavor(scrap, 'TEXT', kScrapFlavorMaskTranslated, 6, "abcdef"), noErr);
  // A null pointer is accepted when the size is 0, since there are no bytes to read from it.
  ASSERT_EQ(PutScrapFlavor(scrap, 'NONE', kScrapFlavorMaskNone, 0, nullptr), noErr);

  ScrapFlavorFlags flags = 0;
  ASSERT_EQ(GetScrapFlavorFlags(scrap, 'TEXT', &flags), noErr);
  EXPECT_EQ(flags, kScrapFlavorMaskTranslated);
  Size size = -1;
  ASSERT_EQ(GetScrapFlavorSize(scrap, 'NONE', &size), noErr);
  EXPECT_EQ(size, 0);

  char buffer[4] = {'-', '-', '-', '-'};
  // Three of the six bytes are asked for. The fourth place in the buffer must keep its '-', which
  // shows that nothing is written past *size.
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
  // The calls run while this array is being built, in the order listed; the loop below only
  // compares the stored results. The flavours put above must therefore exist by now.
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
  // The full text still comes back after all the refusals, so the refused second 'TEXT' did not
  // overwrite it.
  ASSERT_EQ(GetScrapFlavorData(scrap, 'TEXT', &size, whole), noErr);
  EXPECT_EQ(std::string(whole, size_t(size)), "abcdef");
  // Three puts of 'DATA' were refused for different reasons, and none may leave an entry behind.
  EXPECT_EQ(ReadScrap('DATA'), "<error>");
}

}  // namespace
