// The indexes a table structure's fields name: what the upkeep of a save
// and the searches both ask before they reach a tree.
#pragma once

#include "platform/MacTypes.h"

class TableStructure;

// The index number of an indexed field (its index built and attached), -1
// otherwise.
SInt32 GetFieldIndexNumber(const TableStructure& structure, SInt16 field);
// True when the table or one of its subtables has an indexed field (text,
// picture and BLOB fields carry no index).
bool TableHasIndexedFields(const TableStructure& structure);
// Clears a field's indexed flag in the structure.
void ClearFieldIndexFlag(TableStructure& structure, SInt16 field);
