/*
 * Applies the language's binary operators to two values and decides when reals and pointer records
 * are equal. ApplyBinaryOperator clears the result, converts the operands to types that go
 * together, keeping converted ones in temporaries, and lets Dispatch choose an operator function
 * by left type and then right type. That function writes the result and returns 0 or an error
 * code; a pair of types without an operator becomes a mismatch. RealOperator and RealsAreEqual
 * share the tolerance kept in the application globals. A failure to build a text sum or copy a
 * picture is reported on the spot, not returned.
 */
#include "language/core/ValueOperators.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "framework/system/DateTimeText.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/RealFunctions.h"
#include "framework/system/SortOrder.h"
#include "language/core/LangValue.h"
#include "language/core/PictureTrailer.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/draw/PictureRecording.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ErrorReporting.h"

// Returns the global itself, so an assignment through the reference changes what the next
// RealsAreEqual or RealOperator call uses.
double& RealComparisonTolerance() { return shell::AppGlobals().realTolerance; }

// The limit is inclusive, so a tolerance of 0 still accepts identical numbers. A NaN on either
// side gives false, because no comparison with it holds.
bool RealsAreEqual(const double* first, const double* second) {
  return std::fabs(*second - *first) <= RealComparisonTolerance();
}

namespace {

// Offsets of the pointer record (host order, framework/system/VPointer.h).
enum : SInt32 {
  // The kind byte decides how the rest is read. Kind 0 has a field number, table number and path
  // from byte 2 on; any other kind has a name at byte 2 and an element index at byte 34.
  kPrKind = 0,
  kPrScope = 1,
  kPrFieldNumber = 2,
  kPrTableNumber = 4,
  kPrPathCount = 6,
  kPrPath = 8,
  kPrName = 2,
  kPrElementIndex = 34,
};
// The number of 16-bit path words that fit between byte 8 and the end of the record.
constexpr SInt16 kMaxPathWords = (kPointerRecordSize - kPrPath) / 2;

// Copies the bytes out instead of casting the pointer, since a byte array promises no alignment
// for T.
template <typename T>
T RecordField(const PointerRecord& record, SInt32 offset) {
  T field;
  std::memcpy(&field, record.bytes + offset, sizeof(T));
  return field;
}

}  // namespace

// Compares only the parts that the kind gives a meaning to, so leftover bytes after a short path
// or a short name do not make two records differ.
bool PointerRecordsEqual(const PointerRecord& first, const PointerRecord& second) {
  if (first.bytes[kPrKind] != second.bytes[kPrKind]) return false;
  if (first.bytes[kPrKind] == 0) {
    const SInt16 count = RecordField<SInt16>(first, kPrPathCount);
    if (RecordField<SInt16>(first, kPrTableNumber) != RecordField<SInt16>(second, kPrTableNumber) ||
        RecordField<SInt16>(first, kPrFieldNumber) != RecordField<SInt16>(second, kPrFieldNumber) ||
        count != RecordField<SInt16>(second, kPrPathCount)) {
      return false;
    }
    // A count beyond what the record holds is read as the most it holds.
    const SInt16 words = count < 0 ? 0 : count > kMaxPathWords ? kMaxPathWords : count;
    // The counts are already known to be equal, so the limit taken from the first record suits
    // both. With no path words, zero bytes are compared and the records are equal.
    return std::memcmp(first.bytes + kPrPath, second.bytes + kPrPath, words * 2) == 0;
  }
  if (first.bytes[kPrScope] != second.bytes[kPrScope]) return false;
  Str255 a, b;
  // 32 bytes are the length byte and 31 characters, bytes 2 to 33 of the record, ending just
  // before the element index.
  std::memcpy(a, first.bytes + kPrName, 32);
  std::memcpy(b, second.bytes + kPrName, 32);
  // Only 32 bytes of each buffer were filled; a larger length byte would send the comparison into
  // uninitialized memory.
  if (a[0] > 31) a[0] = 31;
  if (b[0] > 31) b[0] = 31;
  // Names match by sort order, not byte by byte, so vTotal and VTOTAL designate the same variable.
  return CompareNamesCompiled(a, b) == kCompareEqual &&
         RecordField<SInt32>(first, kPrElementIndex) ==
             RecordField<SInt32>(second, kPrElementIndex);
}

namespace {

// Pictures begin with their size word and frame and end in their trailer.
constexpr SInt32 kPictureFrameAt = 2;
// A handle of at least this size has room for the size word, the 8 bytes of the frame and the
// trailer without overlap, which ReadPictureParts relies on.
constexpr SInt32 kPictureSmallestSize = kPictureFrameAt + 8 + PictureTrailer::kSize;
constexpr SInt16 kOperatorErrorMessage = 54;

// Returns true in every case, so that OrderedResult can store a comparison and report it as
// handled in one statement.
bool BoolResult(LangValue* result, bool value) {
  result->type = kBooleanType;
  result->boolean = value ? 1 : 0;
  return true;
}

void RealResult(LangValue* result, double value) {
  result->type = kRealType;
  result->real = value;
}

bool IsNumberType(UInt8 type) {
  return type == kRealType || type == kLongintType || type == kInt64Type;
}

// Any type not listed is read as a real, so callers make sure first that the value is a number or
// a time.
double NumberOf(const LangValue& v) {
  switch (v.type) {
    case kLongintType:
    case kTimeType: return double(v.longint);
    case kInt64Type: return Int64ToReal(&v.int64);
    default: return v.real;
  }
}

// These three go through unsigned arithmetic because signed overflow is undefined in C++. The
// result wraps instead: 2147483647 plus 1 gives -2147483648.
SInt32 WrapAdd(SInt32 a, SInt32 b) { return SInt32(UInt32(a) + UInt32(b)); }
SInt32 WrapSubtract(SInt32 a, SInt32 b) { return SInt32(UInt32(a) - UInt32(b)); }
SInt32 WrapMultiply(SInt32 a, SInt32 b) { return SInt32(UInt32(a) * UInt32(b)); }
// The smallest longint divided by -1 does not fit: it wraps to itself.
SInt32 TruncatedQuotient(SInt32 a, SInt32 b) {
  if (b == 0) return 0;
  if (b == -1) return WrapSubtract(0, a);
  return a / b;
}
// The sign follows the dividend, so -7 and 3 give -1. A divisor of -1 divides everything evenly,
// and answering it early keeps the smallest longint away from a % that would overflow.
SInt32 TruncatedRemainder(SInt32 a, SInt32 b) {
  if (b == 0 || b == -1) return 0;
  return a % b;
}

// Comparison of a three-way order (-1, 0, 1) under a comparison operator.
bool OrderedResult(LangValue* result, UInt8 op, int order) {
  // Returns false and leaves the result alone when op is not a comparison; callers turn that into
  // the error code of their type.
  switch (op) {
    case kOpLess: return BoolResult(result, order < 0);
    case kOpGreater: return BoolResult(result, order > 0);
    case kOpEqual: return BoolResult(result, order == 0);
    case kOpNotEqual: return BoolResult(result, order != 0);
    case kOpLessOrEqual: return BoolResult(result, order <= 0);
    case kOpGreaterOrEqual: return BoolResult(result, order >= 0);
    default: return false;
  }
}

// Anything that is neither equal nor before counts as after.
int OrderOfCompare(UInt8 compare) {
  return compare == kCompareEqual ? 0 : compare == kCompareBefore ? -1 : 1;
}

SInt16 RealOperator(double l, double r, UInt8 op, LangValue* result) {
  // An order comparison needs a difference larger than the tolerance, so less, equal and greater
  // exclude each other. With a tolerance of 0.001, 1.0 and 1.0009 are equal and neither is less,
  // while 1.0 is less than 1.0011.
  const double t = RealComparisonTolerance();
  const bool equal = RealsAreEqual(&l, &r);
  switch (op) {
    case kOpAdd: RealResult(result, l + r); return 0;
    case kOpSubtract: RealResult(result, l - r); return 0;
    case kOpDivide: RealResult(result, l / r); return 0;
    case kOpMultiply: RealResult(result, l * r); return 0;
    case kOpPower: RealResult(result, PowerOf(&l, &r)); return 0;
    case kOpLess: BoolResult(result, r - l > t); return 0;
    case kOpGreater: BoolResult(result, l - r > t); return 0;
    case kOpEqual: BoolResult(result, equal); return 0;
    case kOpNotEqual: BoolResult(result, !equal); return 0;
    case kOpLessOrEqual: BoolResult(result, equal || r - l > t); return 0;
    case kOpGreaterOrEqual: BoolResult(result, equal || l - r > t); return 0;
    // Rounds down, not toward zero: -7 by 2 gives -4 here, but -3 for two longints in
    // TruncatedQuotient.
    case kOpIntegerDivide: RealResult(result, std::floor(l / r)); return 0;
    case kOpModulo: {
      // Both operands are rounded to longints before the remainder is taken: 7.6 and 3 become 8
      // and 3 and give 2. A divisor that rounds to 0 gives 0.
      const SInt32 d = RoundToLong(&r);
      RealResult(result, double(TruncatedRemainder(RoundToLong(&l), d)));
      return 0;
    }
    default: return kOpErrNumbers;
  }
}

SInt16 LongintOperator(SInt32 l, SInt32 r, UInt8 op, LangValue* result) {
  auto longint = [result](SInt32 v) {
    result->type = kLongintType;
    result->longint = v;
    return SInt16(0);
  };
  // Shifts and bit numbers of 32 or more never reach the shift operator.
  const UInt32 bit = UInt32(r) & 63;
  switch (op) {
    case kOpAdd: return longint(WrapAdd(l, r));
    case kOpSubtract: return longint(WrapSubtract(l, r));
    case kOpMultiply: return longint(WrapMultiply(l, r));
    // Division of longints gives a real, so 7 by 2 is 3.5. Converting first also keeps a zero
    // divisor out of integer division.
    case kOpDivide: RealResult(result, double(l) / double(r)); return 0;
    case kOpAnd: return longint(l & r);
    case kOpOr: return longint(l | r);
    case kOpExclusiveOr: return longint(l ^ r);
    case kOpPower: {
      const double a = l, b = r;
      RealResult(result, PowerOf(&a, &b));
      return 0;
    }
    case kOpIntegerDivide: return longint(TruncatedQuotient(l, r));
    case kOpModulo: return longint(TruncatedRemainder(l, r));
    // A negative count shifts by its low six bits, so -63 shifts by 1.
    case kOpShiftRight: return longint(r >= 32 || bit >= 32 ? 0 : SInt32(UInt32(l) >> bit));
    case kOpShiftLeft: return longint(r >= 32 || bit >= 32 ? 0 : SInt32(UInt32(l) << bit));
    // Bit numbers are judged only after masking to six bits, unlike shift counts: bit 35 leaves
    // the number as it is, while bit 64 becomes bit 0.
    case kOpSetBit: return longint(bit >= 32 ? l : SInt32(UInt32(l) | (1u << bit)));
    case kOpClearBit: return longint(bit >= 32 ? l : SInt32(UInt32(l) & ~(1u << bit)));
    // The range test must come first, since shifting a 32-bit number by 32 or more is undefined.
    case kOpTestBit: BoolResult(result, bit < 32 && (UInt32(l) >> bit & 1u) != 0); return 0;
    default:
      return OrderedResult(result, op,
                           l < r   ? -1
                           : l > r ? 1
                                   : 0)
                 ? SInt16(0)
                 : SInt16(kOpErrNumbers);
  }
}

// Sums, differences, whole quotients and remainders of two times remain times; the other
// arithmetic gives reals.
SInt16 TimeOperator(SInt32 l, SInt32 r, UInt8 op, LangValue* result) {
  const double a = l, b = r;
  switch (op) {
    case kOpAdd:
      result->type = kTimeType;
      result->longint = WrapAdd(l, r);
      return 0;
    case kOpSubtract:
      result->type = kTimeType;
      result->longint = WrapSubtract(l, r);
      return 0;
    case kOpDivide: RealResult(result, a / b); return 0;
    // The product wraps to 32 bits before it becomes a real: 100000 times 100000 gives 1410065408.
    case kOpMultiply: RealResult(result, double(WrapMultiply(l, r))); return 0;
    case kOpPower: RealResult(result, PowerOf(&a, &b)); return 0;
    case kOpIntegerDivide:
      result->type = kTimeType;
      result->longint = TruncatedQuotient(l, r);
      return 0;
    case kOpModulo:
      result->type = kTimeType;
      result->longint = TruncatedRemainder(l, r);
      return 0;
    default:
      return OrderedResult(result, op,
                           l < r   ? -1
                           : l > r ? 1
                                   : 0)
                 ? SInt16(0)
                 : SInt16(kOpErrNumbers);
  }
}

// A time with a number, positions kept: reals of seconds throughout, the
// order comparisons exact.
SInt16 ApplyTimeNumberOperator(double l, double r, UInt8 op, LangValue* result) {
  switch (op) {
    case kOpLess: BoolResult(result, l < r); return 0;
    case kOpGreater: BoolResult(result, l > r); return 0;
    case kOpLessOrEqual: BoolResult(result, l <= r); return 0;
    case kOpGreaterOrEqual: BoolResult(result, l >= r); return 0;
    case kOpAdd:
    case kOpSubtract:
    case kOpDivide:
    case kOpMultiply:
    case kOpPower:
    case kOpIntegerDivide:
    case kOpModulo:
    case kOpEqual:
    // Equality goes through the tolerance although the order comparisons above do not. With a
    // tolerance of 0.001, a time of 1 second is both equal to 1.0005 and less than it.
    case kOpNotEqual: return RealOperator(l, r, op, result);
    default: return kOpErrNumbers;
  }
}

SInt16 Int64Operator(const Int64Words& l, const Int64Words& r, UInt8 op, LangValue* result) {
  auto int64 = [result](const Int64Words& v) {
    result->type = kInt64Type;
    result->int64 = v;
    return SInt16(0);
  };
  switch (op) {
    case kOpAdd: return int64(Int64Add(l, r));
    case kOpSubtract: return int64(Int64Subtract(l, r));
    case kOpMultiply: return int64(Int64Multiply(l, r));
    case kOpDivide:
    // Both divisions give an 8-byte integer here, whereas dividing two longints gives a real.
    case kOpIntegerDivide: return int64(Int64Quotient(l, r));
    case kOpModulo: return int64(Int64Remainder(l, r));
    case kOpPower: {
      const double a = Int64ToReal(&l), b = Int64ToReal(&r);
      RealResult(result, PowerOf(&a, &b));
      return 0;
    }
    default:
      return OrderedResult(result, op, Int64Compare(l, r)) ? SInt16(0) : SInt16(kOpErrNumbers);
  }
}

// Text (first operand, whichever side) repeated RoundToLong(n) times, within
// the longest text.
void RepeatText(const LangValue& text, double times, LangValue* result) {
  SInt32 n = RoundToLong(&times);
  const SInt32 length = text.handle ? text.size : 0;
  // The product is formed in 64 bits so that it cannot overflow. The limit is in whole copies: if
  // the longest text were 10 characters, 4 characters repeated 5 times would come down to 2
  // copies, 8 characters.
  if (length > 0 && SInt64(n) * length > kTextMaxLength) n = kTextMaxLength / length;
  // A count of zero or less gives an empty text, as does an empty operand; this also keeps a
  // negative count out of the size passed to reserve.
  if (n <= 0 || length <= 0) {
    MakeTextValue(result, nullptr, 0);
    return;
  }
  std::string bytes;
  bytes.reserve(size_t(n * length));
  for (SInt32 i = 0; i < n; ++i) bytes.append(*text.handle, size_t(length));
  if (!MakeTextValue(result, bytes.data(), SInt32(bytes.size()))) MakeTextValue(result, nullptr, 0);
}

SInt16 TextOperator(const LangValue& l, const LangValue& r, UInt8 op, LangValue* result) {
  const SInt32 a = l.handle ? l.size : 0;
  const SInt32 b = r.handle ? r.size : 0;
  if (op == kOpAdd) {
    // The left text has priority and the right one fills what room remains. If the limit were 10,
    // texts of 8 and 5 characters would give all 8 and then the first 2.
    const SInt32 left = a > kTextMaxLength ? kTextMaxLength : a;
    const SInt32 right =
        a >= kTextMaxLength ? 0 : (a + b > kTextMaxLength ? kTextMaxLength - a : b);
    std::string bytes;
    if (left > 0) bytes.append(*l.handle, size_t(left));
    if (right > 0) bytes.append(*r.handle, size_t(right));
    if (!MakeTextValue(result, bytes.data(), SInt32(bytes.size()))) {
      // The failure goes out as a command error, while the operator itself still returns 0 because
      // the pair of types was valid.
      shell::ReportCommandError(kOperatorErrorMessage, LastFileError());
    }
    return 0;
  }
  const UInt8 compare = CompareTextValues(l.handle, SInt16(a), r.handle, SInt16(b));
  return OrderedResult(result, op, OrderOfCompare(compare)) ? SInt16(0) : SInt16(kOpErrTexts);
}

SInt16 FixedStringOperator(const LangValue& l, const LangValue& r, UInt8 op, LangValue* result) {
  if (op == kOpAdd) {
    // The sum is held in 32 bits because two length bytes can add up to 510. A sum within the
    // string limit stays a fixed-length string; a longer one becomes a text, so no characters are
    // dropped for lack of room in a string.
    const SInt32 total = l.string[0] + r.string[0];
    if (total <= kStringMaxLength) {
      result->type = kFixedStringType;
      result->declaredLength = SInt16(total);
      result->string[0] = UInt8(total);
      std::memcpy(result->string + 1, l.string + 1, l.string[0]);
      std::memcpy(result->string + 1 + l.string[0], r.string + 1, r.string[0]);
      return 0;
    }
    std::string bytes(reinterpret_cast<const char*>(l.string + 1), l.string[0]);
    bytes.append(reinterpret_cast<const char*>(r.string + 1), r.string[0]);
    if (!MakeTextValue(result, bytes.data(), SInt32(bytes.size()))) {
      shell::ReportCommandError(kOperatorErrorMessage, LastFileError());
    }
    return 0;
  }
  const UInt8 compare = CompareVariableNames(l.string, r.string);
  return OrderedResult(result, op, OrderOfCompare(compare)) ? SInt16(0) : SInt16(kOpErrTexts);
}

SInt16 DateOperator(const DateRecord& l, const DateRecord& r, UInt8 op, LangValue* result) {
  // The difference between two dates is a real number of days, negative when the left date is
  // earlier.
  if (op == kOpSubtract) {
    double a = 0, b = 0;
    DateRecordToDays(l, &a);
    DateRecordToDays(r, &b);
    RealResult(result, a - b);
    return 0;
  }
  const bool equal = EqualDateRecords(l, r);
  switch (op) {
    // The helpers include the equal case, so a strict comparison has to exclude it separately. The
    // conditional only turns the call into error code 0; both its arms are the same.
    case kOpLess: return BoolResult(result, IsDateOnOrBefore(l, r) && !equal) ? 0 : 0;
    case kOpGreater: return BoolResult(result, IsDateOnOrAfter(l, r) && !equal) ? 0 : 0;
    case kOpEqual: return BoolResult(result, equal) ? 0 : 0;
    case kOpNotEqual: return BoolResult(result, !equal) ? 0 : 0;
    case kOpLessOrEqual: return BoolResult(result, IsDateOnOrBefore(l, r)) ? 0 : 0;
    case kOpGreaterOrEqual: return BoolResult(result, IsDateOnOrAfter(l, r)) ? 0 : 0;
    default: return kOpErrDates;
  }
}

// A date (first operand, whichever side) moved by a number of days.
SInt16 ApplyDateNumberOperator(const DateRecord& date, double number, UInt8 op, LangValue* result) {
  // The order of the operands is no longer known here, so a number minus a date also moves the
  // date back by that many days.
  if (op != kOpAdd && op != kOpSubtract) return kOpErrMismatch;
  result->type = kDateType;
  // A date of all zeros passes through unchanged instead of being counted in days.
  if (date.day == 0 && date.month == 0 && date.year == 0) {
    result->date = date;
    return 0;
  }
  const SInt32 d = RoundToLong(&number);
  double days = 0;
  DateRecordToDays(date, &days);
  // Negated as a double because the smallest longint has no positive counterpart in 32 bits.
  days += op == kOpAdd ? d : -double(d);
  DaysToDateRecord(&days, &result->date);
  return 0;
}

void EmptyPicture(LangValue* result) {
  result->type = kPictureType;
  result->size = 0;
  result->handle = nullptr;
}

// Sets only the handle and size, so the result must already be an empty picture, and it remains
// one on failure. On success the result owns the copy.
bool DuplicatePicture(const LangValue& picture, LangValue* result) {
  Handle copy = nullptr;
  DuplicateHandleQuiet(picture.handle, &copy);
  if (LastFileError() != noErr || copy == nullptr) {
    shell::ReportCommandError(kOperatorErrorMessage, LastFileError());
    return false;
  }
  result->handle = copy;
  result->size = SInt32(GetHandleSize(copy));
  return true;
}

// What the operators read of a picture: its frame and its trailer. A handle
// too short to hold both has nothing to draw.
struct PictureParts {
  Rect frame{};
  PictureTrailer trailer;
  SInt16 Width() const { return SInt16(frame.right - frame.left); }
  SInt16 Height() const { return SInt16(frame.bottom - frame.top); }
};

// False means there is nothing to draw; the callers then return with the result still an empty
// picture.
bool ReadPictureParts(const LangValue& picture, PictureParts* parts) {
  if (picture.handle == nullptr) return false;
  const Size size = GetHandleSize(picture.handle);
  if (size < kPictureSmallestSize) return false;
  const auto* bytes = reinterpret_cast<const UInt8*>(*picture.handle);
  const UInt8* frame = bytes + kPictureFrameAt;
  // The frame is stored big-endian in the order top, left, bottom, right, so each word is
  // converted to host order.
  parts->frame.top = SInt16(platform::ReadBE16(frame));
  parts->frame.left = SInt16(platform::ReadBE16(frame + 2));
  parts->frame.bottom = SInt16(platform::ReadBE16(frame + 4));
  parts->frame.right = SInt16(platform::ReadBE16(frame + 6));
  // The trailer is found from the end of the handle, whatever the length of the drawing before it.
  parts->trailer = PictureTrailer::Read(bytes + size - PictureTrailer::kSize);
  return true;
}

Rect FrameAt(SInt16 top, SInt16 left, SInt16 height, SInt16 width) {
  return Rect{top, left, SInt16(top + height), SInt16(left + width)};
}

// A new recording becomes the result once the trailer is appended; a failed
// recording, or no memory for the trailer, is reported and leaves the empty
// picture. Without memory for its pixel maps a superimposition stays empty
// without a report.
void TakeRecordedPicture(OSErr err, Handle recorded, const PictureTrailer& trailer,
                         LangValue* result) {
  if (err == cNoMemErr) return;
  if (err == noErr) err = AppendPictureTrailer(recorded, trailer);
  if (err != noErr) {
    // The result does not own the recording yet, so it has to be released here or it would leak.
    if (recorded != nullptr) DisposeHandle(recorded);
    shell::ReportCommandError(kOperatorErrorMessage, err);
    return;
  }
  result->handle = recorded;
  result->size = SInt32(GetHandleSize(recorded));
}

// *, *+ and */: the picture redrawn into its frame scaled by the number,
// moved to the origin.
void ScalePicture(const LangValue& picture, const PictureParts& parts, double factor, UInt8 op,
                  LangValue* result) {
  SetRoundingMode(0);  // nearest
  SInt16 width = parts.Width(), height = parts.Height();
  // Plain multiplication passes both tests and scales both sides. A picture 100 wide and 50 high,
  // times 0.5, becomes 50 by 25; scaling the width alone gives 50 by 50, the height alone 100 by
  // 25.
  if (op != kOpScaleHeight) {
    const double scaled = width * factor;
    width = RoundToShort(&scaled);
  }
  if (op != kOpScaleWidth) {
    const double scaled = height * factor;
    height = RoundToShort(&scaled);
  }
  // The smallest rectangle holding the origin and the new corner: a zero or
  // negative factor leaves it no bottom or right to draw into.
  const Rect frame{std::min<SInt16>(0, height), std::min<SInt16>(0, width),
                   std::max<SInt16>(0, height), std::max<SInt16>(0, width)};
  // A factor of -1 on that size gives top -50, left -100 and zeros for bottom and right, so the
  // result stays the empty picture set by the caller.
  if (frame.bottom == 0 || frame.right == 0) return;
  const PictureInFrame drawn{picture.handle, frame};
  Handle recorded = nullptr;
  const OSErr err = RecordPicturesInFrames(frame, &drawn, 1, &recorded);
  TakeRecordedPicture(err, recorded, parts.trailer, result);
}

// A picture (first operand, whichever side) with a number.
void ApplyPictureNumberOperator(const LangValue& picture, double number, UInt8 op,
                                LangValue* result) {
  // Set before anything can fail, so that each early return leaves a valid picture value.
  EmptyPicture(result);
  PictureParts parts;
  if (!ReadPictureParts(picture, &parts)) return;
  const SInt16 k = RoundToShort(&number);
  switch (op) {
    case kOpAdd:
    case kOpSubtract:
    case kOpDivide: {
      // The drawing stays as it is: only the copy's offsets move.
      if (!DuplicatePicture(picture, result)) return;
      UInt8* at = PictureTrailerBytes(result->handle);
      PictureTrailer trailer = PictureTrailer::Read(at);
      // Adding and subtracting move the picture horizontally, dividing moves it down: with both
      // offsets at 10, subtracting 3 makes the horizontal one 7 and dividing by 3 makes the
      // vertical one 13.
      SInt16& moved = op == kOpDivide ? trailer.vertical : trailer.horizontal;
      moved = SInt16(op == kOpSubtract ? moved - k : moved + k);
      // The trailer was edited as a separate structure, so the change takes effect only once it is
      // written back into the copy.
      trailer.Write(at);
      return;
    }
    case kOpMultiply:
    case kOpScaleWidth:
    case kOpScaleHeight: ScalePicture(picture, parts, number, op, result); return;
    default: return;
  }
}

// + puts b to the right of a, / below it, in one new recording.
void JoinPictures(const LangValue& a, const PictureParts& pa, const LangValue& b,
                  const PictureParts& pb, UInt8 op, LangValue* result) {
  // With a 100 wide and 50 high and b 30 by 80, + places b at left 100 in a frame 130 by 80, and /
  // places it at top 50 in a frame 100 by 130. Offsets play no part in the placement; the result
  // takes over the trailer of a.
  const SInt16 aw = pa.Width(), ah = pa.Height(), bw = pb.Width(), bh = pb.Height();
  const bool beside = op == kOpAdd;
  const PictureInFrame drawn[2] = {
      {a.handle, FrameAt(0, 0, ah, aw)},
      {b.handle, beside ? FrameAt(0, aw, bh, bw) : FrameAt(ah, 0, bh, bw)},
  };
  const Rect frame = beside ? FrameAt(0, 0, std::max(ah, bh), SInt16(aw + bw))
                            : FrameAt(0, 0, SInt16(ah + bh), std::max(aw, bw));
  Handle recorded = nullptr;
  const OSErr err = RecordPicturesInFrames(frame, drawn, 2, &recorded);
  TakeRecordedPicture(err, recorded, pa.trailer, result);
}

// & and | lay b over a, each placed at its own offsets, with exclusive or
// and or; the new picture keeps b's mode word and no offsets.
void SuperimposePictures(const LangValue& a, const PictureParts& pa, const LangValue& b,
                         const PictureParts& pb, UInt8 op, LangValue* result) {
  const PictureInFrame placedA{
      a.handle, FrameAt(pa.trailer.vertical, pa.trailer.horizontal, pa.Height(), pa.Width())};
  const PictureInFrame placedB{
      b.handle, FrameAt(pb.trailer.vertical, pb.trailer.horizontal, pb.Height(), pb.Width())};
  // The offsets have already been used to place the two drawings; keeping them here would apply
  // them a second time.
  const PictureTrailer trailer{0, 0, pb.trailer.mode};
  Handle recorded = nullptr;
  const OSErr err =
      RecordSuperimposedPictures(placedA, placedB, op == kOpAnd ? srcXor : srcOr, &recorded);
  TakeRecordedPicture(err, recorded, trailer, result);
}

SInt16 ApplyPicturePictureOperator(const LangValue& a, const LangValue& b, UInt8 op,
                                   LangValue* result) {
  EmptyPicture(result);
  // An unsupported operator returns its error with the result already set to an empty picture.
  if (op != kOpAdd && op != kOpDivide && op != kOpAnd && op != kOpOr) return kOpErrPictures;
  if (a.handle == nullptr && b.handle == nullptr) return 0;
  if (a.handle == nullptr || b.handle == nullptr) {
    // With one side empty, each of the four operators gives a copy of the other picture, trailer
    // included.
    DuplicatePicture(a.handle ? a : b, result);
    return 0;
  }
  PictureParts pa, pb;
  if (!ReadPictureParts(a, &pa) || !ReadPictureParts(b, &pb)) return 0;
  if (op == kOpAdd || op == kOpDivide) {
    JoinPictures(a, pa, b, pb, op, result);
  } else {
    SuperimposePictures(a, pa, b, pb, op, result);
  }
  return 0;
}

// The characters of a fixed-length string as a text temporary.
void FixedStringAsText(const LangValue& v, LangValue* temporary) {
  if (!MakeTextValue(temporary, v.string + 1, v.string[0])) MakeTextValue(temporary, nullptr, 0);
}

// ApplyBinaryOperator rounds real operands to longints for these operators, because RealOperator
// has no case for them.
bool IsBitwise(UInt8 op) {
  return op == kOpAnd || op == kOpOr || op == kOpExclusiveOr || op == kOpShiftRight ||
         op == kOpShiftLeft || op == kOpSetBit || op == kOpClearBit || op == kOpTestBit;
}

// Internal to Dispatch and its caller, which replaces it with the mismatch error. It must differ
// from every operator error code.
constexpr SInt16 kNotHandled = -1;

// Relies on the conversions made by ApplyBinaryOperator: a longint on the left arrives only with a
// longint on the right, and a fixed-length string only with another one. Widened longints
// therefore meet texts, dates, pictures and times in the real case.
SInt16 Dispatch(const LangValue& l, const LangValue& r, UInt8 op, LangValue* result) {
  switch (l.type) {
    case kRealType:
      if (IsNumberType(r.type)) return RealOperator(l.real, NumberOf(r), op, result);
      if (r.type == kTextType) {
        if (op != kOpMultiply) return kNotHandled;
        RepeatText(r, l.real, result);
        return 0;
      }
      // The number is on the left here, so the operands change places to put the date first; texts
      // and pictures are handled the same way.
      if (r.type == kDateType) return ApplyDateNumberOperator(r.date, l.real, op, result);
      if (r.type == kPictureType) {
        ApplyPictureNumberOperator(r, l.real, op, result);
        return 0;
      }
      if (r.type == kTimeType) return ApplyTimeNumberOperator(l.real, NumberOf(r), op, result);
      return kNotHandled;
    case kTextType:
      if (r.type == kTextType) return TextOperator(l, r, op, result);
      if (IsNumberType(r.type)) {
        if (op != kOpMultiply) return kNotHandled;
        RepeatText(l, NumberOf(r), result);
        return 0;
      }
      return kNotHandled;
    case kDateType:
      if (r.type == kDateType) return DateOperator(l.date, r.date, op, result);
      if (IsNumberType(r.type)) return ApplyDateNumberOperator(l.date, NumberOf(r), op, result);
      return kNotHandled;
    case kBooleanType:
      if (r.type != kBooleanType) return kNotHandled;
      switch (op) {
        case kOpEqual: BoolResult(result, l.boolean == r.boolean); return 0;
        case kOpNotEqual: BoolResult(result, l.boolean != r.boolean); return 0;
        case kOpAnd: BoolResult(result, l.boolean && r.boolean); return 0;
        case kOpOr: BoolResult(result, l.boolean || r.boolean); return 0;
        // Two booleans under any other operator give their own error, not the general mismatch.
        default: return kOpErrBooleans;
      }
    case kLongintType:
      return r.type == kLongintType ? LongintOperator(l.longint, r.longint, op, result)
                                    : kNotHandled;
    case kPictureType:
      if (r.type == kPictureType) return ApplyPicturePictureOperator(l, r, op, result);
      if (IsNumberType(r.type)) {
        ApplyPictureNumberOperator(l, NumberOf(r), op, result);
        return 0;
      }
      return kNotHandled;
    case kTimeType:
      if (r.type == kTimeType) return TimeOperator(l.longint, r.longint, op, result);
      if (IsNumberType(r.type))
        return ApplyTimeNumberOperator(NumberOf(l), NumberOf(r), op, result);
      return kNotHandled;
    case kPointerType:
      if (r.type != kPointerType || (op != kOpEqual && op != kOpNotEqual)) return kNotHandled;
      // Comparing the outcome with the operator serves both cases: equal records under the
      // not-equal operator give true == false, which is false.
      BoolResult(result, PointerRecordsEqual(PointerValueRecord(&l), PointerValueRecord(&r)) ==
                             (op == kOpEqual));
      return 0;
    case kFixedStringType:
      return r.type == kFixedStringType ? FixedStringOperator(l, r, op, result) : kNotHandled;
    case kInt64Type:
      if (r.type == kInt64Type) return Int64Operator(l.int64, r.int64, op, result);
      // Only a longint on the left is widened before dispatch, so one on the right is widened
      // here.
      if (r.type == kLongintType) {
        Int64Words widened;
        LongintToInt64(&widened, r.longint);
        return Int64Operator(l.int64, widened, op, result);
      }
      return kNotHandled;
    default: return kNotHandled;
  }
}

}  // namespace

// The result must be a different value from both operands, because it is cleared before they are
// read.
SInt16 ApplyBinaryOperator(LangValue* left, LangValue* right, UInt8 operatorCode, LangValue* result,
                           bool negateRight) {
  *result = LangValue();
  if (negateRight) {
    // Negation changes the caller's right operand itself and is not undone afterwards. The
    // smallest longint wraps to itself.
    if (right->type == kRealType) right->real = -right->real;
    if (right->type == kLongintType) right->longint = WrapSubtract(0, right->longint);
    if (right->type == kInt64Type) right->int64 = Int64Subtract(Int64FromValue(0), right->int64);
  }
  // An undefined left value accepts only multiplication, which returns a copy of the right
  // operand, already negated if that was asked for.
  if (left->type == kUndefinedType) {
    if (operatorCode != kOpMultiply) return kOpErrMismatch;
    CopyValue(right, result);
    return 0;
  }
  // Temporaries hold the converted operands; the caller's stay as they are.
  LangValue leftTemporary, rightTemporary;
  const LangValue* l = left;
  const LangValue* r = right;
  if (IsBitwise(operatorCode)) {
    if (l->type == kRealType) {
      leftTemporary.type = kLongintType;
      leftTemporary.longint = RoundToLong(&l->real);
      l = &leftTemporary;
    }
    if (r->type == kRealType) {
      rightTemporary.type = kLongintType;
      rightTemporary.longint = RoundToLong(&r->real);
      r = &rightTemporary;
    }
  }
  if (l->type == kLongintType && r->type != kLongintType) {
    // Built separately because l may already point to leftTemporary after the rounding above, and
    // its number must be read before it is overwritten.
    LangValue widened;
    if (r->type == kInt64Type) {
      widened.type = kInt64Type;
      LongintToInt64(&widened.int64, l->longint);
    } else {
      widened.type = kRealType;
      // Used for all other right types as well: 3 times the text "ab" becomes a real with a text
      // and gives "ababab".
      widened.real = double(l->longint);
    }
    leftTemporary = widened;
    l = &leftTemporary;
  } else if (l->type == kInt64Type && r->type != kInt64Type && r->type != kLongintType) {
    LangValue real;
    real.type = kRealType;
    real.real = Int64ToReal(&l->int64);
    leftTemporary = real;
    l = &leftTemporary;
  }
  // At most one of these two conversions runs. Two fixed-length strings skip both and reach
  // FixedStringOperator, so their sum can remain a string.
  if (r->type == kFixedStringType && l->type != kFixedStringType) {
    FixedStringAsText(*r, &rightTemporary);
    r = &rightTemporary;
  }
  if (l->type == kFixedStringType && r->type != kFixedStringType) {
    DisposeValue(&leftTemporary);
    FixedStringAsText(*l, &leftTemporary);
    l = &leftTemporary;
  }
  const SInt16 error = Dispatch(*l, *r, operatorCode, result);
  // The temporaries can go only after Dispatch, since l and r may point to them.
  DisposeValue(&leftTemporary);
  DisposeValue(&rightTemporary);
  if (error == kNotHandled) {
    DisposeValue(result);
    return kOpErrMismatch;
  }
  return error;
}
