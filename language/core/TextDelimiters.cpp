// Reading and writing the delimiter variables in whatever type they hold.
#include "language/core/TextDelimiters.h"

#include "framework/system/HandleUtilities.h"
#include "framework/system/Int64Words.h"
#include "framework/system/RealFunctions.h"
#include "language/core/LangValue.h"
#include "language/core/VariableAccess.h"

namespace {

// The length byte is a literal of its own because a hex escape takes every hex digit that follows:
// joined to the name, \x0A would swallow the F.
const UInt8 kFieldDelimiterName[] =
    "\x0A"
    "FLDdelimit";
const UInt8 kRecordDelimiterName[] =
    "\x0A"
    "RECdelimit";

UInt8 DelimiterOf(ConstStr255Param name, UInt8 fallback) {
  LangValue v;
  GetVariableByName(kProcessScope, name, &v, 0);
  switch (v.type) {
    case kRealType: return UInt8(RoundToLong(&v.real) & 0xFF);
    case kTextType: return v.handle != nullptr && v.size > 0 ? UInt8((*v.handle)[0]) : fallback;
    // A code above 255 keeps its low byte: 265 is 0x109 and reads as 9.
    case kLongintType: return UInt8(v.longint & 0xFF);
    case kFixedStringType: return v.string[0] > 0 ? v.string[1] : fallback;
    case kInt64Type: return UInt8(Int64ToLongint(&v.int64) & 0xFF);
    default: return fallback;
  }
}

void StoreDelimiter(ConstStr255Param name, SInt16 code) {
  LangValue v;
  GetVariableByName(kProcessScope, name, &v, 0);
  // Text and fixed-length strings take this byte, while the numeric types keep the whole code. 300
  // stays 300 in a longint, but becomes character 44 in a string, which is also what reading the
  // longint gives.
  const UInt8 c = UInt8(code);
  bool released = false;
  switch (v.type) {
    case kRealType: v.real = double(code); break;
    case kTextType:
      // The variable's own handle, shared with v, becomes one byte long.
      if (v.handle != nullptr && ResizeHandleQuiet(v.handle, 1) == noErr) {
        (*v.handle)[0] = char(c);
        v.size = 1;
      } else if (v.handle == nullptr) {
        // A text variable without a handle has nothing to resize, so a new one-character text is
        // made for it.
        MakeTextValue(&v, &c, 1);
      }
      break;
    case kUndefinedType:
      v.type = kLongintType;
      v.longint = code;
      break;
    case kLongintType: v.longint = code; break;
    case kFixedStringType:
      v.string[0] = 1;
      v.string[1] = c;
      break;
    case kInt64Type: LongintToInt64(&v.int64, code); break;
    default:
      // The old contents go before v is rebuilt as a string, since the new type no longer
      // describes them.
      DisposeValue(&v);
      released = true;
      v.type = kFixedStringType;
      v.declaredLength = 80;
      v.string[0] = 1;
      v.string[1] = c;
      break;
  }
  // A store that fails must not leave the variable holding released contents.
  VariableAccess().oldContentsReleased = released ? 1 : 0;
  SetVariableByName(kProcessScope, name, &v, 0);
  // The flag is shared by variable access as a whole, so it is reset at once; left set, it would
  // describe a later store that released nothing.
  VariableAccess().oldContentsReleased = 0;
}

}  // namespace

void GetTextDelimiters(UInt8* fieldDelimiter, UInt8* recordDelimiter) {
  *fieldDelimiter = DelimiterOf(kFieldDelimiterName, 9);
  *recordDelimiter = DelimiterOf(kRecordDelimiterName, 13);
}

void SetTextDelimiters(SInt16 fieldDelimiter, SInt16 recordDelimiter) {
  StoreDelimiter(kFieldDelimiterName, fieldDelimiter);
  StoreDelimiter(kRecordDelimiterName, recordDelimiter);
}
