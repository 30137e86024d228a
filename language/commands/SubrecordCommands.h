// The subrecord commands: moving through the subselection of a subtable
// field of the current record (first, next, previous, last), creating and
// deleting subrecords, selecting all of them, the end tests (37, 199), and
// sorting the subselection on subfields (107).
#pragma once

#include <vector>

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"

class RecordBuffer;
class TableStructure;

namespace language::commands {

// Runtime errors of the family.
enum : SInt16 {
  kErrSubfieldOfAnotherSubtable = 22,  // a sort level outside the sorted subtable
  kErrFieldWithoutTable = 27,          // a formula's field reference names no table
};
// The STR# 91 item reported when a subrecord cannot be made.
inline constexpr SInt16 kSubrecordCreationMessage = 64;
// The sort keeps at most this many levels.
inline constexpr size_t kMaxSubrecordSortLevels = 50;

// 61 first, 62 next, 111 previous, 201 last, 109 all, 72 create, 96 delete;
// the dispatcher's constant is the mode.
void Command61(CommandArgs* args, const CommandConstants& constants);
// 73 (mode 1) runs a formula for each subrecord of the subselection; 108
// (mode 0) keeps in the subselection the subrecords the formula is true for.
void Command73(CommandArgs* args, const CommandConstants& constants);
// 37 and 199: true when the field has no current subrecord.
void Command37(CommandArgs* args, const CommandConstants& constants);
void Command107(CommandArgs* args, const CommandConstants& constants);

// The tokens of a formula parameter from `position` of `code` to a
// separator or closing parenthesis at depth 0 or the end of the line, in a
// new line the caller owns. A field reference without a table raises
// runtime error 27 and is left out. Nil when no token is there or memory
// runs out (*failed set).
Handle CopySubrecordFormula(Handle code, SInt16 position, bool* failed);

// One level of a subrecord sort: a subfield and its direction.
struct SubrecordSortLevel {
  SInt16 field = 0;
  bool descending = false;
};
// True when `placed` comes after `scanned` in the order of the levels: the
// first level whose values differ decides; alpha values compare strictly
// greater in the database's order, numbers, dates and booleans greater or
// equal, so that a stable insertion keeps equal numbers in their order.
bool CompareSubrecords(const TableStructure& subtable, const RecordBuffer& placed,
                       const RecordBuffer& scanned, const std::vector<SubrecordSortLevel>& levels);

}  // namespace language::commands
