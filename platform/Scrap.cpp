#include "platform/Scrap.h"

#include <cstring>
#include <map>
#include <new>
#include <vector>

#include "platform/Memory.h"

namespace {

std::map<OSType, std::vector<UInt8>>& ScrapFlavors() {
  static std::map<OSType, std::vector<UInt8>> flavors;
  return flavors;
}

}  // namespace

void ClearScrap() { ScrapFlavors().clear(); }

bool ScrapHasFlavor(OSType type) { return ScrapFlavors().count(type) != 0; }

SInt32 GetScrapFlavorSizeOrError(OSType type) {
  const auto found = ScrapFlavors().find(type);
  if (found == ScrapFlavors().end()) return noScrapFlavorErr;
  return SInt32(found->second.size());
}

SInt32 GetScrapData(Handle h, OSType type) {
  if (h == nullptr) return paramErr;
  const SInt32 size = GetScrapFlavorSizeOrError(type);
  OSErr err = size < 0 ? OSErr(size) : noErr;
  if (err == noErr) {
    SetHandleSize(h, size);
    err = MemError();
  }
  if (err != noErr) {
    SetHandleSize(h, 0);
    return err;
  }
  if (size > 0) std::memcpy(*h, ScrapFlavors()[type].data(), size_t(size));
  return size;
}

OSErr PutScrapData(SInt32 size, OSType type, const void* data) {
  if (size < 0 || (size > 0 && data == nullptr)) return paramErr;
  try {
    const auto* bytes = static_cast<const UInt8*>(data);
    std::vector<UInt8> copy(bytes, bytes + size);
    ScrapFlavors()[type] = std::move(copy);
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
  return noErr;
}

namespace platform::sim {

void ResetScrap() { ClearScrap(); }

}  // namespace platform::sim
