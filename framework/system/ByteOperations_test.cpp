/*
 * Checks the memory and bitmap primitives against small results worked out by hand. Simple
 * functions run once on a few literal bytes, while the clear-run, bit-range and buffer-bit tests
 * walk tables whose entries label their failures. The free-space cases share a helper that builds
 * a whole page from ranges of set bits. The bitmap iterator and the clear-run search carry state
 * from one call to the next, so their tests set that state first and then check that a second call
 * continues from it.
 */
#include "framework/system/ByteOperations.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/Memory.h"

namespace {

// A free-space page with the given bit ranges [from, to) set.
std::vector<UInt8> Page(std::initializer_list<std::pair<SInt32, SInt32>> setRanges) {
  // The page starts wholly clear, so Page({}) is an entirely free page and a range {0, 4096} fills
  // all 512 bytes.
  std::vector<UInt8> page(kFreeSpacePageBits / 8, 0);
  for (auto [from, to] : setRanges)
    for (SInt32 i = from; i < to; ++i) page[size_t(i / 8)] |= UInt8(1 << (i % 8));
  return page;
}

TEST(ByteOperationsTest, CopiesFillsAndCombinations) {
  UInt8 block[8] = {1, 2, 3, 4, 5, 6, 0, 0};
  // Source and destination overlap by four bytes. A copy from the first byte up would read bytes
  // it had already overwritten and give 1, 2, 1, 2, 1, 2, 1, 2.
  CopyBytesBackward(block, block + 2, 6);
  EXPECT_EQ(std::vector<UInt8>(block, block + 8), (std::vector<UInt8>{1, 2, 1, 2, 3, 4, 5, 6}));
  UInt8 words[4] = {9, 9, 9, 9};
  CopyWordsByBytes(words, block, 3);
  EXPECT_EQ(std::vector<UInt8>(words, words + 4), (std::vector<UInt8>{1, 2, 9, 9}))
      << "n / 2 words";
  // block[4] holds 3 after the backward copy, so a byte copied by mistake would show in words[0].
  CopyWordsByBytes(words, block + 4, 1);
  EXPECT_EQ(words[0], 1) << "nothing below 2 bytes";

  UInt16 a[2] = {0xFF00, 0x0F0F}, b[2] = {0x0FF0, 0x00FF};
  UInt16 x[2];
  // Each operation writes its result into x, so x is reloaded from a before the next one.
  std::memcpy(x, a, 4);
  AndWords(x, b, 2);
  EXPECT_EQ(x[0], 0x0F00);
  std::memcpy(x, a, 4);
  OrWords(x, b, 2);
  EXPECT_EQ(x[1], 0x0FFF);
  std::memcpy(x, a, 4);
  AndNotWords(x, b, 2);
  // 0xFF00 without the bits of 0x0FF0 leaves 0xF000; inverting that one word then gives 0x0FFF.
  EXPECT_EQ(x[0], 0xF000);
  InvertWords(x, 1);
  EXPECT_EQ(x[0], 0x0FFF);

  // Process 3 owns both the 3 and the -3; 4 and -4 belong to another process and must survive.
  SInt16 marks[] = {3, -3, 4, 0, -4};
  ClearProcessMarks(marks, 5, 3);
  EXPECT_EQ(std::vector<SInt16>(marks, marks + 5), (std::vector<SInt16>{0, 0, 4, 0, -4}));
}

TEST(ByteOperationsTest, CountsAndSearches) {
  const UInt8 bits[] = {0xFF, 0x01, 0, 0};
  // Twelve bits take in the eight of the first byte and bit 8, the low bit of the second.
  EXPECT_EQ(CountBitsSet(bits, 12), 9);
  EXPECT_EQ(CountBitsSet(bits, 0), 0);
  SInt32 list[16];
  const UInt8 five[] = {0x05, 0, 0, 0};
  EXPECT_EQ(BitmapToIndexList(five, list, 8), 2);
  EXPECT_EQ(list[0], 0);
  EXPECT_EQ(list[1], 2);

  UInt8 empty[8] = {};
  EXPECT_EQ(FindNextSetBit(empty, 0, 64), -1);
  UInt8 sparse[12] = {};
  sparse[9] = 0x10;  // bit 76
  EXPECT_EQ(FindNextSetBit(sparse, 0, 96), 76) << "zero words are skipped";
  EXPECT_EQ(FindNextSetBit(sparse, 76, 76), -1) << "start equal to the count";
  EXPECT_EQ(FindNextSetBit(sparse, 0, 76), -1) << "a bit at index count is not reported";

  // Bits 0-31 are set, 32-63 clear, 64-71 set, then 73 and 74. Bit 64 therefore has 32 set bits
  // before it, and bit 73 has 32 + 8 = 40.
  UInt8 nth[12] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0x06, 0, 0};
  EXPECT_EQ(BitIndexOfNthSet(nth, 0), 0);
  EXPECT_EQ(BitIndexOfNthSet(nth, 31), 31);
  EXPECT_EQ(BitIndexOfNthSet(nth, 32), 64);
  EXPECT_EQ(BitIndexOfNthSet(nth, 40), 73);
  EXPECT_EQ(BitIndexOfNthSet(nth, 41), 74);

  // The third word ends in 0xFE, 0, 0, so the count stops at two and the required word that is not
  // all ones is there.
  const UInt8 full[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0, 0};
  EXPECT_EQ(CountFullWords(full), 2);
  EXPECT_TRUE(AllZeroBytes(full + 10, 2));
  EXPECT_TRUE(AllZeroBytes(full, 0));
  EXPECT_FALSE(AllZeroLongs(full, 1));
  EXPECT_TRUE(AllZeroLongs(empty, 2));

  const UInt8 buf[] = {5, 7, 7, 9};
  EXPECT_EQ(FindByteInRange(7, buf, 0, 4), 1);
  EXPECT_EQ(FindByteInRange(9, buf, 0, 3), -1) << "nothing at or past the end is read";

  // The iterator continues where it stopped, across bytes.
  const UInt8 iter[] = {0x81, 0x00, 0x02};
  // Cursor, offset and the global bit number describe one position and must be reset together. The
  // set bits are 0, 7 and 17: the first call stops after bit 0, and the second finds 7 in the same
  // byte and crosses the empty byte to 17.
  const UInt8* cursor = iter;
  SInt16 offset = 0;
  BitmapIteratorBitNumber = 0;
  SInt32 out[2];
  BitmapIteratorNext(&cursor, &offset, out, 1);
  EXPECT_EQ(out[0], 0);
  BitmapIteratorNext(&cursor, &offset, out, 2);
  EXPECT_EQ(out[0], 7);
  EXPECT_EQ(out[1], 17);
}

TEST(ByteOperationsTest, ClearRunsInFreeSpacePages) {
  struct Case {
    const char* what;
    std::vector<UInt8> page;
    SInt32 carryIn, count;
    SInt32 start, carryOut;
  };
  // On success the expected carry is the length seen when the search stopped, which may exceed
  // count yet fall short of the whole run. With bits 96-199 clear and a count of 50 it is 64, not
  // 104. On failure it is the exact trailing run: 4096 - 4000 = 96. A page ending in a set bit
  // gives start 4096 and carry 0.
  const Case cases[] = {
      {"run inside the page", Page({{0, 10}, {20, 4096}}), 0, 5, 10, 10},
      {"too short, trailing run", Page({{0, 10}, {20, 4000}}), 0, 200, 4000, 96},
      {"full page", Page({{0, 4096}}), 0, 1, 4096, 0},
      {"carry completes at the first set bit", Page({{3, 4096}}), 5, 8, -1, 8},
      {"carry is cut by a set bit", Page({{0, 4096}}), 50, 60, 4096, 0},
      {"run found at a word boundary", Page({{0, 64}}), 0, 60, 64, 64},
      {"carry grows over a clear page", Page({}), 10, 5000, -1, 4106},
      {"run after whole set words", Page({{0, 96}, {200, 4096}}), 0, 50, 96, 64},
      {"run between set words", Page({{0, 64}, {100, 4096}}), 0, 36, 64, 36},
      {"carry completes at a set word", Page({{0, 4096}}), 50, 40, -1, 50},
      {"run too short between set words", Page({{0, 64}, {80, 4000}}), 0, 40, 4000, 64},
  };
  for (const Case& c : cases) {
    // The carry is both input and output, so each case works on its own copy.
    SInt32 carry = c.carryIn;
    EXPECT_EQ(FindClearRun(c.page.data(), &carry, c.count), c.start) << c.what;
    EXPECT_EQ(carry, c.carryOut) << c.what;
  }

  // Carry across pages: a run of 40 from the end of page 0 into page 1.
  std::vector<UInt8> p0 = Page({{0, 4076}}), p1 = Page({{30, 4096}});
  // The carry is deliberately not reset between the two calls. Page 0 ends with 4096 - 4076 = 20
  // clear bits and page 1 begins with 30, so the joined run of 50 covers the 40 asked for.
  SInt32 carry = 0;
  EXPECT_EQ(FindClearRun(p0.data(), &carry, 40), 4076);
  EXPECT_EQ(carry, 20);
  EXPECT_EQ(FindClearRun(p1.data(), &carry, 40), -1) << "the run began in the previous page";
  EXPECT_GE(carry, 40);

  // The clear runs are 100-129 (30 bits), 200-3999 (3,800) and 4050-4095 (46).
  std::vector<UInt8> page = Page({{0, 100}, {130, 200}, {4000, 4050}});
  Handle h = nullptr;
  PtrToHand(page.data(), &h, Size(page.size()));
  EXPECT_EQ(LongestClearRun(h), 3800);
  std::vector<UInt8> tail = Page({{0, 4000}});
  // Replaces the contents of the same handle, so a single DisposeHandle is enough at the end.
  PtrToXHand(tail.data(), h, Size(tail.size()));
  EXPECT_EQ(LongestClearRun(h), 96) << "the run that ends the page counts";
  DisposeHandle(h);
}

TEST(ByteOperationsTest, BitArraysFromTheEnd) {
  UInt8 a[2] = {};
  SetBitFromEnd(a, 0, 2);
  EXPECT_EQ(a[1], 1);
  SetBitFromEnd(a, 16, 2);
  SetBitFromEnd(a, -1, 2);
  EXPECT_EQ(a[0], 0);
  // Bit 9 lies in byte 2 - 1 - 9 / 8 = 0 at value 1 << 1, hence the 2 expected from the test
  // below.
  SetBitFromEnd(a, 9, 2);
  EXPECT_EQ(TestBitFromEnd(a, 9, 2), 2);
  EXPECT_EQ(TestBitFromEnd(a, 16, 2), 0);
  ClearBitFromEnd(a, 9, 2);
  EXPECT_EQ(a[0], 0);

  // The high byte holds bits 8-15 and the low byte bits 0-7. The range 4..100 is clipped to 4..15,
  // giving 0xFF and 0xF0; -5..3 becomes 0..3, giving 0x0F.
  struct Case {
    SInt32 first, last;
    UInt8 high, low;
  } cases[] = {
      {-5, 3, 0x00, 0x0F}, {4, 100, 0xFF, 0xF0}, {3, -1, 0, 0}, {16, 20, 0, 0}, {5, 4, 0, 0}};
  for (const Case& c : cases) {
    UInt8 r[2] = {};
    SetBitRangeFromEnd(r, c.first, c.last, 2);
    EXPECT_EQ(r[0], c.high) << c.first << ".." << c.last;
    EXPECT_EQ(r[1], c.low) << c.first << ".." << c.last;
  }
}

TEST(ByteOperationsTest, BufferBitsFromTheFirstByte) {
  // Each helper acts on bit n of byte n / 8 only; a bit outside the buffer
  // (negative, or past its last byte) touches nothing.
  struct Case {
    const char* what;
    void (*helper)(void*, SInt32, SInt32);
    SInt32 bit;
    UInt8 before[3];
    UInt8 after[3];
  } cases[] = {
      {"set bit 0", SetBufferBit, 0, {0, 0, 0}, {0x01, 0, 0}},
      {"set bit 11", SetBufferBit, 11, {0, 0, 0}, {0, 0x08, 0}},
      {"set bit 23", SetBufferBit, 23, {0, 0, 0}, {0, 0, 0x80}},
      {"set past the end", SetBufferBit, 24, {0, 0, 0}, {0, 0, 0}},
      {"set a negative bit", SetBufferBit, -1, {0, 0, 0}, {0, 0, 0}},
      {"clear bit 9", ClearBufferBit, 9, {0xFF, 0xFF, 0xFF}, {0xFF, 0xFD, 0xFF}},
      {"clear past the end", ClearBufferBit, 24, {0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}},
      {"clear others of bit 12", ClearOtherBufferBits, 12, {0xFF, 0xFF, 0xFF}, {0xFF, 0x10, 0xFF}},
      {"clear others of a clear bit",
       ClearOtherBufferBits,
       1,
       {0xFC, 0xFF, 0xFF},
       {0x00, 0xFF, 0xFF}},
      {"clear others past the end",
       ClearOtherBufferBits,
       30,
       {0xFF, 0xFF, 0xFF},
       {0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    // The fourth byte is a guard outside the size of 3 passed to the helper. Clearing bit 24 there
    // would turn 0xA5 into 0xA4, and keeping only bit 30 would turn it into 0.
    UInt8 b[4] = {c.before[0], c.before[1], c.before[2], 0xA5};
    c.helper(b, c.bit, 3);
    EXPECT_EQ(b[0], c.after[0]) << c.what;
    EXPECT_EQ(b[1], c.after[1]) << c.what;
    EXPECT_EQ(b[2], c.after[2]) << c.what;
    EXPECT_EQ(b[3], 0xA5) << c.what << ": the byte after the buffer";
  }
}

TEST(ByteOperationsTest, ChecksumAndNibbleText) {
  const UInt8 bytes[] = {0x12, 0x34, 0x56, 0x78};
  // 0x1234 ^ 0x5678 = 0x444C, with the first byte of each pair as the high one.
  EXPECT_EQ(XorWords16(bytes, 4), 0x444C);
  EXPECT_EQ(XorWords16(bytes, 3), 0x1234) << "an odd last byte is ignored";
  EXPECT_EQ(XorWords16(bytes, 1), 0);
  // Every length up to a few words past the eight-byte steps, odd ones too,
  // against the words taken one by one.
  UInt8 longer[45];
  // An odd multiplier keeps the 45 byte values distinct, so a skipped or misplaced byte is
  // unlikely to go unnoticed.
  for (std::size_t i = 0; i < sizeof longer; ++i) longer[i] = UInt8(i * 37 + 11);
  for (UInt16 n = 0; n <= sizeof longer; ++n) {
    UInt16 expected = 0;
    // The condition i + 1 < n drops an odd last byte and yields 0 for lengths 0 and 1.
    for (UInt16 i = 0; i + 1 < n; i += 2) expected ^= UInt16(longer[i] << 8 | longer[i + 1]);
    EXPECT_EQ(XorWords16(longer, n), expected) << n << " bytes";
  }

  const UInt8 source[] = {0xA5, 0x00, 0xFF};
  // Six characters are written; the seventh stays 0 and ends the string for the comparison. 0xA5
  // becomes 0x4A, 0x45, which is "JE".
  char text[7] = {};
  EncodeNibbleText(source, 3, text);
  EXPECT_STREQ(text, "JE@@OO");
  UInt8 back[3];
  DecodeNibbleText(text, 3, back);
  EXPECT_EQ(std::memcmp(back, source, 3), 0);
}

}  // namespace
