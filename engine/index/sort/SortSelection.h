// Sorting a table's current selection by the table's sort levels (kept in
// the process's TableState: field levels of the table itself, levels on a
// field of a table the sorted one relates to, and formula levels).
//
// The selection's records are read once each (yielding as it goes), their
// keys handed to a RecordSorter (stable, spilling to run files past its
// memory limit), and the ordered numbers replace the selection in one step.
// A record that cannot be read any more (deleted meanwhile, damaged, or
// created by the running transaction) stays in the selection with empty
// keys: a sort never changes which records are selected.
//
// A single level on an indexed field is sorted by walking the field's index
// instead, when the selection holds at least the table's sort threshold (a
// ratio in 1/100000 of the table; 0 always). Both ways give the same order:
// equal keys keep the selection's order in the sorter, and the index walk
// ties them by record number, which is the selection's order whenever it is
// ascending (as every selection made from a bitmap is).
#pragma once

#include <vector>

#include "engine/data/records/TableState.h"
#include "engine/index/sort/FieldKey.h"
#include "platform/MacTypes.h"

class TableStructure;

// The most levels a sort takes.
constexpr SInt32 kMaxSortLevels = 30;

// Sorts the table's selection by its sort levels. With interactive set the
// selection is not sorted: the sort alert (item 3 of the engine's string
// list 160, item 4 inside a transaction) is only shown. No levels: nothing
// to do. A sorted selection (of any size) is marked sorted in the table
// state until its next change. -9972 for a table out of range, -9971 or
// -9966 for a level's field, -9951 for a level on a table the sorted one has
// no relation to, file errors of the run files. Errors also go to the
// engine error.
[[nodiscard]] OSErr SortSelection(SInt16 table, SInt16 option = 0, bool interactive = false,
                                  SInt32 extra = 0);

// Orders `records` of the table by `levels` (the sort without the selection).
[[nodiscard]] OSErr SortRecordsByLevels(SInt16 table, const std::vector<SortLevel>& levels,
                                        std::vector<SInt32>* records);

// Orders the table's selection by walking the index of `field` (ascending or
// descending). -9970 when the field has no usable index.
[[nodiscard]] OSErr SortSelectionByIndex(SInt16 table, SInt16 field, bool ascending);

// How formula levels get their value: the running language evaluates the
// formula for the table's current record (the engine makes each record
// current first) into a key. The language installs it; without it a formula
// level answers -9966.
using SortFormulaHook = OSErr (*)(const void* formula, SInt16 table, FieldKey* key);
void SetSortFormulaHook(SortFormulaHook hook);
// What the interactive sort shows: the string list item (3, or 4 inside a
// transaction). The default writes the item to the log.
using SortAlertHook = void (*)(SInt16 item);
void SetSortAlertHook(SortAlertHook hook);
// Whether the running process is inside a transaction (for the alert's
// item). The transaction layer installs it; the default answers false.
using InTransactionHook = bool (*)();
void SetSortTransactionHook(InTransactionHook hook);
