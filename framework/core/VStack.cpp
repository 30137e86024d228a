/*
 * Keeps fixed-size values in one memory manager block that stays locked between calls, so elements
 * can be reached by pointer. Each typed Push copies its value into the slot PushSlot hands out,
 * and each Pop copies it back from PopSlot. A null slot drops the pushed value, or makes the pop
 * yield zero.
 */
#include "framework/core/VStack.h"

#include <cstring>

#include "framework/core/VMemoryMgr.h"
#include "framework/system/FrameworkGlobals.h"

namespace {

constexpr SInt32 kGrowthStep = 10;

template <typename T>
void PushValue(void* slot, T value) {
  if (slot) std::memcpy(slot, &value, sizeof value);
}

template <typename T>
T PopValue(const void* slot) {
  T value{};
  if (slot) std::memcpy(&value, slot, sizeof value);
  return value;
}

}  // namespace

VStack::~VStack() {
  if (fBlock && Framework().memoryMgr) {
    Framework().memoryMgr->UnlockHandle(fBlock);
    Framework().memoryMgr->DisposeHandle(fBlock);
  }
}

void* VStack::PushSlot() {
  if (fCount >= fCapacity) {
    if (!Framework().memoryMgr) return nullptr;
    // Computed in 64 bits so the size test sees the true product: at capacity 10 with 8-byte
    // elements, the eleventh push asks for 20 elements, 160 bytes.
    const SInt64 capacity = SInt64(fCapacity) + kGrowthStep;
    const SInt64 bytes = capacity * fElementSize;
    if (bytes > 0x7FFFFFFF) return nullptr;
    if (fBlock) {
      Framework().memoryMgr->UnlockHandle(fBlock);
      const bool grown = Framework().memoryMgr->SetHandleSizeClear(fBlock, UInt32(bytes));
      // Relocked before the result is tested, because the old elements must stay reachable even
      // when growing failed.
      fElements = Framework().memoryMgr->LockHandle(fBlock);
      if (!grown) return nullptr;
    } else {
      Handle block = Framework().memoryMgr->NewHandleClear(SInt32(bytes), 0);
      if (!block) return nullptr;
      fBlock = block;
      fElements = Framework().memoryMgr->LockHandle(fBlock);
    }
    fCapacity = SInt32(capacity);
  }
  return At(fCount++);
}

const void* VStack::PopSlot() {
  if (fCount <= 0) return nullptr;
  // The block never shrinks, so the slot stays readable until the next push reuses it.
  return At(--fCount);
}

void VByteStack::Push(UInt8 value) { PushValue(PushSlot(), value); }
UInt8 VByteStack::Pop() { return PopValue<UInt8>(PopSlot()); }

void VWordStack::Push(SInt16 value) { PushValue(PushSlot(), value); }
SInt16 VWordStack::Pop() { return PopValue<SInt16>(PopSlot()); }

void VLongStack::Push(std::intptr_t value) { PushValue(PushSlot(), value); }
std::intptr_t VLongStack::Pop() { return PopValue<std::intptr_t>(PopSlot()); }
std::intptr_t VLongStack::Peek(SInt32 depth) const {
  // Depth 0 is the top: with three elements, depth 2 reads index 0.
  if (depth < 0 || depth >= GetCount()) return 0;
  std::intptr_t value;
  std::memcpy(&value, At(GetCount() - 1 - depth), sizeof value);
  return value;
}

void VRealStack::Push(double value) { PushValue(PushSlot(), value); }
double VRealStack::Pop() { return PopValue<double>(PopSlot()); }

void VObjectStack::Push(VObject* object) { PushValue(PushSlot(), object); }
VObject* VObjectStack::Pop() { return PopValue<VObject*>(PopSlot()); }

VObjectStack::~VObjectStack() {
  // Objects still on the stack are owned by it; popped ones are left to the caller. This runs
  // before the base destructor frees the block.
  for (SInt32 i = 0; i < GetCount(); ++i) delete PopValue<VObject*>(At(i));
}
