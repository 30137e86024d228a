#include "engine/data/cache/Crc32c.h"

#include <array>

namespace {

// Eight tables: the checksum advances eight bytes per step.
using Tables = std::array<std::array<UInt32, 256>, 8>;

constexpr Tables MakeTables() {
  Tables t{};
  for (UInt32 i = 0; i < 256; ++i) {
    UInt32 c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0x82F63B78u : c >> 1;
    t[0][i] = c;
  }
  for (UInt32 i = 0; i < 256; ++i)
    for (int s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
  return t;
}

constexpr Tables kTables = MakeTables();

}  // namespace

UInt32 Crc32c(const void* data, std::size_t n, UInt32 crc) {
  const UInt8* p = static_cast<const UInt8*>(data);
  crc = ~crc;
  while (n >= 8) {
    const UInt32 lo =
        crc ^ (UInt32(p[0]) | UInt32(p[1]) << 8 | UInt32(p[2]) << 16 | UInt32(p[3]) << 24);
    crc = kTables[7][lo & 0xFF] ^ kTables[6][(lo >> 8) & 0xFF] ^ kTables[5][(lo >> 16) & 0xFF] ^
          kTables[4][lo >> 24] ^ kTables[3][p[4]] ^ kTables[2][p[5]] ^ kTables[1][p[6]] ^
          kTables[0][p[7]];
    p += 8;
    n -= 8;
  }
  while (n--) crc = (crc >> 8) ^ kTables[0][(crc ^ *p++) & 0xFF];
  return ~crc;
}
