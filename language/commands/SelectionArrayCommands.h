// Arrays to and from selections, named selections and named sets: a boolean
// array (element i for record i) or an array of record numbers becomes a
// table's selection, a named selection or a named set; a set becomes a
// boolean array; a selection an array of record numbers; the current
// selection is copied or moved under a name.
#pragma once

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "language/core/LangValue.h"
#include "platform/MacTypes.h"

namespace language::commands {

// STR# 91 items of the family's command errors.
enum : SInt16 {
  kArrayToRecordsItem = 86,  // an array cannot become records
  kRecordsToArrayItem = 87,  // records cannot become an array
};
// Runtime errors of the family.
enum : SInt16 {
  kErrNoSuchSet = 39,        // 646: the set does not exist
  kErrRecordArrayKind = 54,  // 640, 641: an array of another kind
};
// The engine's code for a record number outside the table.
inline constexpr OSErr kRecordNumberNotInTable = -10503;

// Where the records of 640 and 641 go (CreateSetFromRecordList's modes).
enum : SInt16 {
  kToSelection = 0,
  kToNamedSelection = 1,
  kToNamedSet = 2,
};

// The true elements of a boolean array among the table's records become the
// selection (no name) or a named selection.
void SelectionFromBooleanArray(SInt16 table, ConstStr255Param name, const LangValue& array);
// The array's bits, as far as the table has records, become the named set.
void SetFromBooleanArray(SInt16 table, ConstStr255Param name, const LangValue& array);
// Elements 1 to n of a longint or real array (reals truncated) go to `mode`;
// a number the table does not have changes nothing.
void SetFromRecordNumberArray(SInt16 table, ConstStr255Param name, SInt16 mode,
                              const LangValue& array);

// 640 (selection) and 641 (set).
void Command640(CommandArgs* args, const CommandConstants& constants);
void Command646(CommandArgs* args, const CommandConstants& constants);
void Command647(CommandArgs* args, const CommandConstants& constants);
// 331 (copy) and 334 (cut).
void Command331(CommandArgs* args, const CommandConstants& constants);

}  // namespace language::commands
