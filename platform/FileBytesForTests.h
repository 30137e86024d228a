// Whole files as bytes, for tests that write a fixture file or check what was
// written. Header only: it is linked into the test programs alone.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/MacTypes.h"

namespace platform::test {

// Every byte of the file at a POSIX path; empty when it cannot be read.
inline std::vector<UInt8> ReadFileBytes(const std::string& posix) {
  std::ifstream in(posix, std::ios::binary);
  return std::vector<UInt8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the file at a POSIX path with bytes; false when it could not be written.
inline bool WriteFileBytes(const std::string& posix, const std::vector<UInt8>& bytes) {
  std::ofstream out(posix, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out.flush());
}

}  // namespace platform::test
