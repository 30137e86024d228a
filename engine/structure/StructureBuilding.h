// Building a structure from outside the structure editor: the resources of
// an empty structure, tables, fields and relations written into any open
// pseudo-resource file, which need not be the open database's. Plug-ins
// reach these through the host entry point; the sample database's generator
// builds its structure with them.
//
// Each call makes the given file current for its duration and makes the
// previous current file current again before it returns; each writes what
// it changed back to the file when no error occurred. A failure leaves what
// was written so far (a table's count is raised last, so a failed table
// leaves an unreferenced 'TFQ7' or 'FIQ7'). The open database's in-memory
// structure is not refreshed: a structure changed here must be reopened.
#pragma once

#include <string>

#include "platform/MacTypes.h"

// The structure window's metrics that size the table boxes (program-wide).
struct StructureWindowMetrics {
  SInt16 titleHeight = 16;  // a box's title bar
  SInt16 lineHeight = 13;   // one field line
  SInt16 sideMargin = 5;    // between a box's side and its text
  // The structure editor's own metrics, set with the others.
  SInt16 editorTitleHeight = 24;
  SInt16 editorLineHeight = 16;
  SInt16 editorInset = 5;
  SInt16 editorMinimumWidth = 100;
  // The font names are measured in (the bundled sans face), plain for
  // table names and bold for field names.
  SInt16 font = 1;
  SInt16 size = 9;
};
StructureWindowMetrics& StructureMetrics();

// What the building asks of the layers above the engine: the width of a name.
// app/StructureBuildingServices.cpp installs it. Empty: every name measures 0, and boxes take their
// least sizes.
struct StructureBuildingHooks {
  // The width of `count` bytes of a name (Mac Roman) in the metrics' font
  // and size, bold or plain. Unset: every name measures 0, and boxes take
  // their least sizes.
  SInt16 (*nameWidth)(const UInt8* text, SInt32 count, bool bold) = nullptr;
};
StructureBuildingHooks& CurrentStructureBuildingHooks();

// Makes a pseudo-resource file current for the length of one call, then the
// previous one again, keeping the pseudo-resource error the call left.
class StructureFileScope {
 public:
  explicit StructureFileScope(SInt16 file);
  ~StructureFileScope();
  StructureFileScope(const StructureFileScope&) = delete;
  StructureFileScope& operator=(const StructureFileScope&) = delete;

 private:
  SInt16 saved_;
};

// Puts the resources of an empty structure into the file, in order, and
// resets the metrics to their defaults. True when every resource was added;
// on false the file holds those added before the failure (PseudoResError()
// or the scheduler's error says why).
bool InitStructureFile(SInt16 file);

// Adds a table named `name` (cut to 31 characters) with its box at (left,
// top), sized to the name; *outNumber receives the new table number. In
// subtable mode only the subtable's structure is made and *outNumber
// receives its 'FIQ7' id. Answers 0, kErrNoSuchStructureTable when 255
// tables exist, or the pseudo-resource error.
[[nodiscard]] OSErr AddTableToFile(SInt16 file, const std::string& name, bool subtableMode,
                                   bool hidden, SInt16 left, SInt16 top, SInt16* outNumber);

// Adds a field to table `table` (or, when subtableField is not 0, to the
// subtable that field of the table holds); `secondWord` becomes the flag
// word (bytes 48 and 49: 0x8000 marks the field indexed). *outNumber
// receives the new field's number. Answers 0, kErrNoSuchStructureTable,
// kErrNotASubtableField, kErrFieldRefusedByStructure (101 fields already,
// or a type the structure check refuses; nothing is written) or the
// pseudo-resource error.
[[nodiscard]] OSErr AddFieldToFile(SInt16 file, const std::string& name, SInt16 table,
                                   SInt16 subtableField, UInt8 type, SInt16 length,
                                   SInt16 secondWord, SInt16* outNumber);

// Relates field `field` of `table` to `relatedField` of `relatedTable` and
// marks it indexed with its index missing, so the next opening builds it.
// Answers 0, kErrNoSuchStructureTable, kErrFieldRefusedByStructure (no such
// field, or a type that cannot be related: only 0, 1, 4, 6, 8, 9 and 11 can)
// or the pseudo-resource error.
[[nodiscard]] OSErr AddRelationToFile(SInt16 file, SInt16 table, SInt16 field, SInt16 relatedTable,
                                      SInt16 relatedField);
