// A map from a loaded handle (or any object pointer) to a 16-bit number,
// kept sorted by the pointer's value compared unsigned at its full width:
// the break manager records which loaded code or form belongs to which id.
#pragma once

#include <vector>

#include "platform/MacTypes.h"

namespace debugger {

class AHandleRegistrator {
 public:
  // Nothing for a null pointer or one already registered.
  void Register(SInt16 id, const void* handle);
  bool Find(const void* handle, SInt16* id) const;
  // The id, the pair removed; 0 when the pointer is not registered.
  SInt16 Unregister(const void* handle);
  void RemoveAll() { pairs_.clear(); }
  SInt32 Count() const { return SInt32(pairs_.size()); }
  // Pair n (0-based) in pointer order.
  const void* HandleAt(SInt32 n) const {
    return reinterpret_cast<const void*>(pairs_[size_t(n)].key);
  }
  SInt16 IdAt(SInt32 n) const { return pairs_[size_t(n)].id; }

 private:
  struct Pair {
    uintptr_t key;
    SInt16 id;
  };
  std::vector<Pair>::const_iterator Lower(uintptr_t key) const;
  std::vector<Pair> pairs_;
};

}  // namespace debugger
