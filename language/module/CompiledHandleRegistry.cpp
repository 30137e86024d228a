/*
 * Keeps two maps, id to handle and handle to id, that change together, so a handle registered
 * twice gets the same id until it is forgotten.
 */
#include "language/module/CompiledHandleRegistry.h"

#include "platform/Memory.h"

namespace language::module {

UInt32 CompiledHandleRegistry::Register(Handle h) {
  if (h == nullptr) return 0;
  if (auto it = ids_.find(h); it != ids_.end()) return it->second;
  if (next_ == 0) return 0;  // every 32-bit id has been used
  const UInt32 id = next_++;
  handles_[id] = h;
  ids_[h] = id;
  return id;
}

Handle CompiledHandleRegistry::Lookup(UInt32 id) const {
  auto it = handles_.find(id);
  return it == handles_.end() ? nullptr : it->second;
}

void CompiledHandleRegistry::Forget(UInt32 id) {
  auto it = handles_.find(id);
  if (it == handles_.end()) return;
  ids_.erase(it->second);
  handles_.erase(it);
}

void CompiledHandleRegistry::Dispose(UInt32 id) {
  // The handle is looked up first because Forget erases the only entry that leads from the id to
  // it.
  Handle h = Lookup(id);
  if (h == nullptr) return;
  Forget(id);
  DisposeHandle(h);
}

void CompiledHandleRegistry::Clear() {
  handles_.clear();
  ids_.clear();
  next_ = 1;
}

}  // namespace language::module
