/*
 * Turns a Pascal string into the key a named object is kept under and tells from the key's start
 * whether it is shared.
 */
#include "engine/index/namedsel/ObjectNames.h"

#include <cstring>

#include "framework/system/ProgramNames.h"

std::string ObjectNameKey(ConstStringPtr name, bool* shared, const char* fallback) {
  Str255 copy;
  if (name && name[0] > 0) {
    std::memcpy(copy, name, size_t(name[0]) + 1);
  } else {
    const size_t n = std::strlen(fallback);
    copy[0] = UInt8(n);
    std::memcpy(copy + 1, fallback, n);
  }
  NormalizeInterprocessName(copy);
  // Cut after normalizing, so the prefix counts toward the 80 characters.
  const SInt32 length = copy[0] > kMaxObjectNameLength ? kMaxObjectNameLength : copy[0];
  std::string key(reinterpret_cast<const char*>(copy + 1), size_t(length));
  ConstStringPtr prefix = InterprocessNamePrefix();
  const std::string p(reinterpret_cast<const char*>(prefix + 1), prefix[0]);
  // An empty prefix would match any name.
  if (shared) *shared = !p.empty() && key.compare(0, p.size(), p) == 0;
  return key;
}
