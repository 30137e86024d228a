#include "reports/quickreport/QRBorders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/layout/CIFF_File.h"
#include "framework/core/FrameworkTestFixture.h"
#include "platform/DamagedInputs.h"
#include "reports/quickreport/QRChunksForTests.h"

namespace quickreport {
namespace {

using test::Id;
using test::ReadFirstChunk;
using test::WriteInForm;

QRBorder B(UInt8 kind, UInt8 r, UInt8 g, UInt8 b) { return QRBorder{kind, r, g, b}; }

bool Same(const QRBorder& a, const QRBorder& b) {
  return a.kind == b.kind && a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// One border of each kind and colour form, so that every position of the
// file order is told apart.
QRBorderSet SampleBorders() {
  QRBorderSet set;
  set.borders[kQRBorderLeft] = B(kQRBorderOne, 0x11, 0x22, 0x33);
  set.borders[kQRBorderInnerVertical] = B(kQRBorderGrey, 1, 2, 3);
  set.borders[kQRBorderRight] = B(kQRBorderTwo, 0, 0, 0);
  set.borders[kQRBorderTop] = B(kQRBorderNone, 0xFF, 0xFF, 0xFF);
  set.borders[kQRBorderInnerHorizontal] = B(kQRBorderMixed, 1, 2, 3);
  set.borders[kQRBorderBottom] = B(kQRBorderDotted, 0x40, 0, 0x80);
  return set;
}

class QRBordersTest : public FrameworkTest {};

TEST(QRBorderColorTest, PackingAndTheDefaultColour) {
  struct Case {
    SInt32 packed;
    UInt8 r, g, b;
    SInt32 readBack;
  } cases[] = {
      {-1, 1, 2, 3, -1},
      {0, 0, 0, 0, 0},
      {0x00332211, 0x11, 0x22, 0x33, 0x00332211},
      {0x00FFFFFF, 0xFF, 0xFF, 0xFF, 0x00FFFFFF},
      // Red 1, green 2, blue 3 is the default colour's own spelling.
      {0x00030201, 1, 2, 3, -1},
      // The high byte is not a colour.
      {0x7F000010, 0x10, 0, 0, 0x10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.packed);
    QRBorder border = B(kQRBorderOne, 9, 9, 9);
    SetBorderColor(border, c.packed);
    EXPECT_TRUE(Same(border, B(kQRBorderOne, c.r, c.g, c.b)));
    EXPECT_EQ(GetBorderColor(border), c.readBack);
  }
}

TEST(QRBorderColorTest, OnlyTwoPointLinesAreAdjusted) {
  for (UInt8 kind : {0, 1, 2, 3, 4, 255}) {
    SCOPED_TRACE(int(kind));
    const QRBorder border = B(kind, 0, 0, 0);
    EXPECT_EQ(BorderAdjustX(border), kind == kQRBorderTwo ? -1 : 0);
    EXPECT_EQ(BorderAdjustY(border), kind == kQRBorderTwo ? -1 : 0);
  }
}

TEST(QRBorderSetTest, ANewSetIsDottedBlack) {
  const QRBorderSet set;
  for (const QRBorder& border : set.borders) EXPECT_TRUE(Same(border, B(1, 0, 0, 0)));
}

TEST(QRBorderSetTest, MergingMarksOnlyTheBordersThatDiffer) {
  const QRBorderSet base = SampleBorders();
  {
    SCOPED_TRACE("with itself");
    QRBorderSet set = base;
    MergeBorderSets(set, set);
    EXPECT_TRUE(SameBorderSets(set, base));
  }
  struct Case {
    const char* what;
    int index;
    QRBorder other;
  } cases[] = {
      {"one colour byte", kQRBorderBottom, B(kQRBorderDotted, 0x40, 0, 0x81)},
      {"the kind alone", kQRBorderLeft, B(kQRBorderTwo, 0x11, 0x22, 0x33)},
      {"default against black", kQRBorderRight, B(kQRBorderTwo, 1, 2, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QRBorderSet other = base;
    other.borders[c.index] = c.other;
    QRBorderSet set = base;
    MergeBorderSets(set, other);
    for (int i = 0; i < kQRBorderCount; ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(Same(set.borders[i], i == c.index ? B(255, 1, 2, 3) : base.borders[i]));
    }
    // The other set is never changed.
    EXPECT_TRUE(Same(other.borders[c.index], c.other));
  }
}

TEST(QRBorderSetTest, MarkingMixedAndCopying) {
  QRBorderSet set = SampleBorders();
  QRBorderSet copy;
  CopyBorderSet(copy, set);
  EXPECT_TRUE(SameBorderSets(copy, set));
  MarkBorderSetMixed(set);
  for (const QRBorder& border : set.borders) EXPECT_TRUE(Same(border, B(255, 1, 2, 3)));
  EXPECT_FALSE(SameBorderSets(copy, set));
}

// The chunk's bytes, written by hand: the file order is left, top, inner
// horizontal, inner vertical, right, bottom, each a kind and a colour, the
// default colour as -1; the size field holds 30.
TEST_F(QRBordersTest, ChunkBytesAreTheFileOrder) {
  const std::vector<UInt8> file = WriteInForm(
      [](forms::CIFF_File& f) { return WriteBorderSetChunk(SampleBorders(), f, Id("Brdr")); });
  const std::vector<UInt8> header(file.begin() + 12, file.begin() + 20);
  EXPECT_EQ(header, (std::vector<UInt8>{'B', 'r', 'd', 'r', 0, 0, 0, 30}));
  const std::vector<UInt8> want = {3,   0x00, 0x33, 0x22, 0x11,   // left
                                   0,   0,    0xFF, 0xFF, 0xFF,   // top
                                   255, 0xFF, 0xFF, 0xFF, 0xFF,   // inner horizontal: default
                                   2,   0xFF, 0xFF, 0xFF, 0xFF,   // inner vertical: default
                                   4,   0,    0,    0,    0,      // right: black
                                   1,   0x00, 0x80, 0x00, 0x40};  // bottom
  EXPECT_EQ(test::FirstChunkData(file), want);
}

TEST_F(QRBordersTest, ChunksReadBackInBothByteOrders) {
  for (bool swapped : {false, true}) {
    SCOPED_TRACE(swapped);
    const std::vector<UInt8> file = WriteInForm(
        [](forms::CIFF_File& f) { return WriteBorderSetChunk(SampleBorders(), f, Id("TBrd")); },
        swapped);
    QRBorderSet read;
    MarkBorderSetMixed(read);
    SInt32 id = 0;
    EXPECT_EQ(ReadFirstChunk(
                  file, [&](forms::CIFF_File& f) { return ReadBorderSetChunk(read, f); }, &id),
              0);
    EXPECT_EQ(id, Id("TBrd"));
    EXPECT_TRUE(SameBorderSets(read, SampleBorders()));
  }
}

// An older or cut chunk: the borders read stand, the later ones stay as
// they were, and the reader answers the stream's error.
TEST_F(QRBordersTest, AShortChunkLeavesTheLaterBorders) {
  struct Case {
    SInt32 bytes;
    int bordersRead;  // in the file order
  } cases[] = {{0, 0}, {4, 0}, {5, 1}, {12, 2}, {29, 5}};
  constexpr int kFileOrder[] = {0, 3, 4, 1, 2, 5};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const std::vector<UInt8> full = test::FirstChunkData(WriteInForm(
        [](forms::CIFF_File& f) { return WriteBorderSetChunk(SampleBorders(), f, Id("Brdr")); }));
    const std::vector<UInt8> file = WriteInForm(
        [&](forms::CIFF_File& f) { return f.PutChunk(Id("Brdr"), c.bytes, full.data()); });
    QRBorderSet read;  // dotted black everywhere
    EXPECT_EQ(
        ReadFirstChunk(file, [&](forms::CIFF_File& f) { return ReadBorderSetChunk(read, f); }),
        forms::kIFFPastChunk);
    for (int i = 0; i < kQRBorderCount; ++i) {
      const int index = kFileOrder[i];
      SCOPED_TRACE(index);
      EXPECT_TRUE(Same(read.borders[index],
                       i < c.bordersRead ? SampleBorders().borders[index] : B(1, 0, 0, 0)));
    }
  }
}

// Damaged copies of a file holding the chunk: the reader answers or fails,
// never reads outside what it was given, and every border it takes is one
// a chunk can spell.
TEST_F(QRBordersTest, DamagedBorderChunksAreReadSafely) {
  const std::vector<UInt8> sound = WriteInForm(
      [](forms::CIFF_File& f) { return WriteBorderSetChunk(SampleBorders(), f, Id("Brdr")); });
  platform::damage::InputDamager damager(sound, {{4, 4}, {16, 4}}, 113);
  for (UInt32 n = 0; n < 300; ++n) {
    std::string what;
    const std::vector<UInt8> bytes = damager.Make(n, &what);
    SCOPED_TRACE(what);
    QRBorderSet read;
    const SInt32 result =
        ReadFirstChunk(bytes, [&](forms::CIFF_File& f) { return ReadBorderSetChunk(read, f); });
    if (result == 0) {
      for (const QRBorder& border : read.borders) {
        const SInt32 color = GetBorderColor(border);
        EXPECT_TRUE(color == -1 || (color >= 0 && color <= 0x00FFFFFF));
      }
    }
  }
}

}  // namespace
}  // namespace quickreport
