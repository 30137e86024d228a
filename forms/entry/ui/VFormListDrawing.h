// What drawing a list form (VFormListContext::DrawList) shares with its
// callers and tests: the pass bits of the objects' rowPassMask, the band
// filters of one drawing, and the inversion of the highlighted rows.
#pragma once

#include "platform/MacTypes.h"

namespace forms {

class VFormListContext;

// The 16-bit preference of the structure's 'PRQ7' 0 that, non-zero, lets
// drawing load the rows' records with their lock instead of read-only.
inline constexpr SInt32 kPrListRowsLoadLocked = 56;

// Pass bits of an object's rowPassMask, set before rows are drawn.
enum : UInt32 {
  kRowPassUnselected = 1,  // rows with a record that are not selected
  kRowPassOnce = 2,        // not a row object: drawn once over the rows area
  kRowPassSelected = 4,    // selected rows
  kRowPassEmpty = 8,       // rows past the last record
};

// The band filters of one drawing (VFormObject::MatchesBandFilter).
enum : UInt32 {
  kDrawHeaderFilter = 0x21,
  kDrawBreakAndFooterFilter = 0x2C,
  kDrawOnceFilter = 0x2010F,
  kDrawUnselectedRowFilter = 0x1010F,
  kDrawSelectedRowFilter = 0x4010F,
  kDrawEmptyRowFilter = 0x8010F,
};

// Inverts, in the current port, every visible row whose record is in the
// table's highlight set; a second call in the same state takes the
// inversion off again.
void InvertHighlightedListRows(VFormListContext& list);
// Inverts one row's rectangle (nothing for a row outside the rows area).
void InvertListRow(VFormListContext& list, SInt32 row);

}  // namespace forms
