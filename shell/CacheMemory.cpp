/*
 * Turns the structure's cache preferences into a byte count, obtains a block of about that size
 * from virtual memory and records it in AppGlobals. One block is held at a time, so allocating
 * starts by releasing the old one. The pool learns of a block through the adopt hook once it is
 * recorded, and through the release hook before it is freed. SizeCacheForOpening runs the whole
 * path and asks the operator when the result falls short.
 */
#include "shell/CacheMemory.h"

#include <cmath>
#include <string>

#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/Responder.h"
#include "platform/SystemInfo.h"
#include "platform/VirtualMemory.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ShellServices.h"

namespace shell {
namespace {

constexpr UInt64 kMB = 1048576;
// Below this much physical memory nothing is wired; above it the cache never
// takes the last 64 MB, and wiring needs 256 MB left for everything else.
constexpr UInt64 kWireFloor = 64 * kMB;
constexpr UInt64 kWireHeadroom = 256 * kMB;
constexpr SInt16 kAlertListId = 91;
constexpr SInt16 kNoCacheMemoryItem = 123;

CachePoolHooks gHooks;

// The cache settings are the open structure's; each reader answers the
// default when there is no structure or the setting cannot be read.
bool ReadSetting(ResType type, SInt16 id, void* buffer, SInt32 length) {
  auto& read = CurrentShellServices().readStructurePreference;
  return read && read(type, id, buffer, length) == noErr;
}

SInt32 SettingLong(ResType type, SInt16 id, SInt32 defaultValue) {
  // Settings are stored big-endian, so they are read as bytes and converted: 00 00 00 01 gives 1
  // on any host.
  UInt8 b[4];
  return ReadSetting(type, id, b, 4) ? SInt32(platform::ReadBE32(b)) : defaultValue;
}

SInt16 SettingWord(ResType type, SInt16 id, SInt16 defaultValue) {
  UInt8 b[2];
  return ReadSetting(type, id, b, 2) ? SInt16(platform::ReadBE16(b)) : defaultValue;
}

UInt8 SettingByte(ResType type, SInt16 id, UInt8 defaultValue) {
  UInt8 b = 0;
  return ReadSetting(type, id, &b, 1) ? b : defaultValue;
}

// The trip through SInt32 keeps all 32 bits, so sizes of 2 GB and more come back unchanged.
UInt32 PrefU32(SInt16 id, UInt32 defaultValue) {
  return UInt32(SettingLong(kCachePrefType, id, SInt32(defaultValue)));
}

bool AdaptiveCache() { return SettingLong(kCachePrefType, kPrefAdaptive, kDefaultAdaptive) != 0; }

// Up to 2 MB the step is a quarter of the cache. Above that it is 1 MB times the natural logarithm
// of the size in MB, so it grows slowly: 16 MB gives about 2.9 million bytes.
SInt32 CacheStepFor(UInt32 bytes) {
  if (bytes <= 2 * kMB) return SInt32(bytes / 4);
  const double step = double(kMB) * std::log(double(bytes) / double(kMB));
  return step < 524288.0 ? 524288 : SInt32(step);
}

}  // namespace

CachePoolHooks& CurrentCachePoolHooks() { return gHooks; }

UInt32 ComputeAdaptiveCacheSize(UInt32 largest, UInt32 smallest, UInt32 reserve, UInt16 percent) {
  if (smallest == largest) return smallest;
  const UInt64 memory = platform::PhysicalMemoryBytes();
  // With 256 MB of memory, a 128 MB reserve and 50 percent, 134217728 / 100 = 1342177, times 50 is
  // 67108850 bytes. Comparing before subtracting keeps the unsigned difference from wrapping.
  UInt64 size = memory > reserve ? UInt64(percent) * ((memory - reserve) / 100) : smallest;
  if (size > largest) size = largest;
  // Applied last, so the smallest size wins if the two bounds contradict each other.
  if (size < smallest) size = smallest;
  return UInt32(size);
}

UInt32 GetConfiguredCacheSize() {
  if (!AdaptiveCache()) return PrefU32(kPrefFixedSize, kDefaultFixedSize);
  return ComputeAdaptiveCacheSize(
      PrefU32(kPrefLargest, kDefaultLargest), PrefU32(kPrefSmallest, kDefaultSmallest),
      PrefU32(kPrefSystemReserve, kDefaultSystemReserve),
      UInt16(SettingWord(kCachePrefType, kPrefPercent, kDefaultPercent)));
}

UInt32 AllocateCacheMemory(UInt32 bytes, UInt32 lowest) {
  ReleaseCacheMemory();
  bool wire = SettingByte(kWirePrefType, -1, 0) != 0;
  const UInt64 memory = platform::PhysicalMemoryBytes();
  if (memory < kWireFloor) {
    wire = false;
  } else {
    // The difference is below bytes here, so it fits in 32 bits.
    if (bytes > memory - kWireFloor) bytes = UInt32(memory - kWireFloor);
    // On a 300 MB machine a 100 MB cache leaves 200 MB, so it is not wired.
    if (memory - bytes < kWireHeadroom) wire = false;
  }
  const UInt64 page = platform::MemoryPageBytes();
  UInt64 want = bytes;
  for (;;) {
    // With 4096-byte pages, 10000 becomes 12288. Later rounds start from whole pages and are left
    // unchanged.
    want = (want + page - 1) / page * page;
    // Rounding can push a request just under 4 GB past 32 bits, which cacheBytes could not hold.
    if (want == 0 || want > 0xFFFFFFFFull) return 0;
    bool wired = false;
    if (void* block = platform::AllocateVirtualBlock(size_t(want), wire, &wired)) {
      if (wire && !wired)
        platform::Logf(platform::LogLevel::kWarning,
                       "cache memory could not be wired (%u bytes); it stays unwired",
                       unsigned(want));
      // The pool fills as records are saved: its pages are made resident
      // here, once, not one fault at a time inside the saves.
      platform::PrefaultVirtualBlock(block, size_t(want));
      ApplicationGlobals& app = AppGlobals();
      app.cacheBase = block;
      app.cacheBytes = UInt32(want);
      app.cacheWired = wired;
      app.cacheStep = CacheStepFor(app.cacheBytes);
      // Called after the globals are filled, so the pool's hook already finds the new block there.
      if (gHooks.adopt) gHooks.adopt(block, app.cacheBytes);
      return app.cacheBytes;
    }
    // Stops before the subtraction could bring the size to zero. The lowest size is only looked at
    // after a failed try, so a small first request can succeed below it; callers compare the
    // answer with their own minimum.
    if (want <= page) return 0;
    want -= page;
    if (want <= lowest) return 0;
  }
}

void ReleaseCacheMemory() {
  ApplicationGlobals& app = AppGlobals();
  // Makes a repeated call harmless, which the callers rely on: they release first, and
  // AllocateCacheMemory releases again.
  if (!app.cacheBase) return;
  // The pool has to let go while the block is still mapped.
  if (gHooks.release) gHooks.release();
  platform::FreeVirtualBlock(app.cacheBase, app.cacheBytes, app.cacheWired);
  app.cacheBase = nullptr;
  app.cacheBytes = 0;
  app.cacheWired = 0;
}

bool ResizeCacheMemory(bool useGivenMinimum, UInt32 minimum) {
  ReleaseCacheMemory();
  const UInt32 got =
      AllocateCacheMemory(GetConfiguredCacheSize(), useGivenMinimum ? minimum : kLowestCacheBytes);
  return got >= minimum;
}

bool SizeCacheForOpening() {
  // An adaptive cache needs only its smallest size, not the computed one: if 64 MB was computed
  // and 20 MB obtained, a smallest size of 16 MB is still met. A fixed cache needs its full size.
  const UInt32 required = AdaptiveCache() ? PrefU32(kPrefSmallest, kDefaultSmallest)
                                          : PrefU32(kPrefFixedSize, kDefaultFixedSize);
  ReleaseCacheMemory();
  const UInt32 got = AllocateCacheMemory(GetConfiguredCacheSize(), kLowestCacheBytes);
  if (got >= required) return true;
  // With nothing obtained there is no smaller cache to offer, so no question is asked.
  if (got == 0) {
    Str255 text = {0};
    GetIndString(text, kAlertListId, kNoCacheMemoryItem);
    // The text is a Pascal string without a terminator, so its length byte limits what is printed.
    platform::Logf(platform::LogLevel::kError, "%.*s (no cache memory could be allocated)",
                   int(text[0]), reinterpret_cast<const char*>(text + 1));
    return false;
  }
  // Whole megabytes, rounded down: one 4096-byte page short of 16 MB is shown as 15.
  const UInt32 requiredMB = UInt32(required / kMB), obtainedMB = UInt32(got / kMB);
  platform::Question question;
  question.kind = platform::QuestionKind::kModalDialog;
  question.source = "CacheAlert";
  question.texts = {"The cache needs " + std::to_string(requiredMB) + " MB but only " +
                    std::to_string(obtainedMB) + " MB could be allocated."};
  question.defaultItem = kCacheAlertRefuseItem;
  question.cancelItem = kCacheAlertRefuseItem;
  const platform::Answer answer = platform::Ask(question);
  // A question that fails counts as a refusal, whatever item it carries.
  if (answer.result == noErr && answer.item == kCacheAlertOpenItem) return true;
  platform::Logf(platform::LogLevel::kError,
                 "CacheAlert: the cache needs %u MB but only %u MB could be allocated; "
                 "the database is not opened (give the server more memory or lower the "
                 "cache size)",
                 unsigned(requiredMB), unsigned(obtainedMB));
  return false;
}

}  // namespace shell
