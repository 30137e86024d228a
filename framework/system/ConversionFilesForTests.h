// For tests: conversion files ('UCVT', the files a language support folder
// holds, read by VIntlConverterData) of a double-byte script, made in
// memory and written where a test points SetLanguageSupportFolder.
#pragma once

#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/Endian.h"
#include "platform/MacTypes.h"

namespace intltest {

// A width-2 file of converter `number`. Its Mac table gives each code of
// `macCodes` (a lead byte << 8 | trail byte, or a single byte) its unit and
// marks the lead bytes; every other code answers 0.
inline std::vector<UInt8> TwoByteConversionFile(
    SInt32 number, const std::vector<std::pair<UInt16, UniChar>>& macCodes) {
  constexpr SInt64 kHeader = 12, kToUni = kHeader + 512 + 131072, kFromUni = kHeader + 131072;
  std::vector<UInt8> file(size_t(44 + 2 * kToUni + 2 * kFromUni), 0);
  std::memcpy(file.data(), "UCVT", 4);
  platform::WriteBE32(file.data() + 8, UInt32(number));
  // Header order: Mac to UTF-16, UTF-16 to Mac, Windows to UTF-16, UTF-16 to Windows.
  const SInt64 offsets[4] = {44, 44 + kToUni, 44 + kToUni + kFromUni, 44 + 2 * kToUni + kFromUni};
  for (int i = 0; i < 4; ++i) platform::WriteBE32(file.data() + 12 + 4 * i, UInt32(offsets[i]));
  platform::WriteBE16(file.data() + offsets[1] + 8, 2);  // the width
  UInt8* macToUni = file.data() + offsets[0] + kHeader;
  for (const auto& [code, unit] : macCodes) {
    if (code > 0xFF) macToUni[code >> 8] = 1;
    platform::WriteBE16(macToUni + 512 + 2 * code, unit);
  }
  return file;
}

inline bool WriteConversionFile(const std::string& path, const std::vector<UInt8>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

}  // namespace intltest
