// Byte strings and handles for the codec and container tests.
#pragma once

#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "platform/Memory.h"

namespace language::compression::test {

using Bytes = std::vector<UInt8>;

inline Bytes Of(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

inline Bytes RandomData(size_t n, UInt32 seed) {
  std::mt19937 random(seed);
  Bytes data(n);
  for (UInt8& b : data) b = UInt8(random());
  return data;
}

// Text that repeats with a slow drift, as records written out do.
inline Bytes TextData(size_t n) {
  const std::string line = "Invoice 1024 for the shipment of 12 crates, paid on the 3rd. ";
  Bytes data(n);
  for (size_t i = 0; i < n; ++i) data[i] = UInt8(line[i % line.size()] + (i / 5000) % 3);
  return data;
}

inline Handle HandleOf(const Bytes& bytes) {
  Handle h = nullptr;
  PtrToHand(bytes.data(), &h, Size(bytes.size()));
  return h;
}

inline Bytes BytesOf(Handle h) {
  const auto* p = reinterpret_cast<const UInt8*>(*h);
  return Bytes(p, p + GetHandleSize(h));
}

}  // namespace language::compression::test
