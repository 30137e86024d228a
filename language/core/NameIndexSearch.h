// Binary search in an index of 16-bit positions sorted by name under the
// database sort order (the method and plug-in routine name indexes).
#pragma once

#include "framework/system/SortOrder.h"
#include "platform/MacTypes.h"
#include "platform/Memory.h"

namespace language {

// The position (from 1) whose name, as nameAt(position, out) gives it,
// equals name; 0 when none does. index is a handle of positions from 0.
template <typename NameAt>
SInt16 SearchNameIndex(Handle index, ConstStr255Param name, NameAt nameAt) {
  const auto* positions = reinterpret_cast<const SInt16*>(*index);
  SInt32 low = 0;
  SInt32 high = SInt32(GetHandleSize(index) / sizeof(SInt16)) - 1;
  while (low <= high) {
    const SInt32 middle = (low + high) / 2;
    Str255 entryName;
    nameAt(positions[middle], entryName);
    const UInt8 order = CompareVariableNames(name, entryName);
    if (order == kCompareEqual) return SInt16(positions[middle] + 1);
    if (order == kCompareBefore)
      high = middle - 1;
    else
      low = middle + 1;
  }
  return 0;
}

}  // namespace language
