// The system's script-aware text comparison without a sort table, as the
// framework's text lists compare their items.
#pragma once

#include "platform/MacTypes.h"

// Compares two runs of Mac Roman text: -1 when a sorts first, 0 when equal,
// 1 when after.
SInt16 CompareTextPlain(const void* a, const void* b, SInt16 lengthA, SInt16 lengthB);

// 0 when the two runs hold exactly the same text, else 1.
SInt16 IdenticalTextPlain(const void* a, const void* b, SInt16 lengthA, SInt16 lengthB);
