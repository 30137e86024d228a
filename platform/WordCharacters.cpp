/*
 * Decides word membership one byte at a time. The not-equal pair is ruled out first, then the
 * system script picks the route. The optional table, one for the whole process, replaces the
 * built-in set on the Roman route only; the Japanese route never reads it.
 */
#include "platform/WordCharacters.h"

#include <array>
#include <cstring>
#include <optional>

#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/Script.h"

namespace {

constexpr ResType kWordBreakType = 0x7762726B;  // 'wbrk'

std::optional<std::array<UInt8, 32>> gWordBreakTable;

bool BuiltInWordByte(UInt8 c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         (c >= 128 && c <= 159) || c == '_' || c == '\'';
}

bool RomanWordByte(UInt8 c) {
  // The high five bits of the code pick the byte, the low three the bit from the top: 'A' (65) is
  // byte 8, bit 0x40.
  if (gWordBreakTable) return ((*gWordBreakTable)[c >> 3] >> (7 - (c & 7))) & 1;
  return BuiltInWordByte(c);
}

}  // namespace

bool IsWordCharAt(const void* text, SInt32 length, SInt32 position) {
  if (!text || position < 0 || position >= length) return false;
  const UInt8* p = static_cast<const UInt8*>(text);
  const UInt8 c = p[position];
  if (c == '<' && position + 1 < length && p[position + 1] == '>') return false;
  if (c == '>' && position > 0 && p[position - 1] == '<') return false;
  // The offset is passed on as an SInt16, so the bound keeps the cast from wrapping.
  if (GetSystemScript() == smJapanese && position <= 0x7FFF) {
    const SInt16 kind = CharacterByteType(p, SInt16(position), smSystemScript);
    if (kind != smSingleByte) return true;
    if (c >= 0xA1 && c <= 0xDF) return true;  // one-byte katakana
    return c < 128 && BuiltInWordByte(c);
  }
  return RomanWordByte(c);
}

namespace platform {

bool LoadWordBreakTable() {
  Handle h = GetResource(kWordBreakType, 0);
  // SetWordBreakTable copies 32 bytes unasked, so the size is checked here.
  if (!h || !*h || GetHandleSize(h) != 32) return false;
  SetWordBreakTable(reinterpret_cast<const UInt8*>(*h));
  return true;
}

void SetWordBreakTable(const UInt8* bits) {
  if (!bits) {
    gWordBreakTable.reset();
    return;
  }
  std::array<UInt8, 32> table{};
  std::memcpy(table.data(), bits, table.size());
  gWordBreakTable = table;
}

}  // namespace platform
