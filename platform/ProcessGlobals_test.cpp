#include "platform/ProcessGlobals.h"

#include <gtest/gtest.h>

#include "platform/Memory.h"

namespace {

SInt64 gFakeCurrentFile = 0;
SInt64 SaveFakeFile() { return gFakeCurrentFile; }
void RestoreFakeFile(SInt64 v) { gFakeCurrentFile = v; }

TEST(ProcessGlobals, SwitchKeepsEachProcessItsOwnValues) {
  const int slot = platform::RegisterProcessState(SaveFakeFile, RestoreFakeFile);
  ASSERT_GE(slot, 0);
  EXPECT_EQ(platform::RegisterProcessState(SaveFakeFile, RestoreFakeFile), slot);

  platform::ProcessGlobals a, b;
  platform::gProcessGlobals.lastFileError = -43;
  platform::gProcessGlobals.dataSegmentNumber = 70000;  // wider than 16 bits: kept whole
  gFakeCurrentFile = 5;
  NewHandle(-1);  // MemError paramErr
  platform::SaveProcessGlobals(&a);

  platform::RestoreProcessGlobals(platform::FreshProcessGlobals());
  EXPECT_EQ(platform::gProcessGlobals.lastFileError, 0);
  EXPECT_EQ(gFakeCurrentFile, 5) << "a fresh set starts from the platform's current state";
  gFakeCurrentFile = 9;
  DisposeHandle(NewHandle(1));  // MemError noErr
  platform::gProcessGlobals.lastFileError = -108;
  platform::SaveProcessGlobals(&b);

  platform::RestoreProcessGlobals(a);
  EXPECT_EQ(platform::gProcessGlobals.lastFileError, -43);
  EXPECT_EQ(platform::gProcessGlobals.dataSegmentNumber, 70000);
  EXPECT_EQ(gFakeCurrentFile, 5);
  EXPECT_EQ(MemError(), paramErr);

  platform::RestoreProcessGlobals(b);
  EXPECT_EQ(platform::gProcessGlobals.lastFileError, -108);
  EXPECT_EQ(gFakeCurrentFile, 9);
  EXPECT_EQ(MemError(), noErr);
  platform::RestoreProcessGlobals(platform::ProcessGlobals{});
}

}  // namespace
