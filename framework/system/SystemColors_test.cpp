/*
 * Checks that colours and fonts come from the current look when it has them, and that colours
 * otherwise come from the built-in table. The look tests share the handler table and the fake
 * host's default look, so they install a handler, change the default and ask again. The remaining
 * tests need no fixture: they compare colour conversions, byte swaps and extended floating-point
 * values with exact results.
 */
#include "framework/system/SystemColors.h"

#include <gtest/gtest.h>

#include <cstring>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VUniString.h"
#include "framework/system/ByteSwapping.h"

namespace {

class SystemColorsTest : public FrameworkTest {
 protected:
  void TearDown() override {
    // Empties the handler table so that a look installed by one test does not answer in the next.
    ReleaseLookHandlerTable();
    FrameworkTest::TearDown();
  }
};

TEST_F(SystemColorsTest, BuiltInTableWithoutALook) {
  struct Case {
    UInt32 kind;
    UInt32 color;
  } cases[] = {{0, 0xFFFFFF},    {5, 0x808080},     {10, 0},        {11, 0x0000FF},
               {13, 0xFF0000},   {14, 0x00FFFF},    {15, 0xFF0FFF}, {16, 0xFFFF00},
               {17, 0xFFFFFFFF}, {1000, 0xFFFFFFFF}};
  for (const Case& c : cases) EXPECT_EQ(UInt32(GetSystemColor(c.kind)), c.color) << c.kind;
  // Known values go in first, so the checks can show that a refused font request leaves the name
  // and size as they were.
  VStr<80> name("Kept");
  SInt16 size = 7;
  bool bold = true, italic = true;
  EXPECT_FALSE(GetSystemFont(nullptr, 1, name, size, bold, italic));
  EXPECT_EQ(size, 7);
  EXPECT_EQ(name.CompareCStringExact("Kept"), 0);
}

// A look that answers the colour kinds below 20 with their own number and
// has no colour for the others.
class NumberLook : public VLookHandler {
 public:
  // Kind 15 gives 15 here but 0xFF0FFF in the built-in table, so the answer tells which source was
  // used.
  PackedRGB GetColor(SInt32 kind) override { return kind < 20 ? PackedRGB(kind) : kNoPackedRGB; }
  bool GetSystemFont(CGrafPtr, SInt32, VString& name, SInt16& size, bool&, bool&) override {
    name.FromCString("Courier", kCharSetMacRoman);
    size = 12;
    return true;
  }
};

TEST_F(SystemColorsTest, TheHostsLookAnswersAndOutOfRangeLooksCountAsSix) {
  SetLookHandler(6, new NumberLook);
  FakeHost::Instance().defaultLook = 2;  // no handler for look 2
  EXPECT_EQ(UInt32(GetSystemColor(15)), 0xFF0FFFu);
  FakeHost::Instance().defaultLook = 9;  // counts as 6
  EXPECT_EQ(UInt32(GetSystemColor(15)), 15u);
  // A kind the look has no colour for comes from the built-in table.
  EXPECT_EQ(UInt32(GetSystemColor(21)), 0xFFFFFFFFu);
  EXPECT_EQ(UInt32(GetSystemColor(5)), 5u);
  VStr<80> name;
  SInt16 size = 0;
  bool bold = false, italic = false;
  EXPECT_TRUE(GetSystemFont(nullptr, 1, name, size, bold, italic));
  EXPECT_EQ(size, 12);
  EXPECT_EQ(name.CompareCStringExact("Courier"), 0);
  // No default look (-1) counts as look 6.
  FakeHost::Instance().defaultLook = -1;
  EXPECT_EQ(GetDefaultLookHandler(), GetLookHandler(6));
  EXPECT_EQ(GetCurrentLookHandler(), GetDefaultLookHandler());
}

TEST(ColorConversionTest, PackedRGBIsRedInTheLowByte) {
  RGBColor c;
  PackedRGBToRGBColor(PackedRGB(0x00123456), &c);
  EXPECT_EQ(c.red, 0x5656);
  EXPECT_EQ(c.green, 0x3434);
  EXPECT_EQ(c.blue, 0x1212);
  // 0x1FF shows that only the low byte counts.
  MakeRGBColor(0x1FF, 0, 0x80, &c);
  EXPECT_EQ(c.red, 0xFFFF);
  EXPECT_EQ(c.green, 0);
  EXPECT_EQ(c.blue, 0x8080);
}

TEST(ByteSwappingTest, ValuesAndArrays) {
  UInt8 b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  SwapBytes64(b);
  EXPECT_EQ(std::memcmp(b, "\x08\x07\x06\x05\x04\x03\x02\x01", 8), 0);
  UInt8 w[6] = {1, 2, 3, 4, 5, 6};
  // A count of 0 must leave the array unchanged.
  SwapBytes16Array(w, 0);
  EXPECT_EQ(std::memcmp(w, "\x01\x02\x03\x04\x05\x06", 6), 0);
  SwapBytes16Array(w, 3);
  EXPECT_EQ(std::memcmp(w, "\x02\x01\x04\x03\x06\x05", 6), 0);
  UInt8 l[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  SwapBytes32Array(l, 2);
  EXPECT_EQ(std::memcmp(l, "\x04\x03\x02\x01\x08\x07\x06\x05", 8), 0);
  const double in[3] = {1.0, -2.5, 0.0};
  // Three values of 10 bytes each.
  UInt8 x[30];
  DoublesToX80Array(in, x, 3);
  // The sign and exponent come first, big-endian: 1.0 has the bias 0x3FFF as its exponent, then a
  // mantissa whose leading 1 is stored, hence 0x80.
  EXPECT_EQ(std::memcmp(x, "\x3F\xFF\x80\0\0\0\0\0\0\0", 10), 0);  // 1.0
  double out[3] = {9, 9, 9};
  // The outputs start at 9, so an element that was not converted would show.
  X80ArrayToDoubles(x, out, 3);
  EXPECT_EQ(out[0], 1.0);
  EXPECT_EQ(out[1], -2.5);
  EXPECT_EQ(out[2], 0.0);
}

TEST(ByteSwappingTest, HexDigitValue) {
  struct Case {
    SInt32 c;
    SInt16 v;
  } cases[] = {{'0', 0},  {'9', 9},  {'A', 10}, {'F', 15}, {'a', 10},
               {'f', 15}, {'g', -1}, {'G', -1}, {' ', -1}};
  for (const Case& c : cases) EXPECT_EQ(HexDigitValue(c.c), c.v) << char(c.c);
}

}  // namespace
