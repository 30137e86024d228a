// The index side of queries: a criterion line on an indexed field of the
// query's table answered by a range search of the field's index.
#pragma once

#include "engine/index/query/CriterionLine.h"
#include "platform/MacTypes.h"

// Sets the bits of the records whose indexed field satisfies the line, in
// `bitmap` (sized for the table). *searched false when the field has no
// usable index (nothing is set then). With limit above 0 the search stops
// once it has found that many records, taken in key order. Inside a
// transaction the index is seen with the process's own changes; the records
// it created go to transactionBitmap (bit k: record 18,000,000 + k, sized
// for the negated table), and are left out when it is null.
[[nodiscard]] OSErr SearchCriterionInIndex(SInt16 table, const CriterionLine& line, SInt32 limit,
                                           Handle bitmap, bool* searched,
                                           Handle transactionBitmap = nullptr);

// The same for two lines on one field that bound it from both sides (a
// lower bound, > or >=, and an upper one, < or <=, in either order): one
// walk between the bounds answers both. *searched false when the lines do
// not form such a range or the field has no usable index.
[[nodiscard]] OSErr SearchRangeInIndex(SInt16 table, const CriterionLine& line,
                                       const CriterionLine* second, SInt32 limit, Handle bitmap,
                                       bool* searched, Handle transactionBitmap = nullptr);
// Whether two lines can be answered together as one range.
bool CanJoinAsRange(const CriterionLine& a, const CriterionLine& b);
