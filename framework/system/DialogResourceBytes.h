// Builds the bytes of file dialog resources ('FGET', 'FPUT') for the tests
// of the filters and of the dialogs that read them.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Endian.h"
#include "platform/MacTypes.h"

namespace dialogbytes {

// A 32-byte string reference holding the text itself (length-prefixed).
inline std::vector<UInt8> StringRef(const std::string& text) {
  std::vector<UInt8> ref(32, 0);
  ref[0] = UInt8(text.size());
  std::copy(text.begin(), text.end(), ref.begin() + 1);
  return ref;
}

inline void Append(std::vector<UInt8>& bytes, const std::vector<UInt8>& more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
}

inline void Append32(std::vector<UInt8>& bytes, UInt32 v) {
  UInt8 b[4];
  platform::WriteBE32(b, v);
  bytes.insert(bytes.end(), b, b + 4);
}

inline void Append16(std::vector<UInt8>& bytes, UInt16 v) {
  bytes.push_back(UInt8(v >> 8));
  bytes.push_back(UInt8(v));
}

}  // namespace dialogbytes
