/*
 * Fills, reads and frees the handle-based stores of a HostVariable, and reduces a variable to a
 * 32-bit number. The Store functions size the handle through SizeHandle and set count or length
 * only once that has worked. An array's count is one less than the elements stored, because
 * element 0 is stored too. The Store functions leave the type alone, and DisposeHostArrayElements
 * relies on it to find element handles.
 */
#include "framework/system/HostVariable.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "platform/Endian.h"
#include "platform/Memory.h"

namespace {

// Makes or resizes the variable's handle; false (nothing changed) on failure.
bool SizeHandle(HostVariable* v, SInt64 size) {
  // Callers compute sizes in 64 bits, so the range is checked here before the cast can lose
  // anything.
  if (size < 0 || size > INT32_MAX) return false;
  if (!v->handle) {
    Handle h = NewHandle(Size(size));
    if (!h) return false;
    v->handle = h;
    return true;
  }
  SetHandleSize(v->handle, Size(size));
  return MemError() == noErr && GetHandleSize(v->handle) == size;
}

}  // namespace

OSErr StoreHostText(HostVariable* v, const UInt8* text, SInt32 length) {
  length = std::clamp<SInt32>(length, 0, kHostTextLimit);
  // Ten characters ask for 21 bytes and 20,000 ask for the 32,000 limit; the handle is cut back to
  // the length after the copy.
  const SInt64 room = std::min<SInt64>(SInt64(length) * 2 + 1, kHostTextLimit);
  if (!SizeHandle(v, std::max<SInt64>(room, length))) return memFullErr;
  // With length 0 the text pointer is not read, so it may be null.
  if (length > 0) std::memcpy(*v->handle, text, size_t(length));
  SetHandleSize(v->handle, length);
  v->length = length;
  return noErr;
}

OSErr StoreHostStringArray(HostVariable* v, const std::vector<std::string>& elements) {
  // An existing store keeps its own maximum, which must be read before the memset below wipes it.
  // The value is signed: 0 or less becomes 1, and 300 becomes 255.
  SInt32 maxLength = 255;
  if (v->handle && GetHandleSize(v->handle) >= 2)
    maxLength = std::clamp<SInt32>(SInt16(platform::ReadBE16(*v->handle)), 1, 255);
  // A maximum of 10 needs 11 bytes with the length byte, rounded up to a slot of 12.
  const SInt64 slot = ((maxLength + 1) + 1) / 2 * 2;
  if (elements.empty()) return paramErr;
  const SInt64 size = 2 + slot * SInt64(elements.size());
  if (!SizeHandle(v, size)) return memFullErr;
  UInt8* p = reinterpret_cast<UInt8*>(*v->handle);
  std::memset(p, 0, size_t(size));
  platform::WriteBE16(p, UInt16(maxLength));
  for (size_t i = 0; i < elements.size(); ++i) {
    UInt8* s = p + 2 + slot * SInt64(i);
    const size_t n = std::min<size_t>(elements[i].size(), size_t(maxLength));
    s[0] = UInt8(n);
    std::memcpy(s + 1, elements[i].data(), n);
  }
  v->count = SInt32(elements.size()) - 1;
  return noErr;
}

std::string GetHostStringArrayElement(const HostVariable& v, SInt32 i) {
  if (!v.handle || i < 0 || i > v.count) return {};
  const SInt64 size = GetHandleSize(v.handle);
  if (size < 2) return {};
  const UInt8* p = reinterpret_cast<const UInt8*>(*v.handle);
  const SInt64 maxLength = std::clamp<SInt64>(SInt16(platform::ReadBE16(p)), 1, 255);
  const SInt64 slot = ((maxLength + 1) + 1) / 2 * 2;
  const SInt64 at = 2 + slot * i;
  // The handle may be shorter than count suggests. With 12-byte slots, element 2 starts at 26 and
  // needs a store of 38 bytes.
  if (at + slot > size) return {};
  // A length byte above the maximum is capped, so the read stays inside the slot.
  return std::string(reinterpret_cast<const char*>(p + at + 1), std::min<SInt64>(p[at], maxLength));
}

OSErr StoreHostBooleanArray(HostVariable* v, const std::vector<bool>& elements) {
  if (elements.empty()) return paramErr;
  // Nine elements round up to 2 bytes.
  const SInt64 size = (SInt64(elements.size()) + 7) / 8;
  if (!SizeHandle(v, size)) return memFullErr;
  UInt8* p = reinterpret_cast<UInt8*>(*v->handle);
  std::memset(p, 0, size_t(size));
  for (size_t i = 0; i < elements.size(); ++i)
    if (elements[i]) p[i / 8] = UInt8(p[i / 8] | (1 << (i % 8)));
  v->count = SInt32(elements.size()) - 1;
  return noErr;
}

bool GetHostBooleanArrayElement(const HostVariable& v, SInt32 i) {
  if (!v.handle || i < 0 || i > v.count || i / 8 >= GetHandleSize(v.handle)) return false;
  return ((*v.handle)[i / 8] >> (i % 8)) & 1;
}

OSErr StoreHostLongArray(HostVariable* v, const std::vector<SInt32>& elements) {
  if (elements.empty()) return paramErr;
  const SInt64 size = SInt64(elements.size()) * 4;
  if (!SizeHandle(v, size)) return memFullErr;
  std::memcpy(*v->handle, elements.data(), size_t(size));
  v->count = SInt32(elements.size()) - 1;
  return noErr;
}

void DisposeHostArrayElements(HostVariable* v) {
  if (!v->handle) return;
  // Text arrays: a 16-bit length and a handle per element; picture arrays:
  // a handle per element (in host order, in memory).
  SInt64 entry;
  SInt64 at;
  if (v->type == kHostTypeTextArray) {
    entry = SInt64(sizeof(HostTextElement));
    at = SInt64(offsetof(HostTextElement, handle));
  } else if (v->type == kHostTypePictureArray) {
    entry = SInt64(sizeof(Handle));
    at = 0;
  } else {
    return;
  }
  // The number of entries comes from the handle's size rather than count, so element 0 is included
  // and a partial last entry is left out.
  const SInt64 n = GetHandleSize(v->handle) / entry;
  for (SInt64 i = 0; i < n; ++i) {
    Handle h;
    std::memcpy(&h, *v->handle + i * entry + at, sizeof h);
    if (h) DisposeHandle(h);
  }
}

void DisposeHostVariable(HostVariable* v) {
  // Element handles go first, since they can be found only through the store freed next.
  DisposeHostArrayElements(v);
  if (v->handle) DisposeHandle(v->handle);
  v->handle = nullptr;
  v->count = v->length = 0;
}

SInt32 GetLangValueNumber(const HostVariable& v) {
  switch (v.type) {
    case kHostTypeReal: {
      const double r = std::trunc(v.real);
      // NaN and out-of-range values are settled before the cast, whose result would be undefined
      // for them.
      if (std::isnan(r)) return 0;
      if (r >= 2147483647.0) return 0x7FFFFFFF;
      if (r <= -2147483648.0) return SInt32(-0x7FFFFFFF - 1);
      return SInt32(r);
    }
    case kHostTypeInteger: return SInt32(SInt16(v.number));
    case kHostTypeLongint: return v.number;
    default:
      if ((v.type >= 13 && v.type <= 22) || v.type == 26) return v.current;
      return 0;
  }
}
