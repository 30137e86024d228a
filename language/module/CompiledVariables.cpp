/*
 * Looks up variables by name in a sorted record table and prepares or releases the values those
 * records place in the module's memory. Each record gives an offset from a base address, a type
 * code, an extra word and a tracked mark; CompiledValueAt turns these into a bounds-checked host
 * pointer that both initialising and releasing use. Initialising stamps types and flags, and
 * releasing later relies on the undefined mark it leaves on arrays.
 */
#include "language/module/CompiledVariables.h"

#include <algorithm>

#include "language/core/LangValue.h"
#include "language/module/CompiledModuleLayout.h"
#include "platform/Endian.h"

namespace language::module {

namespace {

// Relies on the array type codes being contiguous. The caller must mask the type with kTypeMask
// first.
bool IsCompiledArrayType(UInt8 type) {
  return type >= kTwoDimArrayType && type <= kBooleanArrayType;
}

// A fixed-length string may outgrow the common value size: capacity 80 needs 85 bytes with its
// five-byte header.
UInt32 CompiledValueExtent(const UInt8* record) {
  if ((RecordTypeCode(record) & kTypeMask) == kFixedStringType)
    return std::max<UInt32>(kCompiledValueBytes, 5 + UInt32(RecordExtra(record)));
  return kCompiledValueBytes;
}

// The value of record at base, with its prefix when tracked; null when it
// lies outside the model.
UInt8* CompiledValueAt(const UInt8* record, UInt32 base, const CompiledAddressMap& map) {
  // Unsigned addition wraps, so a negative offset works: base 0x1000 with offset -16 gives 0xFF0.
  const UInt32 value = base + UInt32(RecordOffset(record));
  const UInt32 prefix = record[kRecordTracked] != 0 ? kChangePrefixBytes : 0;
  // Prefix and value are resolved as one range, which lets callers reach the change counter at
  // value - 4 through the returned pointer.
  UInt8* start = map.Resolve(value - prefix, prefix + CompiledValueExtent(record));
  return start == nullptr ? nullptr : start + prefix;
}

}  // namespace

SInt32 RecordOffset(const UInt8* record) {
  return SInt32(platform::ReadBE32(record + kRecordOffset));
}
UInt8 RecordTypeCode(const UInt8* record) { return record[kRecordType]; }
UInt16 RecordExtra(const UInt8* record) { return platform::ReadBE16(record + kRecordExtra); }

// The sign is the reverse of memcmp's: a positive answer means name comes first.
int CompareCompiledNames(ConstStr255Param name, const UInt8* record) {
  const UInt32 a = name[0];
  const UInt32 b = record[kRecordName];
  const UInt32 common = std::min(a, b);
  for (UInt32 i = 1; i <= common; ++i) {
    if (name[i] != record[kRecordName + i]) return name[i] < record[kRecordName + i] ? 1 : -1;
  }
  if (a == b) return 0;
  return a < b ? 1 : -1;
}

SInt32 FindCompiledVariableIndex(ConstStr255Param name, UInt32 count, const UInt8* records) {
  // The search keeps the half-open range [lo, hi). Among A, C, E, looking for D moves lo to 2,
  // then hi to 2, and returns ~2, which is -3. The complement is negative even for insertion point
  // 0, so it cannot be mistaken for a found index.
  UInt32 lo = 0;
  UInt32 hi = count;
  while (lo < hi) {
    const UInt32 mid = lo + (hi - lo) / 2;
    const int order = CompareCompiledNames(name, records + UInt64(mid) * kVariableRecordBytes);
    if (order == 0) return SInt32(mid);
    if (order == 1)
      hi = mid;
    else
      lo = mid + 1;
  }
  return ~SInt32(lo);
}

bool InitCompiledVariables(const UInt8* records, UInt32 base, UInt32 count, bool interprocess,
                           const CompiledAddressMap& map) {
  // All values are checked before any is written, so a refused table leaves memory unchanged and
  // the second pass needs no null test.
  for (UInt32 i = 0; i < count; ++i)
    if (CompiledValueAt(records + UInt64(i) * kVariableRecordBytes, base, map) == nullptr)
      return false;
  for (UInt32 i = 0; i < count; ++i) {
    const UInt8* record = records + UInt64(i) * kVariableRecordBytes;
    UInt8* value = CompiledValueAt(record, base, map);
    const UInt8 type = RecordTypeCode(record);
    value[0] = type;
    if (IsCompiledArrayType(type & kTypeMask)) {
      // An array starts undefined, with its declared type kept at +2 and the extra word at +4.
      // ReleaseCompiledVariables then knows that +6 holds no element handle yet.
      value[0] = kUndefinedType;
      value[2] = type & kTypeMask;
      platform::WriteBE16(value + 4, RecordExtra(record));
    } else if ((type & kTypeMask) == kFixedStringType) {
      platform::WriteBE16(value + 2, RecordExtra(record));
    }
    if (record[kRecordTracked] != 0) {
      value[1] = interprocess ? 1 : 0;
      // The counter is raised rather than reset, so a count of 7 already in memory becomes 8.
      platform::WriteBE32(value - 4, platform::ReadBE32(value - 4) + 1);
    } else {
      value[1] = kUntrackedFlag;
    }
  }
  return true;
}

void ReleaseCompiledVariables(const UInt8* records, UInt32 base, UInt32 count,
                              const CompiledAddressMap& map, CompiledHandleRegistry& handles) {
  for (UInt32 i = 0; i < count; ++i) {
    const UInt8* record = records + UInt64(i) * kVariableRecordBytes;
    UInt8* value = CompiledValueAt(record, base, map);
    if (value == nullptr) continue;
    const UInt8 type = RecordTypeCode(record) & kTypeMask;
    // Zero stands for a value that owns no handle, which is unambiguous because payloads start at
    // +2.
    UInt32 at = 0;
    if (type == kTextType)
      at = 4;
    else if (type == kPictureFieldType || type == kPointerType)
      at = 2;
    else if (type == kPictureType || type == kBlobType)
      at = 6;
    else if (IsCompiledArrayType(type) && value[0] != kUndefinedType)
      at = 6;
    if (at == 0) continue;
    // The word is zeroed after disposal, so releasing the same values again does not meet the old
    // id.
    handles.Dispose(platform::ReadBE32(value + at));
    platform::WriteBE32(value + at, 0);
  }
}

}  // namespace language::module
