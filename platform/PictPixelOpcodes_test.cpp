// The pixel opcodes' reader on records built here: what it refuses before
// any pixel is allocated, and the rows of each stored form.
#include "platform/PictPixelOpcodes.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/Endian.h"

namespace pict_pixel_tests {

using platform::PictByteReader;
using platform::PictPixelForm;
using platform::PictPixelRecord;

void Word(std::vector<UInt8>* b, UInt16 v) {
  b->push_back(UInt8(v >> 8));
  b->push_back(UInt8(v));
}

// A DirectBitsRect record of 2 x 1 pixels at 32 bits, pack type 4, then its
// one row (three planes of two bytes as one literal run). Offsets: row
// bytes 4, bounds 6, pack type 16, pixel size 32, component count 34.
std::vector<UInt8> DirectRecord() {
  std::vector<UInt8> b = {0, 0, 0, 0xFF};
  for (UInt16 w : {0x8008, 0, 0, 1, 2, 0, 4, 0, 0, 0x48, 0, 0x48, 0, 16, 32, 3,
                   8,      0, 0, 0, 0, 0, 0, 0, 0, 1,    2, 0,    0, 1,  2,  0})
    Word(&b, w);
  for (UInt8 v : {7, 5, 0xFF, 0x10, 0, 0x20, 0, 0x30}) b.push_back(v);
  return b;
}

// A PackBitsRect record of 8 x 1 pixels at 8 bits with a table of two
// entries (its size word at 52), then its row: eight ones as one run.
std::vector<UInt8> IndexedRecord() {
  std::vector<UInt8> b;
  for (UInt16 w :
       {0x8008, 0, 0, 1, 8, 0, 0, 0, 0, 0x48, 0,      0x48,   0,      0, 8, 1, 8, 0, 0, 0, 0, 0,
        0,      0, 0, 0, 1, 0, 0, 0, 0, 1,    0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 1, 8, 0, 0, 1, 8, 0})
    Word(&b, w);
  for (UInt8 v : {2, 0xF9, 1}) b.push_back(v);
  return b;
}

TEST(PictPixelOpcodesTest, RecordsThePictureCannotHoldAreRefusedBeforeTheirRows) {
  struct Case {
    const char* name;
    bool indexed;
    size_t at;
    std::vector<UInt16> words;
    OSErr want;
  };
  const Case cases[] = {
      {"sound direct record", false, 0, {}, noErr},
      {"sound indexed record", true, 0, {}, noErr},
      {"row bytes past the limit", false, 4, {0xBFFF}, paramErr},
      {"row bytes short of the width", false, 4, {0x8004}, paramErr},
      {"empty bounds", false, 10, {0, 0}, paramErr},
      // 30,000 rows of at least three bytes each: far more than is left.
      {"more rows than bytes", false, 10, {30000}, paramErr},
      {"a pixel size of 24", false, 32, {24}, unimpErr},
      {"pack type 3 at 32 bits", false, 16, {3}, unimpErr},
      {"two packed planes", false, 34, {2}, unimpErr},
      {"a table of 301 entries", true, 52, {300}, paramErr},
      {"an indexed pixel size of 3", true, 28, {3}, unimpErr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<UInt8> b = c.indexed ? IndexedRecord() : DirectRecord();
    for (size_t i = 0; i < c.words.size(); ++i)
      platform::WriteBE16(b.data() + c.at + i * 2, c.words[i]);
    PictByteReader r(b.data(), SInt64(b.size()));
    PictPixelRecord rec;
    const PictPixelForm form = c.indexed ? PictPixelForm::kPackedBits : PictPixelForm::kDirectBits;
    ASSERT_EQ(platform::ReadPictPixelRecord(&r, form, false, &rec), c.want);
    if (c.want != noErr) continue;
    std::vector<UInt8> pixels(size_t(rec.PixelRowBytes()));
    ASSERT_EQ(platform::ReadPictPixelRows(&r, rec, pixels.data(), SInt64(pixels.size())), noErr);
    EXPECT_EQ(r.Left(), 0);
    if (c.indexed) {
      EXPECT_EQ(rec.table.size(), 2u);
      EXPECT_EQ(pixels, std::vector<UInt8>(8, 1));
    } else {
      EXPECT_EQ(pixels, (std::vector<UInt8>{0, 0xFF, 0, 0, 0, 0x10, 0x20, 0x30}));
    }
  }
}

TEST(PictPixelOpcodesTest, PackedRowsMustGiveTheirPixelsAndNoMore) {
  struct Case {
    const char* name;
    std::vector<UInt8> row;  // count byte and packed bytes of the direct record's row
    OSErr want;
  };
  const Case cases[] = {
      {"exactly six bytes", {2, 0xFB, 9}, noErr},
      {"five bytes", {2, 0xFC, 9}, paramErr},
      {"seven bytes", {2, 0xFA, 9}, paramErr},
      {"a literal cut short", {3, 5, 1, 2}, paramErr},
      {"a count past the data", {40, 0xFB, 9}, paramErr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<UInt8> b = DirectRecord();
    b.resize(b.size() - 8);
    b.insert(b.end(), c.row.begin(), c.row.end());
    PictByteReader r(b.data(), SInt64(b.size()));
    PictPixelRecord rec;
    ASSERT_EQ(platform::ReadPictPixelRecord(&r, PictPixelForm::kDirectBits, false, &rec), noErr);
    std::vector<UInt8> pixels(8);
    EXPECT_EQ(platform::ReadPictPixelRows(&r, rec, pixels.data(), 8), c.want);
  }
  // PackBits by words (16-bit pixels): a run repeats the whole word.
  const UInt8 words[] = {0xFE, 0x12, 0x34, 0x00, 0xAB, 0xCD};
  UInt8 out[8] = {};
  EXPECT_EQ(platform::UnpackPictBits(words, 6, out, 8, 2), 8);
  EXPECT_EQ(std::vector<UInt8>(out, out + 8),
            (std::vector<UInt8>{0x12, 0x34, 0x12, 0x34, 0x12, 0x34, 0xAB, 0xCD}));
  EXPECT_EQ(platform::UnpackPictBits(words, 6, out, 6, 2), -1) << "more than the room";
}

// Readers wanting red, green and blue alone get the rows of every 32-bit
// form without their x bytes, and are refused other pixels and cut rows as
// the full reader is.
TEST(PictPixelOpcodesTest, RowsAsRgbDropTheXByteOfEveryForm) {
  struct Case {
    const char* name;
    UInt16 packType;
    UInt16 components;
    std::vector<UInt8> row;   // the direct record's row as stored
    std::vector<UInt8> xrgb;  // what the full reader gives
  };
  const Case cases[] = {
      {"three packed planes",
       4,
       3,
       {7, 5, 0xFF, 0x10, 0, 0x20, 0, 0x30},
       {0, 0xFF, 0, 0, 0, 0x10, 0x20, 0x30}},
      {"four packed planes",
       4,
       4,
       {9, 7, 0xAA, 0xBB, 0xFF, 0x10, 0, 0x20, 0, 0x30},
       {0xAA, 0xFF, 0, 0, 0xBB, 0x10, 0x20, 0x30}},
      {"planes packed as runs",
       4,
       3,
       {6, 0xFF, 0x40, 0xFF, 0x50, 0xFF, 0x60},
       {0, 0x40, 0x50, 0x60, 0, 0x40, 0x50, 0x60}},
      {"rows as they are",
       1,
       3,
       {0xAA, 0xFF, 0, 0, 0xBB, 0x10, 0x20, 0x30},
       {0xAA, 0xFF, 0, 0, 0xBB, 0x10, 0x20, 0x30}},
      {"alpha dropped", 2, 3, {0xFF, 0, 0, 0x10, 0x20, 0x30}, {0, 0xFF, 0, 0, 0, 0x10, 0x20, 0x30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<UInt8> b = DirectRecord();
    platform::WriteBE16(b.data() + 16, c.packType);
    platform::WriteBE16(b.data() + 34, c.components);
    b.resize(b.size() - 8);
    b.insert(b.end(), c.row.begin(), c.row.end());
    for (const bool rgb : {false, true}) {
      PictByteReader r(b.data(), SInt64(b.size()));
      PictPixelRecord rec;
      ASSERT_EQ(platform::ReadPictPixelRecord(&r, PictPixelForm::kDirectBits, false, &rec), noErr);
      std::vector<UInt8> pixels(rgb ? 6 : 8);
      ASSERT_EQ(rgb ? platform::ReadPictPixelRowsAsRgb(&r, rec, pixels.data(), 6)
                    : platform::ReadPictPixelRows(&r, rec, pixels.data(), 8),
                noErr);
      EXPECT_EQ(r.Left(), 0);
      std::vector<UInt8> want = c.xrgb;
      if (rgb) want = {want[1], want[2], want[3], want[5], want[6], want[7]};
      EXPECT_EQ(pixels, want) << (rgb ? "red, green, blue" : "x, red, green, blue");
    }
    // A row cut short is refused by both.
    b.pop_back();
    PictByteReader r(b.data(), SInt64(b.size()));
    PictPixelRecord rec;
    if (platform::ReadPictPixelRecord(&r, PictPixelForm::kDirectBits, false, &rec) == noErr) {
      std::vector<UInt8> pixels(6);
      EXPECT_EQ(platform::ReadPictPixelRowsAsRgb(&r, rec, pixels.data(), 6), paramErr);
    }
  }
  // Rows of several pixels interleave every plane's byte in its place,
  // whole groups of pixels and the ones left over alike.
  for (const UInt16 width : {4, 7, 9}) {
    SCOPED_TRACE(width);
    std::vector<UInt8> b = DirectRecord();
    b.resize(b.size() - 8);
    platform::WriteBE16(b.data() + 4, UInt16(0x8000 | width * 4));
    for (const size_t right : {12, 56, 64}) platform::WriteBE16(b.data() + right, width);
    const size_t planeBytes = size_t(width) * 3;
    b.push_back(UInt8(planeBytes + 1));
    b.push_back(UInt8(planeBytes - 1));
    for (size_t i = 0; i < planeBytes; ++i) b.push_back(UInt8(i * 37 + 11));
    std::vector<UInt8> xrgb(size_t(width) * 4), rgb(planeBytes);
    for (const bool asRgb : {false, true}) {
      PictByteReader r(b.data(), SInt64(b.size()));
      PictPixelRecord rec;
      ASSERT_EQ(platform::ReadPictPixelRecord(&r, PictPixelForm::kDirectBits, false, &rec), noErr);
      ASSERT_EQ(asRgb ? platform::ReadPictPixelRowsAsRgb(&r, rec, rgb.data(), SInt64(rgb.size()))
                      : platform::ReadPictPixelRows(&r, rec, xrgb.data(), SInt64(xrgb.size())),
                noErr);
    }
    for (size_t x = 0; x < width; ++x)
      for (size_t c = 0; c < 3; ++c) {
        EXPECT_EQ(rgb[x * 3 + c], xrgb[x * 4 + 1 + c]) << "pixel " << x << ", component " << c;
        EXPECT_EQ(rgb[x * 3 + c], UInt8((c * width + x) * 37 + 11));
      }
  }
  // 16-bit pixels have no red, green and blue bytes to give.
  std::vector<UInt8> b = DirectRecord();
  platform::WriteBE16(b.data() + 4, 0x8004);
  platform::WriteBE16(b.data() + 16, 1);
  platform::WriteBE16(b.data() + 32, 16);
  platform::WriteBE16(b.data() + 36, 5);
  PictByteReader r(b.data(), SInt64(b.size()));
  PictPixelRecord rec;
  ASSERT_EQ(platform::ReadPictPixelRecord(&r, PictPixelForm::kDirectBits, false, &rec), noErr);
  std::vector<UInt8> pixels(6);
  EXPECT_EQ(platform::ReadPictPixelRowsAsRgb(&r, rec, pixels.data(), 6), unimpErr);
}

}  // namespace pict_pixel_tests
