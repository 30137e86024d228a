// Table structures at opening: every table's 'FIQ7' is loaded with its form
// list 'TFQ7' and, recursively, the structures of its subtable fields; then
// one pass works out which fields are the target of a relation. A failure
// is reported once and raises the opening's abort mark, after which the
// opening closes the structure.
//
// Nothing read from the file is trusted: each 'FIQ7' passes
// ValidateTableStructure, subtables nest at most kMaxSubtableDepth deep (a
// cycle of subtable ids is a damaged structure, not an endless walk), and
// relations that point outside the tables are ignored.
#pragma once

#include <memory>

#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "platform/MacTypes.h"

// The opening's abort mark: raised by a loader that failed and reported it.
bool& OpeningAbortMark();

// Loads 'FIQ7' id of the current structure with its form list and its
// subtables. The table number at +6 is left 0 (the caller numbers tables).
// convertedTypedStructure: the structure was converted from the typed older
// format, and every field but pictures gets option bit 0x4000 set, 0x8000
// and the 13-bit value cleared. tableCount >= 0 bounds related tables.
// Answers noErr, a pseudo-resource error or kErrDamagedTableStructure; on
// failure *out is null, the error is reported (kind 3) and the abort mark
// raised.
[[nodiscard]] OSErr LoadTableStructure(std::unique_ptr<TableStructure>* out, SInt16 id,
                                       bool convertedTypedStructure = false,
                                       SInt32 tableCount = -1);

// Loads every table of 'PRQ7' 0 into OpenTableStructures() (cleared first),
// numbering them and naming them from 'WNQ7' 0, then runs
// PrepareTableStructures. A missing or damaged 'PRQ7' 0 answers
// kErrDamagedTableStructure.
[[nodiscard]] OSErr LoadTableStructures(bool convertedTypedStructure = false);

// Clears every field's relation-target bit, then sets it on the target of
// every relation (following the relation's path through subtables); the
// target of a relation with the relation option gets bit 0x40 set and 0x08
// cleared in its first flag byte. Relations that lead nowhere are skipped.
void PrepareTableStructures(TableStructureList& tables);
