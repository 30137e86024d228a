// Aggregates and statistics: sum, average, maximum and minimum of a numeric
// field over the current selection, over the subrecords of a subtable field,
// or, while the process prints, over the records of the current break; sum
// of squares, variance and standard deviation over subrecords and over the
// values the report keeps per break.
#pragma once

#include "engine/index/aggregate/AggregateSelection.h"
#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "platform/MacTypes.h"

namespace language::commands {

// Runtime errors of the family.
enum : SInt16 {
  kErrAggregateNotNumeric = 2,    // a field that is not numeric (report path)
  kErrAggregateSubfieldType = 3,  // a subfield that is not numeric
  kErrAggregateNoField = 28,      // no field
};

// The seeds of the extremes over subrecords.
inline constexpr double kSubrecordMaximumSeed = -1e50;
inline constexpr double kSubrecordMinimumSeed = 1e50;

// 1 sum, 2 average, 3 maximum, 4 minimum.
void Command1(CommandArgs* args, const CommandConstants& constants);
// 28 sum of squares, 27 variance, 26 standard deviation.
void Command26(CommandArgs* args, const CommandConstants& constants);

// The engine's two ways of aggregating over a selection, called through
// here so that a test can see which one answered. The engine's own
// (engine/index/aggregate/AggregateSelection.h) are the default here; the
// aggregate tests put counting stand-ins in their place.
struct AggregateEngineCalls {
  OSErr (*viaIndex)(SInt16 index, SInt16 kind, UInt8 type, SInt16 table, SInt32 leaveOut,
                    double start, double* result) = AggregateViaIndex;
  OSErr (*selection)(SInt16 kind, SInt16 table, SInt16 field, SInt32 leaveOut, double start,
                     double* result) = AggregateSelection;
};
AggregateEngineCalls& AggregateEngine();

}  // namespace language::commands
