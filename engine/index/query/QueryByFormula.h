// Queries and updates by a language formula. The formula is the language's
// own (tokens the engine never reads): for each record the engine makes the
// record the table's current one and asks the language, through a hook, to
// evaluate or run the formula for it.
#pragma once

#include <vector>

#include "platform/MacTypes.h"

// Evaluates a formula for the table's current record into *result (a
// condition), or runs it (an assignment, result ignored). Non-zero stops
// the walk with that error. The language installs it.
using FormulaHook = OSErr (*)(const void* tokens, SInt16 table, bool* result);
void SetFormulaHook(FormulaHook hook);

// Selects the records for which the formula is true into the process's
// query destination: among the records whose bits are set in `selection`
// (sized for the table) and, inside a transaction, in `transaction` (bit k
// for record 18,000,000 + k), or among every record of the table (the
// running transaction's new ones included) when both are null. Records that
// cannot be loaded are left out. The table's current record is the one it
// was before. -9972 for a table out of range, -9966 without the language's
// hook, the formula's own errors.
[[nodiscard]] OSErr QueryByFormula(const void* tokens, Handle selection, Handle transaction,
                                   SInt16 table);

// Runs the formula on every record of the selection and saves each record
// it modified. Records locked by another process are not changed: they are
// collected into *locked (when given) and into the table's "LockedSet".
// The first save that fails stops the walk and is answered.
[[nodiscard]] OSErr ApplyFormulaToSelection(const void* tokens, SInt16 table, bool flag,
                                            std::vector<SInt32>* locked = nullptr);
