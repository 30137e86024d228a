// The page cache. Entries form one doubly linked list, head = most hits;
// lookups walk it linearly (a cache holds few pages) and a hit moves its
// entry only past neighbours with fewer hits, so the order is kept without
// sorting. Sizes are computed in 64 bits: a charge near the 32-bit limit
// must not wrap into "fits".
#include "server/web/pages/WebPageCache.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "engine/structure/PrefResources.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Clock.h"
#include "platform/Memory.h"

namespace {

// Fixed cost charged for an entry on top of its page bytes, so that even an empty page takes 292
// bytes of the capacity.
constexpr SInt64 kEntryOverhead = 290;
// Far enough below 2,147,483,647 that the one increment a lookup makes cannot overflow a count
// before the halving check sees it.
constexpr SInt32 kHalvingThreshold = 1073741822;
constexpr SInt32 kStatsMinimumCapacity = 1024;

UInt32 NowSeconds() {
  UInt32 now = 0;
  GetDateTime(&now);
  return now;
}

// Letter case does not count in names, marks do.
bool SameFile(const WebCacheKey& a, const WebCacheKey& b) {
  // name[0] is the length byte; comparing it first keeps the loop inside both names. The reserved
  // word and the date are left out, so a file that has changed still finds its old entry.
  if (a.volume != b.volume || a.directory != b.directory || a.name[0] != b.name[0]) return false;
  for (int i = 1; i <= a.name[0]; ++i)
    if (std::tolower(a.name[i]) != std::tolower(b.name[i])) return false;
  return true;
}

WebCacheEntry* FindEntry(const WebCacheKey& key) {
  for (WebCacheEntry* entry = WebPageCache().head; entry != nullptr; entry = entry->next)
    if (SameFile(entry->key, key)) return entry;
  return nullptr;
}

// Only the links change here; used and count are left to the caller. Promote links the entry in
// again, RemoveEntry goes on to free it.
void Unlink(WebCacheEntry* entry) {
  WebPageCacheState& cache = WebPageCache();
  (entry->previous ? entry->previous->next : cache.head) = entry->next;
  (entry->next ? entry->next->previous : cache.tail) = entry->previous;
  entry->next = entry->previous = nullptr;
}

// A null after means the front, and in an empty list the entry becomes head and tail at once. The
// entry's own links are set first, since the last assignment overwrites the pointer its next was
// read from.
void InsertAfter(WebCacheEntry* entry, WebCacheEntry* after) {
  WebPageCacheState& cache = WebPageCache();
  entry->previous = after;
  entry->next = after ? after->next : cache.head;
  (entry->next ? entry->next->previous : cache.tail) = entry;
  (after ? after->next : cache.head) = entry;
}

// Frees an entry and answers its charge.
SInt32 RemoveEntry(WebCacheEntry* entry) {
  WebPageCacheState& cache = WebPageCache();
  Unlink(entry);
  // The same formula as at storing time, so used falls by exactly what the entry added. It must be
  // read before the entry is deleted.
  const SInt32 charge = SInt32(WebCacheCharge(entry->length));
  cache.used -= charge;
  --cache.count;
  if (entry->data != nullptr) DisposeHandle(entry->data);
  delete entry;
  return charge;
}

SInt32 RemoveAll() {
  SInt32 freed = 0;
  while (WebPageCache().head != nullptr) freed += RemoveEntry(WebPageCache().head);
  return freed;
}

// Drops entries from the tail until `room` bytes are free.
void MakeRoom(SInt64 room) {
  WebPageCacheState& cache = WebPageCache();
  // The test for a null tail ends the loop when the room asked for exceeds the whole capacity; the
  // list is then empty.
  while (cache.tail != nullptr && SInt64(cache.capacity) - cache.used < room)
    RemoveEntry(cache.tail);
}

// Equal counts stop the walk, so the entry that reached a count first stays ahead. With hits 3, 1,
// 1 the last entry rising to 2 settles right behind the 3.
void Promote(WebCacheEntry* entry) {
  WebCacheEntry* after = entry->previous;
  while (after != nullptr && after->hits < entry->hits) after = after->previous;
  if (after == entry->previous) return;
  Unlink(entry);
  InsertAfter(entry, after);
}

// Looks at the head alone, so it has to run after Promote has brought a new leader there.
// 1073741822 is left as it is, 1073741823 becomes 536870911. Halving rounds down, so 1 becomes 0,
// but it never reverses the order of two counts.
void HalveHitsWhenLarge() {
  WebPageCacheState& cache = WebPageCache();
  if (cache.head == nullptr || cache.head->hits <= kHalvingThreshold) return;
  for (WebCacheEntry* entry = cache.head; entry != nullptr; entry = entry->next) entry->hits /= 2;
}

SInt32 CapacityFromSettings() {
  const WebPageCacheSettings& settings = WebPageCache().settings;
  return settings.enabled ? std::max<SInt32>(settings.size, 0) : 0;
}

}  // namespace

WebPageCacheState& WebPageCache() {
  static WebPageCacheState state;
  return state;
}

// Adding 3 and clearing the low two bits rounds up to a multiple of 4: length 2 gives 295, then
// 292; length 3 gives 296 and stays there.
SInt64 WebCacheCharge(SInt64 length) { return (length + kEntryOverhead + 3) & ~SInt64(3); }

Handle WebCacheLookup(WebCacheKey* key, const UInt8** data, SInt32* length) {
  if (data != nullptr) *data = nullptr;
  if (length != nullptr) *length = 0;
  WebCacheEntry* entry = FindEntry(*key);
  if (entry == nullptr) return nullptr;
  key->reserved = entry->key.reserved;
  key->modDate = entry->key.modDate;
  entry->lastAccess = NowSeconds();
  // The count goes up before Promote, which compares it with the neighbours' counts.
  ++entry->hits;
  Promote(entry);
  HalveHitsWhenLarge();
  if (length != nullptr) *length = entry->length;
  // The pointer leads into the entry's own block without a copy. The null answer is the same as
  // for a miss, so such a caller must test *data.
  if (data != nullptr) {
    *data = reinterpret_cast<const UInt8*>(*entry->data);
    return nullptr;
  }
  Handle copy = nullptr;
  DuplicateHandleQuiet(entry->data, &copy);
  return copy;
}

void WebCacheStore(const WebCacheKey& key, const void* data, SInt32 length) {
  WebPageCacheState& cache = WebPageCache();
  if (cache.capacity == 0 || key.name[0] == 0 || length < 0) return;
  SInt32 hits = 1;
  // The old entry goes before the size check, so a page that no longer fits leaves no outdated
  // copy behind. Its handle is freed before the new bytes are copied, so data must not point into
  // the cache.
  if (WebCacheEntry* old = FindEntry(key)) {
    hits = old->hits;
    RemoveEntry(old);
  }
  const SInt64 charge = WebCacheCharge(length);
  // Tested before MakeRoom, so an oversized page evicts nothing. With a capacity of 524,288, a
  // length of 523,998 just fits, while 523,999 is charged 524,292 and is refused.
  if (charge > cache.capacity) return;
  MakeRoom(charge);
  Handle copy = AllocHandleQuiet(Size(length));
  if (copy == nullptr) return;  // a page not cached never fails a request
  if (length > 0) std::memcpy(*copy, data, size_t(length));
  auto* entry = new WebCacheEntry;
  entry->key = key;
  entry->lastAccess = NowSeconds();
  entry->hits = hits;
  entry->length = length;
  entry->data = copy;
  InsertAfter(entry, cache.tail);
  // MakeRoom has left at least charge bytes free, so used stays within the capacity and the
  // narrowing loses nothing.
  cache.used += SInt32(charge);
  ++cache.count;
}

void WebCacheUpdateKey(const WebCacheKey& key) {
  if (WebCacheEntry* entry = FindEntry(key)) entry->key = key;
}

// On false the outputs are left untouched, unlike WebCacheLookup, which clears them first.
bool WebCachePeek(const WebCacheKey& key, const UInt8** data, SInt32* length) {
  const WebCacheEntry* entry = FindEntry(key);
  if (entry == nullptr || entry->data == nullptr) return false;
  *data = reinterpret_cast<const UInt8*>(*entry->data);
  *length = entry->length;
  return true;
}

void ApplyWebCacheSize() {
  WebPageCacheState& cache = WebPageCache();
  const SInt32 capacity = CapacityFromSettings();
  // MakeRoom measures against the old capacity, so this must come before the new one is set. Going
  // from 524,288 to 300,000 asks for 224,580 free bytes, which brings used below 300,000.
  if (cache.capacity >= capacity) MakeRoom(WebCacheCharge(SInt64(cache.capacity) - capacity));
  cache.capacity = capacity;
}

void ResetWebCache() {
  WebPageCacheState& cache = WebPageCache();
  RemoveAll();
  cache.capacity = CapacityFromSettings();
  cache.used = 0;
  cache.count = 0;
  cache.useTemporaryMemory = ReadPrefLong('mem!', -4, 0) != 0;
}

SInt32 PurgeWebCache() {
  WebPageCacheState& cache = WebPageCache();
  const SInt32 freed = RemoveAll();
  // A zero capacity makes WebCacheStore return at once. The settings are untouched, so the size
  // can be applied again later.
  cache.capacity = 0;
  cache.used = 0;
  cache.count = 0;
  return freed;
}

void GetWebCacheStats(SInt32* count, SInt32* percent) {
  const WebPageCacheState& cache = WebPageCache();
  *count = 0;
  *percent = 0;
  // The limit also keeps the divisor below from being zero. Both figures are cut to whole units of
  // 1,024 first: 200,292 used of 524,288 gives 195 * 100 / 512 = 38.
  if (cache.capacity < kStatsMinimumCapacity) return;
  *count = cache.count;
  *percent = SInt32(SInt64(cache.used / 1024) * 100 / (cache.capacity / 1024));
}

bool GetWebCacheEntry(SInt32 n, StringPtr name, SInt32* hits) {
  const WebPageCacheState& cache = WebPageCache();
  if (cache.capacity == 0 || n < 1) return false;
  const WebCacheEntry* entry = cache.head;
  for (SInt32 i = 1; entry != nullptr && i < n; ++i) entry = entry->next;
  if (entry == nullptr) return false;
  // The length byte goes along with the characters, so name must have room for up to 256 bytes.
  std::memcpy(name, entry->key.name, size_t(entry->key.name[0]) + 1);
  *hits = entry->hits;
  return true;
}

void GetWebServerUptime(SInt32* requests, SInt32* seconds) {
  const WebPageCacheState& cache = WebPageCache();
  *requests = 0;
  *seconds = 0;
  if (!cache.serverRunning) return;
  *requests = cache.requestsServed;
  *seconds = SInt32(NowSeconds() - cache.serverStartSeconds);
}
