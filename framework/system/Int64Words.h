// The 8-byte integer of the language's values (type 25): two 32-bit words,
// the high word first and signed, the low word unsigned. Only comparison and
// increment are real; the kind has no arithmetic of its own in this system,
// and its operations are stubs with fixed results that every caller relies
// on, so they must not be "fixed" into real arithmetic.
#pragma once

#include "platform/MacTypes.h"

struct Int64Words {
  SInt32 high;
  UInt32 low;
};

// Signed high words first, then unsigned low words.
bool Int64GreaterThan(const Int64Words& a, const Int64Words& b);
bool Int64Equal(const Int64Words& a, const Int64Words& b);
// Adds 1; a low word wrapping to 0 carries into the high word.
void Int64Increment(Int64Words* a);

// The stubs. Each writes nothing unless it says so.
Int64Words* Int64ToText(Int64Words* value, StringPtr text);                 // answers value
Int64Words* TextToInt64(Int64Words* value, ConstStringPtr text);            // answers value
Int64Words* Int64TernaryStub(Int64Words* a, Int64Words* b, Int64Words* c);  // answers a
Int64Words* Int64BinaryStub(Int64Words* a, Int64Words* b);                  // answers a
Int64Words* Int64UnaryStub(Int64Words* a);                                  // answers a
Int64Words* Int64UnaryStub2(Int64Words* a);                                 // answers a
double Int64ToReal(const Int64Words* value);                                // 0.0
SInt16 Int64ToInteger(const Int64Words* value);                             // 0
SInt32 Int64ToLongint(const Int64Words* value);                             // 0
// Both set the destination's words to 0; the source is not read.
void ClearInt64(Int64Words* destination);
void ConvertToInt64(Int64Words* destination, const void* source);
bool Int64EqualStub(const Int64Words* a, const Int64Words* b);      // false
SInt32 Int64CompareStub(const Int64Words* a, const Int64Words* b);  // 0 (equal)
