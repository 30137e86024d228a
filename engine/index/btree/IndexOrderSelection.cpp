/*
 * Makes a table's selection in two steps: the record numbers are collected through the field's
 * index, then handed over as one list. The sign of the table number carries the direction, so -3
 * means table 3 in descending order.
 */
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
  // The selection is replaced only after the whole list was collected.
  if (CollectRecordsInIndexOrder(*s, field, table < 0, limit, &records)) return false;
  const OSErr err = SelectionFromList(t, records.data(), SInt32(records.size()));
  LastFileError() = err;
  return err == noErr;
}
