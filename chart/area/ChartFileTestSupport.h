// Bytes of files and handles for the document and file tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/MacTypes.h"
#include "platform/Memory.h"

namespace chart::doctest {

// A file's bytes (none when it cannot be read).
inline std::vector<UInt8> ReadWhole(const std::string& path) {
  std::vector<UInt8> bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return bytes;
  UInt8 buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  return bytes;
}

// Bytes written as a whole file.
inline void WriteWhole(const std::string& path, const std::vector<UInt8>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// A handle's bytes.
inline std::vector<UInt8> BytesOf(Handle h) {
  return std::vector<UInt8>(reinterpret_cast<UInt8*>(*h),
                            reinterpret_cast<UInt8*>(*h) + GetHandleSize(h));
}

}  // namespace chart::doctest
