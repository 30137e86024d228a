#include "engine/data/base/ByteSwap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/data/base/ByteSwapTestSupport.h"
#include "platform/Endian.h"
#include "platform/Files.h"

namespace {

void LoadShippedTemplates() { LoadShippedByteSwapTemplates(); }

TEST(ByteSwap, WordSwaps) {
  UInt8 b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  Swap16InPlace(b);
  Swap32InPlace(b + 4);
  const UInt8 once[8] = {2, 1, 3, 4, 8, 7, 6, 5};
  EXPECT_EQ(std::memcmp(b, once, 8), 0);
  UInt8 c[7] = {1, 2, 3, 4, 5, 6, 7};
  Swap16Array(c, 7);  // the odd last byte stays
  const UInt8 w16[7] = {2, 1, 4, 3, 6, 5, 7};
  EXPECT_EQ(std::memcmp(c, w16, 7), 0);
  UInt8 d[6] = {1, 2, 3, 4, 5, 6};
  Swap32Array(d, 6);
  const UInt8 w32[6] = {4, 3, 2, 1, 5, 6};
  EXPECT_EQ(std::memcmp(d, w32, 6), 0);
}

// Every shipped template converts a buffer to the foreign order and back to
// the same bytes, walks the size of its layout, and really swaps something.
TEST(ByteSwap, EveryShippedTemplateRoundTrips) {
  LoadShippedTemplates();
  struct Case {
    SInt16 number;
    SInt32 countOffset;  // -1: no count
    SInt32 countWidth;
    SInt32 count;
    SInt32 expectedLength;
  } cases[] = {
      {1, -1, 0, 0, 36},          {13, 0, 2, 2, 30 + 2 * 66}, {2, -1, 0, 0, 20},
      {4, 0, 2, 3, 6 + 3 * 20},   {31, -1, 0, 0, 16},         {38, -1, 0, 0, 112},
      {40, 32, 2, 5, 36 + 2 * 5}, {107, -1, 0, 0, 96},        {44, -1, 0, 0, 64},
      {45, -1, 0, 0, 326},        {46, 0, 2, 2, 42},          {47, -1, 0, 0, 32},
      {48, 0, 2, 3, 42 + 3 * 32}, {49, -1, 0, 0, 44},         {11, 0, 2, 2, 78 + 2 * 14},
      {15, 0, 2, 3, 6 + 3 * 270}, {16, -1, 0, 0, 44},         {17, -1, 0, 0, 18},
      {19, 0, 2, 2, 6 + 2 * 34},  {21, 0, 2, 4, 4 + 4 * 34},  {35, 0, 2, 2, 24 + 2 * 86},
      {37, 0, 2, 3, 12 + 3 * 6},  {43, 0, 2, 2, 2 + 2 * 114},
  };
  std::mt19937 rng(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    ASSERT_TRUE(HasByteSwapTemplate(c.number));
    std::vector<UInt8> original(c.expectedLength + 16);
    for (UInt8& b : original) b = UInt8(rng());
    if (c.countOffset >= 0) platform::WriteBE16(&original[c.countOffset], UInt16(c.count));
    SInt32 consumed = -1;
    std::vector<UInt8> buf = original;
    ASSERT_EQ(SwapByTemplate(c.number, buf.data(), 0, &consumed, SInt32(buf.size())), noErr);
    EXPECT_EQ(consumed, c.expectedLength);
    EXPECT_EQ(buf, original);  // flag 0 leaves the bytes alone
    ASSERT_EQ(SwapToFileOrder(c.number, buf.data(), 1, &consumed, SInt32(buf.size())), noErr);
    EXPECT_EQ(consumed, c.expectedLength);
    EXPECT_NE(buf, original);
    if (c.countOffset >= 0) {  // a foreign file holds its count reversed
      EXPECT_EQ(platform::ReadLE16(&buf[c.countOffset]), UInt16(c.count));
    }
    ASSERT_EQ(SwapByTemplate(c.number, buf.data(), -1, &consumed, SInt32(buf.size())), noErr);
    EXPECT_EQ(consumed, c.expectedLength);
    EXPECT_EQ(buf, original);
  }
}

TEST(ByteSwap, FieldsOfTheDataFileHeader) {
  LoadShippedTemplates();
  UInt8 h[64] = {};
  platform::WriteBE32(h, UInt32(-2));
  h[4] = 3;                        // state byte: never swapped
  platform::WriteBE16(h + 6, 12);  // state value
  platform::WriteBE32(h + 16, 17536);
  platform::WriteBE16(h + 22, 3);
  ASSERT_EQ(SwapToFileOrder(44, h, 1, nullptr, 64), noErr);
  EXPECT_EQ(platform::ReadLE32(h), UInt32(-2));
  EXPECT_EQ(h[4], 3);
  EXPECT_EQ(platform::ReadLE16(h + 6), 12);
  EXPECT_EQ(platform::ReadLE32(h + 16), 17536u);
  EXPECT_EQ(platform::ReadLE16(h + 22), 3);
}

// Texts and flag bytes stay as they are; numbers are reversed at their width.
TEST(ByteSwap, FieldsOfStructureResources) {
  LoadShippedTemplates();
  // 'PRQ7' 0 with one table: version byte at 4, signature at 10, web port at
  // 68, the table's structure id at 78 and its listed byte at 90.
  std::vector<UInt8> prefs(78 + 14, 0);
  platform::WriteBE16(&prefs[0], 1);
  prefs[4] = 15;
  platform::WriteBE16(&prefs[10], 4444);
  platform::WriteBE32(&prefs[44], 54000);
  platform::WriteBE16(&prefs[68], 8080);
  platform::WriteBE16(&prefs[78], 300);
  prefs[90] = 1;
  ASSERT_EQ(SwapToFileOrder(11, prefs.data(), 1, nullptr, SInt32(prefs.size())), noErr);
  EXPECT_EQ(platform::ReadLE16(&prefs[0]), 1);
  EXPECT_EQ(prefs[4], 15);
  EXPECT_EQ(platform::ReadLE16(&prefs[10]), 4444);
  EXPECT_EQ(platform::ReadLE32(&prefs[44]), 54000u);
  EXPECT_EQ(platform::ReadLE16(&prefs[68]), 8080);
  EXPECT_EQ(platform::ReadLE16(&prefs[78]), 300);
  EXPECT_EQ(prefs[90], 1);

  // 'MENQ' with one item: the text and flag bytes untouched, the icon and
  // the hidden word reversed.
  std::vector<UInt8> menu(24 + 86, 0);
  platform::WriteBE16(&menu[0], 1);
  menu[24] = 3;
  std::memcpy(&menu[25], "Add", 3);
  menu[24 + 64] = 0x81;
  platform::WriteBE16(&menu[24 + 66], 0x0102);
  platform::WriteBE16(&menu[24 + 76], 1);
  std::vector<UInt8> original = menu;
  ASSERT_EQ(SwapToFileOrder(35, menu.data(), 1, nullptr, SInt32(menu.size())), noErr);
  EXPECT_EQ(std::memcmp(&menu[24], &original[24], 64), 0);
  EXPECT_EQ(menu[24 + 64], 0x81);
  EXPECT_EQ(platform::ReadLE16(&menu[24 + 66]), 0x0102);
  EXPECT_EQ(platform::ReadLE16(&menu[24 + 76]), 1);
}

TEST(ByteSwap, WalksStopAtTheEndOfTheData) {
  ASSERT_EQ(ParseByteSwapTemplates("10 = W:n n(L)\n11 = L *(W)\n12 = W:n Sn W\n"), noErr);
  UInt8 b[10] = {0, 3, 1, 2, 3, 4, 5, 6, 7, 8};  // three longs claimed, two present
  SInt32 consumed = 0;
  EXPECT_EQ(SwapByTemplate(10, b, 1, &consumed, 10), eofErr);
  EXPECT_EQ(consumed, 10);
  // The count of a foreign buffer is read after its conversion...
  UInt8 f[6] = {1, 0, 0xAA, 0xBB, 0xCC, 0xDD};
  EXPECT_EQ(SwapByTemplate(10, f, 1, &consumed, 6), noErr);
  const UInt8 fwant[6] = {0, 1, 0xDD, 0xCC, 0xBB, 0xAA};
  EXPECT_EQ(std::memcmp(f, fwant, 6), 0);
  // ...and before it when going to the file.
  EXPECT_EQ(SwapToFileOrder(10, f, 1, &consumed, 6), noErr);
  const UInt8 back[6] = {1, 0, 0xAA, 0xBB, 0xCC, 0xDD};
  EXPECT_EQ(std::memcmp(f, back, 6), 0);
  UInt8 t[9] = {0, 0, 0, 1, 0, 2, 0, 3, 9};
  EXPECT_EQ(SwapByTemplate(11, t, 1, &consumed, 9), eofErr);  // an odd byte left at the end
  UInt8 s[4] = {0, 0x7F, 0, 0};                               // a skip far past the end
  EXPECT_EQ(SwapByTemplate(12, s, 1, &consumed, 4), eofErr);
  EXPECT_EQ(SwapByTemplate(99, s, 1, &consumed, 4), resNotFound);
  EXPECT_EQ(SwapByTemplate(11, t, 1, &consumed, -1), paramErr);  // "to the end" needs one
}

TEST(ByteSwap, MalformedTemplateTextIsRefusedAndKeepsTheOldTable) {
  ASSERT_EQ(ParseByteSwapTemplates("5 = L\n"), noErr);
  const char* bad[] = {"5 = L Z", "= L",         "5 = 2(W", "5 = W)",
                       "5 = W:",  "5 = L 5 = W", "5 = S",   "5 = @"};
  for (const char* text : bad) {
    std::string error;
    EXPECT_EQ(ParseByteSwapTemplates(text, &error), paramErr) << text;
    EXPECT_FALSE(error.empty()) << text;
    EXPECT_TRUE(HasByteSwapTemplate(5));
  }
}

}  // namespace
