/*
 * Checks fills against exact raw pixel values, mostly through drawing calls such as PaintRect and
 * InvertRect, and in places through FillSpans and FillBitMask directly. A test makes a small
 * offscreen world, makes it the current port, writes known pixels, sets colours, pen and mode,
 * paints, and reads the pixels back. The world must be current before the pen and colour calls,
 * since those act on the current port. Boolean modes are run from tables of cases, while the xor
 * and bit mask tests compare whole pixel buffers.
 */
#include "platform/draw/Fill.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/draw/PixelOps.h"

namespace {

// Gives the tests a world filled with one raw value and two ways to look at the result: single
// pixels by local position, or all bytes at once.
class FillTest : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, so a world left current by one test does not carry over
  // into the next.
  void TearDown() override {
    platform::sim::ResetPorts();
    platform::sim::ResetDevices();
  }
  // A current world of the depth whose every pixel has the raw value.
  GWorldPtr MakeWorld(SInt16 depth, const Rect& bounds, UInt32 fill) {
    GWorldPtr world = nullptr;
    // EXPECT rather than ASSERT, since an ASSERT can only be used in a function that returns
    // nothing.
    EXPECT_EQ(NewGWorld(&world, depth, &bounds, nullptr, nullptr, 0), noErr);
    SetGWorld(world, nullptr);
    platform::draw::PixelView v;
    EXPECT_TRUE(platform::draw::ViewOfPort(world, &v));
    // Writes raw values past the fill code under test, so the same number means different colours
    // by depth: 0 is black at 32 bits and white at 8. The caller disposes of the world.
    for (SInt32 y = 0; y < v.Height(); ++y)
      for (SInt32 x = 0; x < v.Width(); ++x) platform::draw::WritePixel(v, x, y, fill);
    return world;
  }
  static UInt32 At(GWorldPtr world, SInt16 h, SInt16 v) {
    platform::draw::PixelView view;
    EXPECT_TRUE(platform::draw::ViewOfPort(world, &view));
    // Takes local coordinates and turns them into columns and rows of the pixel map, so it still
    // holds after SetOrigin has moved the bounds.
    return platform::draw::ReadPixel(view, h - view.bounds.left, v - view.bounds.top);
  }
  static std::vector<UInt8> Bytes(GWorldPtr world) {
    PixMapHandle pm = GetGWorldPixMap(world);
    const auto* base = reinterpret_cast<const UInt8*>(GetPixBaseAddr(pm));
    const Rect& b = (**pm).bounds;
    // Copies full rows by their byte width, so stray writes into any padding at the row ends show
    // up in a comparison as well.
    return std::vector<UInt8>(base, base + GetPixRowBytes(pm) * (b.bottom - b.top));
  }
};

// Ones take the fore colour, so this pattern paints the pen's colour everywhere.
constexpr Pattern kSolid = {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
// Zeros take the back colour, so this one paints only the back colour.
constexpr Pattern kEmpty = {{0, 0, 0, 0, 0, 0, 0, 0}};
const RGBColor kRed{0xFFFF, 0, 0};
const RGBColor kBlack{0, 0, 0};
const RGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};

// The boolean modes on one destination pixel, per depth: every mode with a
// black-on-white pen over a red (or black) pixel, and with a red pen.
struct ModeCase {
  SInt16 mode;
  Pattern pattern;
  RGBColor fore;
  // Raw pixel values of the world's depth, not colours.
  UInt32 before;
  UInt32 after;
};

// Each case gets a fresh world, so no pen or pixel state passes from one to the next. An ASSERT
// that fails here leaves this helper only; the calling test goes on.
void RunModeCases(SInt16 depth, const std::vector<ModeCase>& cases) {
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << depth << " bits, mode " << c.mode << ", pattern row " << int(c.pattern.pat[0])
                 << ", before " << std::hex << c.before);
    // Two rows of nine columns. Nine is one more than the pattern's width, and at one bit it
    // carries the run into a second byte.
    const Rect bounds{0, 0, 2, 9};
    GWorldPtr world = nullptr;
    ASSERT_EQ(NewGWorld(&world, depth, &bounds, nullptr, nullptr, 0), noErr);
    SetGWorld(world, nullptr);
    platform::draw::PixelView v;
    ASSERT_TRUE(platform::draw::ViewOfPort(world, &v));
    // Only the first row gets the starting value; the second keeps the white of a new world, which
    // is checked at the end.
    for (SInt32 x = 0; x < 9; ++x) platform::draw::WritePixel(v, x, 0, c.before);
    RGBForeColor(&c.fore);
    RGBBackColor(&kWhite);
    PenPat(&c.pattern);
    PenMode(c.mode);
    const Rect r{0, 0, 1, 9};
    PaintRect(&r);
    for (SInt32 x = 0; x < 9; ++x) EXPECT_EQ(platform::draw::ReadPixel(v, x, 0), c.after) << x;
    // The row below was outside the rectangle.
    EXPECT_EQ(platform::draw::ReadPixel(v, 4, 1), platform::draw::PixelOfColor(v, kWhite));
    DisposeGWorld(world);
  }
}

// The back colour is white, index 0, so a not-form of a solid pattern works with ink 0: or, xor
// and bic then leave 35 as it was, and copy gives 0. Bic with red over black clears the bits of 35
// from 255, which leaves 220.
TEST_F(FillTest, BooleanModesAtEightBitsWorkOnTheIndexBits) {
  // Red is 35, black 255, white 0 in the standard table.
  RunModeCases(8, {
                      {patCopy, kSolid, kBlack, 35, 255},
                      {patOr, kSolid, kBlack, 35, 255},
                      {patXor, kSolid, kBlack, 35, 35 ^ 255},
                      {patBic, kSolid, kBlack, 35, 0},
                      {notPatCopy, kSolid, kBlack, 35, 0},
                      {notPatOr, kSolid, kBlack, 35, 35},
                      {notPatXor, kSolid, kBlack, 35, 35},
                      {notPatBic, kSolid, kBlack, 35, 35},
                      {patCopy, kEmpty, kBlack, 35, 0},
                      {notPatCopy, kEmpty, kBlack, 35, 255},
                      {patCopy, kSolid, kRed, 0, 35},
                      {patOr, kSolid, kRed, 0, 35},
                      {patXor, kSolid, kRed, 35, 0},
                      {patBic, kSolid, kRed, 255, 255 & ~35},
                      // Pen modes 0-7 paint as 8-15.
                      {srcCopy, kSolid, kBlack, 35, 255},
                      {srcXor, kSolid, kBlack, 35, 35 ^ 255},
                      {ditherCopy, kSolid, kRed, 0, 35},
                      // 16-31 draw nothing (a picture keeps the shape).
                      {23, kSolid, kBlack, 35, 35},
                      {16, kSolid, kBlack, 35, 35},
                      {31, kSolid, kBlack, 35, 35},
                  });
}

// Expected values follow from the complement: red 0xFF0000 has ink 0x00FFFF, and xor with black's
// 0xFFFFFF gives ink 0xFF0000, whose raw value is 0x00FFFF, cyan.
TEST_F(FillTest, BooleanModesAtThirtyTwoBitsWorkOnEachComponentWithBlackAsOnes) {
  const UInt32 red = 0xFF0000, white = 0xFFFFFF, black = 0, cyan = 0x00FFFF;
  RunModeCases(32, {
                       {patCopy, kSolid, kBlack, red, black},
                       {patOr, kSolid, kBlack, red, black},
                       {patXor, kSolid, kBlack, red, cyan},
                       {patBic, kSolid, kBlack, red, white},
                       {notPatCopy, kSolid, kBlack, red, white},
                       {notPatOr, kSolid, kBlack, red, red},
                       {notPatXor, kSolid, kBlack, red, red},
                       {notPatBic, kSolid, kBlack, red, red},
                       {patCopy, kSolid, kRed, white, red},
                       {patOr, kSolid, kRed, white, red},
                       {patOr, kSolid, kRed, 0x00FF00, black},  // red or green: both dark parts
                       {patXor, kSolid, kRed, red, white},
                       {patBic, kSolid, kRed, black, red ^ 0xFFFFFF},
                       {23, kSolid, kBlack, red, red},
                   });
}

// At this depth the ink is a single bit, and the nine pixels end one bit into the second byte, so
// both the whole-byte and the partial-byte cases are painted.
TEST_F(FillTest, BooleanModesAtOneBitPaintBlackAsOne) {
  RunModeCases(1, {
                      {patCopy, kSolid, kBlack, 0, 1},
                      {patOr, kSolid, kBlack, 0, 1},
                      {patXor, kSolid, kBlack, 1, 0},
                      {patXor, kSolid, kBlack, 0, 1},
                      {patBic, kSolid, kBlack, 1, 0},
                      {notPatCopy, kSolid, kBlack, 1, 0},
                      {notPatOr, kSolid, kBlack, 0, 0},
                      {notPatXor, kSolid, kBlack, 1, 1},
                      {notPatBic, kSolid, kBlack, 1, 1},
                      {patCopy, kEmpty, kBlack, 1, 0},
                  });
}

// Xor is its own inverse, so a second pass must give back the first bytes exactly. A run painted
// twice or not at all in one of the passes would leave a difference.
TEST_F(FillTest, XorTwiceRestoresEveryPixelAtEveryDepth) {
  const Pattern checker = {{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
  // Rows without a common shape, so that a pattern shifted between runs or rows would not go
  // unnoticed.
  const Pattern odd = {{0x81, 0x42, 0x24, 0x18, 0x3C, 0x7E, 0x01, 0xF0}};
  for (SInt16 depth : {1, 2, 4, 8, 16, 32}) {
    SCOPED_TRACE(depth);
    // Top -3 and left -5: local columns start below zero and off a multiple of eight, so the
    // pattern has to be turned against the byte grid.
    const Rect bounds{-3, -5, 21, 37};
    GWorldPtr world = MakeWorld(depth, bounds, 0);
    platform::draw::PixelView v;
    ASSERT_TRUE(platform::draw::ViewOfPort(world, &v));
    // Every pixel different, within the depth's values.
    for (SInt32 y = 0; y < v.Height(); ++y)
      for (SInt32 x = 0; x < v.Width(); ++x)
        platform::draw::WritePixel(v, x, y, UInt32(x * 2654435761u + y * 40503u) & v.Mask());
    const std::vector<UInt8> before = Bytes(world);
    RGBForeColor(&kRed);
    // Neither red nor blue is white, so the pattern's zeros change pixels as well as its ones.
    const RGBColor blue{0, 0, 0xFFFF};
    RGBBackColor(&blue);
    PenMode(patXor);
    // The second is one column wide. The first overlaps both others, which does no harm, as the
    // order of xors does not matter.
    const Rect shapes[] = {{-1, -2, 7, 19}, {0, 3, 20, 4}, {2, 9, 19, 30}};
    for (const Pattern& pat : {kSolid, checker, odd}) {
      PenPat(&pat);
      for (const Rect& r : shapes) PaintRect(&r);
      // Guards against a fill that paints nothing, which would pass the restore check below.
      EXPECT_NE(Bytes(world), before);
      for (const Rect& r : shapes) PaintRect(&r);
      EXPECT_EQ(Bytes(world), before);
    }
    InvertRect(&shapes[2]);
    EXPECT_NE(Bytes(world), before);
    InvertRect(&shapes[2]);
    EXPECT_EQ(Bytes(world), before);
    DisposeGWorld(world);
  }
}

TEST_F(FillTest, PatternsAlignToTheLocalOriginAlsoBelowZero) {
  // Row 0 has only its leftmost bit: pixels at h & 7 == 0 of rows v & 7 == 0.
  const Pattern dot = {{0x80, 0, 0, 0, 0, 0, 0, 0}};
  // One depth for each of the four boolean paint routines: 4 stands for the general one, the
  // others have their own.
  for (SInt16 depth : {1, 8, 32, 4}) {
    SCOPED_TRACE(depth);
    const Rect bounds{0, 0, 20, 20};
    GWorldPtr world = MakeWorld(depth, bounds, 0);
    SetOrigin(-11, -13);  // local (-11, -13) is the top-left pixel now
    PenPat(&dot);
    Rect all;
    GetPortBounds(world, &all);
    EXPECT_EQ(all.left, -11);
    EXPECT_EQ(all.top, -13);
    // Sets the clip in the moved coordinates, so that it covers the whole world.
    ClipRect(&all);
    PaintRect(&all);
    platform::draw::PixelView v;
    ASSERT_TRUE(platform::draw::ViewOfPort(world, &v));
    // At 32 bits the world starts out black, so the check below also needs the pattern's zeros to
    // be painted in the back colour.
    const UInt32 black = platform::draw::PixelOfColor(v, kBlack);
    for (SInt16 y = all.top; y < all.bottom; ++y)
      for (SInt16 x = all.left; x < all.right; ++x) {
        // Local columns run from -11 to 8 and rows from -13 to 6, so dots are due at columns -8, 0
        // and 8 on rows -8 and 0.
        const bool dotHere = (x & 7) == 0 && (y & 7) == 0;
        ASSERT_EQ(At(world, x, y) == black, dotHere) << x << "," << y;
      }
    DisposeGWorld(world);
  }
}

// One 32-bit pixel per case. An 8-bit part such as 0x20 stands for the component 0x2020 in the
// sums, and the result's high byte is compared.
TEST_F(FillTest, ArithmeticModesWorkOnEachComponent) {
  struct Case {
    SInt16 mode;
    UInt32 dst;     // 32-bit pixel before
    RGBColor fore;  // the pen (solid)
    RGBColor op;
    UInt32 after;
  };
  const RGBColor half{0x8000, 0x8000, 0x8000};
  const RGBColor grey80{0x8080, 0x8080, 0x8080};
  // Components on both sides of the pins: over 0x2020 with pin 0x8000, addPin stops red and blue
  // at 0x80 while green reaches only 0x30.
  const RGBColor f0{0xF0F0, 0x1010, 0x8080};
  const Case cases[] = {
      {blend, 0x202020, grey80, half, 0x505050},
      {blend, 0x202020, grey80, kWhite, 0x808080},  // full weight: the source
      {blend, 0x202020, grey80, kBlack, 0x202020},  // no weight: the destination
      {addPin, 0x202020, grey80, kWhite, 0xA0A0A0},
      {addPin, 0x202020, f0, half, 0x803080},
      {addOver, 0x202020, f0, kBlack, 0x1130A0},
      {subPin, 0x808080, f0, kBlack, 0x007000},
      {subPin, 0x808080, f0, half, 0x808080},
      {subOver, 0x202020, grey80, kBlack, 0x9F9F9F},  // 0x2020 - 0x8080 wraps to 0x9FA0
      {addMax, 0x20C020, grey80, kBlack, 0x80C080},
      {adMin, 0x20C020, grey80, kBlack, 0x208020},
      {transparent, 0x202020, grey80, kBlack, 0x808080},
      {transparent, 0x202020, kWhite, kBlack, 0x202020},  // the back colour is not copied
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " over " << std::hex << c.dst);
    const Rect bounds{0, 0, 3, 3};
    GWorldPtr world = MakeWorld(32, bounds, c.dst);
    RGBForeColor(&c.fore);
    // Matters for blend, addPin and subPin; the other modes do not read the op colour.
    OpColor(&c.op);
    PenMode(c.mode);
    PaintRect(&bounds);
    EXPECT_EQ(At(world, 1, 1), c.after);
    DisposeGWorld(world);
  }
}

// Walks one rectangle through three inverts: two in hilite mode, each after clearing the bit, and
// a last one with the bit left set.
TEST_F(FillTest, HiliteModeSwapsBackAndHiliteColoursOnceThenInvertsAgain) {
  const Rect bounds{0, 0, 4, 4};
  GWorldPtr world = MakeWorld(32, bounds, 0xFFFFFF);
  const RGBColor yellow{0xFFFF, 0xFFFF, 0};
  HiliteColor(&yellow);
  // Columns 0 and 1 only, so the pixel at column 3 shows whether the invert stays inside.
  const Rect left{0, 0, 4, 2};
  // Neither the back nor the hilite colour, so hilite mode must pass it by.
  SetCPixel(1, 1, &kRed);
  // Asks for hilite for the next invert only: the invert sets the bit again, as checked below.
  LMSetHiliteMode(UInt8(LMGetHiliteMode() & ~(1 << pHiliteBit)));
  InvertRect(&left);
  EXPECT_EQ(At(world, 0, 0), 0xFFFF00u);  // back colour became the hilite colour
  EXPECT_EQ(At(world, 1, 1), 0xFF0000u);  // other colours stay
  EXPECT_EQ(At(world, 3, 0), 0xFFFFFFu);
  EXPECT_NE(LMGetHiliteMode() & (1 << pHiliteBit), 0);
  // Highlighting again puts the back colour back.
  LMSetHiliteMode(UInt8(LMGetHiliteMode() & ~(1 << pHiliteBit)));
  InvertRect(&left);
  EXPECT_EQ(At(world, 0, 0), 0xFFFFFFu);
  // With the bit set, an invert inverts.
  InvertRect(&left);
  // Now each component is complemented, so white turns black and the red pixel, untouched until
  // here, turns cyan.
  EXPECT_EQ(At(world, 0, 0), 0x000000u);
  EXPECT_EQ(At(world, 1, 1), 0x00FFFFu);
  DisposeGWorld(world);
}

// The first half has a clip of two pieces and so takes the region way; the second has a plain
// rectangle and takes the way that builds no region.
TEST_F(FillTest, FillsStayInsideClipPortRectAndPixels) {
  const Rect bounds{0, 0, 10, 10};
  GWorldPtr world = MakeWorld(8, bounds, 0);
  // The clip is a region of two pieces; the port rectangle is smaller than
  // the pixels; the fill reaches beyond everything.
  RgnHandle clip = NewRgn();
  RgnHandle piece = NewRgn();
  SetRectRgn(clip, 1, 1, 4, 4);
  // Reaches to 12, past the ten pixels and past the port rectangle set below, so columns 6 and 7
  // of rows 6 to 8 are what remains of it.
  SetRectRgn(piece, 6, 6, 12, 12);
  UnionRgn(clip, piece, clip);
  SetClip(clip);
  PortSize(8, 9);
  // Far beyond the world on each side, so a missing cut would write outside the pixels.
  const Rect huge{-100, -100, 100, 100};
  PaintRect(&huge);
  for (SInt16 y = 0; y < 10; ++y)
    for (SInt16 x = 0; x < 10; ++x) {
      const bool inside =
          (x >= 1 && x < 4 && y >= 1 && y < 4) || (x >= 6 && x < 8 && y >= 6 && y < 9);
      EXPECT_EQ(At(world, x, y), inside ? 255u : 0u) << x << "," << y;
    }
  // Spans go through the same clip, and overlong or reversed spans are cut.
  ClipRect(&bounds);
  PortSize(10, 10);
  // In turn: cut on the left to columns 0 to 2, cut on the right to 8 and 9, reversed and so
  // empty, and below the last row.
  const platform::draw::Span spans[] = {{0, -5, 3}, {9, 8, 40}, {5, 4, 2}, {12, 0, 10}};
  // Xor shows a pixel painted twice, as it would return to its old value.
  platform::draw::FillSpans(world, spans, 4, platform::draw::PatternInk(kSolid), patXor);
  EXPECT_EQ(At(world, 0, 0), 255u);
  EXPECT_EQ(At(world, 2, 0), 255u);
  EXPECT_EQ(At(world, 3, 0), 0u);
  EXPECT_EQ(At(world, 9, 9), 255u);
  EXPECT_EQ(At(world, 7, 9), 0u);
  EXPECT_EQ(At(world, 3, 5), 0u);
  DisposeRgn(piece);
  DisposeRgn(clip);
  DisposeGWorld(world);
}

TEST_F(FillTest, PixelPatternsRepeatTheirImageAndEraseUsesTheBackground) {
  const Rect bounds{0, 0, 4, 6};
  GWorldPtr world = MakeWorld(32, bounds, 0xFFFFFF);
  PixPatHandle pp = NewPixPat();
  ASSERT_NE(pp, nullptr);
  const RGBColor green{0, 0xFFFF, 0};
  MakeRGBPat(pp, &green);
  BackPixPat(pp);
  // The erase takes the pixel pattern set as background, so its green replaces the white.
  EraseRect(&bounds);
  EXPECT_EQ(At(world, 5, 3), 0x00FF00u);
  // A plain background pattern again (white on a red back colour: zeros
  // take the back colour).
  BackPat(&kEmpty);
  RGBBackColor(&kRed);
  // Only the left two columns are erased again, which leaves column 3 green as proof that the rest
  // is untouched.
  const Rect left{0, 0, 4, 2};
  EraseRect(&left);
  EXPECT_EQ(At(world, 1, 1), 0xFF0000u);
  EXPECT_EQ(At(world, 3, 1), 0x00FF00u);
  // Uses the pattern directly rather than as the background, so it has to live until here.
  FillCRect(&left, pp);
  EXPECT_EQ(At(world, 1, 1), 0x00FF00u);
  DisposePixPat(pp);
  DisposeGWorld(world);
}

// A mask of bits paints exactly the pixels of its runs given as spans, at
// every depth, in every boolean mode, with a solid ink (the per-pixel way
// at 32 bits) and a striped one (run by run), through a clip of two pieces,
// with runs across word boundaries and a mask reaching past the pixels on
// every side.
TEST_F(FillTest, ABitMaskPaintsAsTheSameRunsGivenAsSpans) {
  // A width of 150 needs three words; the fourth makes the row stride differ from the words used.
  // The mask covers columns -7 to 142 and rows -2 to 11, more than the world on all sides.
  constexpr SInt32 kLeft = -7, kTop = -2, kWidth = 150, kHeight = 14, kWords = 4;
  std::vector<UInt64> bits(size_t(kWords * kHeight), 0);
  // A fixed seed gives the same mask on every run, so a failure can be repeated.
  UInt32 seed = 0xF111u;
  for (SInt32 y = 0; y < kHeight; ++y)
    for (SInt32 x = 0; x < kWidth; ++x) {
      seed = seed * 1103515245u + 12345u;
      const bool across = x >= 60 && x < 70;  // a run over bit 63 to 64
      if (across || (seed >> 16) % 3 == 0)
        bits[size_t(y * kWords + x / 64)] |= UInt64(1) << (x % 64);
    }
  bits[size_t(kWords - 1)] |= ~UInt64(0) << (kWidth % 64);  // past the width: not read
  std::vector<platform::draw::Span> spans;
  for (SInt32 y = 0; y < kHeight; ++y)
    for (SInt32 x = 0; x < kWidth;) {
      auto set = [&](SInt32 c) { return (bits[size_t(y * kWords + c / 64)] >> (c % 64)) & 1; };
      if (!set(x)) {
        ++x;
        continue;
      }
      const SInt32 start = x;
      while (x < kWidth && set(x)) ++x;
      spans.push_back({kTop + y, kLeft + start, kLeft + x});
    }
  // Points into the vector, which must therefore stay alive and unresized while the mask is in
  // use.
  const platform::draw::BitMask mask{kLeft, kTop, kWidth, kHeight, kWords, bits.data()};

  // Rows of all ones and all zeros take the per-pixel way at 32 bits and mixed rows go run by run,
  // so one fill uses both.
  const Pattern stripes = {{0xFF, 0x00, 0xAA, 0xFF, 0x0F, 0x00, 0xFF, 0x81}};
  const Rect bounds{0, 0, 10, 120};
  for (SInt16 depth : {32, 8, 1})
    for (const Pattern& pattern : {kSolid, stripes})
      for (SInt16 mode = srcCopy; mode <= notSrcBic; ++mode) {
        // Row 1 tells the two patterns apart in a message: 255 for the solid one, 0 for the
        // stripes.
        SCOPED_TRACE(testing::Message() << "depth " << depth << " mode " << mode << " pattern "
                                        << int(pattern.pat[1]));
        std::vector<UInt8> painted[2];
        for (int way = 0; way < 2; ++way) {
          // Both ways start from a new world with the same pixels, so a difference in the bytes
          // can come only from the painting.
          GWorldPtr world = MakeWorld(depth, bounds, 0);
          platform::draw::PixelView v;
          ASSERT_TRUE(platform::draw::ViewOfPort(world, &v));
          for (SInt32 y = 0; y < 10; ++y)
            for (SInt32 x = 0; x < 120; ++x)
              platform::draw::WritePixel(v, x, y, UInt32(x * 2654435761u + y) & v.Mask());
          RGBForeColor(&kRed);
          RgnHandle clip = NewRgn(), piece = NewRgn();
          // The pieces share rows 3 to 5 with a gap from column 50 to 63, so a single run there
          // may have to be cut in two; the second piece also reaches past the world's right and
          // lower edges.
          SetRectRgn(clip, 0, 0, 50, 6);
          SetRectRgn(piece, 63, 3, 130, 12);
          UnionRgn(clip, piece, clip);
          SetClip(clip);
          const platform::draw::Ink ink = platform::draw::PatternInk(pattern);
          if (way == 0)
            platform::draw::FillSpans(world, spans.data(), spans.size(), ink, mode);
          else
            platform::draw::FillBitMask(world, mask, ink, mode);
          painted[way] = Bytes(world);
          DisposeRgn(piece);
          DisposeRgn(clip);
          DisposeGWorld(world);
        }
        EXPECT_EQ(painted[0], painted[1]);
      }
}

}  // namespace
