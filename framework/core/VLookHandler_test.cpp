/*
 * Checks the look table's range fallback and teardown, the darkening of greys and tints, and the
 * row size arithmetic. The cases sit in small tables, and failure messages print the inputs. The
 * table test fills the global Framework() state and must empty it again through
 * TermLookHandlerTable.
 */
#include "framework/core/VLookHandler.h"

#include <gtest/gtest.h>

#include "framework/system/FrameworkGlobals.h"

namespace {

class TestLook : public VLookHandler {
 public:
  // The number identifies which table entry a lookup returned.
  explicit TestLook(SInt32 n) : number(n) {}
  SInt32 number;
};

TEST(LookHandlerTableTest, OutOfRangeLooksFallBackToSix) {
  // The table takes ownership: TermLookHandlerTable deletes these handlers, so the test must not.
  for (SInt32 look = 1; look <= 7; ++look) Framework().lookHandlers[look] = new TestLook(look);
  struct Case {
    SInt32 look, handler;
  };
  const Case cases[] = {{0, 6}, {-1, 6}, {8, 6}, {255, 6}, {1, 1}, {2, 2}, {3, 3}, {7, 7}};
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<TestLook*>(GetLookHandler(c.look))->number, c.handler) << c.look;
  EXPECT_NE(GetLookHandler(2), GetLookHandler(3));
  TermLookHandlerTable();
  for (VLookHandler* h : Framework().lookHandlers) EXPECT_EQ(h, nullptr);
}

TEST(LookHandlerTableTest, DarkenColor) {
  struct Case {
    RGBColor in, out;
  };
  const Case cases[] = {
      {{0x8000, 0x8000, 0x8000}, {0x4000, 0x4000, 0x4000}},  // a grey: halved once
      {{0xFFFF, 0, 0}, {0x7FFF, 0, 0}},
      {{0xFFFF, 0xFFFF, 0}, {0x3FFF, 0x7FFF, 0}},  // red and green tie: green kept
      {{0, 0, 0xFFFF}, {0, 0, 0x7FFF}},
      {{0x8000, 0x8300, 0x8000}, {0x4000, 0x4180, 0x4000}},  // inside the dead band
      {{0x1000, 0x2000, 0x9000}, {0x0400, 0x0800, 0x4800}},
  };
  for (const Case& c : cases) {
    RGBColor color = c.in;
    DarkenColor(color);
    EXPECT_EQ(color.red, c.out.red) << c.in.red << " " << c.in.green << " " << c.in.blue;
    EXPECT_EQ(color.green, c.out.green);
    EXPECT_EQ(color.blue, c.out.blue);
  }
}

TEST(LookHandlerTableTest, GetRowBytes) {
  struct Case {
    SInt32 width, depth, alignment, bytes;
  };
  // Alignments 0 and 3 are not supported, so those rows stay unpadded: 9 pixels at 4 bits are 36
  // bits, hence 5 bytes. With alignment 16, 10 pixels at 32 bits grow from 40 bytes to 48.
  const Case cases[] = {
      {10, 1, 2, 2},          {10, 32, 16, 48}, {3, 24, 4, 12}, {9, 2, 0, 3}, {9, 4, 3, 5},
      {5, 8, 8, 8},           {5, 16, 1, 10},   {7, 5, 4, -7},  // unknown depth: the fallback
      {10000, 32, 16, 40000},  // wider than a signed 16-bit count allows
  };
  // The fallback is negative so that it cannot be mistaken for a real byte count.
  for (const Case& c : cases)
    EXPECT_EQ(GetRowBytes(c.width, c.depth, c.alignment, -7), c.bytes)
        << c.width << " " << c.depth << " " << c.alignment;
}

}  // namespace
