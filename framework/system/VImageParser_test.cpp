#include "framework/system/VImageParser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/PictBytesForTests.h"
#include "framework/system/PictComponentSizes.h"
#include "framework/system/VImageData.h"
#include "framework/system/VPtrStream.h"

namespace {

using framework::test::PictBytes;

// The walker's answer for an opcode followed by data, and where it left
// the stream (counted from the first data byte).
struct WalkerLengthCase {
  const char* name;
  UInt16 opcode;
  std::vector<UInt8> data;
  SInt32 length;
  SInt32 positionAfter;
};

std::vector<UInt8> OpcodeWords(std::initializer_list<UInt16> words) {
  std::vector<UInt8> out;
  for (UInt16 w : words) {
    out.push_back(UInt8(w >> 8));
    out.push_back(UInt8(w));
  }
  return out;
}

// The bytes after the opcode word of the first opcode the builder wrote
// after the version 2 header.
std::vector<UInt8> DataAfterHeader(const PictBytes& p) {
  return std::vector<UInt8>(p.bytes.begin() + 42, p.bytes.end());
}

// The data of a PackBitsRect: the pixel map record up to its colour table's
// size word, the table, the rectangles and mode, then the rows.
std::vector<UInt8> PackBitsData(UInt16 rowBytes, UInt16 rows, UInt16 colors,
                                const std::vector<UInt8>& rowData) {
  std::vector<UInt8> d(54, 0);
  platform::WriteBE16(&d[0], UInt16(0x8000 | rowBytes));
  platform::WriteBE16(&d[6], rows);
  platform::WriteBE16(&d[8], UInt16(rowBytes * 8));
  platform::WriteBE16(&d[28], 8);  // pixel size
  platform::WriteBE16(&d[52], colors);
  d.resize(d.size() + (colors + 1) * 8 + 18, 0);
  d.insert(d.end(), rowData.begin(), rowData.end());
  return d;
}

// Streams over bytes need no framework.
// The data of a full (type 1) pixel pattern: the one-bit pattern, the
// 50-byte pixel map record (base address first), the colour table's seed,
// flags and size word, its entries, then the rows.
std::vector<UInt8> PixPatData(UInt16 rowBytes, UInt16 rows, UInt16 colors,
                              const std::vector<UInt8>& rowData) {
  std::vector<UInt8> d(2 + 8 + 50 + 8, 0);
  platform::WriteBE16(&d[0], 1);
  platform::WriteBE16(&d[10 + 4], UInt16(0x8000 | rowBytes));
  platform::WriteBE16(&d[10 + 10], rows);  // bottom; top 0
  platform::WriteBE16(&d[10 + 50 + 6], colors);
  d.resize(d.size() + (colors + 1) * 8, 0);
  d.insert(d.end(), rowData.begin(), rowData.end());
  return d;
}

class OpcodeDataLengthTest : public ::testing::TestWithParam<WalkerLengthCase> {};

TEST_P(OpcodeDataLengthTest, SizesTheOpcodesData) {
  const WalkerLengthCase& c = GetParam();
  VPtrStream stream(c.data.data(), SInt32(c.data.size()));
  ASSERT_EQ(stream.DoOpenReading(), 0);
  stream.SetByteOrder(-1, -3);
  EXPECT_EQ(GetPictOpcodeDataLength(&stream, c.opcode), c.length);
  if (c.length >= 0) {
    EXPECT_EQ(stream.GetPos(), c.positionAfter);
  }
}

const std::vector<UInt8> kNoData;

INSTANTIATE_TEST_SUITE_P(
    Walker, OpcodeDataLengthTest,
    ::testing::Values(
        // One opcode of each fixed length; the stream is not moved.
        WalkerLengthCase{"Nop", 0x0000, kNoData, 0, 0},
        WalkerLengthCase{"SameOval", 0x005C, kNoData, 0, 0},
        WalkerLengthCase{"ReservedCF", 0x00CF, kNoData, 0, 0},
        WalkerLengthCase{"Version", 0x0011, kNoData, 2, 0},
        WalkerLengthCase{"TxFace", 0x0004, kNoData, 2, 0},
        WalkerLengthCase{"PnSize", 0x0007, kNoData, 4, 0},
        WalkerLengthCase{"SameArc", 0x006A, kNoData, 4, 0},
        WalkerLengthCase{"RGBFgCol", 0x001A, kNoData, 6, 0},
        WalkerLengthCase{"FrameRect", 0x0030, kNoData, 8, 0},
        WalkerLengthCase{"LineJustify", 0x002D, kNoData, 10, 0},
        WalkerLengthCase{"PaintArc", 0x0061, kNoData, 12, 0},
        WalkerLengthCase{"Reserved67", 0x0067, kNoData, 12, 0},
        WalkerLengthCase{"Reserved0BFF", 0x0BFF, kNoData, 22, 0},
        WalkerLengthCase{"Header", 0x0C00, kNoData, 24, 0},
        WalkerLengthCase{"Reserved7F00", 0x7F00, kNoData, 254, 0},
        WalkerLengthCase{"Reserved80FF", 0x80FF, kNoData, 0, 0},
        // Refusals: these end the walk.
        WalkerLengthCase{"BitsRect", 0x0090, kNoData, -1, 0},
        WalkerLengthCase{"BitsRgn", 0x0091, kNoData, -1, 0},
        WalkerLengthCase{"PackBitsRgn", 0x0099, kNoData, -1, 0},
        WalkerLengthCase{"DirectBitsRgn", 0x009B, kNoData, -1, 0},
        WalkerLengthCase{"Reserved65", 0x0065, kNoData, -1, 0},
        WalkerLengthCase{"ReservedA3", 0x00A3, kNoData, -1, 0},
        WalkerLengthCase{"ReservedB0", 0x00B0, kNoData, -1, 0},
        WalkerLengthCase{"ReservedD1", 0x00D1, kNoData, -1, 0},
        WalkerLengthCase{"Reserved0101", 0x0101, kNoData, -1, 0},
        WalkerLengthCase{"CompressedQuickTime", 0x8200, OpcodeWords({0, 4, 0, 0}), -1, 0},
        // A size word that counts itself.
        WalkerLengthCase{"ClipRgn", 0x0001, OpcodeWords({10}), 8, 2},
        WalkerLengthCase{"PaintPoly", 0x0071, OpcodeWords({22}), 20, 2},
        WalkerLengthCase{"ClipRgnWithoutItsWord", 0x0001, kNoData, -1, 0},
        // A length word, and a 32-bit length.
        WalkerLengthCase{"Reserved24OddLeavesThePad", 0x0024, OpcodeWords({5}), 6, 2},
        WalkerLengthCase{"ReservedAF", 0x00AF, OpcodeWords({0x1234}), 0x1234, 2},
        WalkerLengthCase{"UncompressedQuickTime", 0x8201, OpcodeWords({0x0001, 0x0002}), 0x10002, 4},
        WalkerLengthCase{"ReservedFFFF", 0xFFFF, OpcodeWords({0, 0}), 0, 4},
        WalkerLengthCase{"LengthAboveTheLongRange", 0x00D0, OpcodeWords({0x8000, 0}), -1, 0},
        // The long comment: kind 100, then length 20: 22 bytes after the
        // kind (the length word and its data); an odd length adds the pad.
        WalkerLengthCase{"LongComment", 0x00A1, OpcodeWords({100, 20}), 20, 4},
        WalkerLengthCase{"LongCommentOdd", 0x00A1, OpcodeWords({100, 5}), 6, 4},
        WalkerLengthCase{"UncompressedQuickTimeOdd", 0x8201, OpcodeWords({0, 3}), 4, 4},
        // Text: what precedes the count byte c, then c bytes and the pad
        // to an even offset.
        WalkerLengthCase{"DHTextOdd", 0x0029, {7, 3}, 4, 2},
        WalkerLengthCase{"DHTextEven", 0x0029, {7, 4}, 4, 2},
        WalkerLengthCase{"DVText", 0x002A, {7, 0}, 0, 2},
        WalkerLengthCase{"DHDVTextOdd", 0x002B, {1, 2, 5}, 5, 3},
        WalkerLengthCase{"DHDVTextEven", 0x002B, {1, 2, 4}, 5, 3},
        WalkerLengthCase{"LongTextOdd", 0x0028, {0, 1, 0, 2, 9}, 9, 5},
        WalkerLengthCase{"LongTextEven", 0x0028, {0, 1, 0, 2, 8}, 9, 5},
        WalkerLengthCase{"FontName", 0x002C, {0, 8, 0, 3, 6}, 7, 5},
        WalkerLengthCase{"TextWithoutItsCount", 0x0028, {0, 1, 0, 2}, -1, 0},
        // Pixel patterns: a dither pattern is 14 bytes.
        WalkerLengthCase{"DitherPixPat", 0x0012, OpcodeWords({2}), 14, 2},
        // A full pixel pattern: narrow rows are the length, packed rows are
        // walked through.
        WalkerLengthCase{"NarrowPixPat", 0x0013, PixPatData(2, 8, 1, {}), 16, 2 + 8 + 50 + 8 + 16},
        WalkerLengthCase{"PackedPixPat", 0x0014, PixPatData(16, 2, 0, {3, 1, 2, 3, 1, 9}), 0,
                   2 + 8 + 50 + 8 + 8 + 6},
        // Bits the walker reads through itself, leaving the pad.
        WalkerLengthCase{"DirectBitsRect32", 0x009A,
                   DataAfterHeader(PictBytes::Version2(0, 0, 3, 4).DirectBits(3, 4, 8)),
                   1, 68 + 4 + 5 + 6},
        WalkerLengthCase{"DirectBitsRectUnpacked", 0x009A,
                   DataAfterHeader(PictBytes::Version2(0, 0, 2, 3).DirectBits(2, 3, 8, 1)), 0, 68 + 24},
        WalkerLengthCase{"DirectBitsRectWordCounts", 0x009A,
                   DataAfterHeader(PictBytes::Version2(0, 0, 2, 70).DirectBits(2, 70, 8)),
                   1, 68 + 5 + 6},
        WalkerLengthCase{"DirectBitsRectPackType2", 0x009A,
                   DataAfterHeader(PictBytes::Version2(0, 0, 2, 3).DirectBits(2, 3, 8, 2)), -1, 0},
        WalkerLengthCase{"DirectBitsRectCutShort", 0x009A,
                   [] {
                     auto d = DataAfterHeader(PictBytes::Version2(0, 0, 3, 4).DirectBits(3, 4, 8));
                     d.resize(d.size() - 4);
                     return d;
                   }(),
                   -1, 0},
        WalkerLengthCase{"PackBitsRectNarrow", 0x0098, PackBitsData(4, 3, 1, std::vector<UInt8>(12, 7)),
                   0, 54 + 34 + 12},
        WalkerLengthCase{"PackBitsRectPackedRowsLeaveThePad", 0x0098,
                   PackBitsData(10, 2, 0, {2, 9, 9, 3, 9, 9, 9}), 1, 54 + 26 + 7},
        WalkerLengthCase{"PackBitsRectWordCounts", 0x0098,
                   PackBitsData(300, 2, 0, {0, 2, 9, 9, 0, 1, 9}), 1, 54 + 26 + 7},
        WalkerLengthCase{"PackBitsRectCountBeyondItsBytes", 0x0098,
                   PackBitsData(10, 2, 0, {2, 9, 9, 200, 9}), -1, 0}),
    [](const ::testing::TestParamInfo<WalkerLengthCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the walk

class PictWalkTest : public FrameworkTest {
 protected:
  // Every offset FindOpcode answers for the opcode, then the -1.
  static std::vector<SInt32> FindAll(const std::vector<UInt8>& bytes, UInt16 opcode,
                                     bool fileHeader = false) {
    VPtrStream stream(bytes.data(), SInt32(bytes.size()));
    VPictParser parser(&stream, fileHeader);
    EXPECT_EQ(parser.Open(), 0);
    std::vector<SInt32> found;
    for (SInt32 at = parser.FindOpcode(opcode); at != -1; at = parser.FindOpcode(opcode))
      found.push_back(at);
    parser.Close();
    return found;
  }
};

TEST_F(PictWalkTest, FindsEachOpcodeThroughTheOthers) {
  PictBytes p = PictBytes::Version2(0, 0, 3, 4);
  p.ClipRegion().LongComment(100, 20).Word(0x0030).Rect(0, 0, 2, 2);
  p.DirectBits(3, 4, 16).Word(0x0022).Fill(6).DirectBits(2, 70, 16).End();
  EXPECT_EQ(FindAll(p.bytes, 0x009A), p.directBitsAt);
  EXPECT_EQ(FindAll(p.bytes, 0x0001), std::vector<SInt32>{40});
  // The end opcode is found like any other; nothing is found past it.
  EXPECT_EQ(FindAll(p.bytes, 0x00FF), std::vector<SInt32>{SInt32(p.bytes.size()) - 2});

  // After a picture file's 512-byte header the same opcodes lie 512 further.
  std::vector<UInt8> file(512, 0xEE);
  file.insert(file.end(), p.bytes.begin(), p.bytes.end());
  EXPECT_EQ(FindAll(file, 0x009A, true),
            (std::vector<SInt32>{p.directBitsAt[0] + 512, p.directBitsAt[1] + 512}));
}

TEST_F(PictWalkTest, TheWalkEndsAtWhatItCannotSize) {
  struct Case {
    const char* name;
    PictBytes picture;
    size_t reached;  // the pixel maps found before the walk ends
  };
  PictBytes bitsFirst = PictBytes::Version2(0, 0, 3, 4);
  bitsFirst.BitsRect(2, 2).DirectBits(3, 4, 16).End();
  PictBytes cutShort = PictBytes::Version2(0, 0, 3, 4);
  cutShort.DirectBits(3, 4, 16).Word(0x0030).Fill(4);  // the rectangle and the end are missing
  PictBytes regionTooLong = PictBytes::Version2(0, 0, 3, 4);
  regionTooLong.Word(0x0001).Word(0x7FF0).Rect(0, 0, 1, 1).DirectBits(3, 4, 16).End();
  PictBytes unknownOpcode = PictBytes::Version2(0, 0, 3, 4);
  unknownOpcode.DirectBits(3, 4, 16).Word(0x00B5).DirectBits(3, 4, 16).End();
  const Case cases[] = {
      {"version 1", PictBytes::Version1(3, 4).Byte(0xFF), 0},
      {"a BitsRect before the pixel maps", bitsFirst, 0},
      {"data ending without the end opcode", cutShort, 1},
      {"a region longer than the picture", regionTooLong, 0},
      {"an opcode of unknown length", unknownOpcode, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<SInt32> all = c.picture.directBitsAt;
    EXPECT_EQ(FindAll(c.picture.bytes, 0x009A),
              std::vector<SInt32>(all.begin(), all.begin() + SInt32(c.reached)));
    EXPECT_EQ(FindAll(c.picture.bytes, 0x00FF), std::vector<SInt32>{});
  }
}

TEST_F(PictWalkTest, OpeningAndClosing) {
  const std::vector<UInt8> bytes = PictBytes::Version2(0, 0, 1, 1).End().bytes;
  VPtrStream stream(bytes.data(), SInt32(bytes.size()));
  VPictParser parser(&stream, false);
  EXPECT_EQ(parser.FindOpcode(0x00FF), -1);  // not open
  EXPECT_EQ(parser.Open(), 0);
  EXPECT_EQ(parser.Open(), 202);
  parser.Close();
  EXPECT_FALSE(parser.IsOpen());
  EXPECT_EQ(parser.FindOpcode(0x0C00), -1);
  EXPECT_EQ(parser.Open(), 0);
  EXPECT_EQ(parser.FindOpcode(0x0C00), 14);
  parser.Close();
}

TEST_F(PictWalkTest, EveryKindHasItsParser) {
  const SInt32 kinds[] = {1, 2, 3, 4, 5, 100, 101, 102, 103, 104, 105, 106};
  VPtrStream stream("", 0);
  for (SInt32 kind : kinds) {
    SCOPED_TRACE(kind);
    std::unique_ptr<VImageParser> parser(NewImageParser(kind, &stream, false));
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(parser->ReadPictData(), nullptr);
    EXPECT_EQ(parser->ReadEmfData(), nullptr);
    EXPECT_EQ(parser->GetImageCount(), 0);
    const bool isPict = kind == 1 || kind == 105;
    EXPECT_EQ(dynamic_cast<VPictParser*>(parser.get()) != nullptr, isPict);
    if (!isPict) {
      EXPECT_EQ(parser->Open(), -2);
    }
  }
  EXPECT_EQ(NewImageParser(7, &stream, false), nullptr);
  EXPECT_EQ(NewImageParser(0, &stream, false), nullptr);
  VJpegParser jpeg(&stream, false);
  EXPECT_EQ(jpeg.Open(), -2);
}

// ---------------------------------------------------------------- correction

using ComponentSizeTest = FrameworkTest;

// The picture's bytes after the correction before drawing.
std::vector<UInt8> AfterClampBeforeDrawing(const PictBytes& p) {
  Handle h = p.ToHandle();
  ClampPictComponentSize(h);
  std::vector<UInt8> out(*h, *h + GetHandleSize(h));
  DisposeHandle(h);
  return out;
}

TEST_F(ComponentSizeTest, BeforeDrawingOnlyThePixelMapAfterTheClipIsCorrected) {
  struct Case {
    const char* name;
    PictBytes picture;
    SInt16 expected;  // the first pixel map's component size afterwards
  };
  auto v2 = [] { return PictBytes::Version2(0, 0, 3, 4); };
  PictBytes hugeSecondRegion = v2();
  hugeSecondRegion.ClipRegion().Word(0x0001).Word(0xFFFE).Rect(0, 0, 1, 1).DirectBits(3, 4, 16);
  const Case cases[] = {
      {"clip then 16", v2().ClipRegion().DirectBits(3, 4, 16).End(), 8},
      {"clip then 8", v2().ClipRegion().DirectBits(3, 4, 8).End(), 8},
      {"clip then 12 (bigger region)", v2().ClipRegion(30).DirectBits(3, 4, 12).End(), 8},
      {"two clips then 16", v2().ClipRegion().ClipRegion(14).DirectBits(3, 4, 16).End(), 8},
      {"no clip", v2().DirectBits(3, 4, 16).End(), 16},
      {"comment between", v2().ClipRegion().LongComment(1, 2).DirectBits(3, 4, 16).End(), 16},
      {"second region past the end", hugeSecondRegion.End(), 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<UInt8> after = AfterClampBeforeDrawing(c.picture);
    EXPECT_EQ(SInt16(platform::ReadBE16(after.data() + c.picture.ComponentSizeOffset(0))),
              c.expected);
    std::vector<UInt8> expected = c.picture.bytes;
    platform::WriteBE16(expected.data() + c.picture.ComponentSizeOffset(0), UInt16(c.expected));
    EXPECT_EQ(after, expected);  // nothing else moves
  }
}

TEST_F(ComponentSizeTest, RegionSizesThatPointPastThePictureReadNothing) {
  // A first region whose size word sends the examined opcode beyond the
  // handle: the offsets are checked before they are read (the sanitizer
  // would see a read past the block).
  PictBytes p = PictBytes::Version2(0, 0, 3, 4);
  p.Word(0x0001).Word(0xFFF0).Rect(0, 0, 1, 1).Fill(60).End();
  ASSERT_GT(p.bytes.size(), 100u);
  const std::vector<UInt8> after = AfterClampBeforeDrawing(p);
  EXPECT_EQ(after, p.bytes);
  // A DirectBitsRect whose component size would lie past the end.
  PictBytes cut = PictBytes::Version2(0, 0, 3, 4);
  cut.ClipRegion().Fill(50).Word(0x009A).Fill(20);
  EXPECT_EQ(AfterClampBeforeDrawing(cut), cut.bytes);
  // A picture of 100 bytes or less is left alone, whatever it holds.
  PictBytes small = PictBytes::Version2(0, 0, 3, 4);
  small.ClipRegion().Word(0x009A).Fill(36).Word(16).Fill(2);
  ASSERT_EQ(small.bytes.size(), 94u);
  EXPECT_EQ(AfterClampBeforeDrawing(small), small.bytes);
  ClampPictComponentSize(nullptr);
}

TEST_F(ComponentSizeTest, AVersion1PictureIsNeverChanged) {
  PictBytes p = PictBytes::Version1(3, 4);
  p.Fill(120, 0x01);  // words 0x0101 everywhere a version 2 test would look
  EXPECT_EQ(AfterClampBeforeDrawing(p), p.bytes);
  Handle h = p.ToHandle();
  EXPECT_FALSE(ClampPictComponentSizes(h));
  DisposeHandle(h);
}

TEST_F(ComponentSizeTest, ForTheScrapEveryDirectPixelMapTheWalkReachesIsCorrected) {
  struct Case {
    const char* name;
    PictBytes picture;
    bool changed;
    std::vector<SInt16> sizes;  // each pixel map's component size afterwards
  };
  auto v2 = [] { return PictBytes::Version2(0, 0, 3, 4); };
  const Case cases[] = {
      {"two of 16",
       v2().ClipRegion().DirectBits(3, 4, 16).DirectBits(2, 70, 16).End(),
       true,
       {8, 8}},
      {"16 and 8",
       v2().DirectBits(3, 4, 8).LongComment(100, 20).DirectBits(3, 4, 16).End(),
       true,
       {8, 8}},
      {"all 8", v2().DirectBits(3, 4, 8).DirectBits(3, 4, 8).End(), false, {8, 8}},
      {"a BitsRect before them", v2().BitsRect(2, 2).DirectBits(3, 4, 16).End(), false, {16}},
      {"rect, then region, then rect",
       v2().DirectBits(3, 4, 16).DirectBits(3, 4, 16, 4, true).DirectBits(3, 4, 16).End(),
       true,
       {8, 8, 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Handle h = c.picture.ToHandle();
    EXPECT_EQ(ClampPictComponentSizes(h), c.changed);
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      EXPECT_EQ(SInt16(platform::ReadBE16(*h + c.picture.ComponentSizeOffset(i))), c.sizes[i])
          << "pixel map " << i;
    }
    EXPECT_EQ(HGetState(h) & kHandleLockedMask, 0);  // the handle's state is put back
    // The byte form patches the same bytes.
    std::vector<UInt8> bytes = c.picture.bytes;
    EXPECT_EQ(ClampPictComponentSizes(bytes.data(), SInt32(bytes.size())), c.changed);
    EXPECT_EQ(0, std::memcmp(bytes.data(), *h, bytes.size()));
    DisposeHandle(h);
  }
  EXPECT_FALSE(ClampPictComponentSizes(Handle(nullptr)));
  EXPECT_FALSE(ClampPictComponentSizes(nullptr, 0));
}

}  // namespace
