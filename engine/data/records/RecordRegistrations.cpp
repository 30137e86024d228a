#include "engine/data/records/RecordRegistrations.h"

#include <algorithm>
#include <vector>

namespace {

constexpr SInt16 kTables = 255;
std::vector<RecordRegistration> gLists[kTables];
// The entries of every list: the end of every process drops its own, and
// most processes have none.
size_t gEntries = 0;

}  // namespace

bool AddRecordRegistration(SInt16 table, SInt16 process, SInt32 record) {
  if (table < 1 || table > kTables) return false;
  gLists[table - 1].push_back(RecordRegistration{process, record});
  ++gEntries;
  return true;
}

void DropRecordRegistrations(SInt16 index, SInt16 key) {
  for (SInt16 t = 1; t <= kTables && gEntries != 0; ++t) {
    if (index != 0 && index != t) continue;
    auto& l = gLists[t - 1];
    const auto end =
        std::remove_if(l.begin(), l.end(), [key](const auto& e) { return e.process == key; });
    gEntries -= size_t(l.end() - end);
    l.erase(end, l.end());
  }
}

SInt32 CountRecordRegistrations(SInt16 table) {
  return table >= 1 && table <= kTables ? SInt32(gLists[table - 1].size()) : 0;
}
