/*
 * Round-trips a small image through EncodePng and DecodePng, then checks which inputs they refuse.
 * Both tests build their pixels with Gradient, so results can be compared byte for byte, and the
 * size limits are tried on a PNG encoded in the same test.
 */
#include "platform/draw/PngImages.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform::draw {
namespace {

// The channels step by 9 a column, 17 a row and 5 along both, so swapped channels or axes would
// show: pixel (2, 1) is 18, 17, 15.
RGBImage Gradient(SInt32 width, SInt32 height) {
  RGBImage image{width, height, {}};
  for (SInt32 y = 0; y < height; ++y)
    for (SInt32 x = 0; x < width; ++x)
      image.rgb.insert(image.rgb.end(), {UInt8(x * 9), UInt8(y * 17), UInt8((x + y) * 5)});
  return image;
}

TEST(PngImagesTest, PixelsComeBackExactlyAndEqualPixelsGiveEqualFiles) {
  const RGBImage image = Gradient(13, 7);
  std::vector<UInt8> first, second;
  ASSERT_EQ(EncodePng(image, &first), noErr);
  ASSERT_EQ(EncodePng(image, &second), noErr);
  // Snapshots and goldens are compared by their files in review tools: no
  // time chunk or other varying bytes.
  EXPECT_EQ(first, second);
  RGBImage back;
  ASSERT_EQ(DecodePng(first.data(), SInt64(first.size()), 100, 100, &back), noErr);
  EXPECT_EQ(back.width, 13);
  EXPECT_EQ(back.height, 7);
  EXPECT_EQ(back.rgb, image.rgb);
}

TEST(PngImagesTest, DamagedTooLargeAndEmptyImagesAreRefused) {
  std::vector<UInt8> png;
  ASSERT_EQ(EncodePng(Gradient(20, 10), &png), noErr);
  RGBImage out;
  struct Case {
    const char* what;
    std::vector<UInt8> data;
    // The PNG is 20 by 10, so 19 and 9 each fall one short while the other limit leaves ample
    // room.
    SInt32 maxWidth, maxHeight;
  } cases[] = {
      {"cut short", std::vector<UInt8>(png.begin(), png.begin() + SInt64(png.size()) / 2), 100,
       100},
      {"not a PNG", std::vector<UInt8>(40, 0x42), 100, 100},
      {"wider than allowed", png, 19, 100},
      {"taller than allowed", png, 100, 9},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DecodePng(c.data.data(), SInt64(c.data.size()), c.maxWidth, c.maxHeight, &out),
              paramErr)
        << c.what;
  EXPECT_EQ(DecodePng(png.data(), SInt64(png.size()), 20, 10, &out), noErr) << "at the limits";
  std::vector<UInt8> ignored;
  EXPECT_EQ(EncodePng(RGBImage{0, 5, {}}, &ignored), paramErr);
  // 2 by 2 pixels take 12 bytes; 11 is one too few.
  EXPECT_EQ(EncodePng(RGBImage{2, 2, std::vector<UInt8>(11)}, &ignored), paramErr)
      << "pixels short of the size";
}

}  // namespace
}  // namespace platform::draw
