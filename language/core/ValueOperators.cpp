#include "language/core/ValueOperators.h"

#include "shell/ApplicationGlobals.h"

double& RealComparisonTolerance() { return shell::AppGlobals().realTolerance; }
bool RealsAreEqual(const double*, const double*) { return false; }
bool PointerRecordsEqual(const PointerRecord&, const PointerRecord&) { return false; }
