#include "engine/index/btree/IndexOrderSelection.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/index/btree/IndexAccess.h"
#include "engine/index/btree/IndexSearch.h"
#include "engine/index/selection/Selection.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/HandleUtilities.h"

bool SelectAllInIndexOrder(SInt16 table, SInt16 field, SInt32 limit) {
  const SInt16 t = SInt16(std::abs(table));
  const TableStructure* s = OpenTableStructures().Structure(t);
  if (!s) {
    LastFileError() = kErrTableOutOfRange;
    return false;
  }
  std::vector<SInt32> records;
  if (CollectRecordsInIndexOrder(*s, field, table < 0, limit, &records)) return false;
  const OSErr err = SelectionFromList(t, records.data(), SInt32(records.size()));
  LastFileError() = err;
  return err == noErr;
}

OSErr SortSelectionByIndex(const TableStructure& fields, SInt16 field, SInt16 table,
                           bool ascending) {
  std::vector<SInt32> selected;
  if (OSErr err = GetSelectionRecords(table, &selected)) return LastFileError() = err;
  std::vector<UInt8> marks;
  std::set<SInt32> transactionRecords;
  for (SInt32 r : selected) {
    if (r >= kFirstTransactionRecord)
      transactionRecords.insert(r);
    else
      MarkRecordInBitmap(&marks, r);
  }
  std::vector<SInt32> ordered;
  ordered.reserve(selected.size());
  std::vector<SInt32> inIndexOrder;
  if (OSErr err = CollectRecordsInIndexOrder(fields, field, !ascending, 0, &inIndexOrder))
    return err;
  for (SInt32 r : inIndexOrder) {
    if (r >= kFirstTransactionRecord) {
      if (transactionRecords.erase(r)) ordered.push_back(r);
    } else if (RecordInBitmap(marks, r)) {
      marks[size_t(r) / 8] = UInt8(marks[size_t(r) / 8] & ~(1u << (r % 8)));
      ordered.push_back(r);
    }
  }
  // Whatever the index did not hold keeps its place after the rest.
  for (SInt32 r : selected) {
    const bool left =
        r >= kFirstTransactionRecord ? transactionRecords.erase(r) > 0 : RecordInBitmap(marks, r);
    if (!left) continue;
    if (r < kFirstTransactionRecord)
      marks[size_t(r) / 8] = UInt8(marks[size_t(r) / 8] & ~(1u << (r % 8)));
    ordered.push_back(r);
  }
  return LastFileError() = SelectionFromList(table, ordered.data(), SInt32(ordered.size()));
}
