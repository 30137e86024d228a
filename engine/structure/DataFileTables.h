// The tables of the data file kept in step with the structure. The data file
// keeps one 32-byte table header entry per table and one 44-byte index
// header per index; at every opening MatchDataFileToStructure adds the table
// headers the data file lacks and re-attaches its index headers to the
// indexed fields of the loaded table structures, queueing the deletion of
// headers that belong to no field and the building of indexes that fields
// lack. CreateTable adds a table to the open structure.
//
// Index header fields read here (offsets within the 44 bytes): +12 the kind
// (the indexed field's type; 5 an index that stays without a field), +28 the
// field (or the first subtable field of the path), +30 the table, +32 the
// depth of the subtable path, +34... the numbers after the first.
#pragma once

#include <string>

#include "engine/structure/TableStructure.h"
#include "platform/MacTypes.h"

constexpr SInt32 kRecordAddressIndexBlockSize = 16384;

// Index header offsets.
enum : SInt32 {
  kIhKind = 12,
  kIhField = 28,
  kIhTable = 30,
  kIhDepth = 32,
  kIhPath = 34,
};
// An index that stays without a field: never attached, never deleted.
constexpr UInt8 kIndexKindWithoutField = 5;

// Adds missing table headers (stopping at the first error), then re-attaches
// the index headers (deleting orphans), records the current sort order at
// offset 12 of the table header block, writes the block and flushes.
// rebuildAll: attach nothing, delete every index header but kind 5 and
// rebuild every indexed field. Result also in LastFileError.
[[nodiscard]] OSErr MatchDataFileToStructure(bool rebuildAll);

// Appends one table header to the data file with a zero-filled 16 KB record
// address index block and an empty deleted-record chain; dskFulErr (-34)
// when no space can be had. The header block moves to new space written
// before the data file header points to it, so the file is whole at every
// step.
[[nodiscard]] OSErr AddTableHeader();

// Detaches every indexed field (marking its index missing), attaches each
// index header to the field its table and path name when that field is
// indexed, of the header's kind and not yet attached (and rebuildAll is
// clear), queues the deletion of unattached headers (deleteOrphans) and the
// build of every index still missing. Clears LastFileError and the opening's
// abort mark.
void RematchIndexes(bool deleteOrphans, bool rebuildAll);

// What CreateTable tells its caller (the structure editor's table entry).
struct NewTableInfo {
  SInt16 table = 0;        // the new table's number
  SInt16 structureId = 0;  // its 'FIQ7' id
  SInt16 formListId = 0;   // its 'TFQ7' id
  std::string name;
  SInt16 visibleLines = 0;  // field lines that fit in the box
};

// What CreateTable needs of its neighbours: app/DatabaseCreationServices.cpp,
// app/SecurityServices.cpp and app/OpeningSteps.cpp install them; until then
// the default here answers ("Table ", group 1, nobody told).
struct TableCreationServices {
  // STR# 22 item 15: the prefix of a new table's name.
  std::string (*defaultNamePrefix)() = [] { return std::string("Table "); };
  // The running user's default owner group, when the process is a user
  // process holding a token; otherwise 1.
  SInt16 (*defaultOwnerGroup)() = [] { return SInt16(1); };
  // Told after the table was added: process table contexts, record-lock
  // tables and the log header follow the new table count.
  void (*tableAdded)(SInt16 table) = [](SInt16) {};
};
TableCreationServices& StructureTableCreationServices();

// Makes the 96-byte structure (header, room for one field, 0 fields) and
// the 276-byte form list of a new table numbered tableNumber (0 for a
// subtable) with the given box.
std::unique_ptr<TableStructure> NewTableStructure(const Rect& box, SInt16 tableNumber);

// Adds a table to the open structure: its 'FIQ7' and 'TFQ7' under new ids,
// its 'PRQ7' 0 entry and 'WNQ7' 0 name, its run-time record. box: null or
// empty for the default box. Answers noErr, 4001 when 255 tables exist,
// -6 when no resource id is left, or a pseudo-resource error (nothing is
// added then). The data file gets its table header through AddTableHeader.
[[nodiscard]] OSErr CreateTable(const Rect* box, NewTableInfo* out);
