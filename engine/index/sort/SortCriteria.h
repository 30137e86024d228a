// Building a table's list of sort levels (TableState::sortLevels of the
// running process) one level at a time, as the language's sort commands and
// a client's sort request do before SortSelection.
#pragma once

#include "platform/MacTypes.h"

// Empties the table's levels (releasing the formula handles the list owns)
// and clears the mark of levels kept for a next call. Nothing for a table
// out of range.
void ClearSortCriteria(SInt16 table);

// Appends a level to the table's list: a field (of the table, or of
// `relatedTable` when that is not 0 nor the table itself) or, when isField
// is false, a formula handle that the list then owns (released by
// ClearSortCriteria, or here when the level is refused). True when the list
// grew. Refused: a field of type text, picture, subtable or BLOB, a field or
// table out of range, a missing formula, a list already holding
// kMaxSortLevels levels.
bool AddSortCriterion(SInt16 table, bool isField, bool ascending, SInt16 field, SInt16 relatedTable,
                      Handle formula);
