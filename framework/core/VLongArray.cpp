/*
 * Gives VArray its element size and ordering for 32-bit and 16-bit integers. The byte size passed
 * to each constructor must match the type that Compare and the typed getter use.
 */
#include "framework/core/VLongArray.h"

#include <cstring>

namespace {

template <typename T>
SInt32 CompareValues(const void* a, const void* b) {
  T x, y;
  // Copying the bytes out means the elements need not be aligned for T.
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  return x > y ? 1 : (x < y ? -1 : 0);
}

}  // namespace

VLongArray::VLongArray(SInt16 growthStep, SInt16 flags) : VArray(4, growthStep, flags) {}

VLongArray::~VLongArray() = default;

SInt32 VLongArray::Compare(const void* a, const void* b) const {
  return CompareValues<SInt32>(a, b);
}

SInt32 VLongArray::GetLongAt(SInt32 index) const {
  SInt32 v;
  GetAt(index, &v);
  return v;
}

VWordArray::VWordArray(SInt16 growthStep, SInt16 flags) : VArray(2, growthStep, flags) {}

VWordArray::~VWordArray() = default;

SInt32 VWordArray::Compare(const void* a, const void* b) const {
  return CompareValues<SInt16>(a, b);
}

SInt16 VWordArray::GetWordAt(SInt32 index) const {
  SInt16 v;
  GetAt(index, &v);
  return v;
}
