// The 32-bit integers that commands take from and give back through numeric
// values, whatever numeric kind the value has.
#pragma once

#include "language/core/LangValue.h"

// A longint as it is, a real rounded to the nearest, an 8-byte integer
// converted (its low 32 bits); any other type gives 0.
SInt32 ValueToLongint(const LangValue* value);
// A longint or 8-byte integer value keeps its type and takes the number; any
// other value (owning nothing) becomes a real holding it.
void StoreLongintInValue(SInt32 number, LangValue* value);
