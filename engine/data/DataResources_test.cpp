/*
 * Checks how companion names are formed, that noted damage numbers land once each in the right
 * register, and that noting them leaves the current resource file unchanged and the companion
 * closed.
 */
#include "engine/data/DataResources.h"

#include <gtest/gtest.h>

#include "engine/data/DataFileTestSupport.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"

namespace {

// A null handle gives an empty list, so a missing register shows up as a failed comparison.
std::vector<SInt32> Register(Handle h) {
  std::vector<SInt32> v;
  for (Size at = 0; h && at + 4 <= GetHandleSize(h); at += 4)
    v.push_back(SInt32(platform::ReadBE32(*h + at)));
  return v;
}

TEST_F(DataFileTest, DamageRegistersLiveInTheCompanionFile) {
  ASSERT_EQ(FormatOne(), noErr);
  FSRef companion;
  ASSERT_EQ(DataResFileRefFor(Ref("Base.Q7D"), &companion), noErr);
  EXPECT_EQ(FSRefGetName(companion), "Base.Q7R");
  // A longer ending is part of the name: the companion keeps it.
  FSRef longer;
  ASSERT_EQ(DataResFileRefFor(Ref("Base.data"), &longer), noErr);
  EXPECT_EQ(FSRefGetName(longer), "Base.data.Q7R");
  const SInt16 before = CurResFile();
  EXPECT_EQ(NoteDamagedRecord(3, 17), noErr);  // creates the companion
  EXPECT_EQ(NoteDamagedRecord(3, 18), noErr);
  EXPECT_EQ(NoteDamagedRecord(3, 17), noErr);  // once only
  EXPECT_EQ(NoteDamagedRecord(4, 1), noErr);
  EXPECT_EQ(NoteDamagedIndex(5), noErr);
  EXPECT_EQ(CurResFile(), before);
  Boolean inChain = false;
  SInt16 open = -1;
  EXPECT_FALSE(FSResourceFileAlreadyOpen(companion, &inChain, &open));  // closed after each note
  {
    // The braces end this scope before the last two checks, because its destructor restores the
    // previous file and closes the companion.
    AUseRsrcFile use(1);
    ASSERT_NE(use.RefNum(), -1);
    EXPECT_EQ(CurResFile(), use.RefNum());
    // Get1Resource looks only in the current file, which the scope has made the companion.
    EXPECT_EQ(Register(Get1Resource('RegR', 3)), (std::vector<SInt32>{17, 18}));
    EXPECT_EQ(Register(Get1Resource('RegR', 4)), (std::vector<SInt32>{1}));
    EXPECT_EQ(Register(Get1Resource('RegI', 1)), (std::vector<SInt32>{5}));
  }
  EXPECT_EQ(CurResFile(), before);
  EXPECT_FALSE(FSResourceFileAlreadyOpen(companion, &inChain, &open));
}

}  // namespace
