/*
 * Finds a subtable's parent through hooks that answer for the field arrays, and builds, recognises
 * and fills records of fixed byte layout. NewObjectExtraRecord and DisposeObjectExtraIfDefault
 * must agree on the defaults: a default changed in one has to change in the other.
 */
#include "framework/system/StructureHelpers.h"

#include <cstring>

#include "framework/system/HandleUtilities.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

FieldArrayAccess& CurrentFieldArrayAccess() {
  static FieldArrayAccess access;
  return access;
}

Handle FindParentFieldArray(Handle fields, Handle target) {
  const FieldArrayAccess& a = CurrentFieldArrayAccess();
  if (!fields || !a.fieldCount || !a.fieldType || !a.subtableFields) return nullptr;
  const SInt16 count = a.fieldCount(fields);
  for (SInt16 n = 1; n <= count; ++n) {
    if (a.fieldType(fields, n) != kSubtableFieldType) continue;
    Handle sub = a.subtableFields(fields, n);
    if (sub == target) return fields;
    // The first match ends the search. The array passed in at the top is never itself compared, so
    // searching for it gives null unless a subtable field refers to it.
    if (Handle found = FindParentFieldArray(sub, target)) return found;
  }
  return nullptr;
}

Handle NewObjectExtraRecord() {
  Handle h = AllocHandle(kObjectExtraRecordBytes);
  if (!h) return nullptr;
  UInt8* p = reinterpret_cast<UInt8*>(*h);
  std::memset(p, 0, kObjectExtraRecordBytes);
  platform::WriteBE16(p + 0, 0xFFFF);
  platform::WriteBE16(p + 4, 0xFFFF);
  platform::WriteBE16(p + 8, 0xFFFF);
  p[10] = 5;
  p[22] = 5;
  p[34] = 1;
  return h;
}

void DisposeObjectExtraIfDefault(Handle* record) {
  if (!record || !*record) return;
  // The comparison reads up to offset 70, so a shorter record is kept unread.
  if (GetHandleSize(*record) < kObjectExtraRecordBytes) return;
  const UInt8* p = reinterpret_cast<const UInt8*>(**record);
  // Byte 34 counts as default for any nonzero value, and bytes not listed here, such as 3, are
  // ignored.
  const bool defaults =
      SInt16(platform::ReadBE16(p)) == -1 && SInt16(platform::ReadBE16(p + 4)) == -1 &&
      SInt16(platform::ReadBE16(p + 8)) == -1 && p[2] == 0 && p[6] == 0 && p[7] == 0 &&
      p[68] == 0 && p[36] == 0 && p[70] == 0 && p[10] == 5 && p[22] == 5 && p[34] != 0;
  if (!defaults) return;
  Handle h = *record;
  *record = nullptr;
  // The caller's handle is already cleared, and MemError must be read before another Memory
  // Manager call replaces it.
  DisposeHandle(h);
  LastFileError() = MemError();
}

void InitCommandSettings(UInt8* record) {
  for (int i : {4, 5, 7, 8, 9}) record[i] = 1;
  record[6] = 0;
  record[50] = 0;
  for (int at : {10, 20, 30, 40}) std::memset(record + at, 0, 8);  // 0.0 in either order
}
