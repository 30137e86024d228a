// Record registrations: per table, the records that processes asked to be
// told about. A process is known here by the slot of its context, the key
// the end of a process drops its entries with.
#pragma once

#include "platform/MacTypes.h"

struct RecordRegistration {
  SInt16 process = 0;
  SInt32 record = -1;
};

// Adds an entry for a table (1-255); false when the table is out of range.
bool AddRecordRegistration(SInt16 table, SInt16 process, SInt32 record);
// Removes the entries of a process (key: its slot) from the list of table `index`;
// index 0 clears them from every table.
void DropRecordRegistrations(SInt16 index, SInt16 key);
// Entries of a table.
SInt32 CountRecordRegistrations(SInt16 table);
