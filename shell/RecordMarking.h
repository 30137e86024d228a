// Marking every field of a record as modified, down through its
// subrecords, so that a replayed record operation writes the whole record.
// The field arrays and record buffers belong to the structure and the data
// layer; they answer through RecordMarkingServices.
#pragma once

#include <functional>

#include "platform/MacTypes.h"

namespace shell {

struct RecordMarkingServices {
  // The number of fields of a field array.
  std::function<SInt16(Handle fields)> fieldCount;
  // The field's type (7: a subtable field) and, for a subtable field, the
  // subtable's own field array.
  std::function<SInt16(Handle fields, SInt16 field)> fieldType;
  std::function<Handle(Handle fields, SInt16 field)> subtableFields;
  // The record's first subrecord of a subtable field, and the one after a
  // subrecord in its chain; nil at the end.
  std::function<void*(void* record, SInt16 field)> firstSubrecord;
  std::function<void*(void* subrecord)> nextSubrecord;
  // The record buffer's two modified-field bit sets.
  std::function<void(void* record, UInt8** first, UInt8** second)> modifiedBits;
};
RecordMarkingServices& CurrentRecordMarkingServices();

inline constexpr SInt16 kSubtableFieldType = 7;

// Sets bit n (byte n / 8, bit n % 8, least significant first) in both bit
// sets of the record for every field n that is not a subtable field, and
// marks each subrecord of each subtable field the same way with the
// subtable's fields, to any depth.
void MarkAllFieldsModified(Handle fields, void* record);

}  // namespace shell
