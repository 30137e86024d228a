// Corpora the benchmarks share: a text corpus (the repository's
// documentation, repeated to any size), an image of data file pages (record
// images of a customer table laid out as the engine writes them: big-endian
// headers and numbers, short texts in UTF-16, free space zero) and random
// bytes, each made the same on every run.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/Endian.h"
#include "platform/MacTypes.h"

namespace benchcorpus {

using Bytes = std::vector<UInt8>;

// DocumentationText reads the documentation under the source folder root.
inline Bytes Repeated(const Bytes& unit, size_t n) {
  Bytes data;
  data.reserve(n);
  while (data.size() < n) data.insert(data.end(), unit.begin(), unit.end());
  data.resize(n);
  return data;
}

inline Bytes DocumentationText(const std::filesystem::path& root) {
  Bytes text;
  std::vector<std::filesystem::path> files = {root / "README.md", root / "ARCHITECTURE.md"};
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "docs"))
    if (entry.path().extension() == ".md") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    text.insert(text.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (text.empty()) {
    std::fprintf(stderr, "no documentation under %s\n", root.c_str());
    std::exit(1);
  }
  return text;
}

// 4 KB pages of customer records: a page header, then records of a header
// (length, table, record number, field count), a longint id, a real balance,
// a date, and name and city texts (UTF-16, length first), the rest of the
// page zero as the allocator leaves it.
inline Bytes DataFilePages(size_t n) {
  static const char* const kNames[] = {"Martin",   "Nguyen", "Schmidt", "Rossi", "Dubois",
                                       "Kowalski", "Silva",  "Jensen",  "Novak", "Moreau"};
  static const char* const kCities[] = {"Lyon", "Porto", "Gent", "Graz", "Turku", "Brno"};
  std::mt19937 random(4096);
  Bytes data(n, 0);
  UInt32 record = 0;
  for (size_t page = 0; page + 4096 <= n; page += 4096) {
    UInt8* p = &data[page];
    platform::WriteBE32(p, 0x51375047);  // page tag
    platform::WriteBE32(p + 4, UInt32(page / 4096));
    size_t at = 16;
    for (;;) {
      const std::string name = kNames[random() % 10], city = kCities[random() % 6];
      const size_t length = 16 + 4 + 8 + 4 + 2 + 2 * name.size() + 2 + 2 * city.size();
      if (at + length > 4096 - 512) break;  // pages keep room to grow
      UInt8* r = p + at;
      platform::WriteBE32(r, UInt32(length));
      platform::WriteBE16(r + 4, 1);
      platform::WriteBE32(r + 6, record);
      platform::WriteBE16(r + 10, 6);
      platform::WriteBE32(r + 16, record + 1);
      platform::WriteBEDouble(r + 20, double(random() % 1000000) / 100);
      platform::WriteBE32(r + 28, 0x07E80000 | (random() % 366));
      UInt8* t = r + 32;
      platform::WriteBE16(t, UInt16(name.size()));
      for (size_t i = 0; i < name.size(); ++i) platform::WriteBE16(t + 2 + 2 * i, UInt8(name[i]));
      t += 2 + 2 * name.size();
      platform::WriteBE16(t, UInt16(city.size()));
      for (size_t i = 0; i < city.size(); ++i) platform::WriteBE16(t + 2 + 2 * i, UInt8(city[i]));
      at += length;
      ++record;
    }
  }
  return data;
}

inline Bytes RandomData(size_t n) {
  std::mt19937_64 random(69);
  Bytes data(n);
  for (size_t i = 0; i + 8 <= n; i += 8) platform::WriteBE64(&data[i], random());
  return data;
}

}  // namespace benchcorpus
