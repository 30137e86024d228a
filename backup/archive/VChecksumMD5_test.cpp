/*
 * Checks the MD5 wrapper against known digests, then checks the promises its callers lean on:
 * piecewise input equals whole input, Final can be repeated, and comparison covers the full
 * digest. Digests are compared as lower-case hex text, so a failure prints something readable.
 */
#include "backup/archive/VChecksumMD5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Two digits and the closing null fill pair, and %02x keeps a leading zero, so 16 bytes give 32
// characters.
std::string DigestHex(const UInt8* digest) {
  std::string text;
  char pair[3];
  for (int i = 0; i < VChecksumMD5::kDigestSize; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    text += pair;
  }
  return text;
}

std::string MD5Of(const std::string& text) {
  VChecksumMD5 md5;
  UInt8 out[16];
  md5.Digest(text.data(), UInt32(text.size()), out);
  return DigestHex(out);
}

TEST(VChecksumMD5Test, TheRfc1321TestSuite) {
  // The inputs include lengths on both sides of MD5's 64-byte block: 62 bytes, whose padding
  // spills into a second block, and 80 bytes. The empty input adds nothing in Update, so its
  // digest is that of a freshly reset context.
  const struct {
    const char* input;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
       "0",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) EXPECT_EQ(MD5Of(c.input), c.digest) << '"' << c.input << '"';
}

// Lengths past 16 bits count whole, and the pieces a caller feeds do not
// change the digest.
TEST(VChecksumMD5Test, LargeInputsInOneCallOrInPiecesGiveTheSameDigest) {
  // 100,000 does not fit in 16 bits; a length cut to 16 bits would digest only 34,464 bytes and
  // miss the expected value.
  std::vector<UInt8> bytes(100000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = UInt8(i * 31);
  const char* expected = "0f0371dd84718ed371563c99069b5751";  // an independent MD5's answer

  VChecksumMD5 md5;
  UInt8 whole[16];
  md5.Digest(bytes.data(), UInt32(bytes.size()), whole);
  EXPECT_EQ(DigestHex(whole), expected);

  // 63, 64 and 65 straddle MD5's block size, and 65,535 and 65,536 straddle the 16-bit limit.
  // Sizes that do not divide 100,000 end on a short piece: 32,768 goes in three times, then 1,696
  // bytes.
  for (UInt32 piece : {1u, 63u, 64u, 65u, 32768u, 65535u, 65536u}) {
    // The same object has already digested the whole input, so without a reset the earlier bytes
    // would count too.
    md5.Reset();
    for (size_t at = 0; at < bytes.size(); at += piece) {
      const UInt32 n = UInt32(std::min<size_t>(piece, bytes.size() - at));
      md5.Update(bytes.data() + at, n);
    }
    UInt8 pieces[16];
    md5.Final(pieces);
    EXPECT_EQ(DigestHex(pieces), expected) << "pieces of " << piece;
  }
}

TEST(VChecksumMD5Test, FinalRepeatsAndLeavesTheRunningDigest) {
  VChecksumMD5 md5;
  md5.Update("ab", 2);
  UInt8 first[16], second[16], third[16];
  md5.Final(first);
  md5.Final(second);
  EXPECT_EQ(DigestHex(first), DigestHex(second));
  // Bytes after a Final continue the same message.
  md5.Update("c", 1);
  md5.Final(third);
  // The value is the digest of "abc", which shows that neither Final closed the message begun with
  // "ab".
  EXPECT_EQ(DigestHex(third), "900150983cd24fb0d6963f7d28e17f72");
  // Null data, a zero length and a null destination change nothing.
  md5.Update(nullptr, 5);
  md5.Update("x", 0);
  md5.Final(nullptr);
  md5.Final(third);
  EXPECT_EQ(DigestHex(third), "900150983cd24fb0d6963f7d28e17f72");
  // After a reset the digest must be that of the empty message, with nothing left of "abc".
  md5.Reset();
  md5.Final(third);
  EXPECT_EQ(DigestHex(third), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(VChecksumMD5Test, IsEqualComparesAllSixteenBytes) {
  UInt8 a[16] = {}, b[16] = {};
  EXPECT_EQ(VChecksumMD5::IsEqual(a, b), 1);
  // The first, a middle and the last byte are changed one at a time, and each is put back, so a
  // comparison that stops early would be caught.
  for (int i : {0, 7, 15}) {
    b[i] = 1;
    EXPECT_EQ(VChecksumMD5::IsEqual(a, b), 0) << "byte " << i;
    b[i] = 0;
  }
}

}  // namespace
