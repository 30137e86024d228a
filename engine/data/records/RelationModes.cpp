/*
 * Decides whether a relation is followed automatically and stores the per-process choices behind
 * that decision. Both direction queries run through one helper that tries the process-wide flag,
 * then the field's stored mode, then the structure's bit. The setters write the same stored modes
 * and carry a one-to-many change over to the related table's state. Mode storage grows only on
 * writes, so a field never set simply has no entry and the structure decides.
 */
#include "engine/data/records/RelationModes.h"

#include "engine/data/records/TableState.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"

namespace {

// Fields count from 1 and slots from 0: field 3 needs three entries and uses slot 2.
FieldRelationModes* ModesOf(TableState& state, SInt16 field, bool make) {
  if (field < 1) return nullptr;
  if (state.relationModes.size() < size_t(field)) {
    if (!make) return nullptr;
    state.relationModes.resize(size_t(field));
  }
  return &state.relationModes[size_t(field - 1)];
}

bool Effective(const TableStructure& structure, SInt16 field, bool allOn, UInt8 bit,
               UInt8 FieldRelationModes::*mode) {
  // Checked before the process-wide flag, so that flag cannot switch on a field without a
  // relation. It also range-checks the field before the descriptor is read below.
  if (!FieldHasRelation(structure, field)) return false;
  if (allOn) return true;
  if (TableState* state = GetTableContext(structure)) {
    if (FieldRelationModes* m = ModesOf(*state, field, false)) {
      // A stored 0 matches neither test and falls through to the structure's bit.
      if (m->*mode == 2) return true;
      if (m->*mode == 1) return false;
    }
  }
  return (structure.Field(field).Flags2() & bit) != 0;
}

}  // namespace

bool FieldHasRelation(const TableStructure& structure, SInt16 field) {
  if (field < 1 || field > structure.FieldCount()) return false;
  FieldDescriptor d = structure.Field(field);
  UInt8 type = d.Type();
  if (type == kFieldSubtable || type == kFieldPicture || type == kFieldPictureLike) return false;
  return d.RelatedTable() > 0 && d.RelatedField() > 0;
}

bool IsManyToOneAutomatic(const TableStructure& structure, SInt16 field) {
  return Effective(structure, field, GetEngineProcessGlobals().allManyToOneAutomatic,
                   kRelationManyToOneAutomatic, &FieldRelationModes::manyToOne);
}

bool IsOneToManyAutomatic(const TableStructure& structure, SInt16 field) {
  return Effective(structure, field, GetEngineProcessGlobals().allOneToManyAutomatic,
                   kRelationOneToManyAutomatic, &FieldRelationModes::oneToMany);
}

bool IsRelationAutomatic(SInt16 table, SInt16 field) {
  const TableStructure* s = OpenTableStructures().Structure(table);
  return s && (IsManyToOneAutomatic(*s, field) || IsOneToManyAutomatic(*s, field));
}

bool SetFieldRelationModes(TableState& context, SInt16 field, SInt16 manyToOne, SInt16 oneToMany) {
  const TableStructure* s = OpenTableStructures().Structure(context.table);
  if (!s || !FieldHasRelation(*s, field)) return false;
  FieldRelationModes* m = ModesOf(context, field, true);
  UInt8 before = m->oneToMany;
  // Values outside 1 to 3 leave the stored mode alone; 3 is stored as 2, automatic.
  if (manyToOne >= 1 && manyToOne <= 3) m->manyToOne = UInt8(manyToOne - 1);
  if (oneToMany >= 1 && oneToMany <= 3) m->oneToMany = UInt8(oneToMany - 1);
  // Repeating the current mode skips the related table, so its mark is rewritten only on a real
  // change.
  if (m->oneToMany != before) {
    FieldDescriptor d = s->Field(field);
    if (TableState* related = GetTableState(d.RelatedTable())) {
      if (FieldRelationModes* r = ModesOf(*related, d.RelatedField(), true))
        r->relatedMark = m->oneToMany == 2 ? 2 : 0;
    }
  }
  return true;
}

bool SetTableRelationModes(TableState& context, SInt16 manyToOne, SInt16 oneToMany) {
  const TableStructure* s = OpenTableStructures().Structure(context.table);
  if (!s) return false;
  bool any = false;
  // The compound assignment calls the setter for each field, even after one has succeeded; a
  // short-circuiting "or" would stop at the first.
  for (SInt16 f = 1; f <= s->FieldCount(); ++f)
    any |= SetFieldRelationModes(context, f, manyToOne, oneToMany);
  return any;
}
