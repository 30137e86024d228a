// Display names: the names a table and its fields show to users when they
// differ from the structure's own (a virtual structure registered through
// the host interface). Two lists of registrations are kept, 0 and 1; each
// registration names a table structure, its display name and, optionally,
// its fields in display order with their names. A program-wide lock keeps
// processes from reading a list while another rebuilds it.
#pragma once

#include <string>
#include <vector>

#include "platform/MacTypes.h"

class TableStructure;

struct FieldDisplayName {
  SInt16 field = 0;
  std::string name;  // at most 31 characters
};

struct DisplayNameRegistration {
  const TableStructure* structure = nullptr;
  std::string name;                      // empty: the structure's own
  SInt16 fieldCount = -1;                // -1: no field list
  std::vector<FieldDisplayName> fields;  // display order
  bool marked = false;                   // kept by the next compaction
};

// The registration of a structure in list 0 or 1, or null.
DisplayNameRegistration* FindTableRegistration(const TableStructure& structure, SInt16 list);
// The registration, appended (no field list, empty name, not marked) when missing.
DisplayNameRegistration* FindOrAddDisplayNameRegistration(const TableStructure& structure,
                                                          SInt16 list);
// Drops the registrations of a list that are not marked, keeps the marked
// ones in order and clears their marks.
void CompactDisplayNameRegistrations(SInt16 list);
// Forgets both lists and the registered tables (closing the database).
void ClearDisplayNameRegistrations();

// The registered name, else the table's name in the table-name list.
std::string GetTableDisplayName(const TableStructure& structure, SInt16 list);
// The registered name of a field, else its descriptor's name; empty for a
// field out of range.
std::string GetFieldDisplayName(const TableStructure& structure, SInt16 field, SInt16 list);

// The tables registered for display in list 0 or 1, in display order (the
// order of the arrays last given to register them; a table given twice
// comes twice). The no-argument form is list 0's.
std::vector<SInt16>& RegisteredTables(SInt16 list);
inline std::vector<SInt16>& RegisteredTables() { return RegisteredTables(0); }
// The number of registrations list 0 or 1 holds.
SInt32 DisplayNameRegistrationCount(SInt16 list);
// The registration at a position of list 0 or 1 (from 1, in the order they
// were made), or null outside the list.
DisplayNameRegistration* DisplayNameRegistrationAt(SInt16 list, SInt32 position);

// Waits (yielding) until no other process holds the display-name lock, then
// takes it for the running process. Nested calls by the holder nest.
void LockDisplayNames();
// Releases one level of the lock; answers its argument.
[[nodiscard]] OSErr UnlockDisplayNames(OSErr result);
// The process holding the lock, 0 when free.
SInt16 DisplayNamesLockOwner();
