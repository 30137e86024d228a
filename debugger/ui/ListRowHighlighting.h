// The highlighted records of a list form: the rows whose records are in
// the table's user set of the running process are inverted. Inverting is
// its own undo, so the forms run time calls the same routines to show the
// highlight and, drawing the rows again in the same state, to remove it.
#pragma once

#include "debugger/ui/VFormListContext.h"
#include "platform/MacTypes.h"

namespace debugger {

// Inverts the row's rectangle in the current port unless it is empty.
void InvertListRow(const VFormListContext* context, SInt32 row);
// Inverts every visible row whose record is in the user set of the list's
// table (table 1 when the list names none).
void InvertHighlightedListRows(const VFormListContext* context);

}  // namespace debugger
