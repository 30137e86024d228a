/*
 * Checks the three key conversions against tables of inputs and expected results, printing the
 * failing input. The last test also chains two of the conversions, as a caller would to get from a
 * virtual key code to a key number.
 */
#include "framework/system/KeyCodes.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyCodesTest, AsciiCharToVKeyReadsTheLowByteAsSigned) {
  struct Case {
    SInt32 in;
    SInt16 out;
  } cases[] = {{3, 34},  {8, 37},  {9, 30}, {13, 37},    {27, 35},  {28, 26},
               {31, 29}, {32, 31}, {65, 0}, {0x10D, 37}, {0x8D, 0}, {0, 0}};
  for (const Case& c : cases) EXPECT_EQ(AsciiCharToVKey(c.in), c.out) << c.in;
}

// The values just outside each run (146, 151, 170) must give 0, which pins the ends of the range
// checks.
TEST(KeyCodesTest, CharCodeToVKey) {
  struct Case {
    SInt32 in;
    SInt16 out;
  } cases[] = {{9, 30},   {13, 37},  {32, 31},  {138, 22}, {145, 29}, {146, 0},  {149, 33},
               {150, 21}, {151, 0},  {152, 34}, {153, 35}, {154, 20}, {155, 17}, {157, 19},
               {158, 5},  {169, 16}, {170, 0},  {128, 0},  {137, 0},  {65, 0}};
  for (const Case& c : cases) EXPECT_EQ(CharCodeToVKey(c.in), c.out) << c.in;
}

// 0x80 + 36 must read as 36, since only the low seven bits count.
TEST(KeyCodesTest, VirtualKeysToCharactersAndKeyNumbers) {
  struct Case {
    SInt32 code;
    UInt8 ch;
  } cases[] = {
      {18, '1'},
      {22, '6'},
      {23, '5'},
      {29, '0'},
      {36, 13},
      {0x80 + 36, 13},
      {44, '='},
      {48, 9},
      {51, 149},
      {52, 152},
      {76, 152},
      {82, 128},
      {89, 135},
      {91, 136},
      {92, 137},
      {122, 158},
      {111, 169},
      {105, 155},
      {113, 157},
      {114, 154},
      {123, 142},
      {125, 145},
      {126, 144},
      // Through the layout with shift: letters upper case, others dropped.
      {0, 'A'},
      {11, 'B'},
      {47, 0},
      {27, 0},
      {127, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(VirtualKeyToChar(c.code), c.ch) << c.code;
  EXPECT_EQ(CharCodeToVKey(VirtualKeyToChar(122)), 5);
  EXPECT_EQ(CharCodeToVKey(VirtualKeyToChar(51)), 33);
  // Keypad 0 becomes character 128, which has no key number and so is shown by its character.
  EXPECT_EQ(CharCodeToVKey(VirtualKeyToChar(82)), 0);
}

}  // namespace
