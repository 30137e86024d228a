/*
 * Converts real numbers between 10-byte extended and 8-byte double form: single values, flat
 * arrays in handles, two-level arrays of row handles, and values inside query lines. Ownership
 * differs by call: a conversion that makes a new handle stores it in the caller's variable and
 * leaves the old one undisposed, while the two-level conversion to doubles consumes a source that
 * is separate from its destination. Query lines are changed in place, guided by table callbacks
 * shared through one static structure.
 */
#include "framework/system/X80Conversions.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/Endian.h"
#include "platform/Memory.h"

namespace {

constexpr Size kX80Bytes = 10;
constexpr Size kDoubleBytes = 8;
constexpr Size kMaxValues = 32767;
constexpr Size kEntryBytes = sizeof(TwoLevelArrayEntry);

// Locks a handle for a scope and puts its state back.
class StLocked {
 public:
  // Saves the state rather than just unlocking later, so a handle that was already locked stays
  // locked after the scope.
  explicit StLocked(Handle h) : h_(h), state_(h ? HGetState(h) : 0) {
    if (h_) HLock(h_);
  }
  ~StLocked() {
    if (h_) HSetState(h_, state_);
  }
  StLocked(const StLocked&) = delete;
  StLocked& operator=(const StLocked&) = delete;

 private:
  Handle h_;
  SInt8 state_;
};

void ConvertToDoubles(const UInt8* x80s, double* out, Size count) {
  for (Size i = 0; i < count; ++i) {
    extended80 v;
    std::memcpy(v.bytes, x80s + i * kX80Bytes, kX80Bytes);
    out[i] = platform::X80ToDouble(v);
  }
}

// A new handle of the extended forms of `count` doubles; nil on failure.
Handle NewX80Handle(const double* values, Size count) {
  Handle h = NewHandle(count * kX80Bytes);
  if (!h) return nullptr;
  for (Size i = 0; i < count; ++i) {
    const extended80 v = platform::DoubleToX80(values[i]);
    std::memcpy(*h + i * kX80Bytes, v.bytes, kX80Bytes);
  }
  return h;
}

Size EntryCount(Handle h) { return h ? GetHandleSize(h) / kEntryBytes : 0; }
TwoLevelArrayEntry* Entries(Handle h) { return reinterpret_cast<TwoLevelArrayEntry*>(*h); }

// The count is one less than the number of doubles: a row of 24 bytes gives 2, and an empty row
// gives -1, the same as a missing one.
void SetRowCount(TwoLevelArrayEntry& e) {
  e.count = e.row ? SInt32(GetHandleSize(e.row) / kDoubleBytes) - 1 : -1;
}

}  // namespace

double X80ToDouble(const extended80* value, double* out) {
  *out = platform::X80ToDouble(*value);
  return *out;
}

void DoubleToX80(double value, extended80* out) { *out = platform::DoubleToX80(value); }

// The two handles must differ, because the destination is resized before the source is read.
// Locking waits until after the resize, since a locked block may be unable to grow.
OSErr X80HandleToDoubleArray(Handle source, Handle destination) {
  if (!source || !destination) return nilHandleErr;
  const Size count = GetHandleSize(source) / kX80Bytes;
  if (GetHandleSize(destination) != count * kDoubleBytes) {
    SetHandleSize(destination, count * kDoubleBytes);
    if (const OSErr err = MemError(); err != noErr) return err;
  }
  StLocked lockSource(source), lockDestination(destination);
  std::vector<double> values(count);
  ConvertToDoubles(reinterpret_cast<const UInt8*>(*source), values.data(), count);
  if (count) std::memcpy(*destination, values.data(), count * kDoubleBytes);
  return noErr;
}

// On success the variable holds the new handle and the caller has to dispose the old one; on
// failure it is unchanged. At most 32767 values are converted, and a nil handle is an error here,
// unlike in DoubleArrayToX80Handle.
OSErr X80HandleToNewDoubleHandle(Handle* variable) {
  if (!*variable) return nilHandleErr;
  const Size count = std::min(GetHandleSize(*variable) / kX80Bytes, kMaxValues);
  Handle h = NewHandle(count * kDoubleBytes);
  if (!h) return MemError();
  std::vector<double> values(count);
  ConvertToDoubles(reinterpret_cast<const UInt8*>(**variable), values.data(), count);
  if (count) std::memcpy(*h, values.data(), count * kDoubleBytes);
  *variable = h;
  return noErr;
}

OSErr DoubleArrayToX80Handle(Handle* variable) {
  if (!*variable) return noErr;
  const Size count = std::min(GetHandleSize(*variable) / kDoubleBytes, kMaxValues);
  std::vector<double> values(count);
  if (count) std::memcpy(values.data(), **variable, count * kDoubleBytes);
  Handle h = NewX80Handle(values.data(), count);
  if (!h) return MemError();
  *variable = h;
  return noErr;
}

void X80TwoLevelArrayToDoubles(Handle source, Handle destination) {
  if (!source || !destination) return;
  if (source == destination) {
    // One array: each row is converted into a new handle that replaces it.
    // (Converting a row onto itself would shrink it before reading it.)
    const Size n = EntryCount(source);
    for (Size i = 0; i < n; ++i) {
      Handle old = Entries(source)[i].row;
      if (!old) continue;
      Handle converted = old;
      if (X80HandleToNewDoubleHandle(&converted) != noErr) continue;
      // Looked up afresh, since the allocation may have moved the unlocked array.
      Entries(source)[i].row = converted;
      SetRowCount(Entries(source)[i]);
      DisposeHandle(old);
    }
    return;
  }
  const Size n = EntryCount(source);
  const Size before = EntryCount(destination);
  // Rows past the new length are disposed before the shrink, which would lose their handles.
  for (Size i = n; i < before; ++i) DisposeHandle(Entries(destination)[i].row);
  SetHandleSize(destination, n * kEntryBytes);
  const bool resized = MemError() == noErr;
  // If growing fails, the entries that exist are still used: 5 source rows into 3 entries fill 3,
  // and the other source rows are just disposed below.
  const Size usable = resized ? n : std::min(n, before);
  if (resized)
    for (Size i = before; i < n; ++i)
      Entries(destination)[i] = TwoLevelArrayEntry{0, 0, 0, nullptr, 0};
  for (Size i = 0; i < n; ++i) {
    TwoLevelArrayEntry& from = Entries(source)[i];
    if (i < usable) {
      TwoLevelArrayEntry& to = Entries(destination)[i];
      if (i >= before) {
        to.row = NewHandle(0);
        to.kind = from.kind;
        to.field = from.field;
      }
      if (to.row && from.row)
        X80HandleToDoubleArray(from.row, to.row);
      else if (to.row)
        SetHandleSize(to.row, 0);  // a missing row has no values
      SetRowCount(to);
    }
    DisposeHandle(from.row);
    from.row = nullptr;
  }
  HUnlock(destination);
  DisposeHandle(source);
}

OSErr DoubleTwoLevelArrayToX80(Handle* variable) {
  Handle array = *variable;
  const Size n = EntryCount(array);
  // The kind of the first entry decides for the whole array. An empty array or one of another kind
  // is left as it is, so noErr with an unchanged variable means that no copy was made.
  if (n == 0 || Entries(array)[0].kind != kTwoLevelRealArrayKind) return noErr;
  Handle copy = NewHandleClear(n * kEntryBytes);
  if (!copy) return MemError();
  for (Size i = 0; i < n; ++i) {
    const TwoLevelArrayEntry& from = Entries(array)[i];
    TwoLevelArrayEntry& to = Entries(copy)[i];
    to.kind = from.kind;
    to.second = from.second;
    to.count = from.count;
    to.field = from.field;
    to.row = nullptr;
    if (!from.row) continue;
    Handle row = from.row;
    if (const OSErr err = DoubleArrayToX80Handle(&row); err != noErr) {
      // Frees the rows made so far, entries 0 to i - 1, then the copy; the caller's array is
      // untouched.
      for (Size j = 0; j < i; ++j) DisposeHandle(Entries(copy)[j].row);
      DisposeHandle(copy);
      return err;
    }
    Entries(copy)[i].row = row;
  }
  *variable = copy;
  return noErr;
}

QueryLineStructure& CurrentQueryLineStructure() {
  static QueryLineStructure structure;
  return structure;
}

void ConvertQueryLineReals(Handle lines, SInt32 count, SInt16 defaultTable, bool toDoubles) {
  if (!lines || count <= 0) return;
  const QueryLineStructure& s = CurrentQueryLineStructure();
  if (!s.isValidTable || !s.fieldCount) return;
  const SInt32 available = SInt32(GetHandleSize(lines) / kQueryLineBytes);
  count = std::min(count, available);
  // The lock keeps the line pointer valid while the table callbacks run.
  StLocked lock(lines);
  for (SInt32 i = 0; i < count; ++i) {
    UInt8* line = reinterpret_cast<UInt8*>(*lines) + i * kQueryLineBytes;
    const SInt16 field = SInt16(platform::ReadBE16(line));
    SInt16 table = SInt16(platform::ReadBE16(line + 2));
    if (table == 0) table = defaultTable;
    if (line[6] != 1 || !s.isValidTable(table)) continue;
    if (field == 0 || field > s.fieldCount(table)) continue;
    UInt8* value = line + 8;
    if (toDoubles) {
      extended80 x;
      std::memcpy(x.bytes, value, kX80Bytes);
      const double d = platform::X80ToDouble(x);
      UInt64 bits;
      std::memcpy(&bits, &d, sizeof bits);
      platform::WriteBE64(value, bits);
      // A double fills 8 of the 10 bytes and the rest is cleared. Nothing in the line records
      // which form it holds, so converting twice in the same direction would misread the value.
      value[8] = value[9] = 0;
    } else {
      const UInt64 bits = platform::ReadBE64(value);
      double d;
      std::memcpy(&d, &bits, sizeof d);
      const extended80 x = platform::DoubleToX80(d);
      std::memcpy(value, x.bytes, kX80Bytes);
    }
  }
}
