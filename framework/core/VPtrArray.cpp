/*
 * Implements the arrays of pointers and of handles on top of the untyped element array, copying
 * pointer-width elements in and out and ordering them by address.
 */
#include "framework/core/VPtrArray.h"

#include <cstdint>
#include <cstring>

#include "platform/Memory.h"

namespace {

// Comparing as unsigned integers gives any two addresses an order, even when they belong to
// unrelated blocks.
SInt32 CompareAddresses(const void* a, const void* b) {
  std::uintptr_t x, y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  return x > y ? 1 : (x < y ? -1 : 0);
}

}  // namespace

VPtrArray::VPtrArray(SInt16 growthStep, SInt16 flags) : VArray(sizeof(void*), growthStep, flags) {}

VPtrArray::~VPtrArray() = default;

SInt32 VPtrArray::Compare(const void* a, const void* b) const { return CompareAddresses(a, b); }

void* VPtrArray::GetPtrAt(SInt32 index) const {
  void* p;
  GetAt(index, &p);
  return p;
}

VHandleArray::VHandleArray(bool ownsHandles, SInt16 growthStep, SInt16 flags)
    : VArray(sizeof(Handle), growthStep, flags), fOwnsHandles(ownsHandles) {}

VHandleArray::~VHandleArray() {
  // The qualified name makes plain that no subclass override runs here, as that part of the object
  // is already gone.
  if (fOwnsHandles) VHandleArray::DisposeAll();
}

SInt32 VHandleArray::Compare(const void* a, const void* b) const { return CompareAddresses(a, b); }

void VHandleArray::DisposeAll() {
  for (SInt32 i = GetCount() - 1; i >= 0; --i) {
    Handle h = GetHandleAt(i);
    if (!h) continue;
    ::DisposeHandle(h);
    h = nullptr;
    // Clearing the slot keeps a second DisposeAll, such as the destructor's, from disposing the
    // handle twice.
    std::memcpy(ElementAt(i), &h, sizeof h);
  }
}

Handle VHandleArray::GetHandleAt(SInt32 index) const {
  Handle h;
  GetAt(index, &h);
  return h;
}
