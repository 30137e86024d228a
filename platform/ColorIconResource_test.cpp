/*
 * Builds icon resources in memory and checks the three steps a caller takes with them: read the
 * layout, expand or copy the pixels, list the colour table. The later steps take their offsets
 * from the layout, so each test reads that first and goes on only when it answers noErr. Sound
 * icons have their offsets and bytes compared with figures worked out by hand, while damaged ones
 * must be refused with the caller's layout untouched.
 */
#include "platform/ColorIconResource.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ColorIconTestSupport.h"

namespace platform {
namespace {

// The parts follow the 82-byte header: 4 mask bytes, 4 image bytes at 86, the table at 90 (8 bytes
// plus two entries of 8, so 24), then the pixels at 114. The loaded row is the width 7 rounded up
// to 8, and two rows make 16 bytes.
TEST(ColorIconResourceTest, OneBitImageIsExpandedToAByteAPixelOnEvenRows) {
  const std::vector<UInt8> data = test::BuildColorIconResource(test::OneBitSevenWideIcon());
  ColorIconLayout l;
  ASSERT_EQ(ReadColorIconLayout(data.data(), SInt64(data.size()), &l), noErr);
  EXPECT_EQ(l.Width(), 7);
  EXPECT_EQ(l.loadedPixelSize, 8);
  EXPECT_EQ(l.loadedRowBytes, 8);
  EXPECT_EQ(l.loadedPixelLength, 16);
  EXPECT_EQ(l.maskLength, 4);
  EXPECT_EQ(l.imageOffset, 86);
  EXPECT_EQ(l.tableEntries, 2);
  EXPECT_EQ(l.pixelOffset, 90 + 24);
  // The filler is neither 0 nor 1, so a byte the expansion fails to write shows in the comparison.
  std::vector<UInt8> pixels(size_t(l.loadedPixelLength), 0xEE);
  LoadColorIconPixels(data.data(), l, pixels.data());
  // 0xAB = 1010 1011 and 0x67 = 0110 0111: the eighth byte is the row's
  // eighth bit, past the width.
  EXPECT_EQ(pixels, (std::vector<UInt8>{1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 1, 0, 0, 1, 1, 1}));
  const std::vector<ColorIconEntry> entries = ColorIconTableEntries(data.data(), l);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].rgb.red, 0xFFFF);
  EXPECT_EQ(entries[1].value, 1);
  EXPECT_EQ(entries[1].rgb.blue, 0);
}

TEST(ColorIconResourceTest, DeeperImagesAreCopiedAsTheyAre) {
  test::ColorIconSpec s;
  s.width = 3;
  s.height = 2;
  s.pixelSize = 8;
  s.rowBytes = 4;
  s.bitsRowBytes = 2;
  s.mask.assign(4, 0xE0);
  s.image.assign(4, 0);
  s.colors = {{0xFFFF, 0, 0}, {0, 0xFFFF, 0}, {0, 0, 0xFFFF}};
  // The 9 ending each row lies past the width of 3, so the comparison also proves that row padding
  // is copied.
  s.pixels = {0, 1, 2, 9, 2, 1, 0, 9};
  const std::vector<UInt8> data = test::BuildColorIconResource(s);
  ColorIconLayout l;
  ASSERT_EQ(ReadColorIconLayout(data.data(), SInt64(data.size()), &l), noErr);
  EXPECT_EQ(l.loadedRowBytes, 4);
  std::vector<UInt8> pixels(size_t(l.loadedPixelLength));
  LoadColorIconPixels(data.data(), l, pixels.data());
  EXPECT_EQ(pixels, s.pixels);
}

// Every count comes from the resource: each damaged one is refused before
// anything is copied, and nothing past the data is read (the sanitizer
// sees a read past the copied vector).
TEST(ColorIconResourceTest, DamagedCountsAreRefusedBeforeAnyCopy) {
  const std::vector<UInt8> good = test::BuildColorIconResource(test::OneBitSevenWideIcon());
  // The offsets written are fields of the header: 12 is the right edge of the colour image's
  // bounds and 60 the bottom of the mask's. A width of 17 just exceeds the 16 bits a 2-byte row
  // holds, 0xBFFF leaves 0x3FFF once the flag bits are masked off, one above the limit, and a
  // stored count of 0xFFFE is -2, giving -1 entries.
  struct Case {
    const char* what;
    std::function<void(std::vector<UInt8>&)> damage;
  } cases[] = {
      {"shorter than the header", [](std::vector<UInt8>& d) { d.resize(81); }},
      {"pixel data cut short", [](std::vector<UInt8>& d) { d.pop_back(); }},
      {"pixel size 3", [](std::vector<UInt8>& d) { WriteBE16(&d[32], 3); }},
      {"pixel size 0", [](std::vector<UInt8>& d) { WriteBE16(&d[32], 0); }},
      {"reversed bounds", [](std::vector<UInt8>& d) { WriteBE16(&d[12], 0xFFF9); }},
      {"rows too short for the width", [](std::vector<UInt8>& d) { WriteBE16(&d[12], 17); }},
      {"rows past the row limit", [](std::vector<UInt8>& d) { WriteBE16(&d[4], 0xBFFF); }},
      {"mask taller than the data", [](std::vector<UInt8>& d) { WriteBE16(&d[60], 0x7FFF); }},
      {"image rows longer than the data", [](std::vector<UInt8>& d) { WriteBE16(&d[68], 0x3FFE); }},
      {"colour table count past the data",
       [](std::vector<UInt8>& d) { WriteBE16(&d[90 + 6], 0x7FFF); }},
      {"negative colour table count", [](std::vector<UInt8>& d) { WriteBE16(&d[90 + 6], 0xFFFE); }},
      {"height past the data", [](std::vector<UInt8>& d) { WriteBE16(&d[10], 0x7FFF); }},
  };
  for (const Case& c : cases) {
    std::vector<UInt8> data = good;
    c.damage(data);
    // An exact-size copy, so any read past it is seen.
    std::vector<UInt8> exact(data.begin(), data.end());
    ColorIconLayout l;
    // A marker value: the reader may fill the caller's layout only on success, so it must survive
    // a refusal.
    l.tableEntries = 12345;
    EXPECT_EQ(ReadColorIconLayout(exact.data(), SInt64(exact.size()), &l), paramErr) << c.what;
    EXPECT_EQ(l.tableEntries, 12345) << c.what << ": the layout was written";
  }
  // An empty table (count minus one of -1) and an empty icon are sound.
  test::ColorIconSpec empty;
  // With no rows and no colours the resource is just the header and the 8-byte table head, 90
  // bytes, and the pixel data starts exactly at its end.
  empty.pixelSize = 8;
  const std::vector<UInt8> data = test::BuildColorIconResource(empty);
  ColorIconLayout l;
  ASSERT_EQ(ReadColorIconLayout(data.data(), SInt64(data.size()), &l), noErr);
  EXPECT_EQ(l.tableEntries, 0);
  EXPECT_EQ(l.loadedPixelLength, 0);
}

}  // namespace
}  // namespace platform
