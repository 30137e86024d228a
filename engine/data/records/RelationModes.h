// Automatic relations: whether a relation field is followed on its own when
// a record becomes current, in the running process. The structure sets a
// default per field (relation byte, offset 49: bit 6 many-to-one, bit 5
// one-to-many); a process may override it per field (TableState) or for all
// fields at once (EngineProcessGlobals).
#pragma once

#include "platform/MacTypes.h"

class TableStructure;
struct TableState;

// Bits of the descriptor's relation byte (offset 49).
// The same byte tells what an entry into the relation field does with the
// related table: an alpha value is looked up as a prefix (wildcard choice);
// a value no related record holds offers to create one (propose creation),
// an empty value too (create even when empty).
enum : UInt8 {
  kRelationManyToOneAutomatic = 0x40,
  kRelationOneToManyAutomatic = 0x20,
  kRelationProposeCreation = 0x80,
  kRelationWildcardChoice = 0x08,
  kRelationCreateEvenWhenEmpty = 0x02,
};

// True when the field has a relation that may be followed (a related table
// and field, and a type that is neither subtable nor picture).
bool FieldHasRelation(const TableStructure& structure, SInt16 field);
// The effective direction: the process-wide flag, else the process's mode
// for the field (2 automatic, 1 manual), else the structure's bit.
bool IsManyToOneAutomatic(const TableStructure& structure, SInt16 field);
bool IsOneToManyAutomatic(const TableStructure& structure, SInt16 field);
// Either direction automatic, by table and field numbers.
bool IsRelationAutomatic(SInt16 table, SInt16 field);

// Sets the process's modes of one relation field: 0 leaves a direction as it
// is, 1-3 store 0-2 (as the structure says, manual, automatic). The related
// field's mark in the related table's state becomes 2 when the one-to-many
// direction becomes automatic, 0 when it changes otherwise. False when the
// field has no relation.
bool SetFieldRelationModes(TableState& context, SInt16 field, SInt16 manyToOne, SInt16 oneToMany);
// The same for every relation field of the table; true when any was set.
bool SetTableRelationModes(TableState& context, SInt16 manyToOne, SInt16 oneToMany);
// The callers' other names.
inline bool SetFieldRelationOptions(TableState& c, SInt16 f, SInt16 one, SInt16 many) {
  return SetFieldRelationModes(c, f, one, many);
}
inline bool SetTableRelationOptions(TableState& c, SInt16 one, SInt16 many) {
  return SetTableRelationModes(c, one, many);
}
