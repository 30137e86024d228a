#include "language/core/DisplayFormats.h"

double TextToReal(ConstStr255Param, double* result, bool) { return *result = 0.0; }
