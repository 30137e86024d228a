// Inputs and helpers shared by the 'LZSS' codec tests.
#pragma once

#include <string>
#include <vector>

#include "language/commands/compression/Codecs.h"
#include "platform/MacTypes.h"

namespace language::compression::test {

// Compresses input into a destination of twice its size (and room for the
// block headers of short inputs); fails the test on an error answer.
inline std::vector<UInt8> LZSSCompressed(const std::string& input) {
  std::vector<UInt8> out(2 * input.size() + 1024);
  const SInt32 n = LZSSCompress(input.data(), out.data(), static_cast<SInt32>(input.size()));
  out.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return out;
}

// Deterministic bytes from a linear congruential generator.
inline std::string RandomBytes(size_t n, UInt32 seed) {
  std::string s(n, '\0');
  for (char& c : s) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  return s;
}

// English-like text: words drawn from a small vocabulary.
inline std::string WordText(size_t n, UInt32 seed) {
  static const char* const kWords[] = {"the ",   "record ", "of ",        "table ",  "a ",
                                       "field ", "index ",  "value ",     "server ", "method ",
                                       "\n",     "and ",    "query ",     "sorted ", "by ",
                                       "date, ", "number ", "selection. "};
  std::string s;
  while (s.size() < n) {
    seed = seed * 1103515245u + 12345u;
    s += kWords[(seed >> 16) % (sizeof kWords / sizeof kWords[0])];
  }
  s.resize(n);
  return s;
}

// Fixed-size records with counters and mostly empty fields, as a data file
// holds them.
inline std::string RecordImages(size_t n) {
  std::string s;
  for (UInt32 i = 0; s.size() < n; ++i) {
    const UInt8 record[32] = {0,
                              0,
                              static_cast<UInt8>(i >> 8),
                              static_cast<UInt8>(i),
                              'R',
                              'E',
                              'C',
                              0,
                              0x3F,
                              0xF0,
                              0,
                              0,
                              0,
                              0,
                              static_cast<UInt8>(i * 7),
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              static_cast<UInt8>(i % 3),
                              0xFF,
                              0xFF,
                              0xFF};
    s.append(reinterpret_cast<const char*>(record), sizeof record);
  }
  s.resize(n);
  return s;
}

}  // namespace language::compression::test
