// Handle words of a native code module's values.
//
// A module value keeps a text's, a BLOB's or a picture's handle in a 32-bit
// word of its stored layout. The program's handles are wider than that, so
// such a word holds an id of this registry instead; 0 is no handle. Ids are
// never reused while the registry lives, so a stale word finds nothing
// rather than another value's handle.
#pragma once

#include <unordered_map>

#include "platform/MacTypes.h"

namespace language::module {

class CompiledHandleRegistry {
 public:
  // The id of h, registering it when new; 0 for a null handle.
  [[nodiscard]] UInt32 Register(Handle h);
  // The handle of id, or null for 0 or an unknown id.
  Handle Lookup(UInt32 id) const;
  // Forgets id without disposing of its handle (a handle someone else owns).
  void Forget(UInt32 id);
  // Forgets id and disposes of its handle; an unknown id is ignored.
  void Dispose(UInt32 id);
  size_t Count() const { return handles_.size(); }
  // Forgets every id (the handles are not disposed of) and starts again at 1.
  void Clear();

 private:
  std::unordered_map<UInt32, Handle> handles_;
  std::unordered_map<Handle, UInt32> ids_;
  UInt32 next_ = 1;
};

}  // namespace language::module
