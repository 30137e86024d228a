#include "language/core/ValueNumbers.h"

SInt32 ValueToLongint(const LangValue*) { return 0; }
void StoreLongintInValue(SInt32, LangValue*) {}
