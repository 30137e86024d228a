#include "forms/runtime/VCVCache.h"

#include <cstring>
#include <new>

#include "platform/Memory.h"

namespace forms {

namespace {

// The types whose characters travel inside the value.
bool CarriesInlineCharacters(UInt8 type) { return type == kAlphaType || type == kFixedStringType; }

// The capacity for an index: index + 1 rounded up to the growth step, or 1
// when only index 0 is needed.
SInt32 CapacityFor(SInt32 index) {
  const SInt64 needed = SInt64(index) + 1;
  if (needed == 1) return 1;
  return SInt32((needed + VCVCache::kGrowthStep - 1) / VCVCache::kGrowthStep *
                VCVCache::kGrowthStep);
}

// A zeroed block of count entries of size bytes holding the old entries;
// null when it cannot be had.
void* GrownBlock(void* old, SInt32 oldCount, SInt32 count, size_t size) {
  Ptr block = NewPtrClear(Size(size_t(count) * size));
  if (block == nullptr) return nullptr;
  if (old != nullptr && oldCount > 0) std::memcpy(block, old, size_t(oldCount) * size);
  return block;
}

}  // namespace

VCVCache::~VCVCache() { Clear(); }

VCVCache::Slot* VCVCache::NewSlot(SInt16 bytes) {
  Ptr block = NewPtr(Size(sizeof(Slot)));
  if (block == nullptr) return nullptr;
  Slot* slot = new (block) Slot;
  slot->bytes = bytes;
  slot->value.type = kUndefinedType;
  return slot;
}

void VCVCache::DisposeSlot(Slot* slot) {
  if (slot == nullptr) return;
  DisposeValue(&slot->value);
  slot->~Slot();
  DisposePtr(reinterpret_cast<Ptr>(slot));
}

bool VCVCache::GrowValues(SInt32 index) {
  if (index < valueCapacity) return true;
  const SInt32 capacity = CapacityFor(index);
  void* block = GrownBlock(values, valueCapacity, capacity, sizeof(Slot*));
  if (block == nullptr) return false;
  if (values != nullptr) DisposePtr(reinterpret_cast<Ptr>(values));
  values = static_cast<Slot**>(block);
  valueCapacity = capacity;
  return true;
}

bool VCVCache::GrowFlags(SInt32 index) {
  if (index < flagCapacity) return true;
  const SInt32 capacity = CapacityFor(index);
  void* block = GrownBlock(flags, flagCapacity, capacity, sizeof(UInt8));
  if (block == nullptr) return false;
  if (flags != nullptr) DisposePtr(reinterpret_cast<Ptr>(flags));
  flags = static_cast<UInt8*>(block);
  flagCapacity = capacity;
  return true;
}

void VCVCache::Put(SInt32 row, const LangValue* value, const UInt8* flag) {
  if (row != -1 && row < baseRow) {
    Clear();
    baseRow = row;
  }
  // At or above the base now, so the index is 0 or more.
  const SInt32 index = IndexOfRow(row);
  if (value != nullptr && GrowValues(index)) {
    Slot*& slot = values[index];
    const bool full = CarriesInlineCharacters(value->type);
    if (slot != nullptr && full && slot->bytes != kFullValueSlot) {
      DisposeSlot(slot);
      slot = nullptr;
    }
    if (slot == nullptr) slot = NewSlot(full ? kFullValueSlot : kShortValueSlot);
    if (slot != nullptr) {
      CopyValue(value, &slot->value);
      // A copy that ran out of memory leaves the slot undefined: the row has
      // no value rather than an undefined one.
      if (slot->value.type == kUndefinedType && value->type != kUndefinedType) {
        DisposeSlot(slot);
        slot = nullptr;
      }
    }
  }
  if (flag != nullptr && (*flag != 0 || index < flagCapacity) && GrowFlags(index))
    flags[index] = *flag;
}

bool VCVCache::Get(SInt32 row, LangValue* out, UInt8* flag) const {
  const SInt32 index = IndexOfRow(row);
  bool found = true;
  if (out != nullptr) {
    const Slot* slot = index >= 0 && index < valueCapacity ? values[index] : nullptr;
    found = slot != nullptr;
    if (found) {
      CopyValueShallow(&slot->value, out);
    } else {
      // Overwritten, not disposed: what out holds is shared, as after a hit.
      *out = LangValue{};
    }
  }
  if (flag != nullptr) *flag = index >= 0 && index < flagCapacity ? flags[index] : 0;
  return found;
}

void VCVCache::Clear() {
  for (SInt32 i = valueCapacity - 1; i >= 0; --i) DisposeSlot(values[i]);
  if (values != nullptr) DisposePtr(reinterpret_cast<Ptr>(values));
  if (flags != nullptr) DisposePtr(reinterpret_cast<Ptr>(flags));
  values = nullptr;
  flags = nullptr;
  valueCapacity = 0;
  flagCapacity = 0;
}

SInt16 VCVCache::SlotBytes(SInt32 index) const {
  if (index < 0 || index >= valueCapacity || values[index] == nullptr) return 0;
  return values[index]->bytes;
}

}  // namespace forms
