/*
 * Keeps the pairs in a sorted vector, where Lower's binary search gives both the match for a
 * lookup and the place for an insertion.
 */
#include "debugger/AHandleRegistrator.h"

#include <algorithm>

namespace debugger {

std::vector<AHandleRegistrator::Pair>::const_iterator AHandleRegistrator::Lower(
    uintptr_t key) const {
  return std::lower_bound(pairs_.begin(), pairs_.end(), key,
                          [](const Pair& p, uintptr_t k) { return p.key < k; });
}

void AHandleRegistrator::Register(SInt16 id, const void* handle) {
  if (!handle) return;
  const uintptr_t key = reinterpret_cast<uintptr_t>(handle);
  auto at = Lower(key);
  if (at != pairs_.end() && at->key == key) return;
  pairs_.insert(at, Pair{key, id});
}

bool AHandleRegistrator::Find(const void* handle, SInt16* id) const {
  const uintptr_t key = reinterpret_cast<uintptr_t>(handle);
  auto at = Lower(key);
  // Lower returns the first key not below the one sought, so a hit needs both tests: with keys 10
  // and 30, a search for 20 lands on 30.
  if (at == pairs_.end() || at->key != key) return false;
  if (id) *id = at->id;
  return true;
}

SInt16 AHandleRegistrator::Unregister(const void* handle) {
  const uintptr_t key = reinterpret_cast<uintptr_t>(handle);
  auto at = Lower(key);
  if (!handle || at == pairs_.end() || at->key != key) return 0;
  const SInt16 id = at->id;
  pairs_.erase(at);
  return id;
}

}  // namespace debugger
