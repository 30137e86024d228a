// The formula editor the program's editors open on a tokenized formula.
// This program has no formula editor window: the call works on a copy of
// the tokens and always answers that nothing was accepted, so a caller's
// tokens stay exactly as they were and its follow-up (setting a column's
// source, inserting a column) never runs.
#pragma once

#include "platform/MacTypes.h"

namespace language {

// tokens: a tokenized formula handle (may be null); table: the table the
// formula is read against; mode and flags: what the caller edits (the
// quick report passes mode 3 and its view's flag). Always false.
bool EditFormulaTokens(Handle tokens, SInt16 table, SInt16 mode, SInt32 flags);

}  // namespace language
