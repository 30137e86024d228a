// Test support of the sound model: 'snd ' data built from its parts.
// Header only: linked into tests alone.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/MacTypes.h"

namespace platform::test {

inline void Put16(std::vector<UInt8>& b, UInt16 v) {
  b.push_back(UInt8(v >> 8));
  b.push_back(UInt8(v));
}
inline void Put32(std::vector<UInt8>& b, UInt32 v) {
  Put16(b, UInt16(v >> 16));
  Put16(b, UInt16(v));
}

// A format 1 sound: one sampled-synth modifier, one buffer command pointing
// at a standard header of `samples` bytes that claims `length`.
inline std::vector<UInt8> FormatOne(UInt32 length, size_t samples, UInt16 modifiers = 1,
                                    UInt16 commands = 1) {
  std::vector<UInt8> b;
  Put16(b, 1);
  Put16(b, modifiers);
  Put16(b, 5);
  Put32(b, 0);
  Put16(b, commands);
  Put16(b, 0x8000 | 81);
  Put16(b, 0);
  Put32(b, 20);  // the header follows the command
  Put32(b, 0);   // samples follow the header
  Put32(b, length);
  Put32(b, 0x56EE8BA3);
  Put32(b, 0);
  Put32(b, 0);
  b.push_back(0);   // standard header
  b.push_back(60);  // base frequency
  b.insert(b.end(), samples, 0x80);
  return b;
}

}  // namespace platform::test
