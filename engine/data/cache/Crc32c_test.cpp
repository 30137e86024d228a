/*
 * Holds the two CRC-32C functions to known answers and to each other, then checks that feeding a
 * text in two pieces through the crc argument gives the checksum of the whole.
 */
#include "engine/data/cache/Crc32c.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Published check values of CRC-32C.
TEST(Crc32c, KnownValues) {
  struct Case {
    std::string text;
    UInt32 crc;
  } cases[] = {{"", 0x00000000},
               {"123456789", 0xE3069283},
               {std::string(32, '\0'), 0x8A9136AA},
               {std::string(32, '\xFF'), 0x62A8AB43}};
  for (const Case& c : cases) {
    EXPECT_EQ(Crc32c(c.text.data(), c.text.size()), c.crc) << c.text.size();
    EXPECT_EQ(Crc32cByTables(c.text.data(), c.text.size()), c.crc) << c.text.size();
  }
}

// The processor's instruction and the tables agree for every length around
// the eight-byte steps and every alignment of the start.
TEST(Crc32c, EveryWayOfComputingItAgrees) {
  std::mt19937 draw(45);
  std::vector<UInt8> bytes(400);
  for (UInt8& b : bytes) b = UInt8(draw());
  for (std::size_t start = 0; start < 8; ++start)
    for (std::size_t n = 0; n + start <= bytes.size(); n += (n < 40 ? 1 : 37)) {
      // Lengths divisible by three start from 0, the others from a drawn value, so both a fresh
      // and a continued checksum are compared.
      const UInt32 seed = n % 3 == 0 ? 0 : UInt32(draw());
      EXPECT_EQ(Crc32c(bytes.data() + start, n, seed),
                Crc32cByTables(bytes.data() + start, n, seed))
          << "start " << start << ", " << n << " bytes";
    }
}

TEST(Crc32c, ContinuesAcrossPieces) {
  const std::string text = "The quick brown fox jumps over the lazy dog, twice over.";
  // The cuts at 0 and at the full length make one piece empty, which must leave the checksum as it
  // was.
  for (std::size_t cut = 0; cut <= text.size(); ++cut)
    EXPECT_EQ(Crc32c(text.data() + cut, text.size() - cut, Crc32c(text.data(), cut)),
              Crc32c(text.data(), text.size()))
        << cut;
}

}  // namespace
