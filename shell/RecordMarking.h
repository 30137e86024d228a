// Marking every field of a record as modified, down through its
// subrecords, so that a replayed record operation writes the whole record.
// The field arrays belong to the structure (FieldArrayAccess of
// framework/system/StructureHelpers.h) and the record buffers to the data
// layer, which answers through RecordMarkingServices.
#pragma once

#include "framework/system/StructureHelpers.h"
#include "platform/MacTypes.h"

namespace shell {

// The data layer installs it (engine/data/records/RecordMarkingServices.cpp).
// Empty: no subrecords, and no bits are marked.
struct RecordMarkingServices {
  // The record's first subrecord of a subtable field, and the one after a
  // subrecord in its chain; nil at the end.
  void* (*firstSubrecord)(void* record, SInt16 field) = nullptr;
  void* (*nextSubrecord)(void* subrecord) = nullptr;
  // The record buffer's two modified-field bit sets.
  void (*modifiedBits)(void* record, UInt8** first, UInt8** second) = nullptr;
};
RecordMarkingServices& CurrentRecordMarkingServices();

// Sets bit n (byte n / 8, bit n % 8, least significant first) in both bit
// sets of the record for every field n that is not a subtable field, and
// marks each subrecord of each subtable field the same way with the
// subtable's fields, to any depth.
void MarkAllFieldsModified(Handle fields, void* record);

}  // namespace shell
