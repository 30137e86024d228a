/*
 * Implements the arrays of booleans, words, longs, hours, reals and dates over one resizable
 * block. An index goes through Resolve, whose 0 means no element: a read then gives zero or false
 * and a store does nothing. In each class the conversions funnel into one getter and one setter of
 * the native type, and the numeric and date setters call AfterStore once the element is written.
 * Booleans are packed eight to a byte and so do their own sizing and moving. Reading from a stream
 * fills a count of elements that is already set.
 */
#include "framework/core/VScalarArrays.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "framework/core/VMemoryMgr.h"
#include "framework/core/VString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VStream.h"

namespace {

// Truncation toward zero, saturated to the 32-bit range; a NaN gives the lowest.
SInt32 TruncateToLong(double v) {
  // The limits are tested before the cast, because casting a NaN or an out-of-range double to an
  // integer is undefined. Inside the range -3.9 gives -3.
  if (std::isnan(v) || v <= -2147483648.0) return INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return SInt32(v);
}

// Keeps the low 16 bits and wraps instead of clamping: 70000 gives 4464 and 40000 gives -25536.
SInt16 LowWord(SInt32 v) { return SInt16(UInt16(UInt32(v))); }

// Compares instead of subtracting, since a difference can overflow: the lowest 32-bit value minus
// 1 would wrap to a positive number.
template <typename T>
SInt32 Order(T a, T b) {
  return a > b ? 1 : (a < b ? -1 : 0);
}

// Reals in a total order: NaN after every number.
SInt32 OrderReals(double a, double b) {
  const bool na = std::isnan(a), nb = std::isnan(b);
  // A NaN is neither above nor below a number, so Order alone would call it equal to all of them
  // and a sort would lose its consistency.
  if (na || nb) return na == nb ? 0 : (na ? 1 : -1);
  return Order(a, b);
}

// The year decides first, then the month, then the day, so 31 January comes before 1 February of
// the same year. Comparing the records as bytes would start with the day.
SInt32 OrderDates(const DateRecord& a, const DateRecord& b) {
  if (a.year != b.year) return Order(a.year, b.year);
  if (a.month != b.month) return Order(a.month, b.month);
  return Order(a.day, b.day);
}

}  // namespace

// ---------------------------------------------------------------- booleans

VArrayBoolean::VArrayBoolean(SInt32 count) : VArrayValue(0) {
  // The base class is given an element width of 0 because a bit has no byte width; the size of the
  // block is therefore worked out in this class's own SetCount.
  VArrayBoolean::SetCount(count, false);
}

VArrayBoolean::VArrayBoolean(const VArrayBoolean& source) : VArrayValue(source) {}

VArrayBoolean::~VArrayBoolean() = default;

VValue* VArrayBoolean::Clone() const { return new VArrayBoolean(*this); }

bool VArrayBoolean::IsSortable() const { return true; }

VValueKind VArrayBoolean::GetValueKind() const { return kValueKindArrayBoolean; }

SInt32 VArrayBoolean::GetElementKind() const { return kValueKindBoolean; }

// The index must be from 1 up to the capacity; nothing is checked here. Element 10 has offset 9,
// which is bit 1 of byte 1, counting from the lowest bit.
bool VArrayBoolean::Bit(SInt32 i) const {
  // The address is taken from the handle on each call, because the block can move when it is
  // resized.
  const UInt8* base = reinterpret_cast<UInt8*>(*fBlock) + fHeaderLength;
  return (base[(i - 1) / 8] >> ((i - 1) % 8)) & 1;
}

void VArrayBoolean::SetBit(SInt32 i, bool on) {
  UInt8* base = reinterpret_cast<UInt8*>(*fBlock) + fHeaderLength;
  // One bit is set in the mask, so the seven neighbours in the same byte keep their values.
  const UInt8 mask = UInt8(1u << ((i - 1) % 8));
  if (on)
    base[(i - 1) / 8] |= mask;
  else
    base[(i - 1) / 8] &= UInt8(~mask);
}

bool VArrayBoolean::GetBoolean(SInt32 index) const {
  const SInt32 i = Resolve(index);
  // Index 0 stops at the first operand, so Bit is not called with an offset of -1.
  return i && Bit(i);
}

SInt16 VArrayBoolean::GetWord(SInt32 index) const { return GetBoolean(index) ? 1 : 0; }
SInt32 VArrayBoolean::GetLong(SInt32 index) const { return GetBoolean(index) ? 1 : 0; }
SInt32 VArrayBoolean::GetHour(SInt32 index) const { return GetBoolean(index) ? 1 : 0; }
double VArrayBoolean::GetReal(SInt32 index) const { return GetBoolean(index) ? 1.0 : 0.0; }

void VArrayBoolean::GetString(VString& out, SInt32 index) const {
  // The text is the number 1 or 0, not a word for true or false.
  out.FromLong(GetBoolean(index) ? 1 : 0, -1);
}

void VArrayBoolean::GetValue(VValue& dest, SInt32 index) const {
  dest.FromBoolean(GetBoolean(index), -1);
}

void VArrayBoolean::FromBoolean(bool value, SInt32 index) {
  // The index is resolved once, here; the other setters turn their value into a boolean and pass
  // the index on as it came.
  if (const SInt32 i = Resolve(index)) SetBit(i, value);
}

void VArrayBoolean::FromWord(SInt16 v, SInt32 index) { FromBoolean(v != 0, index); }
void VArrayBoolean::FromLong(SInt32 v, SInt32 index) { FromBoolean(v != 0, index); }
void VArrayBoolean::FromHour(SInt32 v, SInt32 index) { FromBoolean(v != 0, index); }
void VArrayBoolean::FromReal(double v, SInt32 index) { FromBoolean(v != 0.0, index); }
void VArrayBoolean::FromValueSameKind(const VValue& s, SInt32 index) {
  FromBoolean(s.GetLong(-1) != 0, index);
}
void VArrayBoolean::FromString(const VString& s, SInt32 index) {
  FromBoolean(s.GetBoolean(-1), index);
}
void VArrayBoolean::FromValue(const VValue& s, SInt32 index) {
  FromBoolean(s.GetBoolean(-1), index);
}

SInt32 VArrayBoolean::CompareTo(const VValue& other, bool, SInt32 index) const {
  // False orders before true, by way of the integers 0 and 1.
  return Order(int(GetBoolean(index)), int(other.GetBoolean(-1)));
}

void VArrayBoolean::SetCount(SInt32 n, bool force) {
  if (n == fCount) return;
  // A negative count is treated as 0.
  if (n < 0) n = 0;
  if (n > fCapacity || force) {
    // The capacity is counted in elements and rounded up to a whole byte: 10 elements give a
    // capacity of 16 and 2 bytes. The sum is 64-bit because adding 7 to a count near the 32-bit
    // limit would overflow.
    const SInt64 capacity = (SInt64(n) + 7) / 8 * 8;
    const SInt64 bytes = fHeaderLength + capacity / 8;
    // When the block cannot be resized, the count and capacity stay as they were. Nothing is
    // returned, so a caller that needs to know has to compare the count afterwards.
    if (capacity > INT32_MAX || !Framework().memoryMgr->SetHandleSizeClear(fBlock, UInt32(bytes)))
      return;
    fCapacity = SInt32(capacity);
  }
  fCount = n;
  // The current element must not point past the new end.
  if (fCurrent > n) fCurrent = n;
}

SInt32 VArrayBoolean::FindBoolean(bool value, SInt32 start, bool forward) const {
  // An empty array fails this test for any start, so the loop below always begins on a real
  // element.
  if (start < 1 || start > fCount) return -1;
  // The loop includes the start element and leaves at either end. With false, true, false, a
  // backward search for true from 3 answers 2.
  for (SInt32 i = start; i >= 1 && i <= fCount; i += forward ? 1 : -1)
    if (Bit(i) == value) return i;
  return -1;
}

SInt32 VArrayBoolean::Find(const VValue& value, SInt32 start, bool forward, SInt32) {
  // The mode is ignored: a boolean is matched for equality alone.
  return FindBoolean(value.GetBoolean(-1), start, forward);
}

void VArrayBoolean::Sort(bool) {}

void VArrayBoolean::Reverse() {}

// Each entry of the order is the old position, counted from 0, of the element that belongs there:
// 2, 0, 1 puts the old third element first.
void VArrayBoolean::Permute(const SInt32* order) {
  std::vector<bool> bits(static_cast<size_t>(fCount));
  // All bits are copied out first, because writing in place would overwrite bits that are still to
  // be read.
  for (SInt32 i = 0; i < fCount; ++i) bits[size_t(i)] = Bit(i + 1);
  for (SInt32 i = 0; i < fCount; ++i) SetBit(i + 1, bits[size_t(order[i])]);
}

void VArrayBoolean::MoveElements(SInt32 from, SInt32 to, SInt32 n) {
  if (from < 1 || from > fCount || to < 1 || to > fCount || from == to || n <= 0) return;
  // The target run is checked against the capacity, not the count, so elements can be moved into
  // reserved room past the end. The sum is 64-bit so that a large length cannot wrap.
  if (SInt64(to) - 1 + n > fCapacity) return;
  std::vector<bool> run(static_cast<size_t>(n));
  // The run is read in full before anything is written, as source and target may overlap.
  for (SInt32 k = 0; k < n; ++k) run[size_t(k)] = Bit(from + k);
  for (SInt32 k = 0; k < n; ++k) SetBit(to + k, run[size_t(k)]);
  // The places left behind become false. Moving 3 elements from 2 to 4 writes 4 to 6 and clears 2
  // and 3; moving 3 from 4 to 2 writes 2 to 4 and clears 5 and 6.
  if (to > from)
    for (SInt32 i = from; i < to; ++i) SetBit(i, false);
  else
    for (SInt32 i = to + n; i < from + n; ++i) SetBit(i, false);
}

SInt32 VArrayBoolean::CompareElements(const void*, const void*) const { return 0; }

SInt32 VArrayBoolean::WriteElements(VStream* stream) const {
  // The packed bytes are written as they are stored, so 10 elements take 2 bytes.
  return stream->PutData(*fBlock + fHeaderLength, (fCount + 7) / 8);
}

SInt32 VArrayBoolean::ReadElements(VStream* stream) {
  // The length comes from the count, which must be set, with room for it in the block, before this
  // call.
  SInt32 n = (fCount + 7) / 8;
  return stream->GetData(*fBlock + fHeaderLength, &n);
}

// Must agree with the number of bytes that WriteElements puts out; the 64-bit sum holds for any
// count.
SInt64 VArrayBoolean::StreamBytesOf(SInt32 n, const VStream*) const { return (SInt64(n) + 7) / 8; }

// ---------------------------------------------------------------- words

VArrayWord::VArrayWord(SInt32 count) : VArrayValue(2) { SetCount(count, false); }
VArrayWord::VArrayWord(const VArrayWord& source) : VArrayValue(source) {}
VArrayWord::~VArrayWord() = default;
VValue* VArrayWord::Clone() const { return new VArrayWord(*this); }
bool VArrayWord::IsSortable() const { return true; }
bool VArrayWord::IsNumeric() const { return true; }
VValueKind VArrayWord::GetValueKind() const { return kValueKindArrayWord; }
SInt32 VArrayWord::GetElementKind() const { return kValueKindWord; }

SInt16 VArrayWord::GetWord(SInt32 index) const {
  // The zero stays when the index names no element, and the other getters of this class inherit
  // that through their calls to this one.
  SInt16 v = 0;
  if (const SInt32 i = Resolve(index)) ReadElement(i, &v);
  return v;
}
bool VArrayWord::GetBoolean(SInt32 index) const { return GetWord(index) != 0; }
SInt32 VArrayWord::GetLong(SInt32 index) const { return GetWord(index); }
SInt32 VArrayWord::GetHour(SInt32 index) const { return GetWord(index); }
double VArrayWord::GetReal(SInt32 index) const { return GetWord(index); }
void VArrayWord::GetString(VString& out, SInt32 index) const { out.FromLong(GetWord(index), -1); }
// The number is turned to text first and the format is then applied to that text; without a format
// the plain number remains.
void VArrayWord::GetFormattedString(VString& out, const VValue* format, SInt32 index) const {
  out.FromWord(GetWord(index), -1);
  if (format) out.ApplyNumberFormat(*format);
}
void VArrayWord::GetValue(VValue& dest, SInt32 index) const { dest.FromWord(GetWord(index), -1); }

// The other single-element setters of this class end here, so the index check and AfterStore are
// in one place.
void VArrayWord::FromWord(SInt16 value, SInt32 index) {
  const SInt32 i = Resolve(index);
  if (!i) return;
  WriteElement(i, &value);
  // Called after the write, so that whatever it does with the array sees the new value.
  AfterStore(true);
}
void VArrayWord::FromBoolean(bool v, SInt32 index) { FromWord(v ? 1 : 0, index); }
void VArrayWord::FromLong(SInt32 v, SInt32 index) { FromWord(LowWord(v), index); }
void VArrayWord::FromHour(SInt32 v, SInt32 index) { FromWord(LowWord(v), index); }
// The real is first clamped to 32 bits and then cut to 16, so a large value does not end at the
// largest word: 1e10 becomes 2147483647, whose low word is -1.
void VArrayWord::FromReal(double v, SInt32 index) { FromWord(LowWord(TruncateToLong(v)), index); }
void VArrayWord::FromValueSameKind(const VValue& s, SInt32 index) {
  FromWord(LowWord(s.GetLong(-1)), index);
}
void VArrayWord::FromString(const VString& s, SInt32 index) { FromWord(s.GetWord(-1), index); }
void VArrayWord::FromValue(const VValue& s, SInt32 index) { FromWord(s.GetWord(-1), index); }

// The other value is read as a word, so the comparison takes place in this array's type.
SInt32 VArrayWord::CompareTo(const VValue& other, bool, SInt32 index) const {
  return Order(GetWord(index), other.GetWord(-1));
}

SInt32 VArrayWord::CompareElements(const void* a, const void* b) const {
  SInt16 x, y;
  // The elements arrive as raw addresses; copying them out avoids any demand on their alignment.
  std::memcpy(&x, a, 2);
  std::memcpy(&y, b, 2);
  return Order(x, y);
}

SInt32 VArrayWord::FindWord(SInt16 value, SInt32 start, bool forward, SInt32 mode) const {
  // The key is passed by address, so its type must be the stored element type; a wider integer
  // would be read wrongly.
  return SearchElements(&value, start, forward, mode, true);
}

SInt32 VArrayWord::Find(const VValue& value, SInt32 start, bool forward, SInt32 mode) {
  return FindWord(value.GetWord(-1), start, forward, mode);
}

void VArrayWord::SetFromBuffer(const void* data, SInt32 n) {
  SetCount(n, true);
  // A different count means the resize did not succeed, and copying would then run past the block.
  if (fCount != n) return;
  // With a count of 0 the source may be null, which memcpy does not allow even for zero bytes.
  if (n > 0) std::memcpy(LockElement(1), data, size_t(n) * 2);
  Unlock();
  // Called once for the whole buffer, after the lock is released, and not once for each element.
  AfterStore(true);
}

SInt32 VArrayWord::WriteElements(VStream* stream) const {
  // The words go out as 16-bit units and not as plain bytes, which leaves their byte order to the
  // stream. The block is locked so that the address stays good during the call.
  const SInt32 err = stream->PutUniChars(reinterpret_cast<const UInt16*>(LockElement(1)), fCount);
  Unlock();
  return err;
}

SInt32 VArrayWord::ReadElements(VStream* stream) {
  SInt32 n = fCount;
  // The length is passed by address, hence the local copy: the stream cannot change the array's
  // own count.
  const SInt32 err = stream->GetUniChars(reinterpret_cast<UInt16*>(LockElement(1)), &n);
  Unlock();
  // New contents say nothing about order, so the mark is set after a failed read as well, when
  // some elements may have been replaced.
  MarkUnordered();
  return err;
}

// The product is 64-bit, so a count taken from a stream cannot overflow it.
SInt64 VArrayWord::StreamBytesOf(SInt32 n, const VStream*) const { return SInt64(n) * 2; }

// ---------------------------------------------------------------- longs

VArrayLong::VArrayLong(SInt32 count) : VArrayValue(4) { SetCount(count, false); }
VArrayLong::VArrayLong(const VArrayLong& source) : VArrayValue(source) {}
VArrayLong::~VArrayLong() = default;
VValue* VArrayLong::Clone() const { return new VArrayLong(*this); }
bool VArrayLong::IsSortable() const { return true; }
bool VArrayLong::IsNumeric() const { return true; }
VValueKind VArrayLong::GetValueKind() const { return kValueKindArrayLong; }
SInt32 VArrayLong::GetElementKind() const { return kValueKindLong; }

// Hours are read through this method too, since that class keeps its elements as longs.
SInt32 VArrayLong::GetLong(SInt32 index) const {
  SInt32 v = 0;
  if (const SInt32 i = Resolve(index)) ReadElement(i, &v);
  return v;
}
bool VArrayLong::GetBoolean(SInt32 index) const { return GetLong(index) != 0; }
// Wraps to the low 16 bits, so a long outside the word range can change sign.
SInt16 VArrayLong::GetWord(SInt32 index) const { return LowWord(GetLong(index)); }
SInt32 VArrayLong::GetHour(SInt32 index) const { return GetLong(index); }
// Exact for each element, because a double holds every 32-bit integer.
double VArrayLong::GetReal(SInt32 index) const { return GetLong(index); }
void VArrayLong::GetString(VString& out, SInt32 index) const { out.FromLong(GetLong(index), -1); }
void VArrayLong::GetFormattedString(VString& out, const VValue* format, SInt32 index) const {
  out.FromLong(GetLong(index), -1);
  if (format) out.ApplyNumberFormat(*format);
}
void VArrayLong::GetValue(VValue& dest, SInt32 index) const { dest.FromLong(GetLong(index), -1); }

// The single-element store for longs and, by way of FromHour, for hours; an index without an
// element leaves the array unchanged.
void VArrayLong::FromLong(SInt32 value, SInt32 index) {
  const SInt32 i = Resolve(index);
  if (!i) return;
  WriteElement(i, &value);
  AfterStore(true);
}
void VArrayLong::FromBoolean(bool v, SInt32 index) { FromLong(v ? 1 : 0, index); }
void VArrayLong::FromWord(SInt16 v, SInt32 index) { FromLong(v, index); }
void VArrayLong::FromHour(SInt32 v, SInt32 index) { FromLong(v, index); }
// The fraction is dropped and large values stop at the 32-bit limits: 2.9 gives 2, 1e10 gives
// 2147483647 and a NaN gives the lowest long.
void VArrayLong::FromReal(double v, SInt32 index) { FromLong(TruncateToLong(v), index); }
void VArrayLong::FromValueSameKind(const VValue& s, SInt32 index) {
  FromLong(s.GetLong(-1), index);
}
void VArrayLong::FromString(const VString& s, SInt32 index) { FromLong(s.GetLong(-1), index); }
void VArrayLong::FromValue(const VValue& s, SInt32 index) { FromLong(s.GetLong(-1), index); }

SInt32 VArrayLong::CompareTo(const VValue& other, bool, SInt32 index) const {
  return Order(GetLong(index), other.GetLong(-1));
}

// Orders two stored elements, while CompareTo orders an element against another value; both use
// Order, so they agree.
SInt32 VArrayLong::CompareElements(const void* a, const void* b) const {
  SInt32 x, y;
  std::memcpy(&x, a, 4);
  std::memcpy(&y, b, 4);
  return Order(x, y);
}

SInt32 VArrayLong::FindLong(SInt32 value, SInt32 start, bool forward, SInt32 mode) const {
  return SearchElements(&value, start, forward, mode, false);
}

SInt32 VArrayLong::Find(const VValue& value, SInt32 start, bool forward, SInt32 mode) {
  return FindLong(value.GetLong(-1), start, forward, mode);
}

// Replaces the whole contents with n longs in the machine's own byte order; the caller keeps the
// source buffer.
void VArrayLong::SetFromBuffer(const void* data, SInt32 n) {
  SetCount(n, true);
  // Without the requested count there is no room for the data, so the method leaves before
  // copying.
  if (fCount != n) return;
  if (n > 0) std::memcpy(LockElement(1), data, size_t(n) * 4);
  Unlock();
  AfterStore(true);
}

SInt32 VArrayLong::WriteElements(VStream* stream) const {
  // PutLongs is given the number of elements, not of bytes. Its error is held in a local so that
  // the block is unlocked on failure too.
  const SInt32 err = stream->PutLongs(reinterpret_cast<const SInt32*>(LockElement(1)), fCount);
  Unlock();
  return err;
}

SInt32 VArrayLong::ReadElements(VStream* stream) {
  SInt32 n = fCount;
  const SInt32 err = stream->GetLongs(reinterpret_cast<SInt32*>(LockElement(1)), &n);
  Unlock();
  // Done whatever the error is, because a read that stops halfway has already changed elements.
  MarkUnordered();
  return err;
}

SInt64 VArrayLong::StreamBytesOf(SInt32 n, const VStream*) const { return SInt64(n) * 4; }

// ---------------------------------------------------------------- hours

VArrayHour::VArrayHour(SInt32 count) : VArrayLong(count) {}
// Nothing is added to the copy: an hour array has the same block and element layout as a long
// array.
VArrayHour::VArrayHour(const VArrayHour& source) : VArrayLong(source) {}
VArrayHour::~VArrayHour() = default;
VValue* VArrayHour::Clone() const { return new VArrayHour(*this); }
VValueKind VArrayHour::GetValueKind() const { return kValueKindArrayHour; }
SInt32 VArrayHour::GetElementKind() const { return kValueKindHour; }

void VArrayHour::GetFormattedString(VString& out, const VValue* format, SInt32 index) const {
  // The number of seconds is turned into text as an hour and takes a text format, where the long
  // array applies a number format.
  out.FromHour(GetHour(index), -1);
  if (format) out.ApplyTextFormat(*format);
}
// Hands the element over as an hour, so the receiver can treat it differently from a plain long.
void VArrayHour::GetValue(VValue& dest, SInt32 index) const { dest.FromHour(GetHour(index), -1); }
void VArrayHour::FromValueSameKind(const VValue& s, SInt32 index) {
  FromHour(s.GetHour(-1), index);
}
// The string is asked for an hour and not for a number, so its text is read by the hour rules.
void VArrayHour::FromString(const VString& s, SInt32 index) { FromHour(s.GetHour(-1), index); }
void VArrayHour::FromValue(const VValue& s, SInt32 index) { FromHour(s.GetHour(-1), index); }

SInt32 VArrayHour::CompareTo(const VValue& other, bool, SInt32 index) const {
  // The other value is read with GetHour, which lets it convert itself to seconds first.
  return Order(GetHour(index), other.GetHour(-1));
}

SInt32 VArrayHour::FindHour(SInt32 value, SInt32 start, bool forward, SInt32 mode) const {
  // The key is a 32-bit integer like the stored elements, so the long array's element comparison
  // serves for hours too.
  return SearchElements(&value, start, forward, mode, false);
}

SInt32 VArrayHour::Find(const VValue& value, SInt32 start, bool forward, SInt32 mode) {
  return FindHour(value.GetHour(-1), start, forward, mode);
}

// ---------------------------------------------------------------- reals

VArrayReal::VArrayReal(SInt32 count) : VArrayValue(8) { SetCount(count, false); }
VArrayReal::VArrayReal(const VArrayReal& source) : VArrayValue(source) {}
VArrayReal::~VArrayReal() = default;
VValue* VArrayReal::Clone() const { return new VArrayReal(*this); }
bool VArrayReal::IsSortable() const { return true; }
bool VArrayReal::IsNumeric() const { return true; }
VValueKind VArrayReal::GetValueKind() const { return kValueKindArrayReal; }
SInt32 VArrayReal::GetElementKind() const { return kValueKindReal; }

// A missing element reads as 0.0, which the integer and boolean getters turn into 0 and false.
double VArrayReal::GetReal(SInt32 index) const {
  double v = 0.0;
  if (const SInt32 i = Resolve(index)) ReadElement(i, &v);
  return v;
}
// A NaN counts as true, since it is not equal to zero.
bool VArrayReal::GetBoolean(SInt32 index) const { return GetReal(index) != 0.0; }
// Two steps: 70000.5 is truncated to 70000, whose low 16 bits give 4464.
SInt16 VArrayReal::GetWord(SInt32 index) const { return LowWord(TruncateToLong(GetReal(index))); }
SInt32 VArrayReal::GetLong(SInt32 index) const { return TruncateToLong(GetReal(index)); }
SInt32 VArrayReal::GetHour(SInt32 index) const { return TruncateToLong(GetReal(index)); }
void VArrayReal::GetString(VString& out, SInt32 index) const { out.FromReal(GetReal(index), -1); }
void VArrayReal::GetFormattedString(VString& out, const VValue* format, SInt32 index) const {
  out.FromReal(GetReal(index), -1);
  if (format) out.ApplyNumberFormat(*format);
}
void VArrayReal::GetValue(VValue& dest, SInt32 index) const { dest.FromReal(GetReal(index), -1); }

// The integer setters reach this through an exact conversion, as 32-bit integers fit a double
// without rounding.
void VArrayReal::FromReal(double value, SInt32 index) {
  const SInt32 i = Resolve(index);
  if (!i) return;
  WriteElement(i, &value);
  AfterStore(true);
}
void VArrayReal::FromBoolean(bool v, SInt32 index) { FromReal(v ? 1.0 : 0.0, index); }
void VArrayReal::FromWord(SInt16 v, SInt32 index) { FromReal(v, index); }
void VArrayReal::FromLong(SInt32 v, SInt32 index) { FromReal(v, index); }
void VArrayReal::FromHour(SInt32 v, SInt32 index) { FromReal(v, index); }
void VArrayReal::FromValueSameKind(const VValue& s, SInt32 index) {
  FromReal(s.GetReal(-1), index);
}
void VArrayReal::FromString(const VString& s, SInt32 index) { FromReal(s.GetReal(-1), index); }
void VArrayReal::FromValue(const VValue& s, SInt32 index) { FromReal(s.GetReal(-1), index); }

SInt32 VArrayReal::CompareTo(const VValue& other, bool, SInt32 index) const {
  return OrderReals(GetReal(index), other.GetReal(-1));
}

// Uses the same total order as CompareTo, so NaNs gather after the numbers when the elements are
// sorted upward.
SInt32 VArrayReal::CompareElements(const void* a, const void* b) const {
  double x, y;
  std::memcpy(&x, a, 8);
  std::memcpy(&y, b, 8);
  return OrderReals(x, y);
}

SInt32 VArrayReal::FindReal(double value, SInt32 start, bool forward, SInt32 mode) const {
  // A NaN key can be found, because the element order calls two NaNs equal where the plain
  // operator would not.
  return SearchElements(&value, start, forward, mode, false);
}

SInt32 VArrayReal::Find(const VValue& value, SInt32 start, bool forward, SInt32 mode) {
  return FindReal(value.GetReal(-1), start, forward, mode);
}

void VArrayReal::SetFromBuffer(const void* data, SInt32 n) {
  SetCount(n, true);
  if (fCount != n) return;
  if (n > 0) std::memcpy(LockElement(1), data, size_t(n) * 8);
  // The lock is released before AfterStore, so the block is free to be worked on there.
  Unlock();
  AfterStore(true);
}

SInt32 VArrayReal::WriteElements(VStream* stream) const {
  // The count is in reals; the stream decides how many bytes each one takes.
  const SInt32 err = stream->PutReals(reinterpret_cast<const double*>(LockElement(1)), fCount);
  Unlock();
  return err;
}

SInt32 VArrayReal::ReadElements(VStream* stream) {
  SInt32 n = fCount;
  // The elements are doubles in memory whichever form the stream uses, so the block needs 8 bytes
  // for each even when 10 are read.
  const SInt32 err = stream->GetReals(reinterpret_cast<double*>(LockElement(1)), &n);
  Unlock();
  MarkUnordered();
  return err;
}

SInt64 VArrayReal::StreamBytesOf(SInt32 n, const VStream* stream) const {
  // The size depends on the stream's real format, which is why the stream is a parameter: 3 reals
  // take 24 bytes, or 30 in the old form.
  return SInt64(n) * (stream->UsesOldReals() ? 10 : 8);
}

// ---------------------------------------------------------------- dates

VArrayDate::VArrayDate(SInt32 count) : VArrayValue(6) { SetCount(count, false); }
VArrayDate::VArrayDate(const VArrayDate& source) : VArrayValue(source) {}
VArrayDate::~VArrayDate() = default;
VValue* VArrayDate::Clone() const { return new VArrayDate(*this); }
bool VArrayDate::IsSortable() const { return true; }
VValueKind VArrayDate::GetValueKind() const { return kValueKindArrayDate; }
SInt32 VArrayDate::GetElementKind() const { return kValueKindDate; }

void VArrayDate::GetDate(DateRecord& date, SInt32 index) const {
  // Cleared first, so an index without an element gives a date of zeros instead of leftover data.
  date = DateRecord{};
  if (const SInt32 i = Resolve(index)) ReadElement(i, &date);
}

void VArrayDate::GetString(VString& out, SInt32 index) const {
  DateRecord d;
  GetDate(d, index);
  out.FromDate(d, -1);
}

void VArrayDate::GetFormattedString(VString& out, const VValue*, SInt32 index) const {
  // Dates have no use for the format here; the text is the same with and without one.
  GetString(out, index);
}

void VArrayDate::GetValue(VValue& dest, SInt32 index) const {
  DateRecord d;
  GetDate(d, index);
  // The date travels as a record, which keeps day, month and year apart instead of passing through
  // text or a number.
  dest.FromDate(d, -1);
}

void VArrayDate::FromDate(const DateRecord& date, SInt32 index) {
  const SInt32 i = Resolve(index);
  if (!i) return;
  WriteElement(i, &date);
  // Dates pass false where the numeric arrays pass true.
  AfterStore(false);
}

void VArrayDate::FromString(const VString& s, SInt32 index) {
  DateRecord d;
  // The string fills the record before the index is looked at, so the conversion runs even when
  // there is no element to store into.
  s.GetDate(d, -1);
  FromDate(d, index);
}

void VArrayDate::FromValue(const VValue& s, SInt32 index) {
  DateRecord d;
  s.GetDate(d, -1);
  FromDate(d, index);
}

// Both sides are turned into records and ordered by year, month and day; a missing element takes
// part as a date of zeros.
SInt32 VArrayDate::CompareTo(const VValue& other, bool, SInt32 index) const {
  DateRecord e, o;
  GetDate(e, index);
  other.GetDate(o, -1);
  return OrderDates(e, o);
}

SInt32 VArrayDate::CompareElements(const void* a, const void* b) const {
  DateRecord x, y;
  // The 6-byte elements are copied into local records, so the fields are read from properly
  // aligned objects.
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  return OrderDates(x, y);
}

SInt32 VArrayDate::FindDate(const DateRecord& value, SInt32 start, bool forward,
                            SInt32 mode) const {
  return SearchElements(&value, start, forward, mode, false);
}

SInt32 VArrayDate::Find(const VValue& value, SInt32 start, bool forward, SInt32 mode) {
  DateRecord d;
  value.GetDate(d, -1);
  return FindDate(d, start, forward, mode);
}

SInt32 VArrayDate::WriteElements(VStream* stream) const {
  // The cast below treats the elements as one run of 16-bit numbers, which holds as long as a
  // record is exactly three of them with no gap.
  static_assert(sizeof(DateRecord) == 6, "day, month, year without padding");
  // Three units for each date: 2 dates are written as 6 units, or 12 bytes.
  const SInt32 err =
      stream->PutUniChars(reinterpret_cast<const UInt16*>(LockElement(1)), fCount * 3);
  Unlock();
  return err;
}

SInt32 VArrayDate::ReadElements(VStream* stream) {
  // The stream counts 16-bit units, so the number of dates is multiplied by 3 here as it is when
  // writing.
  SInt32 n = fCount * 3;
  const SInt32 err = stream->GetUniChars(reinterpret_cast<UInt16*>(LockElement(1)), &n);
  Unlock();
  // The dates just read can be in any order, even if the earlier contents were sorted.
  MarkUnordered();
  return err;
}

// Six bytes for each date, matching the three 16-bit units that WriteElements puts out.
SInt64 VArrayDate::StreamBytesOf(SInt32 n, const VStream*) const { return SInt64(n) * 6; }
