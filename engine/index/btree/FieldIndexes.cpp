/*
 * Answers from a structure's field descriptors whether a field has an index that can be used, and
 * takes that mark off a field.
 */
#include "engine/index/btree/FieldIndexes.h"

#include "engine/index/btree/IndexKey.h"
#include "engine/index/btree/IndexTable.h"
#include "engine/structure/TableStructure.h"

SInt32 GetFieldIndexNumber(const TableStructure& structure, SInt16 field) {
  if (field < 1 || field > structure.FieldCount()) return -1;
  FieldDescriptor d = structure.Field(field);
  if (!d.IsIndexed() || d.IsIndexMissing() || d.IndexNumber() <= 0) return -1;
  if (IndexDescriptor(d.IndexNumber()).IsRefused()) return -1;
  return d.IndexNumber();
}

// Goes by the flag and key type alone, so a field whose index is missing still counts.
bool TableHasIndexedFields(const TableStructure& structure) {
  for (SInt16 f = 1; f <= structure.FieldCount(); ++f) {
    FieldDescriptor d = structure.Field(f);
    if (d.IsSubtable()) {
      if (const TableStructure* sub = structure.Subtable(f))
        if (TableHasIndexedFields(*sub)) return true;
      continue;
    }
    if (d.IsIndexed() && IsIndexKeyType(d.Type())) return true;
  }
  return false;
}

void ClearFieldIndexFlag(TableStructure& structure, SInt16 field) {
  if (field < 1 || field > structure.FieldCount()) return;
  FieldDescriptor d = structure.Field(field);
  // Both bits and the number go together, so the lookup fails on either one.
  d.SetFlags(UInt8(d.Flags() & ~(kFieldIndexed | kFieldIndexMissing)));
  d.SetIndexNumber(-1);
}
