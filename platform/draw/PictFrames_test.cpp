// Pictures of one pixel opcode: written, read back pixel for pixel, and
// damaged copies refused without reading outside their bytes.
#include "platform/draw/PictFrames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Endian.h"
#include "platform/Memory.h"

namespace platform {
namespace {

RGBImage Gradient(SInt32 width, SInt32 height) {
  RGBImage image{width, height, {}};
  for (SInt32 y = 0; y < height; ++y)
    for (SInt32 x = 0; x < width; ++x) {
      // Runs along the rows (green, blue) and literals (red).
      image.rgb.push_back(UInt8(x * 7 + y));
      image.rgb.push_back(UInt8(y));
      image.rgb.push_back(x < width / 2 ? 0x20 : 0xE0);
    }
  return image;
}

std::vector<UInt8> Bytes(Handle h) {
  const auto* p = reinterpret_cast<const UInt8*>(*h);
  return {p, p + GetHandleSize(h)};
}

std::vector<UInt8> Written(const RGBImage& image) {
  Handle h = nullptr;
  EXPECT_EQ(WritePixelPict(image, &h), noErr);
  if (h == nullptr) return {};
  std::vector<UInt8> bytes = Bytes(h);
  DisposeHandle(h);
  return bytes;
}

TEST(PictFramesTest, PixelsComeBackFromTheirPicture) {
  // One pixel (rows never packed), a row of 250 bytes (one-byte counts) and
  // wider rows (two-byte counts), odd sizes that need the padding byte.
  for (auto [w, h] : {std::pair{1, 1}, {3, 2}, {62, 3}, {63, 2}, {300, 5}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    const RGBImage image = Gradient(w, h);
    const std::vector<UInt8> pict = Written(image);
    ASSERT_GE(pict.size(), 14u);
    EXPECT_EQ(ReadBE16(pict.data()), UInt16(pict.size()));
    EXPECT_EQ(pict.size() % 2, 0u);
    EXPECT_EQ(ReadBE16(pict.data() + pict.size() - 2), 0x00FF);
    Rect frame;
    ASSERT_EQ(ReadPictFrame(pict.data(), SInt64(pict.size()), &frame), noErr);
    EXPECT_EQ(frame.top, 0);
    EXPECT_EQ(frame.left, 0);
    EXPECT_EQ(frame.bottom, h);
    EXPECT_EQ(frame.right, w);
    EXPECT_TRUE(LooksLikePict(pict.data(), SInt64(pict.size())));
    RGBImage back;
    ASSERT_EQ(ReadPixelPict(pict.data(), SInt64(pict.size()), &back), noErr);
    EXPECT_EQ(back.width, w);
    EXPECT_EQ(back.height, h);
    EXPECT_EQ(back.rgb, image.rgb);
  }
}

TEST(PictFramesTest, PackBitsRoundTripsAndRefusesShortOrLongData) {
  const std::vector<std::vector<UInt8>> rows = {
      {1}, {1, 1, 1}, {1, 2, 3, 4}, std::vector<UInt8>(300, 9), {5, 5, 6, 6, 6, 7}};
  for (const auto& row : rows) {
    std::vector<UInt8> packed;
    PackBitsRow(row.data(), SInt32(row.size()), &packed);
    std::vector<UInt8> back(row.size());
    EXPECT_TRUE(
        UnpackBitsRow(packed.data(), SInt32(packed.size()), back.data(), SInt32(back.size())));
    EXPECT_EQ(back, row);
    // One byte less than the row, or one more.
    std::vector<UInt8> wrong(row.size() + 1);
    EXPECT_FALSE(
        UnpackBitsRow(packed.data(), SInt32(packed.size()), wrong.data(), SInt32(wrong.size())));
    if (row.size() > 1) {
      EXPECT_FALSE(UnpackBitsRow(packed.data(), SInt32(packed.size()), wrong.data(),
                                 SInt32(row.size() - 1)));
    }
  }
  // A run header without its byte, a literal count past the data.
  const UInt8 cut[] = {0xFE};
  const UInt8 literal[] = {0x05, 1, 2};
  UInt8 row[8];
  EXPECT_FALSE(UnpackBitsRow(cut, 1, row, 3));
  EXPECT_FALSE(UnpackBitsRow(literal, 3, row, 6));
}

// 16-bit pixels pack by word: a run repeats a whole pixel, so two pixels
// that share a byte never merge into a run across a pixel boundary.
TEST(PictFramesTest, PackBitsByWordRepeatsWholePixels) {
  struct Case {
    const char* label;
    std::vector<UInt8> row;
    std::vector<UInt8> packed;
  };
  const Case cases[] = {
      {"a run of one pixel", {0x12, 0x34, 0x12, 0x34, 0x12, 0x34}, {0xFE, 0x12, 0x34}},
      {"bytes alike, pixels not",
       {0x11, 0x11, 0x11, 0x22, 0x22, 0x22},
       {0x02, 0x11, 0x11, 0x11, 0x22, 0x22, 0x22}},
      {"a run after a literal", {0, 1, 7, 7, 7, 7, 7, 7}, {0x00, 0, 1, 0xFE, 7, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<UInt8> packed;
    PackBitsRow(c.row.data(), SInt32(c.row.size()), &packed, 2);
    EXPECT_EQ(packed, c.packed);
    std::vector<UInt8> back(c.row.size());
    EXPECT_TRUE(
        UnpackBitsRow(packed.data(), SInt32(packed.size()), back.data(), SInt32(back.size()), 2));
    EXPECT_EQ(back, c.row);
    // A run of words that would pass the row's end is refused.
    EXPECT_FALSE(UnpackBitsRow(packed.data(), SInt32(packed.size()), back.data(),
                               SInt32(back.size() - 2), 2));
  }
}

TEST(PictFramesTest, SizesPastTheFormatAreRefused) {
  Handle h = reinterpret_cast<Handle>(1);
  RGBImage wide{kLargestPixelPictWidth + 1, 1, {}};
  wide.rgb.resize(size_t(wide.width) * 3);
  EXPECT_EQ(WritePixelPict(wide, &h), paramErr);
  EXPECT_EQ(h, nullptr);
  RGBImage empty;
  EXPECT_EQ(WritePixelPict(empty, &h), paramErr);
  RGBImage mismatched{2, 2, std::vector<UInt8>(5)};
  EXPECT_EQ(WritePixelPict(mismatched, &h), paramErr);
  EXPECT_FALSE(PixelPictSizeFits(1, kLargestPixelPictHeight + 1));
  EXPECT_TRUE(PixelPictSizeFits(kLargestPixelPictWidth, kLargestPixelPictHeight));
}

// Damaged copies of a good picture: every cut and a set of overwritten
// fields answer an error (never a read past the bytes: the sanitizer build
// runs this too).
TEST(PictFramesTest, DamagedPicturesAnswerAnError) {
  const std::vector<UInt8> good = Written(Gradient(70, 3));
  for (size_t cut = 0; cut + 2 < good.size(); ++cut) {
    std::vector<UInt8> part(good.begin(), good.begin() + SInt64(cut));
    RGBImage image;
    EXPECT_NE(ReadPixelPict(part.data(), SInt64(part.size()), &image), noErr) << cut;
  }
  // Offsets in the written picture: 0x009A is at 54, its row bytes at 60,
  // bounds at 62, pixel size at 88, the first row's count at 124.
  struct Damage {
    size_t at;
    std::vector<UInt8> bytes;
    OSErr want;
  };
  const Damage damages[] = {
      {6, {0x00, 0x00}, paramErr},                     // empty frame
      {10, {0x12, 0x34}, paramErr},                    // no version opcode
      {14, {0x00, 0x01, 0x00, 0x02}, paramErr},        // a clip shorter than its rectangle
      {14, {0x00, 0xA1, 0, 0, 0x7F, 0xFF}, paramErr},  // a comment past the data
      {14, {0x00, 0x90}, unimpErr},                    // an opcode this module does not play
      {60, {0x80, 0x10}, paramErr},                    // rows shorter than the pixels
      {66, {0x00, 0x00}, paramErr},                    // empty bounds
      {66, {0x7F, 0xFF}, paramErr},                    // more rows than the data has
      {88, {0x00, 0x10}, unimpErr},                    // 16-bit pixels
      {124, {0xFF, 0xFF}, paramErr},                   // a row count past the data
      {124, {0x00, 0x01}, paramErr},                   // a row count too short for the row
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.at);
    std::vector<UInt8> bad = good;
    std::copy(d.bytes.begin(), d.bytes.end(), bad.begin() + SInt64(d.at));
    RGBImage image;
    EXPECT_EQ(ReadPixelPict(bad.data(), SInt64(bad.size()), &image), d.want);
  }
}

}  // namespace
}  // namespace platform
