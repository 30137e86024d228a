// The GIF writer of indexed pixels, read back by giflib's own reader
// (DGifSlurp): the version, the screen's flags byte, the table as written,
// the graphic control extension and its transparent index, and every pixel.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/draw/GifReadingForTests.h"
#include "platform/draw/ImageCodecs.h"
#include "platform/draw/StandardColors.h"

namespace {

using platform::draw::EncodeIndexedGif;
using platform::draw::IndexedGifPixels;
using platform::draw::kNoGifTransparency;

using platform::test::SlurpedGif;

SlurpedGif Slurp(const std::vector<UInt8>& bytes) {
  return platform::test::SlurpGif(bytes.data(), bytes.size());
}

// The transparent index of the first image's graphic control extension; -1
// without one.
int TransparentIndex(const GifFileType& gif) {
  GraphicsControlBlock control;
  // The image count is checked first, because the extension is looked up on image 0.
  if (gif.ImageCount < 1 ||
      DGifSavedExtensionToGCB(const_cast<GifFileType*>(&gif), 0, &control) != GIF_OK)
    return -1;
  // giflib also reports -1 here when a control block is present but its transparency flag is off.
  return control.TransparentColor;
}

constexpr RGBColor kGifWhite{0xFFFF, 0xFFFF, 0xFFFF};
constexpr RGBColor kGifBlack{0, 0, 0};
constexpr RGBColor kGifRed{0xFFFF, 0, 0};
constexpr RGBColor kGifGreen{0, 0xFFFF, 0};
constexpr RGBColor kGifBlue{0, 0, 0xFFFF};
// One step below white in the high byte of blue. The writer's test for white is exact, so this
// entry must not be taken for it.
constexpr RGBColor kGifAlmostWhite{0xFFFF, 0xFFFF, 0xFEFF};

// One picture for the writer together with what the file read back must hold.
struct GifWriterCase {
  const char* name;
  std::vector<RGBColor> table;
  SInt32 width;
  SInt32 height;
  SInt64 rowBytes;
  std::vector<UInt8> pixels;  // rowBytes a row
  // Negative asks for no transparency. Otherwise it is only a fallback: the writer prefers the
  // top-left pixel's entry if that is white, then the first white entry, and keeps this index when
  // the table has no white.
  SInt32 transparentFrom;
  const char* version;
  int transparent;     // -1: no graphic control extension
  // The colour count rounded up to a power of two, so five colours are written as eight.
  int writtenColours;  // the table's written size
  // 0x80 marks a global table, bits 4 to 6 hold the colour resolution and the low three bits the
  // table's bit count less one. For four colours that is 0x80 + 0x20 + 1 = 0xA1; for 256 it is
  // 0x80 + 0x60 + 7 = 0xE7.
  UInt8 flags;         // the screen descriptor's flags byte
};

std::vector<RGBColor> StandardGifTable() {
  const ColorTable& table = platform::draw::StandardColorTable(8);
  std::vector<RGBColor> colours;
  for (int i = 0; i < 256; ++i) colours.push_back(table.ctTable[i].rgb);
  return colours;
}

TEST(IndexedGifWriterTest, VersionTableTransparencyAndPixelsReadBackThroughGiflib) {
  const std::vector<RGBColor> standard = StandardGifTable();
  ASSERT_EQ(standard[0].red, 0xFFFF) << "white first in the standard table";
  const std::vector<GifWriterCase> cases = {
      {"one white pixel of the standard table", standard, 1, 1, 1, {0}, 0, "89a", 0, 256, 0xE7},
      {"top-left white names its own index",
       {kGifBlack, kGifRed, kGifWhite, kGifWhite},
       2,
       2,
       2,
       {3, 1, 2, 0},
       0,
       "89a",
       3,
       4,
       0xA1},
      {"top-left not white: the first white entry",
       {kGifBlack, kGifRed, kGifGreen, kGifWhite},
       2,
       1,
       2,
       {1, 3},
       0,
       "89a",
       3,
       4,
       0xA1},
      {"no white anywhere names the start index",
       {kGifBlack, kGifRed, kGifGreen, kGifAlmostWhite},
       2,
       1,
       2,
       {3, 1},
       0,
       "89a",
       0,
       4,
       0xA1},
      {"no white and another start index",
       {kGifBlack, kGifRed, kGifGreen, kGifBlue},
       1,
       1,
       1,
       {1},
       2,
       "89a",
       2,
       4,
       0xA1},
      {"no transparency asked: GIF87a",
       standard,
       3,
       2,
       3,
       {0, 255, 35, 215, 0, 1},
       kNoGifTransparency,
       "87a",
       -1,
       256,
       0xE7},
      {"two colours: one bit",
       {kGifWhite, kGifBlack},
       3,
       1,
       3,
       {1, 0, 1},
       kNoGifTransparency,
       "87a",
       -1,
       2,
       0x80},
      {"three colours padded to four",
       {kGifRed, kGifGreen, kGifBlue},
       3,
       1,
       3,
       {2, 1, 0},
       0,
       "89a",
       0,
       4,
       0xA1},
      {"five colours: three bits",
       {kGifBlack, kGifRed, kGifGreen, kGifBlue, kGifWhite},
       5,
       1,
       5,
       {4, 3, 2, 1, 0},
       0,
       "89a",
       4,
       8,
       0xC2},
      {"rows padded in memory",
       {kGifBlack, kGifWhite},
       2,
       3,
       4,
       {1, 0, 9, 9, 0, 1, 9, 9, 1, 1, 9, 9},
       kNoGifTransparency,
       "87a",
       -1,
       2,
       0x80},
  };
  for (const GifWriterCase& c : cases) {
    SCOPED_TRACE(c.name);
    const IndexedGifPixels image{c.pixels.data(), c.rowBytes,     c.width,
                                 c.height,        c.table.data(), SInt32(c.table.size())};
    std::vector<UInt8> gif;
    ASSERT_EQ(EncodeIndexedGif(image, c.transparentFrom, &gif), noErr);
    // The signature takes 6 bytes and the screen descriptor 7, so this guards the fixed offsets
    // read below.
    ASSERT_GT(gif.size(), 13u);
    EXPECT_EQ(std::string(gif.begin(), gif.begin() + 6), std::string("GIF") + c.version);
    EXPECT_EQ(gif[10], c.flags);
    EXPECT_EQ(gif[11], 0) << "background index";
    // 0x3B is the GIF trailer, which shows that the stream was finished and closed.
    EXPECT_EQ(gif.back(), 0x3B);
    const SlurpedGif read = Slurp(gif);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->SWidth, c.width);
    EXPECT_EQ(read->SHeight, c.height);
    ASSERT_NE(read->SColorMap, nullptr);
    EXPECT_EQ(read->SColorMap->ColorCount, c.writtenColours);
    for (int i = 0; i < c.writtenColours; ++i) {
      // Entries added to reach a power of two are written black.
      const RGBColor expected = size_t(i) < c.table.size() ? c.table[size_t(i)] : kGifBlack;
      const GifColorType& got = read->SColorMap->Colors[i];
      EXPECT_EQ(got.Red, expected.red >> 8) << "entry " << i;
      EXPECT_EQ(got.Green, expected.green >> 8) << "entry " << i;
      EXPECT_EQ(got.Blue, expected.blue >> 8) << "entry " << i;
    }
    EXPECT_EQ(TransparentIndex(*read), c.transparent);
    ASSERT_EQ(read->ImageCount, 1);
    const SavedImage& frame = read->SavedImages[0];
    EXPECT_FALSE(frame.ImageDesc.Interlace);
    ASSERT_EQ(frame.ImageDesc.Width, c.width);
    ASSERT_EQ(frame.ImageDesc.Height, c.height);
    for (SInt32 y = 0; y < c.height; ++y) {
      for (SInt32 x = 0; x < c.width; ++x) {
        // giflib's raster is packed by width, while the source advances by rowBytes. In the padded
        // case, x = 1, y = 2 compares raster byte 5 with source byte 9; the filler 9s are never
        // compared.
        EXPECT_EQ(frame.RasterBits[y * c.width + x], c.pixels[size_t(y * c.rowBytes + x)])
            << x << "," << y;
      }
    }
  }
}

// Every 256 codes of a 12-bit table used up: the clear codes and the code
// widths giflib chooses still give back every pixel.
TEST(IndexedGifWriterTest, ANoisyPictureOfManyCodesReadsBackExactly) {
  const std::vector<RGBColor> standard = StandardGifTable();
  const SInt32 width = 300, height = 200;
  std::vector<UInt8> pixels(size_t(width * height));
  // A fixed seed gives the same noise on every run, so a failure can be repeated.
  UInt32 seed = 12345;
  for (UInt8& p : pixels) {
    seed = seed * 1103515245u + 12345u;
    // Takes the top byte, since the low bits of such a generator repeat after short periods. The
    // 32-bit product wraps, which is well defined for unsigned values.
    p = UInt8(seed >> 24);
  }
  const IndexedGifPixels image{pixels.data(), width, width, height, standard.data(), 256};
  std::vector<UInt8> gif;
  ASSERT_EQ(EncodeIndexedGif(image, 0, &gif), noErr);
  const SlurpedGif read = Slurp(gif);
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->ImageCount, 1);
  EXPECT_EQ(std::memcmp(read->SavedImages[0].RasterBits, pixels.data(), pixels.size()), 0);
}

TEST(IndexedGifWriterTest, RefusesWhatItCannotWrite) {
  const std::vector<RGBColor> standard = StandardGifTable();
  const std::vector<RGBColor> four = {kGifBlack, kGifRed, kGifGreen, kGifBlue};
  UInt8 pixels[4] = {0, 1, 2, 3};
  struct GifRefusal {
    const char* name;
    IndexedGifPixels image;
    SInt32 transparentFrom;
  };
  // Each case spoils one argument of an otherwise usable 2 by 2 picture or goes past one size
  // limit. The 40,000 by 1 picture has few pixels, so it is its side that gets refused. Four
  // colours are written as four entries, so 3 is the last valid transparent index and 4 is
  // refused.
  const GifRefusal refusals[] = {
      {"no pixels", {nullptr, 2, 2, 2, four.data(), 4}, 0},
      {"no table", {pixels, 2, 2, 2, nullptr, 4}, 0},
      {"an empty table", {pixels, 2, 2, 2, four.data(), 0}, 0},
      {"a table of 257 entries", {pixels, 2, 2, 2, standard.data(), 257}, 0},
      {"rows shorter than the width", {pixels, 1, 2, 2, four.data(), 4}, 0},
      {"no width", {pixels, 2, 0, 2, four.data(), 4}, 0},
      {"a side past a picture frame's", {pixels, 40000, 40000, 1, four.data(), 4}, 0},
      {"more pixels than the limit", {pixels, 10000, 10000, 10000, four.data(), 4}, 0},
      {"a transparent index past the written table", {pixels, 2, 2, 2, four.data(), 4}, 4},
  };
  for (const GifRefusal& r : refusals) {
    SCOPED_TRACE(r.name);
    // Filled beforehand, so the check for an empty vector proves that a refusal clears old output.
    std::vector<UInt8> gif = {1, 2, 3};
    EXPECT_EQ(EncodeIndexedGif(r.image, r.transparentFrom, &gif), paramErr);
    EXPECT_TRUE(gif.empty());
  }
}

}  // namespace
