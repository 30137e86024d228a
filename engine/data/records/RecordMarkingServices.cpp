/*
 * Supplies callbacks through which lower layers walk subrecord chains, reach a buffer's change
 * sets and read field types without knowing the engine's classes. Records travel as untyped
 * pointers and structures as handles, and each callback casts them back.
 */
#include "engine/data/records/RecordMarkingServices.h"

#include "engine/data/records/RecordBuffer.h"
#include "engine/structure/TableStructure.h"
#include "framework/system/StructureHelpers.h"
#include "shell/RecordMarking.h"

namespace {

void* FirstSubrecordOf(void* record, SInt16 field) {
  RecordBuffer* first = nullptr;
  // A failed lookup looks the same to the caller as an empty chain.
  if (GetSubrecordList(*static_cast<RecordBuffer*>(record), field, &first) != noErr) return nullptr;
  return first;
}
void* NextSubrecordOf(void* subrecord) {
  return static_cast<RecordBuffer*>(subrecord)->NextSubrecord();
}
void ChangeSetsOf(void* record, UInt8** first, UInt8** second) {
  auto* buffer = static_cast<RecordBuffer*>(record);
  *first = buffer->changes;
  *second = buffer->changes2;
}

// Callers pass the structure where a field array is asked for.
const TableStructure* StructureOfFields(Handle fields) {
  // The handle is the structure's own address in disguise, so it must not be dereferenced or
  // resized as a memory handle.
  return reinterpret_cast<const TableStructure*>(fields);
}
SInt16 FieldCountOf(Handle fields) { return StructureOfFields(fields)->FieldCount(); }
SInt16 FieldTypeOf(Handle fields, SInt16 field) {
  return SInt16(StructureOfFields(fields)->Field(field).Type());
}
Handle SubtableFieldsOf(Handle fields, SInt16 field) {
  return reinterpret_cast<Handle>(StructureOfFields(fields)->Subtable(field));
}

}  // namespace

void InstallRecordMarkingServices() {
  shell::CurrentRecordMarkingServices() = {FirstSubrecordOf, NextSubrecordOf, ChangeSetsOf};
  CurrentFieldArrayAccess() = {FieldCountOf, FieldTypeOf, SubtableFieldsOf};
}

void RemoveRecordMarkingServices() {
  shell::CurrentRecordMarkingServices() = {};
  CurrentFieldArrayAccess() = {};
}
