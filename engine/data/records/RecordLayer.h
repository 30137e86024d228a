// What opening and closing a database asks of the record layer: sizing the
// lock tables for the data file's tables, and forgetting everything held in
// memory about them (address tables, cached records, locks, layouts, display
// names) once the database closes, so nothing of one database leaks into the
// next.
#pragma once

#include "platform/MacTypes.h"

// After the data file is attached and its tables matched to the structure.
void OpenRecordLayer();
// After a table was added: its lock table is made.
void NoteTableAdded(SInt16 table);
// Before the data segments close. The running process's current records
// are released; other processes' table contexts are theirs to free.
void CloseRecordLayer();
