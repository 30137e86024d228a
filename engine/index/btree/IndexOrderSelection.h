// Selections in the order of an index: a table's whole selection made from
// a field's index, and the current selection reordered by walking the index
// (the records of the selection marked in a bitmap, then met in key order).
#pragma once

#include "platform/MacTypes.h"

class TableStructure;

// The table's selection becomes its records in the order of the field's
// index, descending when table is negated, at most limit records (0 or
// less: all). False on failure (-9951 in LastFileError without an index).
bool SelectAllInIndexOrder(SInt16 table, SInt16 field, SInt32 limit);
// Orders the table's current selection by the index of field `field` of
// `fields`. A record held several times by the index (one key per
// subrecord) takes its first place; selected records the index lacks keep
// their order after the others.
OSErr SortSelectionByIndex(const TableStructure& fields, SInt16 field, SInt16 table,
                           bool ascending);
