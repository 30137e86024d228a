/*
 * Computes CRC-32C checksums of byte buffers. Crc32c takes the SSE4.2 instruction path where the
 * build and the processor offer it, and otherwise the table path. Both must give the same result
 * for the same bytes, since the choice depends on the machine.
 */
#include "engine/data/cache/Crc32c.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <nmmintrin.h>
#define Q7_CRC32C_INSTRUCTION 1
#endif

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
  // Entry t[s][i] is the effect of byte i followed by s zero bytes.
  for (UInt32 i = 0; i < 256; ++i)
    for (int s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
  return t;
}

constexpr Tables kTables = MakeTables();

#ifdef Q7_CRC32C_INSTRUCTION
// Eight bytes per instruction; the journal checksums every record it writes,
// so this is on every commit's path.
__attribute__((target("sse4.2"))) UInt32 Crc32cByInstruction(const UInt8* p, std::size_t n,
                                                             UInt32 crc) {
  // Inverted here and again on return, so the two cancel between calls: passing one result as crc
  // continues the checksum over the next bytes.
  crc = ~crc;
  while (n > 0 && (reinterpret_cast<std::uintptr_t>(p) & 7) != 0) {
    crc = _mm_crc32_u8(crc, *p++);
    --n;
  }
  std::uint64_t wide = crc;
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    wide = _mm_crc32_u64(wide, v);
  }
  crc = UInt32(wide);
  while (n-- > 0) crc = _mm_crc32_u8(crc, *p++);
  return ~crc;
}

// Until this is initialized it reads false, so an earlier static initializer falls back to the
// compile-time tables.
const bool kHasCrc32cInstruction = __builtin_cpu_supports("sse4.2");
#endif

}  // namespace

UInt32 Crc32c(const void* data, std::size_t n, UInt32 crc) {
#ifdef Q7_CRC32C_INSTRUCTION
  if (kHasCrc32cInstruction) return Crc32cByInstruction(static_cast<const UInt8*>(data), n, crc);
#endif
  return Crc32cByTables(data, n, crc);
}

UInt32 Crc32cByTables(const void* data, std::size_t n, UInt32 crc) {
  const UInt8* p = static_cast<const UInt8*>(data);
  crc = ~crc;
  while (n >= 8) {
    // Shifts fix the byte order on any host. p[0] has seven bytes after it in the step, hence
    // table 7; p[7] has none, hence table 0.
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
