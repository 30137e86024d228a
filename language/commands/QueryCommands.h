// The query and sorting commands: criteria lines built one per call and run
// (277, 341), queries and updates by a formula (48, 207, 70), the query
// editor (292), where queries send what they find (396), the lock-aware
// query mode (661), and the sorts by fields (49), by fields and formulas
// (300, 296) and by an index (170).
#pragma once

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"

namespace language::commands {

// Runtime errors of the family.
enum : SInt16 {
  kErrUnsortableField = 10,    // a field type no sort compares
  kErrTooManySortLevels = 25,  // more than 30 sort levels
  kErrValueNotForCriterion = 54,
  kErrCriterionNotAField = 56,
  kErrNoQueryEditor = 67,  // the process has no query editor window
  kErrTooManyCriteria = 80,
};

// STR# 91 item reported with the memory error when a query or sort cannot
// be built (criteria lines that cannot grow, a formula or bitmap not made).
inline constexpr SInt16 kQueryMemoryItem = 62;

// The comparison a text names: "#" 2, ">=" 4, "<=" 6, ">" 3, "<" 5, anything
// else 1 (equal).
UInt8 ComparisonFromText(ConstStr255Param text);

// Copies the tokens of a formula from `position` of `code` up to the first
// separator or closing parenthesis at depth 0, or the end of the line, into
// a new line the caller owns; nil when no token is there, or when memory
// runs out (*failed set, -108 left in LastFileError).
Handle CopyFormulaTokens(Handle code, SInt16 position, bool* failed);

void Command277(CommandArgs* args, const CommandConstants& constants);
void Command48(CommandArgs* args, const CommandConstants& constants);
void Command292(CommandArgs* args, const CommandConstants& constants);
void Command396(CommandArgs* args, const CommandConstants& constants);
void Command661(CommandArgs* args, const CommandConstants& constants);
void Command49(CommandArgs* args, const CommandConstants& constants);
void Command296(CommandArgs* args, const CommandConstants& constants);
void Command170(CommandArgs* args, const CommandConstants& constants);

}  // namespace language::commands
