// The relation commands: the process's automatic-relation settings (310 sets
// the process-wide flags, 899 reads them back, 919 sets a field's or a
// table's own modes, 920 reads a field's modes or their effect), and
// following relations by hand: the related one record (42, 44, 65 creating
// one), saving it (43, 45) and the related many records (262, 263).
#pragma once

class RecordBuffer;
class TableStructure;
struct FieldValue;

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"

namespace language::commands {

// Runtime errors of the family.
enum : SInt16 {
  kErrRelationFieldUnresolved = 2,  // neither a field nor a table
  kErrFieldWithoutRelation = 16,    // no relation, or a picture or subtable field
  kErrRelationModeRange = 48,       // a mode outside 0..3
  kErrIncomparableField = 26,       // an alternate field of a type relations cannot compare
  kErrFieldOfAnotherTable = 36,     // an alternate field outside the related table
};

void Command310(CommandArgs* args, const CommandConstants& constants);
void Command899(CommandArgs* args, const CommandConstants& constants);
void Command919(CommandArgs* args, const CommandConstants& constants);
void Command920(CommandArgs* args, const CommandConstants& constants);
void Command42(CommandArgs* args, const CommandConstants& constants);
void Command43(CommandArgs* args, const CommandConstants& constants);
void Command65(CommandArgs* args, const CommandConstants& constants);
void Command262(CommandArgs* args, const CommandConstants& constants);

// Selects in `scannedTable` the records related to field `field` of `table`:
// the first field of `scanned` (the table's structure, then its subtables')
// whose relation points at that field decides. Without a value (the
// command's table has no current record) the scanned table's record is
// unloaded and its selection emptied; with one, a field of the same type
// with an index selects the records holding the value, the first current.
// A field without index changes nothing. True when a field pointed there.
bool RelateManyInTable(const TableStructure& scanned, SInt16 scannedTable, SInt16 table,
                       SInt16 field, UInt8 type, const FieldValue* value);

// Two values of a field type relations compare (alpha in the database's
// order, real, date, boolean, integer, longint, time); false for any other.
bool IsRelationComparableType(UInt8 type);
bool RelationValuesEqual(UInt8 type, const FieldValue& a, const FieldValue& b);

}  // namespace language::commands
