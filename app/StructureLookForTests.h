// Test support: the looks a structure allows, written into the structure
// file before a server opens it: the database look it chooses (its 'Look'
// 128 byte, the look is the byte + 1) or none at all, and whether its
// methods may change the look at run time. Header only: linked into tests alone.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/structure/PseudoResources.h"
#include "engine/structure/TableStructureList.h"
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

// Leaves the structure without a look of its own: neither 'Look' 128 (the
// database look) nor 'Look' 3 (the Mac OS default look), its header
// record's conversion flag (byte 74 of 'PRQ7' 0) set as in a structure made
// by this version; `flag` 0 clears it as the conversion of an older
// structure does.
inline void RemoveStructureLooks(const std::string& structure, UInt8 flag = 1) {
  InitPseudoResources();
  const SInt16 ref = OpenPseudoResFile(platform::ColonPathFromPosix(structure), false);
  ASSERT_GT(ref, 0) << structure;
  UsePseudoResFile(ref);
  // Only what is there: a removal that finds nothing leaves an error the
  // file's close would refuse to write over.
  for (const SInt16 id : {SInt16(128), SInt16(3)})
    if (Get1PseudoResource('Look', id) != nullptr) RemovePseudoResourceById('Look', id, true);
  Handle header = Get1PseudoResource('PRQ7', 0);
  const bool fits = header != nullptr && GetHandleSize(header) > kPrMadeByThisVersion;
  EXPECT_TRUE(fits) << structure;
  if (fits) {
    reinterpret_cast<UInt8*>(*header)[kPrMadeByThisVersion] = flag;
    ChangedPseudoResource(header);
  }
  ClosePseudoResFile(ref, true);
  EXPECT_EQ(PseudoResError(), noErr);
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
