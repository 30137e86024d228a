/*
 * Packs each pair into one 32-bit word that VArray stores as a 4-byte element, and takes it apart
 * again on reading.
 */
#include "framework/core/AFieldDescArray.h"

#include <cstring>

AFieldDescArray::AFieldDescArray(SInt16 growthStep, SInt16 flags) : VArray(4, growthStep, flags) {}

AFieldDescArray::~AFieldDescArray() = default;

SInt32 AFieldDescArray::Compare(const void* a, const void* b) const {
  UInt32 x, y;
  std::memcpy(&x, a, 4);
  std::memcpy(&y, b, 4);
  return x > y ? 1 : (x < y ? -1 : 0);
}

SInt32 AFieldDescArray::Add(SInt16 table, SInt16 field) {
  // Going through UInt16 keeps a negative field from spreading its sign into the table half: table
  // 2, field -1 gives 0x0002FFFF.
  const UInt32 word = (UInt32(UInt16(table)) << 16) | UInt16(field);
  return VArray::Add(&word);
}

SInt16 AFieldDescArray::GetAt(SInt32 index, SInt16* field) const {
  UInt32 word = 0;
  VArray::GetAt(index, &word);
  if (field) *field = SInt16(UInt16(word & 0xFFFF));
  return SInt16(UInt16(word >> 16));
}
