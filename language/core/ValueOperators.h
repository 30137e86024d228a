// The comparisons of the language's operators that other parts share.
#pragma once

#include "framework/system/VPointer.h"
#include "platform/MacTypes.h"

// The program-wide tolerance of real comparisons (1e-06 at start-up, 0 to
// 0.001 by command): the application globals' own field.
double& RealComparisonTolerance();
// True when the two reals differ by at most the tolerance.
bool RealsAreEqual(const double* first, const double* second);
// True when both pointer records designate the same target: the same kind
// byte; for fields and tables (kind 0) the same table, field, path count and
// path words; for variables the same scope, the same name under the compiled
// names' comparison and the same element index.
bool PointerRecordsEqual(const PointerRecord& first, const PointerRecord& second);
