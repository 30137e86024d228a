// Pictures built byte by byte and played into worlds: what each opcode
// draws, where the mapping puts it, and what damaged data stops.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/draw/PictOpcodes.h"
#include "platform/draw/PictureBytesForTests.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/PortImages.h"
#include "platform/draw/QuickDraw.h"

namespace picture_player_tests {

using platform::sim::DrawKind;
using platform::sim::DrawOperation;
using platform::test::PictBuilder;
namespace pict = platform::pict;

// Arguments run left, top, right, bottom, while Rect stores top, left, bottom, right, so the
// initializer reorders them. Point gets no such helper: a literal such as Point{20, 22} in the
// tests is v first, then h.
Rect R(int l, int t, int r, int b) { return Rect{SInt16(t), SInt16(l), SInt16(b), SInt16(r)}; }

// Only the high byte of each 16-bit component counts, so a colour that went through 8 bits a
// component in the world still equals the constant it was drawn with.
bool SameColor(const RGBColor& a, const RGBColor& b) {
  return a.red >> 8 == b.red >> 8 && a.green >> 8 == b.green >> 8 && a.blue >> 8 == b.blue >> 8;
}

std::string ColorText(const RGBColor& c) {
  char s[32];
  // Six hex digits and the terminator need 7 of the 32 bytes.
  std::snprintf(s, sizeof s, "%02X%02X%02X", c.red >> 8, c.green >> 8, c.blue >> 8);
  return s;
}

constexpr RGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};
constexpr RGBColor kBlack{0, 0, 0};
constexpr RGBColor kRed{0xFFFF, 0, 0};
constexpr RGBColor kGreen{0, 0xFFFF, 0};
constexpr RGBColor kBlue{0, 0, 0xFFFF};

// A 32-bit world of 60 x 60, current and white while the test runs.
class PicturePlayerTest : public ::testing::Test {
 protected:
  // The current port and device are saved before the world replaces them, for TearDown to put
  // back. The log is cleared last because the erase is itself a drawing call, and tests that
  // compare the log's size must start from an empty one.
  void SetUp() override {
    GetGWorld(&saved_, &device_);
    const Rect bounds = R(0, 0, 60, 60);
    ASSERT_EQ(NewGWorld(&world_, 32, &bounds, nullptr, nullptr, 0), noErr);
    SetGWorld(world_, nullptr);
    EraseRect(&bounds);
    platform::sim::ClearPortDrawLog(world_);
  }
  void TearDown() override {
    // The old port becomes current again before the world goes, so the current port is never one
    // that has been disposed of.
    SetGWorld(saved_, device_);
    DisposeGWorld(world_);
  }
  // Takes over the handle: it is disposed of once the picture is played, so a caller must not
  // touch it afterwards. Drawing goes to the current port, which is world_ unless the test has set
  // another.
  void Play(Handle picture, const Rect& dst) {
    DrawPicture(reinterpret_cast<PicHandle>(picture), &dst);
    DisposeHandle(picture);
  }
  std::vector<DrawOperation> Log() const { return platform::sim::PortDrawLog(world_); }
  // Reads the current port, not world_ by name, so it is meaningful only while the world is
  // current.
  RGBColor Pixel(int h, int v) const {
    RGBColor c;
    GetCPixel(SInt16(h), SInt16(v), &c);
    return c;
  }
  GWorldPtr world_ = nullptr;
  CGrafPtr saved_ = nullptr;
  GDHandle device_ = nullptr;
};

// Each case draws one thing from a picture of frame (0,0)-(20,20) played
// into (10,10)-(50,50): twice the size, moved by 10.
struct MappedCase {
  const char* name;
  std::function<void(PictBuilder&)> build;
  DrawKind kind;
  GrafVerb verb;
  // In world coordinates, after the mapping: (2,4)-(6,8) in the picture becomes (14,18)-(22,26),
  // since 2 * 2 + 10 = 14 and 4 * 2 + 10 = 18. Not compared for text.
  Rect rect;
  // A Point is v first: the pen of height 1 and width 3 is expected as {2, 6}. A size is scaled
  // but not moved by 10.
  Point penSize{0, 0};   // checked when not 0
  SInt16 textSize = -1;  // checked when not -1
  Point to{-1, -1};      // lines: checked when not -1
  // Checked when not -1. The picture gives the height 2 and then the width 4, so the scaled width
  // is 8.
  SInt16 ovalWidth = -1;
};

TEST_F(PicturePlayerTest, EveryDrawingOpcodeIsMappedOntoTheDestination) {
  const MappedCase cases[] = {
      {"paint rect", [](PictBuilder& p) { p.Op(0x0031).RectOf(R(2, 4, 6, 8)); }, DrawKind::kRect,
       kQDGrafVerbPaint, R(14, 18, 22, 26)},
      {"pen size scales",
       [](PictBuilder& p) { p.Op(pict::kPnSize).W(1).W(3).Op(0x0030).RectOf(R(0, 0, 5, 5)); },
       DrawKind::kRect, kQDGrafVerbFrame, R(10, 10, 20, 20), Point{2, 6}},
      {"oval size scales",
       [](PictBuilder& p) { p.Op(pict::kOvSize).W(2).W(4).Op(0x0041).RectOf(R(0, 0, 5, 5)); },
       DrawKind::kRoundRect,
       kQDGrafVerbPaint,
       R(10, 10, 20, 20),
       {},
       -1,
       {-1, -1},
       8},
      // One last rectangle serves every "same" opcode, whichever shape set it.
      {"same oval after a rect",
       [](PictBuilder& p) { p.Op(0x0030).RectOf(R(1, 1, 3, 3)).Op(0x0059); }, DrawKind::kOval,
       kQDGrafVerbPaint, R(12, 12, 16, 16)},
      {"same arc keeps its own angles",
       [](PictBuilder& p) { p.Op(0x0061).RectOf(R(0, 0, 4, 4)).W(0).W(90).Op(0x006A).W(45).W(90); },
       DrawKind::kArc, kQDGrafVerbErase, R(10, 10, 18, 18)},
      {"line",
       [](PictBuilder& p) { p.Op(pict::kLine).W(1).W(2).W(5).W(6); },  // from (h2,v1) to (h6,v5)
       DrawKind::kLine,
       kQDGrafVerbFrame,
       R(14, 12, 22, 20),
       {},
       -1,
       Point{20, 22}},
      {"short line from the last end",
       [](PictBuilder& p) {
         // The two signed bytes are dh and then dv: 0xFD is -3 and 2 is 2. From the first line's
         // end (h6,v5) this leads to (h3,v7), which maps to (h16,v24).
         p.Op(pict::kLine).W(1).W(2).W(5).W(6).Op(pict::kShortLineFrom).B(0xFD).B(2);
       },
       DrawKind::kLine,
       kQDGrafVerbFrame,
       R(16, 20, 22, 24),
       {},
       -1,
       Point{24, 16}},
      {"text at its point, size scaled",
       [](PictBuilder& p) { p.Op(pict::kTxSize).W(9).Op(pict::kLongText).W(15).W(3).Text("Hi"); },
       DrawKind::kText,
       kQDGrafVerbPaint,
       Rect{},
       {},
       18,
       Point{-1, -1}},
      {"origin moves what follows",
       [](PictBuilder& p) { p.Op(pict::kOrigin).W(5).W(5).Op(0x0031).RectOf(R(7, 7, 9, 9)); },
       DrawKind::kRect, kQDGrafVerbPaint, R(14, 14, 18, 18)},
      {"polygon",
       [](PictBuilder& p) {
         // The size word counts itself: 2 bytes, 8 of bounds and three points of 4 bytes make 22.
         // The points are v first, so they are (h1,v1), (h5,v4) and (h5,v1).
         p.Op(0x0071).W(22).RectOf(R(1, 1, 5, 4)).W(1).W(1).W(4).W(5).W(1).W(5);
       },
       DrawKind::kPoly, kQDGrafVerbPaint, R(12, 12, 20, 18)},
      {"region, then the same region",
       [](PictBuilder& p) { p.Op(0x0081).W(10).RectOf(R(0, 2, 4, 6)).Op(0x008B); }, DrawKind::kRgn,
       kQDGrafVerbInvert, R(10, 14, 18, 22)},
      {"reserved and unknown opcodes are passed over",
       [](PictBuilder& p) {
         // An odd count of data bytes also tests the alignment, as opcodes of a version 2 picture
         // start on even offsets.
         p.Op(0x0024).W(3).Raw({1, 2, 3});  // length word
         p.Op(0x00B5);                      // no data
         p.Op(0x00D3).L(5).Raw({1, 2, 3, 4, 5});
         p.Op(0x0100).W(0xFFFF);  // two bytes
         p.Op(0x8005);            // none
         p.Op(0x8110).L(1).Raw({0x31});
         p.Op(0x0035).RectOf(R(9, 9, 9, 9));  // the reserved fifth rect verb
         // This rectangle comes out right only if each opcode before it was stepped over by
         // exactly its own length; one byte too many or too few would make the player read its
         // opcode from the wrong place.
         p.Op(0x0031).RectOf(R(0, 0, 1, 1));
       },
       DrawKind::kRect, kQDGrafVerbPaint, R(10, 10, 12, 12)},
  };
  for (const MappedCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The log grows over the whole life of the port, so without this a case that drew nothing
    // would be judged by the last operation of the case before it.
    platform::sim::ClearPortDrawLog(world_);
    PictBuilder p(R(0, 0, 20, 20));
    c.build(p);
    Play(p.Done(), R(10, 10, 50, 50));
    const std::vector<DrawOperation> log = Log();
    ASSERT_FALSE(log.empty());
    // Only the last operation is compared, because some cases must first draw something to set the
    // state under test, such as the rectangle a "same" opcode reuses.
    const DrawOperation& op = log.back();
    EXPECT_EQ(op.kind, c.kind);
    EXPECT_EQ(op.verb, c.verb);
    if (c.kind == DrawKind::kText) {
      EXPECT_EQ(op.text, "Hi");
      EXPECT_EQ(op.textState.size, c.textSize);
      // The text was placed at v 15, h 3: 3 * 2 + 10 = 16 and 15 * 2 + 10 = 40.
      EXPECT_EQ(op.pen.pnLoc.h, 16);
      EXPECT_EQ(op.pen.pnLoc.v, 40);
    } else {
      EXPECT_TRUE(EqualRect(&op.rect, &c.rect))
          << op.rect.left << "," << op.rect.top << "," << op.rect.right << "," << op.rect.bottom;
    }
    if (c.penSize.h != 0) {
      EXPECT_EQ(op.pen.pnSize.h, c.penSize.h);
      EXPECT_EQ(op.pen.pnSize.v, c.penSize.v);
    }
    if (c.to.h != -1) {
      EXPECT_EQ(op.to.h, c.to.h);
      EXPECT_EQ(op.to.v, c.to.v);
    }
    if (c.ovalWidth != -1) {
      EXPECT_EQ(op.ovalWidth, c.ovalWidth);
    }
    if (c.kind == DrawKind::kArc) {
      // The angles of the second arc, not the 0 and 90 of the arc whose rectangle it reuses.
      EXPECT_EQ(op.startAngle, 45);
      EXPECT_EQ(op.arcAngle, 90);
    }
  }
}

TEST_F(PicturePlayerTest, VersionOnePicturesPlayTheirOneByteOpcodes) {
  // Text face is one byte with no pad; then a rectangle and a text run from
  // the last text location.
  PictBuilder p(R(0, 0, 20, 20), 1);
  // The text starts at v 10, h 2. The picture's frame equals its destination here, so its
  // coordinates are also those of the world.
  p.Op(pict::kTxFace).B(bold).Op(pict::kLongText).W(10).W(2).Text("a");
  // The offset of 4 counts from where "a" started, not from where it ended, so "b" is expected at
  // h 2 + 4 = 6 on the same baseline, whatever the width of "a".
  p.Op(pict::kDHText).B(4).Text("b").Op(0x31).RectOf(R(0, 0, 2, 2));
  // A bit map of 8 row bytes, packed: a row of 64 pixels, the first 8 set.
  p.Op(pict::kPackBitsRect).W(8).RectOf(R(0, 0, 64, 1)).RectOf(R(0, 0, 64, 1));
  // The row is 4 packed bytes: 0 announces one literal byte, 0xFF, and 0xFA (-6) repeats the
  // following 0 seven times, which makes the 8 row bytes. The destination puts the single row at v
  // 10.
  p.RectOf(R(0, 10, 64, 11)).W(srcCopy).B(4).B(0).B(0xFF).B(0xFA).B(0);
  Play(p.Done(), R(0, 0, 20, 20));
  const std::vector<DrawOperation> log = Log();
  // An assertion and not an expectation, since the log is indexed up to 3 below.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[3].kind, DrawKind::kBits);
  EXPECT_TRUE(SameColor(Pixel(7, 10), kBlack));
  EXPECT_TRUE(SameColor(Pixel(8, 10), kWhite));
  EXPECT_EQ(log[0].textState.face, bold);
  EXPECT_EQ(log[1].text, "b");
  EXPECT_EQ(log[1].pen.pnLoc.h, 6);
  EXPECT_EQ(log[1].pen.pnLoc.v, 10);
  EXPECT_EQ(log[2].kind, DrawKind::kRect);
  EXPECT_TRUE(SameColor(Pixel(1, 1), kBlack));
}

// Pixel maps of every stored form, scaled twice onto (0,0)-(8,8) from a
// 2 x 2 (or wider) source, and the colour state they are drawn in.
// A pixel of the world: h, v.
struct At {
  int h, v;
};

TEST_F(PicturePlayerTest, ColoursPatternsAndPixelMapsLandAsPixels) {
  // Each wanted entry is a place in the world and the colour expected there. The places lie inside
  // the scaled squares or just outside them, so both the values and the scaling are checked.
  struct PixelCase {
    const char* name;
    std::function<void(PictBuilder&)> build;
    std::vector<std::pair<At, RGBColor>> want;
  };
  const PixelCase cases[] = {
      {"RGB fore colour",
       [](PictBuilder& p) { p.Op(pict::kRGBFgCol).Rgb(kRed).Op(0x0031).RectOf(R(0, 0, 2, 2)); },
       {{{0, 0}, kRed}, {{5, 5}, kWhite}}},
      {"bit map coloured by fore and back colours",
       [](PictBuilder& p) {
         // A bit map has no colours of its own: set bits take the fore colour, clear bits the back
         // colour.
         p.Op(pict::kRGBFgCol).Rgb(kBlue).Op(pict::kRGBBkCol).Rgb(kGreen);
         // rowBytes 2, bounds 2 x 2: rows 10.. and 01..
         p.Op(pict::kBitsRect).W(2).RectOf(R(0, 0, 2, 2)).RectOf(R(0, 0, 2, 2));
         // 0x80 sets the left pixel of the first row and 0x40 the right pixel of the second. Each
         // becomes a 2 x 2 square, so (3,3) is source pixel (1,1), set and blue, and (2,0) is
         // source pixel (1,0), clear and green. Rows of fewer than 8 bytes are stored unpacked,
         // without a count.
         p.RectOf(R(0, 0, 2, 2)).W(srcCopy).Raw({0x80, 0, 0x40, 0});
       },
       {{{0, 0}, kBlue}, {{3, 3}, kBlue}, {{2, 0}, kGreen}, {{1, 3}, kGreen}, {{5, 5}, kWhite}}},
      {"indexed map of its own table, packed",
       [](PictBuilder& p) {
         // 8 bits, 10 pixels a row (packed from 8 row bytes): values 0 and 1.
         p.Op(pict::kPackBitsRect).W(0x8000 | 10).RectOf(R(0, 0, 10, 2));
         // The rest of the pixel map record, which the high bit of the row bytes announces.
         // 0x480000 is 72 dpi in 16.16 fixed point; the values 8, 1 and 8 are the pixel size, the
         // component count and the component size.
         p.W(0).W(0).L(0).L(0x480000).L(0x480000).W(0).W(8).W(1).W(8).L(0).L(0).L(0);
         // The word after the seed and flags is the number of entries less one, so 1 means two
         // entries, each a value and its colour.
         p.L(77).W(0).W(1).W(0).Rgb(kGreen).W(1).Rgb(kRed);  // table: 0 green, 1 red
         // Two source pixels spread over 4 picture units and then over 8 world pixels, so each
         // source pixel covers a 4 x 4 square.
         p.RectOf(R(0, 0, 2, 2)).RectOf(R(0, 0, 4, 4)).W(srcCopy);
         // 0xF7 is -9, which repeats the next byte ten times.
         p.B(2).B(0xF7).B(0);            // row 0: ten zeros
         // The literal 1 and 0xF8 (-8, nine repeats) again fill ten bytes. Source pixel (0,1) is
         // thus red and covers (0,4)-(4,8) in the world.
         p.B(4).B(0).B(1).B(0xF8).B(0);  // row 1: a one then nine zeros
       },
       {{{0, 0}, kGreen}, {{0, 4}, kRed}, {{3, 7}, kRed}, {{4, 4}, kGreen}}},
      {"direct 32 bits, three packed planes",
       [](PictBuilder& p) {
         p.Direct(R(0, 0, 2, 2), 32, 4, 3, R(0, 0, 4, 4));
         // row 0: red, blue; row 1: green, white (planes r, g, b as six literals)
         p.B(7).Raw({5, 0xFF, 0, 0, 0, 0, 0xFF});
         // Planes of two bytes each: red 0, FF; green FF, FF; blue 0, FF. Read down the columns,
         // the first pixel is green and the second white. The 7 counts the flag byte and its six
         // literals.
         p.B(7).Raw({5, 0, 0xFF, 0xFF, 0xFF, 0, 0xFF});
       },
       {{{1, 1}, kRed}, {{6, 1}, kBlue}, {{1, 6}, kGreen}, {{6, 6}, kWhite}}},
      {"direct 16 bits packed by words",
       [](PictBuilder& p) {
         // With 16-bit pixels the packing repeats words, not bytes: 0xFD (-3) means four copies of
         // the two bytes 0x7C 0x00, one for each pixel of the row.
         p.Direct(R(0, 0, 4, 1), 16, 3, 3, R(0, 0, 4, 4));
         // one row: a run of four red words (0x7C00)
         p.B(3).Raw({0xFD, 0x7C, 0x00});
       },
       {{{1, 1}, kRed}, {{7, 7}, kRed}}},
      {"direct 32 bits without alpha bytes",
       [](PictBuilder& p) {
         // Pack type 2 stores three bytes a pixel, with neither a row count nor packing flags, so
         // the row is just red and then blue.
         p.Direct(R(0, 0, 2, 1), 32, 2, 3, R(0, 0, 4, 4));
         p.Raw({0xFF, 0, 0, 0, 0, 0xFF});
       },
       {{{1, 1}, kRed}, {{6, 1}, kBlue}}},
      {"direct pixels through a mask region",
       [](PictBuilder& p) {
         // The mask is in destination coordinates of the picture and is scaled with them: it
         // becomes (0,0)-(8,2), so (6,1) is painted and (1,6) stays white although the image's
         // rectangle covers both.
         const Rect mask = R(0, 0, 4, 1);
         p.Direct(R(0, 0, 1, 1), 32, 1, 3, R(0, 0, 4, 4), &mask);
         // Unpacked 32-bit pixels keep their leading unused byte, so this is 0, then red 0, green
         // FF, blue 0.
         p.Raw({0, 0, 0xFF, 0});
       },
       {{{1, 1}, kGreen}, {{6, 1}, kGreen}, {{1, 6}, kWhite}}},
      {"an RGB fill pattern",
       [](PictBuilder& p) {
         // Type 2 is a pattern given by a colour alone: the 8 bytes of the plain pattern are
         // followed directly by the RGB value, with no pixel map or table.
         p.Op(pict::kFillPixPat).W(2).Raw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
         p.Rgb(kBlue).Op(0x0034).RectOf(R(0, 0, 2, 2));
       },
       {{{1, 1}, kBlue}, {{6, 6}, kWhite}}},
  };
  for (const PixelCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Rect all = R(0, 0, 60, 60);
    // Erasing paints with the port's back colour, so the white expected in later cases also
    // depends on the player having put that colour back after the case that sets it to green.
    EraseRect(&all);
    PictBuilder p(R(0, 0, 4, 4));
    c.build(p);
    Play(p.Done(), R(0, 0, 8, 8));
    for (const auto& [at, color] : c.want) {
      EXPECT_TRUE(SameColor(Pixel(at.h, at.v), color))
          << at.h << "," << at.v << ": " << ColorText(Pixel(at.h, at.v));
    }
  }
}

TEST_F(PicturePlayerTest, ThePictureClipIsMappedAndKeptInsideThePortsClip) {
  const Rect portClip = R(0, 0, 30, 60);
  // The clip, the pen size and the fore colour are all given unusual values before playback, so
  // that a state reset to its defaults afterwards is told apart from one put back.
  ClipRect(&portClip);
  PenSize(3, 3);
  RGBForeColor(&kGreen);
  PictBuilder p(R(0, 0, 20, 20));
  // Ten bytes make a plain rectangular region. It maps to (0,0)-(40,20), and together with the
  // port's clip leaves (0,0)-(30,20) to be painted.
  p.Op(pict::kClipRgn).W(10).RectOf(R(0, 0, 20, 10));
  p.Op(pict::kPnSize).W(1).W(1).Op(0x0031).RectOf(R(0, 0, 20, 20));
  Play(p.Done(), R(0, 0, 40, 40));
  // Black although the port's fore colour is green: the picture starts from its own default
  // colours, not from those of the port.
  EXPECT_TRUE(SameColor(Pixel(29, 19), kBlack)) << "inside both clips";
  EXPECT_TRUE(SameColor(Pixel(31, 10), kWhite)) << "outside the port's clip";
  EXPECT_TRUE(SameColor(Pixel(10, 21), kWhite)) << "outside the picture's mapped clip";
  // The port has its own state back.
  RgnHandle clip = NewRgn();
  GetClip(clip);
  Rect box;
  GetRegionBounds(clip, &box);
  DisposeRgn(clip);
  EXPECT_TRUE(EqualRect(&box, &portClip));
  PenState pen;
  GetPenState(&pen);
  EXPECT_EQ(pen.pnSize.h, 3);
  RGBColor fore;
  GetForeColor(&fore);
  EXPECT_TRUE(SameColor(fore, kGreen));
}

TEST_F(PicturePlayerTest, AnExtendedHeaderGivesTheOpcodesItsSourceRectangle) {
  // Recorded at 144 dpi: the opcodes' (0,0)-(40,40) is the 72 dpi frame.
  PictBuilder p(R(0, 0, 20, 20), 2, R(0, 0, 40, 40));
  // 20 of the 40 source units are half of the destination, hence the (0,0)-(10,10) expected below.
  // Scaling from the frame would give 20.
  p.Op(0x0031).RectOf(R(0, 0, 20, 20));
  p.Op(pict::kLongText).W(20).W(0).Text("t");
  Play(p.Done(), R(0, 0, 20, 20));
  const std::vector<DrawOperation> log = Log();
  ASSERT_EQ(log.size(), 2u);
  const Rect want = R(0, 0, 10, 10);
  EXPECT_TRUE(EqualRect(&log[0].rect, &want));
  EXPECT_EQ(log[1].textState.size, 6) << "the default 12 points at half the size";
}

TEST_F(PicturePlayerTest, CommentsReachTheCommentBottleneckAndDrawNothing) {
  PictBuilder p(R(0, 0, 20, 20));
  p.Op(pict::kShortComment).W(130).Op(pict::kLongComment).W(100).W(3).Raw({1, 2, 3});
  Play(p.Done(), R(0, 0, 20, 20));
  const std::vector<DrawOperation> log = Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].kind, DrawKind::kComment);
  // For a comment operation the log's mode holds the comment's kind.
  EXPECT_EQ(log[0].mode, 130);
  EXPECT_EQ(log[1].mode, 100);
  EXPECT_TRUE(SameColor(Pixel(5, 5), kWhite));
}

TEST_F(PicturePlayerTest, CompressedImagesStandAsGreyAndTheirCodecIsLoggedOnce) {
  std::vector<std::string> lines;
  // The sink keeps a reference to the local vector, so it has to be taken off again before the
  // test returns.
  platform::SetLogSink([&](platform::LogLevel, std::string_view m) { lines.emplace_back(m); });
  for (int i = 0; i < 2; ++i) {
    PictBuilder p(R(0, 0, 20, 20));
    // The image's place doubles to (0,0)-(20,20), which puts the sample at (10,10) inside it and
    // the one at (25,25) outside. The codec is logged once over both rounds, so the memory of it
    // outlasts a single picture.
    p.Compressed(0x7A7A7A71, R(0, 0, 10, 10));  // 'zzzq', placed at (0,0)-(10,10)
    Play(p.Done(), R(0, 0, 40, 40));
  }
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("'zzzq'"), std::string::npos) << lines[0];
  const RGBColor c = Pixel(10, 10);
  EXPECT_EQ(c.red >> 8, 0x80);
  EXPECT_EQ(c.green >> 8, 0x80);
  EXPECT_TRUE(SameColor(Pixel(25, 25), kWhite)) << "only where the image goes";
  // An uncompressed movie image (0x8201) has no codec: grey over the whole
  // destination, what follows it still drawn.
  PictBuilder raw(R(0, 0, 20, 20));
  // The 6 data bytes are skipped by their length. The rectangle after them lands on
  // (30,30)-(31,31), over the grey, which shows that playback went on.
  raw.Op(pict::kUncompressedQuickTime).L(6).Raw({0, 0, 1, 2, 3, 4}).Op(0x0031);
  raw.RectOf(R(0, 0, 1, 1));
  Play(raw.Done(), R(30, 30, 50, 50));
  platform::SetLogSink(nullptr);
  EXPECT_EQ(Pixel(45, 45).red >> 8, 0x80);
  EXPECT_TRUE(SameColor(Pixel(30, 30), kBlack));
}

// A picture of two rectangles damaged in each way: playback stops at the
// damage, the first rectangle drawn, nothing read past the bytes (the
// sanitizer build runs this), and the port's state back as it was.
TEST_F(PicturePlayerTest, DamagedDataEndsPlaybackWhereItIs) {
  struct Damage {
    const char* name;
    std::function<void(PictBuilder&)> bad;
  };
  // Some sizes are wrong in themselves, not just too long. A region of 11 bytes has one left after
  // its size and bounds, but its data comes in words; a polygon of 12 has 2 left where a point
  // takes 4. The length 0x7FFFFFFF would overflow a 32-bit sum if it were added to the position
  // before being checked.
  const Damage damages[] = {
      {"a comment longer than the data", [](PictBuilder& p) { p.Op(0x00A1).W(1).W(900); }},
      {"a region size past the data",
       [](PictBuilder& p) { p.Op(0x0081).W(900).RectOf(R(0, 0, 2, 2)); }},
      {"a region of odd size",
       [](PictBuilder& p) { p.Op(0x0001).W(11).RectOf(R(0, 0, 2, 2)).B(0); }},
      {"a polygon of half a point",
       [](PictBuilder& p) { p.Op(0x0071).W(12).RectOf(R(0, 0, 2, 2)).W(1); }},
      {"a text count past the data",
       [](PictBuilder& p) { p.Op(0x0028).W(1).W(1).B(200).Raw({'a'}); }},
      {"more rows than bytes",
       [](PictBuilder& p) { p.Direct(R(0, 0, 4, 2000), 32, 4, 3, R(0, 0, 2, 2)); }},
      {"a long length past the data", [](PictBuilder& p) { p.Op(0x8300).L(0x7FFFFFFF); }},
      {"a reserved opcode's data cut short", [](PictBuilder& p) { p.Op(0x00D0).L(3); }},
  };
  const Rect dst = R(0, 0, 20, 20);
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    platform::sim::ClearPortDrawLog(world_);
    PictBuilder p(R(0, 0, 20, 20));
    // The intact rectangle is what the count of 1 below stands for: none would mean the whole
    // picture was refused, two that the damaged part drew something.
    p.Op(0x0031).RectOf(R(0, 0, 2, 2));
    d.bad(p);
    Handle h = p.Cut();  // no end opcode: the damage runs to the handle's end
    DrawPicture(reinterpret_cast<PicHandle>(h), &dst);
    DisposeHandle(h);
    EXPECT_EQ(Log().size(), 1u);
  }
  // Every cut of a whole picture plays without reading past it.
  PictBuilder whole(R(0, 0, 20, 20));
  whole.Op(0x0031).RectOf(R(0, 0, 2, 2)).Op(pict::kLongText).W(5).W(5).Text("xy");
  whole.Direct(R(0, 0, 3, 3), 32, 4, 3, R(0, 0, 3, 3));
  // Each row holds three planes of 3 pixels, and 0xFE (-2) repeats a byte three times, so three
  // pairs, 6 bytes, make a row.
  for (int row = 0; row < 3; ++row) whole.B(6).Raw({0xFE, 0x10, 0xFE, 0x20, 0xFE, 0x30});
  std::vector<UInt8> bytes = whole.Bytes();
  // Runs from an empty handle to the whole picture, so cuts inside the header, inside an operand
  // and between opcodes all occur. What is drawn is left open here; only the reading is tried.
  for (size_t cut = 0; cut <= bytes.size(); ++cut) {
    Handle h = nullptr;
    // Each cut gets its own handle of exactly that size, so a read past the cut also leaves the
    // allocation, where a sanitizer can notice it.
    ASSERT_EQ(PtrToHand(bytes.data(), &h, Size(cut)), noErr);
    DrawPicture(reinterpret_cast<PicHandle>(h), &dst);
    DisposeHandle(h);
  }
}

TEST_F(PicturePlayerTest, BytesAfterTheEndOpcodeAreNeverRead) {
  PictBuilder p(R(0, 0, 20, 20));
  p.Op(0x0031).RectOf(R(0, 0, 2, 2));
  Handle h = p.Done();
  // A trailer that would draw if it were read as opcodes.
  const UInt8 trailer[] = {0x00, 0x31, 0, 0, 0, 0, 0, 20, 0, 20};
  // Appending makes the handle longer than the picture, so the player has to stop at the end
  // opcode and not at the handle's size.
  ASSERT_EQ(PtrAndHand(trailer, h, sizeof trailer), noErr);
  Play(h, R(0, 0, 20, 20));
  EXPECT_EQ(Log().size(), 1u);
}

TEST_F(PicturePlayerTest, APortWithoutPixelsSeesEveryCall) {
  CGrafPtr port = CreateNewPort();
  SetPort(port);
  PictBuilder p(R(0, 0, 20, 20));
  p.Op(0x0031).RectOf(R(0, 0, 2, 2)).Op(pict::kLine).W(0).W(0).W(4).W(4);
  Play(p.Done(), R(0, 0, 20, 20));
  // The log is copied while the port still exists, and the assertions wait until the world is
  // current again and the port is gone, so a failure leaves nothing behind.
  const std::vector<DrawOperation> log = platform::sim::PortDrawLog(port);
  SetGWorld(world_, nullptr);
  DisposePort(port);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].kind, DrawKind::kLine);
}

// The fonts the text of each case was drawn in: a picture's family numbers
// are its recording system's, and its font names say what they meant.
TEST_F(PicturePlayerTest, AFontNameGivesThePicturesFamilyNumberTheFamilyOfThatName) {
  struct FontCase {
    const char* name;
    std::function<void(PictBuilder&)> build;
    std::vector<SInt16> fonts;  // of each text, in order
  };
  // Sets the picture's own font number and then draws, so the logged font shows what that number
  // was turned into.
  const auto text = [](PictBuilder& p, UInt16 font) {
    p.Op(pict::kTxFont).W(font).Op(pict::kLongText).W(10).W(2).Text("ab");
  };
  // The expected numbers are families of this system: 4 is the monospaced face, 3 the sans and 20
  // the serif. An expected 22 or 24 is the picture's number passed on unchanged.
  const FontCase cases[] = {
      {"Courier as 22", [&](PictBuilder& p) { text(p.FontName(22, "Courier"), 22); }, {4}},
      {"any case", [&](PictBuilder& p) { text(p.FontName(22, "COURIER"), 22); }, {4}},
      {"Monaco as 4", [&](PictBuilder& p) { text(p.FontName(4, "Monaco"), 4); }, {4}},
      {"New York as 2", [&](PictBuilder& p) { text(p.FontName(2, "New York"), 2); }, {20}},
      {"Helvetica as 21", [&](PictBuilder& p) { text(p.FontName(21, "Helvetica"), 21); }, {3}},
      {"this system's own name",
       [&](PictBuilder& p) { text(p.FontName(9, "DejaVu Serif"), 9); },
       {20}},
      {"the name alone sets the font",
       [](PictBuilder& p) { p.FontName(22, "Courier").Op(pict::kLongText).W(10).W(2).Text("a"); },
       {4}},
      {"an unknown name keeps the number",
       [&](PictBuilder& p) { text(p.FontName(22, "Zapf Chancery"), 22); },
       {22}},
      {"a name longer than its opcode keeps the number",
       [&](PictBuilder& p) {
         // The opcode's 5 bytes are the number (2), the name's length (1) and two characters,
         // while that length claims 7. The name is dropped, but playback continues after the 5
         // bytes, unlike damage that runs past the picture's end.
         p.Op(0x002C).W(5).W(22).B(7).Raw({'C', 'o'});
         text(p, 22);
       },
       {22}},
      {"each number its own name, others as they are",
       [&](PictBuilder& p) {
         // Both names come before any text, and the numbers are then used in another order, so
         // remembering just the latest name would not pass.
         p.FontName(22, "Courier").FontName(23, "Times");
         text(p, 23);
         text(p, 22);
         text(p, 24);
       },
       {20, 4, 24}},
      {"a later name for the same number wins",
       [&](PictBuilder& p) { text(p.FontName(22, "Courier").FontName(22, "Geneva"), 22); },
       {3}},
  };
  const Rect dst = R(0, 0, 20, 20);
  for (const FontCase& c : cases) {
    SCOPED_TRACE(c.name);
    platform::sim::ClearPortDrawLog(world_);
    PictBuilder p(R(0, 0, 20, 20));
    c.build(p);
    Play(p.Done(), dst);
    std::vector<SInt16> fonts;
    for (const DrawOperation& op : Log())
      if (op.kind == DrawKind::kText) fonts.push_back(op.textState.font);
    EXPECT_EQ(fonts, c.fonts);
    // 0 is the font a new world starts with, and the cases do not change it outside a picture.
    EXPECT_EQ(GetPortTextFont(world_), 0) << "the port's own font is put back";
  }
  // The names belong to their picture: the next one's 22 is 22 again.
  platform::sim::ClearPortDrawLog(world_);
  PictBuilder next(R(0, 0, 20, 20));
  text(next, 22);
  Play(next.Done(), dst);
  ASSERT_EQ(Log().size(), 1u);
  EXPECT_EQ(Log()[0].textState.font, 22);
}

// A picture recorded elsewhere, its text in Courier (22 there), draws in the
// monospaced face: pixel for pixel what the calls draw in that face here,
// and not the proportional sans that an unknown number falls back to.
TEST_F(PicturePlayerTest, TextOfAPictureNamingCourierDrawsInTheMonospacedFace) {
  // Six characters in each line, narrow, wide and mixed, so equal widths can come only from equal
  // advances.
  const char* lines[] = {"iiiiii", "MMMMMM", "Wil.m:"};
  const Rect frame = R(0, 0, 60, 60);
  PictBuilder p(frame);
  p.FontName(22, "Courier").Op(pict::kTxFont).W(22).Op(pict::kTxSize).W(10);
  // Baselines at 14, 30 and 46, all from h 2; the direct drawing below has to use the same places
  // and size for the pixels to agree.
  for (int i = 0; i < 3; ++i) p.Op(pict::kLongText).W(UInt16(14 + 16 * i)).W(2).Text(lines[i]);
  Play(p.Done(), frame);

  std::vector<SInt16> widths;
  for (const DrawOperation& op : Log())
    if (op.kind == DrawKind::kText) widths.push_back(SInt16(op.rect.right - op.rect.left));
  ASSERT_EQ(widths.size(), 3u);
  // Without this, three widths of 0 would pass the comparisons that follow.
  EXPECT_GT(widths[0], 0);
  EXPECT_EQ(widths[1], widths[0]) << "every character has the same advance";
  EXPECT_EQ(widths[2], widths[0]) << "every character has the same advance";

  platform::RGBImage played, reference;
  // Taken before the direct drawing, which erases the same world.
  ASSERT_EQ(platform::draw::ReadPortImage(world_, &played), noErr);
  const auto drawDirectly = [&](SInt16 family, platform::RGBImage* image) {
    EraseRect(&frame);
    TextFont(family);
    TextSize(10);
    for (int i = 0; i < 3; ++i) {
      MoveTo(2, SInt16(14 + 16 * i));
      DrawText(lines[i], 0, SInt16(std::strlen(lines[i])));
    }
    // Font and size go back to 0 so that the next call starts from the same state.
    TextFont(0);
    TextSize(0);
    ASSERT_EQ(platform::draw::ReadPortImage(world_, image), noErr);
  };
  drawDirectly(4, &reference);
  EXPECT_TRUE(played.rgb == reference.rgb) << "the picture's text is not in the monospaced face";
  // The control: if the sans face gave the same pixels, the match above would prove nothing about
  // which face was used.
  drawDirectly(3, &reference);
  EXPECT_FALSE(played.rgb == reference.rgb) << "the faces do not tell apart";
}

TEST_F(PicturePlayerTest, GetPictureReadsThePictResourceOfTheChain) {
  const char* tmp = std::getenv("TMPDIR");
  // The process number keeps test runs going on at the same time from sharing a file.
  const std::string path =
      std::string(tmp ? tmp : "/tmp") + "/picture-player-" + std::to_string(getpid()) + ".rsrc";
  std::remove(path.c_str());
  ASSERT_EQ(platform::CreateResFileAtPath(path), noErr);
  const SInt16 ref = platform::OpenResFileAtPath(path, fsRdWrPerm);
  ASSERT_GT(ref, 0);
  PictBuilder p(R(0, 0, 20, 20));
  p.Op(0x0031).RectOf(R(0, 0, 2, 2));
  Handle h = p.Done();
  // Copied before AddResource, which hands the handle over to the resource file; from then on the
  // test must not dispose of it.
  const std::vector<UInt8> bytes(reinterpret_cast<UInt8*>(*h),
                                 reinterpret_cast<UInt8*>(*h) + GetHandleSize(h));
  // The name is a Pascal string: a length byte of 1 and then "p". The escape ends before the p
  // because p is not a hex digit.
  AddResource(h, 'PICT', 128, reinterpret_cast<ConstStr255Param>("\x01p"));
  PicHandle pic = GetPicture(128);
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(std::vector<UInt8>(reinterpret_cast<UInt8*>(*pic),
                               reinterpret_cast<UInt8*>(*pic) + bytes.size()),
            bytes);
  // An ID that no open file holds gives null instead of an empty picture.
  EXPECT_EQ(GetPicture(129), nullptr);
  // Closing the file also releases the picture read from it, so pic must not be used from here on.
  CloseResFile(ref);
  std::remove(path.c_str());
}

}  // namespace picture_player_tests
