// Tests load the byte-order templates the program ships, from the source tree
// that the test launcher names in Q7_SOURCE_DIR.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/data/base/ByteSwap.h"
#include "platform/Files.h"

inline void LoadShippedByteSwapTemplates() {
  const char* src = std::getenv("Q7_SOURCE_DIR");
  ASSERT_NE(src, nullptr);
  FSRef ref;
  ASSERT_EQ(FSMakeRefFromColonPath(
                platform::ColonPathFromPosix(std::string(src) + "/resources/ByteSwap.txt"), &ref),
            noErr);
  std::string error;
  ASSERT_EQ(LoadByteSwapTemplates(ref, &error), noErr) << error;
}
