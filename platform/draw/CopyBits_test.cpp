#include <gtest/gtest.h>

#include <vector>

#include "platform/draw/GWorldsForTests.h"
#include "platform/draw/PixelOps.h"
#include "platform/draw/QuickDraw.h"

namespace {

class CopyBitsTest : public platform::test::GWorldsTest {
 protected:
  void TearDown() override {
    platform::sim::ResetPorts();
    platform::sim::ResetDevices();
  }
  static platform::draw::PixelView View(GWorldPtr world) {
    platform::draw::PixelView v;
    EXPECT_TRUE(platform::draw::ViewOfPort(world, &v));
    return v;
  }
  // Row y of the world's raw values.
  static std::vector<UInt32> Row(GWorldPtr world, SInt32 y) {
    const platform::draw::PixelView v = View(world);
    std::vector<UInt32> row;
    for (SInt32 x = 0; x < v.Width(); ++x) row.push_back(platform::draw::ReadPixel(v, x, y));
    return row;
  }
  static void SetRow(GWorldPtr world, SInt32 y, const std::vector<UInt32>& values) {
    const platform::draw::PixelView v = View(world);
    for (size_t x = 0; x < values.size(); ++x)
      platform::draw::WritePixel(v, SInt32(x), y, values[x]);
  }
};

TEST_F(CopyBitsTest, ScalingTakesTheNearestSourcePixelByTheIntegerRule) {
  struct Case {
    std::vector<UInt32> source;
    SInt16 dstWidth;
    std::vector<UInt32> expected;
  };
  // source x = left + (dx * source width) / destination width
  const Case cases[] = {
      {{1, 2, 3}, 7, {1, 1, 1, 2, 2, 3, 3}},
      {{1, 2, 3, 4, 5}, 2, {1, 3}},
      {{1, 2, 3, 4}, 8, {1, 1, 2, 2, 3, 3, 4, 4}},
      {{1, 2, 3, 4, 5, 6, 7}, 3, {1, 3, 5}},
  };
  for (const Case& c : cases) {
    const SInt16 w = SInt16(c.source.size());
    GWorldPtr src = World(8, Rect{0, 0, 1, w});
    GWorldPtr dst = World(8, Rect{0, 0, 2, 10});
    SetRow(src, 0, c.source);
    const Rect from{0, 0, 1, w};
    const Rect to{0, 1, 2, SInt16(1 + c.dstWidth)};
    SetGWorld(dst, nullptr);
    CopyBits(GetPortBitMapForCopyBits(src), GetPortBitMapForCopyBits(dst), &from, &to, srcCopy,
             nullptr);
    for (SInt32 y = 0; y < 2; ++y) {
      const std::vector<UInt32> row = Row(dst, y);
      EXPECT_EQ(row[0], 0u);  // outside the destination rectangle: untouched
      EXPECT_EQ(std::vector<UInt32>(row.begin() + 1, row.begin() + 1 + c.dstWidth), c.expected);
    }
    DisposeWorlds();
  }
}

TEST_F(CopyBitsTest, AOneBitSourceTakesTheDestinationPortsForeAndBackColours) {
  // An icon's own bit map: 10 pixels wide in rows of 2 bytes, no flag.
  static UInt8 icon[2][2] = {{0xC0, 0x40}, {0x00, 0x00}};  // x = 0, 1 and 9 set on row 0
  BitMap bits{reinterpret_cast<Ptr>(&icon[0][0]), 2, Rect{0, 0, 2, 10}};
  GWorldPtr dst = World(32, Rect{0, 0, 2, 10});
  SetGWorld(dst, nullptr);
  const Rect r{0, 0, 2, 10};
  const RGBColor red{0xFFFF, 0, 0};
  RGBForeColor(&red);
  CopyBits(&bits, GetPortBitMapForCopyBits(dst), &r, &r, srcCopy, nullptr);
  const UInt32 R = 0xFF0000, W = 0xFFFFFF;
  EXPECT_EQ(Row(dst, 0), (std::vector<UInt32>{R, R, W, W, W, W, W, W, W, R}));
  EXPECT_EQ(Row(dst, 1), std::vector<UInt32>(10, W));
  // Black on white, the 1-bit image copies as it is (a mask's case).
  GWorldPtr mono = World(1, Rect{0, 0, 2, 10});
  SetGWorld(mono, nullptr);
  CopyBits(&bits, GetPortBitMapForCopyBits(mono), &r, &r, srcCopy, nullptr);
  EXPECT_EQ(Row(mono, 0), (std::vector<UInt32>{1, 1, 0, 0, 0, 0, 0, 0, 0, 1}));
  // srcOr adds only the ones; srcBic clears them.
  SetRow(mono, 1, std::vector<UInt32>(10, 1));
  static UInt8 stripe[2][2] = {{0x00, 0x00}, {0xF0, 0x00}};
  BitMap stripeBits{reinterpret_cast<Ptr>(&stripe[0][0]), 2, Rect{0, 0, 2, 10}};
  CopyBits(&stripeBits, GetPortBitMapForCopyBits(mono), &r, &r, srcBic, nullptr);
  EXPECT_EQ(Row(mono, 1), (std::vector<UInt32>{0, 0, 0, 0, 1, 1, 1, 1, 1, 1}));
  CopyBits(&stripeBits, GetPortBitMapForCopyBits(mono), &r, &r, srcOr, nullptr);
  EXPECT_EQ(Row(mono, 1), std::vector<UInt32>(10, 1));
}

TEST_F(CopyBitsTest, CopiesConvertBetweenDepthsThroughTheColourTables) {
  GWorldPtr deep = World(32, Rect{0, 0, 1, 4});
  SetRow(deep, 0, {0xFF0000, 0x000000, 0xFFFFFF, 0x0000FF});
  const Rect r{0, 0, 1, 4};
  struct Case {
    SInt16 depth;
    std::vector<UInt32> expected;
  };
  const Case cases[] = {
      {8, {35, 255, 0, 210}},
      {1, {1, 1, 0, 1}},  // full red and blue are nearer black than white
      {16, {0x7C00, 0x0000, 0x7FFF, 0x001F}},
      {32, {0xFF0000, 0x000000, 0xFFFFFF, 0x0000FF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    GWorldPtr dst = World(c.depth, r);
    SetGWorld(dst, nullptr);
    CopyBits(GetPortBitMapForCopyBits(deep), GetPortBitMapForCopyBits(dst), &r, &r, srcCopy,
             nullptr);
    EXPECT_EQ(Row(dst, 0), c.expected);
    // And back up to 32 bits: the table's colours.
    GWorldPtr back = World(32, r);
    SetGWorld(back, nullptr);
    CopyBits(GetPortBitMapForCopyBits(dst), GetPortBitMapForCopyBits(back), &r, &r, srcCopy,
             nullptr);
    if (c.depth != 1) {
      EXPECT_EQ(Row(back, 0), (std::vector<UInt32>{0xFF0000, 0x000000, 0xFFFFFF, 0x0000FF}));
    }
  }
}

// ditherCopy into one bit dithers by the destination's own pixel places
// (Bayer's 4 x 4 matrix); srcCopy of the same grey takes the nearest of
// black and white everywhere, and ditherCopy into deeper maps copies.
TEST_F(CopyBitsTest, DitherCopyIntoOneBitMakesPatternsOfGreys) {
  struct Case {
    UInt32 colour;
    SInt16 mode;
    std::vector<std::vector<UInt32>> rows;  // the 1-bit values, 1 black
  };
  const std::vector<UInt32> black(4, 1), white(4, 0);
  const Case cases[] = {
      {0x000000, ditherCopy, {black, black, black, black}},
      {0xFFFFFF, ditherCopy, {white, white, white, white}},
      {0x808080, ditherCopy, {{0, 1, 0, 1}, {1, 0, 1, 0}, {0, 1, 0, 1}, {1, 0, 1, 0}}},
      {0xCCCCCC, ditherCopy, {white, {0, 0, 1, 0}, white, {1, 0, 1, 0}}},
      // Saturated red is dark (76): white only at the entries 0 to 4.
      {0xFF0000, ditherCopy, {{0, 1, 0, 1}, {1, 0, 1, 1}, {0, 1, 0, 1}, black}},
      {0xCCCCCC, srcCopy, {white, white, white, white}},
      {0x606060, srcCopy, {black, black, black, black}},
  };
  const Rect r{0, 0, 4, 4};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    GWorldPtr deep = World(32, r);
    for (SInt32 y = 0; y < 4; ++y) SetRow(deep, y, std::vector<UInt32>(4, c.colour));
    GWorldPtr mono = World(1, r);
    SetGWorld(mono, nullptr);
    CopyBits(GetPortBitMapForCopyBits(deep), GetPortBitMapForCopyBits(mono), &r, &r, c.mode,
             nullptr);
    for (SInt32 y = 0; y < 4; ++y) EXPECT_EQ(Row(mono, y), c.rows[size_t(y)]) << "row " << y;
    DisposeWorlds();
  }
  // The pattern follows the destination's places: the grey copied one
  // column to the right starts its rows with the matrix's second column.
  GWorldPtr deep = World(32, Rect{0, 0, 1, 3});
  SetRow(deep, 0, std::vector<UInt32>(3, 0x808080));
  GWorldPtr mono = World(1, Rect{0, 0, 1, 4});
  SetGWorld(mono, nullptr);
  const Rect from{0, 0, 1, 3}, to{0, 1, 1, 4};
  CopyBits(GetPortBitMapForCopyBits(deep), GetPortBitMapForCopyBits(mono), &from, &to, ditherCopy,
           nullptr);
  EXPECT_EQ(Row(mono, 0), (std::vector<UInt32>{0, 1, 0, 1}));
  // Into 8 bits ditherCopy is srcCopy: one colour, no pattern.
  GWorldPtr indexed = World(8, Rect{0, 0, 1, 3});
  SetGWorld(indexed, nullptr);
  CopyBits(GetPortBitMapForCopyBits(deep), GetPortBitMapForCopyBits(indexed), &from, &from,
           ditherCopy, nullptr);
  const std::vector<UInt32> row = Row(indexed, 0);
  EXPECT_EQ(row[0], row[1]);
  EXPECT_EQ(row[1], row[2]);
}

TEST_F(CopyBitsTest, OverlappingCopiesWithinOneWorldAreRightInEveryDirection) {
  const Rect bounds{0, 0, 12, 12};
  for (SInt16 depth : {8, 32, 4}) {
    for (int dv = -2; dv <= 2; dv += 2)
      for (int dh = -3; dh <= 3; dh += 3) {
        SCOPED_TRACE(testing::Message() << depth << " bits, by " << dh << "," << dv);
        GWorldPtr world = World(depth, bounds);
        const platform::draw::PixelView v = View(world);
        std::vector<std::vector<UInt32>> model(12, std::vector<UInt32>(12));
        for (SInt32 y = 0; y < 12; ++y)
          for (SInt32 x = 0; x < 12; ++x) {
            model[y][x] = UInt32(y * 12 + x + 1) & v.Mask();
            platform::draw::WritePixel(v, x, y, model[y][x]);
          }
        const Rect from{3, 3, 9, 9};
        const Rect to{SInt16(3 + dv), SInt16(3 + dh), SInt16(9 + dv), SInt16(9 + dh)};
        std::vector<std::vector<UInt32>> expected = model;
        for (SInt32 y = 0; y < 6; ++y)
          for (SInt32 x = 0; x < 6; ++x) expected[3 + dv + y][3 + dh + x] = model[3 + y][3 + x];
        SetGWorld(world, nullptr);
        const BitMap* bits = GetPortBitMapForCopyBits(world);
        CopyBits(bits, bits, &from, &to, srcCopy, nullptr);
        for (SInt32 y = 0; y < 12; ++y) ASSERT_EQ(Row(world, y), expected[y]) << "row " << y;
        DisposeWorlds();
      }
  }
}

TEST_F(CopyBitsTest, WhatLiesOutsideEitherMapIsNeitherReadNorWritten) {
  GWorldPtr src = World(8, Rect{0, 0, 4, 4});
  for (SInt32 y = 0; y < 4; ++y) SetRow(src, y, {1, 2, 3, 4});
  GWorldPtr dst = World(8, Rect{0, 0, 6, 6});
  SetGWorld(dst, nullptr);
  // The source rectangle runs 2 pixels past the source's right and top;
  // the destination rectangle past the destination's left.
  const Rect from{-2, 2, 4, 6};
  const Rect to{0, -1, 6, 3};
  CopyBits(GetPortBitMapForCopyBits(src), GetPortBitMapForCopyBits(dst), &from, &to, srcCopy,
           nullptr);
  // Destination x = -1 .. 2 takes source x = 2 .. 5: only x 0 (source 3)
  // exists to be written from source 3; x 1, 2 (source 4, 5) are not there.
  // Rows 0, 1 take source rows -2, -1: not there.
  for (SInt32 y = 0; y < 2; ++y) EXPECT_EQ(Row(dst, y), std::vector<UInt32>(6, 0));
  for (SInt32 y = 2; y < 6; ++y) EXPECT_EQ(Row(dst, y), (std::vector<UInt32>{4, 0, 0, 0, 0, 0}));
}

TEST_F(CopyBitsTest, CopiesIntoThePortGoThroughItsClipAndBottleneck) {
  GWorldPtr src = World(8, Rect{0, 0, 4, 4});
  for (SInt32 y = 0; y < 4; ++y) SetRow(src, y, {9, 9, 9, 9});
  GWorldPtr dst = World(8, Rect{0, 0, 4, 4});
  SetGWorld(dst, nullptr);
  const Rect clip{0, 0, 4, 2};
  ClipRect(&clip);
  const Rect r{0, 0, 4, 4};
  RgnHandle mask = NewRgn();
  SetRectRgn(mask, 0, 0, 4, 3);  // rows 0 - 2
  CopyBits(GetPortBitMapForCopyBits(src), GetPortBitMapForCopyBits(dst), &r, &r, srcCopy, mask);
  EXPECT_EQ(Row(dst, 0), (std::vector<UInt32>{9, 9, 0, 0}));
  EXPECT_EQ(Row(dst, 2), (std::vector<UInt32>{9, 9, 0, 0}));
  EXPECT_EQ(Row(dst, 3), (std::vector<UInt32>{0, 0, 0, 0}));
  const auto log = platform::sim::PortDrawLog(dst);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].kind, platform::sim::DrawKind::kBits);
  EXPECT_EQ(log[0].mode, srcCopy);
  // Into a map that is not the current port's: no port clip, no log.
  SetGWorld(src, nullptr);
  CopyBits(GetPortBitMapForCopyBits(src), GetPortBitMapForCopyBits(dst), &r, &r, srcCopy, nullptr);
  EXPECT_EQ(Row(dst, 3), (std::vector<UInt32>{9, 9, 9, 9}));
  EXPECT_EQ(platform::sim::PortDrawLog(dst).size(), 1u);
  // Modes 16-31 copy nothing.
  SetRow(src, 0, {1, 1, 1, 1});
  CopyBits(GetPortBitMapForCopyBits(src), GetPortBitMapForCopyBits(dst), &r, &r, 23, nullptr);
  EXPECT_EQ(Row(dst, 0), (std::vector<UInt32>{9, 9, 9, 9}));
  DisposeRgn(mask);
}

int gCopyBitsSeen = 0;
void CountingBits(const BitMap* srcBits, const Rect* srcRect, const Rect* dstRect, SInt16 mode,
                  RgnHandle maskRgn) {
  ++gCopyBitsSeen;
  StdBits(srcBits, srcRect, dstRect, mode, maskRgn);
}
void SwallowingBits(const BitMap*, const Rect*, const Rect*, SInt16, RgnHandle) { ++gCopyBitsSeen; }

TEST_F(CopyBitsTest, AProgramsBitsBottleneckSeesEveryCopyIntoItsPort) {
  GWorldPtr src = World(8, Rect{0, 0, 1, 2});
  SetRow(src, 0, {7, 7});
  GWorldPtr dst = World(8, Rect{0, 0, 1, 2});
  SetGWorld(dst, nullptr);
  CQDProcs procs;
  SetStdCProcs(&procs);
  procs.bitsProc = SwallowingBits;
  SetPortGrafProcs(dst, &procs);
  const Rect r{0, 0, 1, 2};
  gCopyBitsSeen = 0;
  CopyBits(GetPortBitMapForCopyBits(src), GetPortBitMapForCopyBits(dst), &r, &r, srcCopy, nullptr);
  EXPECT_EQ(gCopyBitsSeen, 1);
  EXPECT_EQ(Row(dst, 0), (std::vector<UInt32>{0, 0}));  // swallowed: nothing drawn
  procs.bitsProc = CountingBits;
  CopyBits(GetPortBitMapForCopyBits(src), GetPortBitMapForCopyBits(dst), &r, &r, srcCopy, nullptr);
  EXPECT_EQ(gCopyBitsSeen, 2);
  EXPECT_EQ(Row(dst, 0), (std::vector<UInt32>{7, 7}));  // passed on: drawn
  SetPortGrafProcs(dst, nullptr);
}

TEST_F(CopyBitsTest, MasksSelectAndDeepMasksBlendByDarkness) {
  GWorldPtr src = World(32, Rect{0, 0, 1, 4});
  SetRow(src, 0, {0x000000, 0x000000, 0x000000, 0x000000});
  GWorldPtr dst = World(32, Rect{0, 0, 1, 4});
  const Rect r{0, 0, 1, 4};
  // A 1-bit mask: ones copy.
  static UInt8 maskBits[1] = {0x90};  // x = 0 and 3
  BitMap mask{reinterpret_cast<Ptr>(maskBits), 1, Rect{0, 0, 1, 8}};
  SetGWorld(dst, nullptr);
  CopyMask(GetPortBitMapForCopyBits(src), &mask, GetPortBitMapForCopyBits(dst), &r, &r, &r);
  EXPECT_EQ(Row(dst, 0), (std::vector<UInt32>{0, 0xFFFFFF, 0xFFFFFF, 0}));
  // A deep mask: black takes the source, white keeps the destination, grey
  // mixes.
  GWorldPtr deepMask = World(32, r);
  SetRow(deepMask, 0, {0x000000, 0xFFFFFF, 0x808080, 0x00FFFF});
  SetRow(dst, 0, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF});
  CopyDeepMask(GetPortBitMapForCopyBits(src), GetPortBitMapForCopyBits(deepMask),
               GetPortBitMapForCopyBits(dst), &r, &r, &r, srcCopy, nullptr);
  EXPECT_EQ(Row(dst, 0), (std::vector<UInt32>{0x000000, 0xFFFFFF, 0x808080, 0x00FFFF}));
}

}  // namespace
