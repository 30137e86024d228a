/*
 * Checks the conversion between regions and their byte form in both directions. Encoder output is
 * compared with words written out by hand, and shapes are encoded, decoded and compared as
 * regions, so an error shared by both directions would still show against the fixed words. Damaged
 * data goes to the decoder alone, and the size limit and the end mark's value are tried on the
 * encoder. Small helpers build regions from rectangles and bytes from words.
 */
#include "platform/draw/RegionBytes.h"

#include <gtest/gtest.h>

namespace {

using platform::draw::RegionFromBytes;
using platform::draw::RegionToBytes;

// Holds a new region for one scope and disposes of it when the scope ends, also when a failed
// ASSERT returns early. The conversion lets it stand wherever a RgnHandle is expected.
struct RegionOwner {
  RgnHandle r = NewRgn();
  ~RegionOwner() { DisposeRgn(r); }
  operator RgnHandle() const { return r; }
};

// rgn is both a source and the destination of the union, which works because UnionRgn builds its
// result in spare storage before swapping it in. Overlapping or touching rectangles merge, so the
// order of the calls does not change the region.
void AddRect(RgnHandle rgn, SInt16 l, SInt16 t, SInt16 r, SInt16 b) {
  RegionOwner piece;
  SetRectRgn(piece, l, t, r, b);
  UnionRgn(rgn, piece, rgn);
}

// Writes the high byte first whatever the host's byte order. Negative values go out in two's
// complement: -5 becomes 0xFF 0xFB.
std::vector<UInt8> Words(std::initializer_list<int> words) {
  std::vector<UInt8> out;
  for (int w : words) {
    out.push_back(UInt8(UInt16(w) >> 8));
    out.push_back(UInt8(w));
  }
  return out;
}

// Takes the bytes by value, so the caller's vector stays intact. The high byte is set to zero,
// which limits the size to 255.
std::vector<UInt8> WithSizeWord(std::vector<UInt8> bytes, UInt8 size) {
  bytes[0] = 0;
  bytes[1] = size;
  return bytes;
}

TEST(RegionBytesTest, AnLShapeHasItsInversionPointsRowByRow) {
  RegionOwner rgn;
  AddRect(rgn, 0, 0, 10, 10);
  AddRect(rgn, 0, 10, 5, 20);
  std::vector<UInt8> bytes;
  ASSERT_EQ(RegionToBytes(rgn, &bytes), noErr);
  // Eighteen words make the 36 bytes. At row 10 the edges go from {0, 10} to {0, 5}: 0 is in both
  // lists and drops out, leaving 5 and 10 as the points.
  EXPECT_EQ(bytes, Words({36, 0, 0, 20, 10,             //
                          0, 0, 10, 0x7FFF,             // both edges on
                          10, 5, 10, 0x7FFF,            // right edge moves in
                          20, 0, 5, 0x7FFF, 0x7FFF}));  // all off, end
}

TEST(RegionBytesTest, EmptyAndRectangularRegionsAreTheHeaderAlone) {
  RegionOwner rgn;
  std::vector<UInt8> bytes;
  ASSERT_EQ(RegionToBytes(rgn, &bytes), noErr);
  EXPECT_EQ(bytes, Words({10, 0, 0, 0, 0}));
  SetRectRgn(rgn, -5, 3, 7, 9);
  ASSERT_EQ(RegionToBytes(rgn, &bytes), noErr);
  EXPECT_EQ(bytes, Words({10, 3, -5, 9, 7}));
  // A whole-space clip is a rectangle too, so 32767 needs no mark there.
  SetRectRgn(rgn, -32768, -32768, 32767, 32767);
  ASSERT_EQ(RegionToBytes(rgn, &bytes), noErr);
  RegionOwner back;
  ASSERT_EQ(RegionFromBytes(bytes.data(), bytes.size(), back), noErr);
  EXPECT_TRUE(EqualRgn(back, rgn));
}

// The gap case needs a row at y 2 that turns 0 and 4 off before row 5 starts; the decoder reads it
// as a band without spans, which SetRegionBands drops. In the staircase neighbouring rows share an
// edge: from {0, 1} to {1, 2} only 0 and 2 are written. The far corner stops at 32766, one short
// of the end mark.
TEST(RegionBytesTest, ShapesRoundTrip) {
  struct Case {
    const char* name;
    std::vector<Rect> rects;  // top, left, bottom, right
  };
  const Case cases[] = {
      {"donut", {{0, 0, 3, 9}, {3, 0, 6, 3}, {3, 6, 6, 9}, {6, 0, 9, 9}}},
      {"bands with a gap between", {{0, 0, 2, 4}, {5, 2, 8, 6}}},
      {"negative and far corners", {{-32768, -32768, -32000, -100}, {30000, 200, 32766, 32766}}},
      {"staircase", {{0, 0, 1, 1}, {1, 1, 2, 2}, {2, 2, 3, 3}, {3, 3, 4, 4}}},
      {"two spans per row", {{0, 0, 5, 2}, {0, 4, 5, 6}, {2, 1, 3, 5}}},
  };
  for (const Case& c : cases) {
    RegionOwner rgn, back;
    for (const Rect& r : c.rects) AddRect(rgn, r.left, r.top, r.right, r.bottom);
    std::vector<UInt8> bytes;
    ASSERT_EQ(RegionToBytes(rgn, &bytes), noErr) << c.name;
    ASSERT_EQ(RegionFromBytes(bytes.data(), bytes.size(), back), noErr) << c.name;
    EXPECT_TRUE(EqualRgn(back, rgn)) << c.name;
    // Bytes past the size word are not the region's and are not read.
    bytes.insert(bytes.end(), {0x12, 0x34});
    ASSERT_EQ(RegionFromBytes(bytes.data(), bytes.size(), back), noErr) << c.name;
    EXPECT_TRUE(EqualRgn(back, rgn)) << c.name;
  }
}

TEST(RegionBytesTest, DamagedBytesAreRefusedAndLeaveTheRegionAlone) {
  const std::vector<UInt8> good =
      Words({36, 0, 0, 20, 10, 0, 0, 10, 0x7FFF, 10, 5, 10, 0x7FFF, 20, 0, 5, 0x7FFF, 0x7FFF});
  struct Case {
    const char* name;
    std::vector<UInt8> bytes;
    size_t length;  // 0: the bytes' own length
  };
  // Cases about rows and points carry a size word that fits their data, so the scan refuses them
  // and not the length check: the odd count of points is 12 words and says 24. In the last case
  // the size says 34 of 36 bytes, so reading the final mark would pass the size and fails.
  const Case cases[] = {
      {"size past the data", good, 30},
      {"size below the header", Words({8, 0, 0, 1, 1}), 0},
      {"shorter than a header", Words({10, 0, 0}), 0},
      {"odd size", Words({11, 0, 0, 1, 1, 0}), 0},
      {"points out of order", Words({28, 0, 0, 2, 10, 0, 10, 0, 0x7FFF, 2, 0, 10, 0x7FFF, 0x7FFF}),
       0},
      {"rows out of order", Words({28, 0, 0, 2, 10, 2, 0, 10, 0x7FFF, 0, 0, 10, 0x7FFF, 0x7FFF}),
       0},
      {"odd count of points", Words({24, 0, 0, 2, 10, 0, 0, 0x7FFF, 2, 0, 0x7FFF, 0x7FFF}), 0},
      {"missing end mark", Words({26, 0, 0, 2, 10, 0, 0, 10, 0x7FFF, 2, 0, 10, 0x7FFF}), 0},
      {"row mark missing before the size ends", Words({22, 0, 0, 2, 10, 0, 0, 10, 20, 30, 40}), 0},
      {"rows left on at the end", Words({20, 0, 0, 2, 10, 0, 0, 10, 0x7FFF, 0x7FFF}), 0},
      {"size word ends before the final mark", WithSizeWord(good, 34), 0},
  };
  for (const Case& c : cases) {
    const std::vector<UInt8>& bytes = c.bytes;
    RegionOwner rgn;
    // A recognisable rectangle, to show that a refusal changes nothing: the decoder collects its
    // bands aside and sets rgn only after the last check.
    SetRectRgn(rgn, 1, 2, 3, 4);
    const size_t length = c.length ? c.length : bytes.size();
    EXPECT_EQ(RegionFromBytes(bytes.data(), length, rgn), paramErr) << c.name;
    Rect box;
    GetRegionBounds(rgn, &box);
    EXPECT_TRUE(box.left == 1 && box.top == 2 && box.right == 3 && box.bottom == 4) << c.name;
  }
}

TEST(RegionBytesTest, TheEncoderRefusesWhatTheSizeWordCannotHold) {
  // One-pixel dots whose columns alternate row by row, so every edge
  // changes on every row: 64 rows of 256 points pass 32,767 bytes.
  RegionOwner rgn;
  std::vector<platform::RegionBand> bands;
  for (int y = 0; y < 64; ++y) {
    platform::RegionBand band{y, y + 1, {}};
    // Even rows have dots at 0, 4, 8 and so on, odd rows at 2, 6, 10: 64 dots or 128 edges each,
    // none shared with the row above. The first row takes 260 bytes and the 63 others 516 each,
    // which with the header makes 32,778, past the limit even before the closing row.
    for (int x = (y & 1) * 2; x < 256; x += 4) band.spans.emplace_back(x, x + 1);
    bands.push_back(std::move(band));
  }
  platform::SetRegionBands(rgn, std::move(bands));
  // Starts with content, so that the empty vector below proves the encoder cleared it.
  std::vector<UInt8> bytes{1, 2, 3};
  EXPECT_EQ(RegionToBytes(rgn, &bytes), rgnTooBigErr);
  EXPECT_TRUE(bytes.empty());

  // Half as many rows fits: the limit is the size word's, not a guess.
  RegionOwner half, top;
  SetRectRgn(top, 0, 0, 256, 32);
  SectRgn(rgn, top, half);
  // Here 10 + 260 + 31 * 516 + 260 + 2 gives 16,528 bytes, closing row and final mark included.
  ASSERT_EQ(RegionToBytes(half, &bytes), noErr);
  EXPECT_LE(bytes.size(), platform::draw::kMaxRegionBytes);
}

TEST(RegionBytesTest, AnEdgeAtTheEndMarkCannotBeWritten) {
  RegionOwner rgn;
  AddRect(rgn, 0, 0, 10, 10);
  // The second rectangle makes the region non-rectangular, and its right edge is 32767. As a lone
  // rectangle it would be written as a header, without marks.
  AddRect(rgn, 20, 5, 32767, 12);
  std::vector<UInt8> bytes;
  EXPECT_EQ(RegionToBytes(rgn, &bytes), paramErr);
  EXPECT_TRUE(bytes.empty());
}

}  // namespace
