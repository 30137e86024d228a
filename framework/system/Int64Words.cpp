#include "framework/system/Int64Words.h"

bool Int64GreaterThan(const Int64Words& a, const Int64Words& b) {
  if (a.high != b.high) return a.high > b.high;
  return a.low > b.low;
}

bool Int64Equal(const Int64Words& a, const Int64Words& b) {
  return a.high == b.high && a.low == b.low;
}

void Int64Increment(Int64Words* a) {
  if (++a->low == 0) a->high = SInt32(UInt32(a->high) + 1);
}

Int64Words* Int64ToText(Int64Words* value, StringPtr) { return value; }
Int64Words* TextToInt64(Int64Words* value, ConstStringPtr) { return value; }
Int64Words* Int64TernaryStub(Int64Words* a, Int64Words*, Int64Words*) { return a; }
Int64Words* Int64BinaryStub(Int64Words* a, Int64Words*) { return a; }
Int64Words* Int64UnaryStub(Int64Words* a) { return a; }
Int64Words* Int64UnaryStub2(Int64Words* a) { return a; }
double Int64ToReal(const Int64Words*) { return 0.0; }
SInt16 Int64ToInteger(const Int64Words*) { return 0; }
SInt32 Int64ToLongint(const Int64Words*) { return 0; }
void ClearInt64(Int64Words* destination) { *destination = Int64Words{0, 0}; }
void ConvertToInt64(Int64Words* destination, const void*) { *destination = Int64Words{0, 0}; }
bool Int64EqualStub(const Int64Words*, const Int64Words*) { return false; }
SInt32 Int64CompareStub(const Int64Words*, const Int64Words*) { return 0; }
