// Index upkeep: the keys of a record's indexed fields follow every save and
// deletion. The record layer calls the upkeep hook after it wrote a record
// (with the stored version it replaced) and deletions call
// RemoveRecordFromIndexes; inside a transaction the changes go to the
// transaction's overlays instead of the shared trees.
//
// A save never leaves the indexes half changed: unique keys are checked in
// every index before any tree changes, and each tree's change is made under
// its in-use mark without yielding.
#pragma once

#include "platform/MacTypes.h"

class RecordBuffer;
class TableStructure;

// The keys of record `record` move from oldVersion (null: a new record) to
// buffer (null: a deletion). -9998 when a unique index already holds the new
// key for another record; nothing changed then.
[[nodiscard]] OSErr UpdateRecordIndexes(SInt16 table, SInt32 record, const RecordBuffer* oldVersion,
                                        const RecordBuffer* buffer);
// Removes the record's keys from the indexes of the table's indexed fields.
// A complemented (negative) record number marks a deletion (the number is
// ~record).
[[nodiscard]] OSErr RemoveRecordFromIndexes(const TableStructure& structure,
                                            const RecordBuffer& buffer, SInt32 record);
// Installs UpdateRecordIndexes as the record layer's upkeep hook.
void InstallIndexUpkeep();
