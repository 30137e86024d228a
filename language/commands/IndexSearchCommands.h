// The index search commands: a search by field criteria straight through
// the fields' B-tree indexes (64), the look-up of one key (653), a
// selection by the elements of an array (644), and the commands that work a
// table's selection through a field's index: its records in index order
// (350), the index rebuilt (340) or checked (701), the query by pairs of a
// field and a variable (260, 368, 261), the distinct values of a field
// (339), and a selection carried over the relations (349).
#pragma once

#include <vector>

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "platform/MacTypes.h"

class TableStructure;

namespace language::commands {

// Runtime errors of the family.
enum : SInt16 {
  kErrPairNotAField = 2,           // a query by pairs given no plain field of the table
  kErrValueNotForIndex = 18,       // a value of a kind the field's index does not hold
  kErrFieldNotIndexed = 19,        // the field has no usable index
  kErrCriterionOfOtherTable = 36,  // a criterion on a field of another table than the first
  kErrArrayNotForIndex = 54,       // an array whose elements the field's index does not hold
  kErrDistinctOfPicture = 59,      // distinct values of a picture or BLOB field
  kErrIndexOnSubtablePath = 62,    // an index command given a field reached through a subtable
  kErrNoIndexToRebuild = 63,       // rebuilding a field without index, or a subtable field
};

// STR# 91 item reported with the engine's error when an index rebuild fails.
inline constexpr SInt16 kIndexRebuildItem = 83;
// STR# 91 item reported with the engine's error when distinct values
// cannot be collected.
inline constexpr SInt16 kDistinctValuesItem = 62;

// A field parameter resolved to its place in the structures: the structure
// holding it, the field, and the table it belongs to (depth 0 for the
// table's own fields, 1 for a subtable's at any depth).
struct FieldParamPlace {
  const TableStructure* structure = nullptr;
  SInt16 field = 0;
  SInt16 table = 0;
  SInt16 depth = 0;
  UInt8 type = 0;
};
// Parameter i as such a place (a field of table 0 is one of the default
// table); false when it is no field of an open table.
bool ResolveFieldParamPlace(const CommandArgs* args, SInt16 i, FieldParamPlace* place);

// One criterion of 64: the field, its one value or its two bounds, and the
// result bitmaps of the search, narrowed by each criterion (the second one
// for the records the running transaction created; nil outside one).
struct IndexCriterionState {
  SInt16 table = 0;
  const TableStructure* structure = nullptr;
  SInt16 field = 0;
  const LangValue* low = nullptr;
  const LangValue* high = nullptr;  // nil: the search is for keys equal to low
  Handle found = nullptr;
  Handle foundCreated = nullptr;
};
// Narrows the state's bitmaps to the records whose key lies between the
// bounds. Raises 18 for a value of a kind the field does not take and 19
// for a field without a usable index; both leave the bitmaps as they were,
// as does an index that cannot be taken.
void IndexCriterionSearch(IndexCriterionState* state);

void Command64(CommandArgs* args, const CommandConstants& constants);
void Command653(CommandArgs* args, const CommandConstants& constants);
void Command644(CommandArgs* args, const CommandConstants& constants);
void Command350(CommandArgs* args, const CommandConstants& constants);
void Command340(CommandArgs* args, const CommandConstants& constants);
void Command701(CommandArgs* args, const CommandConstants& constants);
// 260, 368 and 261: the query by (field, variable) pairs.
void Command260(CommandArgs* args, const CommandConstants& constants);
void Command339(CommandArgs* args, const CommandConstants& constants);
void Command349(CommandArgs* args, const CommandConstants& constants);

}  // namespace language::commands
