/*
 * Checks that a process switch gives back exactly what it saved. The first test plays two
 * processes in turn on the one live set: it fills values, saves them to a, starts afresh, fills
 * others, saves to b, then restores each and compares. The second follows a block's error words
 * through clearing, saving and restoring. Both end by restoring an empty record, since the live
 * set outlasts a test.
 */
#include "platform/ProcessGlobals.h"

#include <gtest/gtest.h>

#include "platform/Memory.h"

namespace {

SInt64 gFakeCurrentFile = 0;
SInt64 SaveFakeFile() { return gFakeCurrentFile; }
void RestoreFakeFile(SInt64 v) { gFakeCurrentFile = v; }

// A layer's block as the engine keeps one: error words first.
struct FakeBlock {
  SInt16 error;
  SInt32 wide;
};

// The static registers the block on the first call only, so both tests reach the same offset and
// take its room once.
FakeBlock& LiveFakeBlock() {
  static const int offset = platform::RegisterProcessBlock(sizeof(FakeBlock), sizeof(SInt16));
  return *static_cast<FakeBlock*>(platform::LiveProcessBlock(offset));
}

TEST(ProcessGlobals, SwitchKeepsEachProcessItsOwnValues) {
  const int slot = platform::RegisterProcessState(SaveFakeFile, RestoreFakeFile);
  ASSERT_GE(slot, 0);
  EXPECT_EQ(platform::RegisterProcessState(SaveFakeFile, RestoreFakeFile), slot);

  platform::ProcessGlobals a, b;
  platform::gProcessGlobals.lastFileError = -43;
  LiveFakeBlock() = {-5, 70000};
  gFakeCurrentFile = 5;
  NewHandle(-1);  // MemError paramErr
  platform::SaveProcessGlobals(&a);

  platform::RestoreProcessGlobals(platform::FreshProcessGlobals());
  EXPECT_EQ(platform::gProcessGlobals.lastFileError, 0);
  EXPECT_EQ(LiveFakeBlock().wide, 0) << "a block starts at zero";
  EXPECT_EQ(gFakeCurrentFile, 5) << "a fresh set starts from the platform's current state";
  gFakeCurrentFile = 9;
  DisposeHandle(NewHandle(1));  // MemError noErr
  platform::gProcessGlobals.lastFileError = -108;
  platform::SaveProcessGlobals(&b);

  // The live values are -108 and 9 just before this, so -43 and 5 can only come from a.
  platform::RestoreProcessGlobals(a);
  EXPECT_EQ(platform::gProcessGlobals.lastFileError, -43);
  EXPECT_EQ(LiveFakeBlock().error, -5);
  EXPECT_EQ(LiveFakeBlock().wide, 70000);
  EXPECT_EQ(gFakeCurrentFile, 5);
  EXPECT_EQ(MemError(), paramErr);

  platform::RestoreProcessGlobals(b);
  EXPECT_EQ(platform::gProcessGlobals.lastFileError, -108);
  EXPECT_EQ(gFakeCurrentFile, 9);
  EXPECT_EQ(MemError(), noErr);
  platform::RestoreProcessGlobals(platform::ProcessGlobals{});
}

TEST(ProcessGlobals, BlockErrorWordsAreClearedAndKeptApartFromTheRest) {
  LiveFakeBlock() = {-9, 12};
  platform::ProcessGlobals saved;
  platform::SaveProcessGlobals(&saved);
  platform::ClearProcessBlockErrors(&saved);
  EXPECT_EQ(LiveFakeBlock().error, -9) << "only the given set is cleared";

  // Only the error word travels: the block goes from {-9, 12} to {-1, 13} and ends as {-9, 13}.
  const platform::ProcessBlockErrors kept = platform::SaveProcessBlockErrors();
  LiveFakeBlock() = {-1, 13};
  platform::RestoreProcessBlockErrors(kept);
  EXPECT_EQ(LiveFakeBlock().error, -9);
  EXPECT_EQ(LiveFakeBlock().wide, 13) << "the words after the error words stay as they are";

  platform::RestoreProcessGlobals(saved);
  EXPECT_EQ(LiveFakeBlock().error, 0);
  EXPECT_EQ(LiveFakeBlock().wide, 12);
  platform::RestoreProcessGlobals(platform::ProcessGlobals{});
}

}  // namespace
