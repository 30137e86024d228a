/*
 * Marks a record's fields as modified by recursing through its subtables, reaching field arrays
 * and record buffers only through installed hooks.
 */
#include "shell/RecordMarking.h"

namespace shell {

RecordMarkingServices& CurrentRecordMarkingServices() {
  static RecordMarkingServices services;
  return services;
}

void MarkAllFieldsModified(Handle fields, void* record) {
  const RecordMarkingServices& s = CurrentRecordMarkingServices();
  const FieldArrayAccess& a = CurrentFieldArrayAccess();
  if (!fields || !record || !a.fieldCount || !a.fieldType || !s.modifiedBits) return;
  const SInt16 count = a.fieldCount(fields);
  for (SInt16 n = 1; n <= count; ++n) {
    if (a.fieldType(fields, n) == kSubtableFieldType) {
      // Without these hooks only the subtable field is skipped; the other fields are still marked.
      if (!a.subtableFields || !s.firstSubrecord || !s.nextSubrecord) continue;
      Handle subFields = a.subtableFields(fields, n);
      for (void* sub = s.firstSubrecord(record, n); sub; sub = s.nextSubrecord(sub))
        MarkAllFieldsModified(subFields, sub);
      continue;
    }
    UInt8* first = nullptr;
    UInt8* second = nullptr;
    s.modifiedBits(record, &first, &second);
    // Field 10 gives byte 1, bit 2. Fields count from 1, so bit 0 of byte 0 stays clear.
    const UInt8 bit = UInt8(1u << (n % 8));
    if (first) first[n / 8] |= bit;
    if (second) second[n / 8] |= bit;
  }
}

}  // namespace shell
