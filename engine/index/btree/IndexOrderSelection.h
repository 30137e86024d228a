// Selections in the order of an index: a table's whole selection made from
// a field's index. (The current selection is reordered through an index by
// the sort layer's SortSelectionByIndex.)
#pragma once

#include "platform/MacTypes.h"

// The table's selection becomes its records in the order of the field's
// index, descending when table is negated, at most limit records (0 or
// less: all). False on failure (-9951 in LastFileError without an index).
bool SelectAllInIndexOrder(SInt16 table, SInt16 field, SInt32 limit);
