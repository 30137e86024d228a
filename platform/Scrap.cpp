/*
 * Keeps one clipboard for the whole process: a map from four-character type to flags and bytes,
 * plus a generation number that doubles as the reference given to callers. A caller fetches the
 * current reference and passes it to the put and read calls, which compare it with the generation
 * before they look in the map. Clearing empties the map and moves the generation on, so the
 * reference must be fetched again afterwards. Failures come back as status codes, and out
 * parameters are written only on success.
 */
#include "platform/Scrap.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <new>
#include <vector>

#include "platform/Memory.h"

namespace {

struct ScrapFlavor {
  ScrapFlavorFlags flags = kScrapFlavorMaskNone;
  std::vector<UInt8> bytes;
};

struct ScrapState {
  std::map<OSType, ScrapFlavor> flavors;
  // Starts at 1 so no reference is ever null.
  std::uintptr_t generation = 1;
};

ScrapState& TheScrap() {
  static ScrapState scrap;
  return scrap;
}

std::map<OSType, ScrapFlavor>& ScrapFlavors() { return TheScrap().flavors; }

// A ScrapRef is the generation number cast to a pointer. It is only compared, never dereferenced.
bool IsCurrentScrap(ScrapRef scrap) {
  return reinterpret_cast<std::uintptr_t>(scrap) == TheScrap().generation;
}

// The flavour under the reference, or the error that refuses it.
OSStatus FindScrapFlavor(ScrapRef scrap, ScrapFlavorType type, const ScrapFlavor** flavor) {
  // The reference is checked before the type, so a stale one gives badScrapRefErr even when the
  // type is held now.
  if (!IsCurrentScrap(scrap)) return badScrapRefErr;
  const auto found = ScrapFlavors().find(type);
  if (found == ScrapFlavors().end()) return noScrapFlavorErr;
  *flavor = &found->second;
  return noErr;
}

}  // namespace

OSStatus GetCurrentScrap(ScrapRef* scrap) {
  if (scrap == nullptr) return paramErr;
  *scrap = reinterpret_cast<ScrapRef>(TheScrap().generation);
  return noErr;
}

OSStatus ClearCurrentScrap() {
  ScrapFlavors().clear();
  ++TheScrap().generation;
  // If the counter wraps round to 0, it moves on to 1, because 0 would read as a null reference.
  if (TheScrap().generation == 0) TheScrap().generation = 1;
  return noErr;
}

OSStatus PutScrapFlavor(ScrapRef scrap, ScrapFlavorType type, ScrapFlavorFlags flags, Size size,
                        const void* data) {
  if (!IsCurrentScrap(scrap)) return badScrapRefErr;
  // The two masks make 3, so flags 0 to 3 pass, while 4 leaves a bit standing after the mask and
  // is refused.
  if ((flags & ~ScrapFlavorFlags(kScrapFlavorMaskSenderOnly | kScrapFlavorMaskTranslated)) != 0)
    return illegalScrapFlavorFlagsErr;
  if (size < 0) return illegalScrapFlavorSizeErr;
  if (size > 0 && data == nullptr) return paramErr;
  if (ScrapFlavors().count(type) != 0) return duplicateScrapFlavorErr;
  try {
    const auto* bytes = static_cast<const UInt8*>(data);
    // The right side of the assignment is evaluated first, so if copying the bytes throws, no
    // empty entry has been added under this type.
    ScrapFlavors()[type] = ScrapFlavor{flags, std::vector<UInt8>(bytes, bytes + size)};
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
  return noErr;
}

OSStatus GetScrapFlavorFlags(ScrapRef scrap, ScrapFlavorType type, ScrapFlavorFlags* flags) {
  if (flags == nullptr) return paramErr;
  const ScrapFlavor* flavor = nullptr;
  const OSStatus err = FindScrapFlavor(scrap, type, &flavor);
  if (err != noErr) return err;
  *flags = flavor->flags;
  return noErr;
}

OSStatus GetScrapFlavorSize(ScrapRef scrap, ScrapFlavorType type, Size* size) {
  if (size == nullptr) return paramErr;
  const ScrapFlavor* flavor = nullptr;
  const OSStatus err = FindScrapFlavor(scrap, type, &flavor);
  if (err != noErr) return err;
  *size = Size(flavor->bytes.size());
  return noErr;
}

OSStatus GetScrapFlavorData(ScrapRef scrap, ScrapFlavorType type, Size* size, void* data) {
  if (size == nullptr || *size < 0 || (*size > 0 && data == nullptr)) return paramErr;
  const ScrapFlavor* flavor = nullptr;
  const OSStatus err = FindScrapFlavor(scrap, type, &flavor);
  if (err != noErr) return err;
  const Size held = Size(flavor->bytes.size());
  // With 6 bytes held, a *size of 3 copies 3 and a *size of 8 copies 6.
  const Size copied = *size < held ? *size : held;
  // data may be null when *size is 0, so the copy is skipped for nothing.
  if (copied > 0) std::memcpy(data, flavor->bytes.data(), size_t(copied));
  *size = copied;
  return noErr;
}

OSStatus LoadScrap() { return noErr; }

namespace platform::sim {

void ResetScrap() { IgnoreStatus(ClearCurrentScrap(), "clearing cannot fail"); }

void ReplaceScrapFromOutside(const std::vector<std::pair<OSType, std::vector<UInt8>>>& flavors) {
  IgnoreStatus(ClearCurrentScrap(), "clearing cannot fail");
  // Assigning through the map skips PutScrapFlavor's checks: a type listed twice keeps its last
  // bytes.
  for (const auto& [type, bytes] : flavors)
    ScrapFlavors()[type] = ScrapFlavor{kScrapFlavorMaskNone, bytes};
}

}  // namespace platform::sim
