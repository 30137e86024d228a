// Test support for table structures: a writer of 'FIQ7', 'TFQ7', 'PRQ7' 0
// and 'WNQ7' 0 images laid out byte by byte, independent of the accessors
// the tests check.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/Endian.h"
#include "platform/MacTypes.h"

namespace structtest {

struct FieldSpec {
  FieldSpec(std::string name_, UInt8 type_, SInt16 relatedTable_ = 0, SInt16 relatedField_ = 0,
            UInt8 flags_ = 0, UInt8 flags2_ = 0, SInt16 subtableId_ = 0,
            std::vector<SInt16> path_ = {}, UInt16 option_ = 0)
      : name(std::move(name_)),
        type(type_),
        relatedTable(relatedTable_),
        relatedField(relatedField_),
        flags(flags_),
        flags2(flags2_),
        subtableId(subtableId_),
        path(std::move(path_)),
        option(option_) {}
  std::string name;
  UInt8 type = 0;
  SInt16 relatedTable = 0;
  SInt16 relatedField = 0;
  UInt8 flags = 0;
  UInt8 flags2 = 0;
  SInt16 subtableId = 0;  // type 7 only
  std::vector<SInt16> path;
  UInt16 option = 0;
  SInt16 alphaLength = 0;
};

inline void Put16(std::vector<UInt8>& b, size_t at, SInt16 v) {
  platform::WriteBE16(&b[at], UInt16(v));
}

// 30-byte header and one 66-byte descriptor per field; extra zero bytes after.
inline std::vector<UInt8> TableImage(const std::vector<FieldSpec>& fields, SInt16 formListId,
                                     size_t extra = 0) {
  std::vector<UInt8> b(30 + 66 * fields.size() + extra, 0);
  Put16(b, 0, SInt16(fields.size()));
  Put16(b, 4, formListId);
  for (size_t i = 0; i < fields.size(); ++i) {
    const FieldSpec& f = fields[i];
    const size_t at = 30 + 66 * i;
    b[at] = UInt8(f.name.size());
    for (size_t c = 0; c < f.name.size() && c < 31; ++c) b[at + 1 + c] = UInt8(f.name[c]);
    b[at + 32] = f.type;
    Put16(b, at + 34, f.alphaLength);
    Put16(b, at + 40, f.relatedTable);
    Put16(b, at + 42, f.relatedField);
    Put16(b, at + 44, -1);
    Put16(b, at + 46, -1);
    if (f.type == 7) {
      Put16(b, at + 48, f.subtableId);
    } else {
      b[at + 48] = f.flags;
      b[at + 49] = f.flags2;
    }
    Put16(b, at + 50, SInt16(f.path.size()));
    for (size_t s = 0; s < f.path.size(); ++s) Put16(b, at + 52 + 2 * s, f.path[s]);
    Put16(b, at + 60, SInt16(f.option));
  }
  return b;
}

// A form list of `entries` 270-byte entries; the first int16 of each
// entry's block at +50 is `blockWord`, the rest of the block 0xEE.
inline std::vector<UInt8> FormListImage(SInt16 entries, SInt16 blockWord = 0) {
  std::vector<UInt8> b(6 + 270 * size_t(entries), 0);
  Put16(b, 0, entries);
  for (SInt16 e = 0; e < entries; ++e) {
    const size_t block = 6 + 270 * size_t(e) + 50;
    for (size_t i = 2; i < 120; ++i) b[block + i] = 0xEE;
    Put16(b, block, blockWord);
  }
  return b;
}

// 'PRQ7' 0 with the table list: 78-byte header, entry t at 64 + 14t.
inline std::vector<UInt8> TableListImage(const std::vector<SInt16>& structureIds) {
  const size_t n = structureIds.size();
  std::vector<UInt8> b(78 + 14 * n, 0);
  Put16(b, 0, SInt16(n));
  b[4] = 15;
  Put16(b, 10, 4444);
  for (size_t t = 1; t <= n; ++t) {
    Put16(b, 64 + 14 * t, structureIds[t - 1]);
    Put16(b, 64 + 14 * t + 10, 1);
    b[64 + 14 * t + 12] = 1;
  }
  return b;
}

inline std::vector<UInt8> TableNamesImage(const std::vector<std::string>& names) {
  std::vector<UInt8> b(32 * names.size(), 0);
  for (size_t t = 0; t < names.size(); ++t) {
    b[32 * t] = UInt8(names[t].size());
    for (size_t c = 0; c < names[t].size(); ++c) b[32 * t + 1 + c] = UInt8(names[t][c]);
  }
  return b;
}

}  // namespace structtest
