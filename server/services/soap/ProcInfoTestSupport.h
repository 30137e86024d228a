// Test support of the published methods: a structure's method list made of
// rows (name, code id, attribute byte), installed as the project method
// list and removed with the table of published methods. Header only.
#pragma once

#include <cstring>
#include <initializer_list>
#include <vector>

#include "language/core/MethodCalls.h"
#include "language/core/MethodLookup.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "server/services/soap/ProcInfo.h"

namespace server::test {

struct MethodRow {
  const char* name;
  SInt16 id;
  UInt8 attributes;
};

// Makes the rows the project method list (44-byte entries, as stored).
inline void InstallMethodRows(std::initializer_list<MethodRow> rows) {
  std::vector<UInt8> table;
  for (const MethodRow& r : rows) {
    std::vector<UInt8> entry(language::kMethodEntrySize, 0);
    entry[0] = UInt8(std::strlen(r.name));
    std::memcpy(&entry[1], r.name, entry[0]);
    platform::WriteBE16(&entry[language::kMethodEntryCodeId], UInt16(r.id));
    entry[language::kMethodEntryAttributes] = r.attributes;
    table.insert(table.end(), entry.begin(), entry.end());
  }
  Handle h = NewHandle(Size(table.size()));
  std::memcpy(*h, table.data(), table.size());
  language::ProjectMethodList().table = h;
  language::ProjectMethodList().count = SInt16(rows.size());
}

// Deletes the published methods and the list.
inline void RemoveMethodRows() {
  DeletePublishedMethods();
  if (language::ProjectMethodList().table != nullptr)
    DisposeHandle(language::ProjectMethodList().table);
  language::ProjectMethodList() = {};
}

// Appends an argument to a cell.
inline ProcInfoArgument* AddArgument(ProcInfoCell* cell, const char* name, SInt16 index,
                                     SInt32 direction, UInt8 type) {
  cell->arguments.push_back(std::make_unique<ProcInfoArgument>());
  ProcInfoArgument* a = cell->arguments.back().get();
  if (name != nullptr) {
    a->name = name;
    a->hasName = true;
  }
  a->index = index;
  a->direction = direction;
  a->type = type;
  return a;
}

}  // namespace server::test
