#include "engine/data/cache/Crc32c.h"

#include <gtest/gtest.h>

#include <string>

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
  for (const Case& c : cases)
    EXPECT_EQ(Crc32c(c.text.data(), c.text.size()), c.crc) << c.text.size();
}

TEST(Crc32c, ContinuesAcrossPieces) {
  const std::string text = "The quick brown fox jumps over the lazy dog, twice over.";
  for (std::size_t cut = 0; cut <= text.size(); ++cut)
    EXPECT_EQ(Crc32c(text.data() + cut, text.size() - cut, Crc32c(text.data(), cut)),
              Crc32c(text.data(), text.size()))
        << cut;
}

}  // namespace
