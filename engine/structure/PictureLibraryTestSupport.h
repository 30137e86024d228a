// Test support of the picture library: 'PIC#' 128 index bytes built from
// entries. Header only: linked into tests alone.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/structure/PictureLibrary.h"
#include "platform/Endian.h"

namespace picture_library_test {

// An index of the entries (name, number); `count` overrides the stored
// count when not -1.
inline std::vector<UInt8> IndexBytes(const std::vector<std::pair<std::string, SInt16>>& entries,
                                     SInt32 count = -1) {
  std::vector<UInt8> b(2 + entries.size() * kPictureLibraryEntrySize, 0);
  platform::WriteBE16(b.data(), UInt16(count == -1 ? SInt32(entries.size()) : count));
  size_t at = 2;
  for (const auto& [name, number] : entries) {
    b[at] = UInt8(name.size());
    std::copy(name.begin(), name.begin() + std::min<size_t>(name.size(), 31),
              b.begin() + long(at) + 1);
    platform::WriteBE16(&b[at + 32], UInt16(number));
    at += kPictureLibraryEntrySize;
  }
  return b;
}

}  // namespace picture_library_test
