#include "platform/Script.h"

#include <gtest/gtest.h>

namespace {

TEST(ScriptTest, RomanBytesAreSingle) {
  const UInt8 text[] = {0x81, 0x40, 'a'};
  for (SInt16 i = 0; i < 3; ++i)
    EXPECT_EQ(CharacterByteType(text, i, smCurrentScript), smSingleByte);
}

TEST(ScriptTest, ShiftJisPairsAreFoundFromTheStart) {
  platform::sim::SetDoubleByteScript(true);
  // a, then 0x81 0x81 (one character whose second byte is also a lead value), then b.
  const UInt8 text[] = {'a', 0x81, 0x81, 'b', 0xE0, 0x40};
  const SInt16 want[] = {smSingleByte, smFirstByte, smLastByte,
                         smSingleByte, smFirstByte, smLastByte};
  for (SInt16 i = 0; i < 6; ++i)
    EXPECT_EQ(CharacterByteType(text, i, smCurrentScript), want[i]) << i;
  EXPECT_EQ(CharacterByteType(text, 1, smRoman), smSingleByte) << "an explicit Roman script";
  platform::sim::SetDoubleByteScript(false);
}

}  // namespace
