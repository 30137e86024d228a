// Test support for the DBF format class: files built byte by byte from
// column descriptions and records, as other programs write them.
#pragma once

#include <string>
#include <vector>

#include "platform/MacTypes.h"

namespace importexport::test {

struct DbfColumnSpec {
  std::string name;
  char type = 'C';
  int length = 10;
  int decimals = 0;
};

inline void PutLittle(std::string* out, UInt32 value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(char((value >> (8 * i)) & 0xFF));
}

// A dBASE III file: header, descriptors, 0x0D, the records (each with its
// flag byte first, as given) and 0x1A. count < 0: the number of records.
inline std::string DbfFile(const std::vector<DbfColumnSpec>& columns,
                           const std::vector<std::string>& records, long count = -1,
                           bool endByte = true) {
  int recordLength = 1;
  for (const auto& c : columns) recordLength += c.length;
  std::string out;
  out += char(3);
  out += char(126);
  out += char(12);
  out += char(17);
  PutLittle(&out, UInt32(count < 0 ? records.size() : size_t(count)), 4);
  PutLittle(&out, UInt32(32 * columns.size() + 33), 2);
  PutLittle(&out, UInt32(recordLength), 2);
  out.append(20, '\0');
  for (const auto& c : columns) {
    std::string name = c.name.substr(0, 10);
    name.resize(11, '\0');
    out += name;
    out += c.type;
    out.append(4, '\0');
    out += char(c.length);
    out += char(c.decimals);
    out.append(14, '\0');
  }
  out += char(0x0D);
  for (const auto& r : records) out += r;
  if (endByte) out += char(0x1A);
  return out;
}

}  // namespace importexport::test
