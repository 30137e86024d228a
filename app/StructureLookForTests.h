// Test support: the looks a structure allows, written into the structure
// file before a server opens it: the database look it chooses (its 'Look'
// 128 byte, the look is the byte + 1), and whether its methods may change
// the look at run time. Header only: linked into tests alone.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/structure/PseudoResources.h"
#include "platform/Files.h"
#include "platform/Memory.h"

namespace apptest {

// 'Look' 128 of the structure at that path becomes the one byte given.
inline void SetStructureLookByte(const std::string& structure, UInt8 byte) {
  InitPseudoResources();
  const SInt16 ref = OpenPseudoResFile(platform::ColonPathFromPosix(structure), false);
  ASSERT_GT(ref, 0) << structure;
  UsePseudoResFile(ref);
  RemovePseudoResourceById('Look', 128, true);
  Handle look = NewHandle(1);
  ASSERT_NE(look, nullptr);
  **look = char(byte);
  AddPseudoResource(look, 'Look', 128);
  EXPECT_EQ(PseudoResError(), noErr);
  ClosePseudoResFile(ref, true);
}

// Opens SET WINDOW LOOK's gate: byte 5 of 'PRQ7' 0 becomes 14, as in a
// structure of the version before this one (a new structure has 15, and
// the command then changes nothing).
inline void AllowRunTimeLookChange(const std::string& structure) {
  InitPseudoResources();
  const SInt16 ref = OpenPseudoResFile(platform::ColonPathFromPosix(structure), false);
  ASSERT_GT(ref, 0) << structure;
  UsePseudoResFile(ref);
  Handle prefs = Get1PseudoResource('PRQ7', 0);
  const bool fits = prefs != nullptr && GetHandleSize(prefs) > 5;
  EXPECT_TRUE(fits) << structure;
  if (fits) {
    reinterpret_cast<UInt8*>(*prefs)[5] = 14;
    ChangedPseudoResource(prefs);
  }
  ClosePseudoResFile(ref, true);
  EXPECT_EQ(PseudoResError(), noErr);
}

}  // namespace apptest
