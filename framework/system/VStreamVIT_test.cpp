/*
 * Checks the stored layout and the reading rules of VStreamVIT on TestStreamVIT, whose bytes can
 * be compared directly or handed to a second stream for reading back.
 */
#include "framework/system/VStreamVIT.h"

#include <gtest/gtest.h>

#include "framework/core/FrameworkTestFixture.h"

namespace {

using Bytes = std::vector<UInt8>;

TEST(VStreamVITTest, HeaderAndValuesAreWrittenBigEndian) {
  TestStreamVIT s;
  EXPECT_EQ(s.WriteHeader(), 0);
  const SInt16 one = 1;
  EXPECT_EQ(s.PutWord(&one), 0);
  const SInt32 l = 0x01020304;
  s.PutLong(&l);
  // The header is 1, 0, 0, 5; then come the word as 0, 1 and the long as 1, 2, 3, 4.
  EXPECT_EQ(s.bytes, (Bytes{1, 0, 0, 5, 0, 1, 1, 2, 3, 4}));
}

TEST(VStreamVITTest, ByteOrderByteDecidesReversalOnReading) {
  struct Case {
    Bytes data;
    SInt16 version;
    SInt32 value;
  };
  const Case cases[] = {
      {{1, 0, 0, 5, 0, 0, 0, 7}, 5, 7},  // written by a big-endian host
      {{2, 0, 5, 0, 7, 0, 0, 0}, 5, 7},  // the other order: everything reversed
  };
  for (const Case& c : cases) {
    TestStreamVIT s(c.data);
    EXPECT_EQ(s.ReadHeader(), 0);
    EXPECT_EQ(s.GetVersion(), c.version);
    SInt32 v = 0;
    EXPECT_EQ(s.GetLong(&v), 0);
    EXPECT_EQ(v, c.value);
  }
}

TEST(VStreamVITTest, StringsAndRects) {
  TestStreamVIT s;
  const unsigned char abc[] = {3, 'a', 'b', 'c'};
  s.PutPString(abc);
  EXPECT_EQ(s.bytes, (Bytes{0, 3, 'a', 'b', 'c'}));
  const Rect r{1, 2, 3, 4};
  s.PutRect(&r);
  const unsigned char empty[] = {0};
  s.PutPString(empty);

  TestStreamVIT in(s.bytes);
  // Room for the length byte and the two characters that the capacity allows.
  unsigned char two[3];
  EXPECT_EQ(in.GetPString(two, 2), 0);  // capacity 2: "ab", "c" stays behind
  EXPECT_EQ(two[0], 2);
  EXPECT_EQ(two[2], 'b');
  UInt8 c = 0;
  in.ReadData(&c, 1);
  EXPECT_EQ(c, 'c');
  Rect back{};
  in.GetRect(&back);
  EXPECT_EQ(back.right, 4);
  unsigned char e[4] = {9};
  const SInt32 before = in.GetPosition();
  EXPECT_EQ(in.GetPString(e, 31), 0);
  EXPECT_EQ(e[0], 0);
  // An empty string still takes its two length bytes, so the position moves by 2. They were the
  // last bytes, hence the -39 below.
  EXPECT_EQ(in.GetPosition(), before + 2);
  SInt16 w;
  EXPECT_EQ(in.GetWord(&w), -39);
}

}  // namespace
