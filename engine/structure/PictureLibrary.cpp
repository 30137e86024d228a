/*
 * Finds a picture's number by its name in an index of fixed-size entries, each a length-prefixed
 * name and a big-endian number. The index is copied from its pseudo-resource on first use, and
 * lookups share that copy until ClearPictureLibraryIndex drops it; the next lookup then reads the
 * resource again.
 */
#include "engine/structure/PictureLibrary.h"

#include <algorithm>
#include <cstring>

#include "engine/structure/PseudoResources.h"
#include "framework/system/SortOrder.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace {

Handle& IndexSlot() {
  static Handle index = nullptr;
  return index;
}

}  // namespace

Handle PictureLibraryIndex() {
  Handle& slot = IndexSlot();
  if (slot != nullptr) return slot;
  Handle stored = GetPseudoResource(kPictureLibraryIndexType, kPictureLibraryIndexId, false);
  if (stored == nullptr || *stored == nullptr) return nullptr;
  Handle copy = stored;
  // HandToHand replaces the handle with a duplicate, so the cache owns its copy and may dispose of
  // it without touching the resource. A failure is not remembered, and the next call tries again.
  if (HandToHand(&copy) != noErr) return nullptr;
  slot = copy;
  return slot;
}

SInt32 PictureLibraryEntryCount(Handle index) {
  if (index == nullptr || *index == nullptr) return 0;
  const Size size = GetHandleSize(index);
  if (size < 2) return 0;
  const SInt32 declared = SInt16(platform::ReadBE16(*index));
  // The stored count is held to the entries that fit: a count of 5 in a handle with room for 3
  // gives 3, and a negative count gives 0.
  return std::clamp(declared, SInt32(0), SInt32((size - 2) / kPictureLibraryEntrySize));
}

// The caller keeps i below PictureLibraryEntryCount; nothing is checked here.
void PictureLibraryEntryAt(Handle index, SInt32 i, Str255 name, SInt16* number) {
  const auto* entry =
      reinterpret_cast<const UInt8*>(*index) + 2 + SInt64(i) * kPictureLibraryEntrySize;
  const UInt8 length = std::min(entry[0], kPictureLibraryNameLength);
  name[0] = length;
  std::memcpy(name + 1, entry + 1, length);
  *number = SInt16(platform::ReadBE16(entry + 32));
}

SInt32 FindPictureLibraryEntry(ConstStr255Param name) {
  Handle index = PictureLibraryIndex();
  const SInt32 count = PictureLibraryEntryCount(index);
  for (SInt32 i = 0; i < count; ++i) {
    Str255 entryName;
    SInt16 number = 0;
    PictureLibraryEntryAt(index, i, entryName, &number);
    // With duplicate names the first entry wins.
    if (CompareVariableNames(entryName, name) == kCompareEqual) return number;
  }
  return -1;
}

Handle GetPictureResource(SInt16 id) {
  PictureLibraryIndex();
  return GetPseudoResource(kPictureResourceType, id, false);
}

void ClearPictureLibraryIndex() {
  Handle& slot = IndexSlot();
  if (slot != nullptr) DisposeHandle(slot);
  slot = nullptr;
}
