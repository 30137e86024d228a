/*
 * Turns a selection or current record of one table into the matching records of another by
 * comparing field values across relations. The selection walks find a path in the graph of
 * relations between open tables, then replace the selection of each table they arrive at, so one
 * step's result feeds the next. The record side loads or fills related tables around a current
 * record and keeps a set, per process, of the tables being loaded, since loading one record can
 * trigger loading another. The deletion rules come from an installed hook, and without one a
 * deletion is not touched.
 */
#include "engine/index/relations/Relations.h"

#include <deque>
#include <map>
#include <set>
#include <vector>

#include "engine/data/TableGlobals.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineProgress.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordHooks.h"
#include "engine/data/records/RelationModes.h"
#include "engine/data/records/TableState.h"
#include "engine/index/relations/RelationKeys.h"
#include "engine/index/selection/Selection.h"
#include "engine/index/selection/VisibleRecords.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/core/AFieldDescArray.h"

namespace {

// Null until installed. With no rule hook ApplyDeletionRelations returns at once and leaves the
// go-ahead byte as the caller set it.
DeletionRuleHook gRuleHook = nullptr;
RelatedDeletionHook gDeletionHook = nullptr;

// One relation: field `field` of table `many` holds values of `oneField` of `one`.
struct Relation {
  SInt16 many = 0;
  SInt16 field = 0;
  SInt16 one = 0;
  SInt16 oneField = 0;
};

// Rebuilt from the open structures on every call, in order of table and then field.
// GetRelationPath relies on that order to break ties. A relation whose related table is not open
// is left out, so both ends of an entry had a structure when the list was built.
std::vector<Relation> AllRelations() {
  std::vector<Relation> out;
  TableStructureList& list = OpenTableStructures();
  for (SInt16 t = 1; t <= list.Count(); ++t) {
    const TableStructure* s = list.Structure(t);
    if (!s) continue;
    for (SInt16 f = 1; f <= s->FieldCount(); ++f) {
      if (!FieldHasRelation(*s, f)) continue;
      const FieldDescriptor d = s->Field(f);
      if (!list.Structure(d.RelatedTable())) continue;
      out.push_back({t, f, d.RelatedTable(), d.RelatedField()});
    }
  }
  return out;
}

// The target table's selection becomes the records whose toField holds a
// value of fromField over the source table's selection. The walk reports
// to `scope`; stopped, it leaves the target's selection as it was.
[[nodiscard]] OSErr ProjectStep(SInt16 fromTable, SInt16 fromField, SInt16 toTable, SInt16 toField,
                                EngineProgressScope* scope) {
  std::vector<SInt32> selected;
  if (OSErr err = GetSelectionRecords(fromTable, &selected)) return err;
  // The most records the two loops may read: the selection's, then every
  // record of the target when no index answers.
  RelationWalkProgress progress{scope, 0,
                                SInt32(selected.size()) + VisibleRecordsOf(toTable).Count()};
  // A set, so several records with the same value ask for it once: orders holding 100, 100 and 300
  // give two keys.
  std::set<RelationKey> keys;
  if (OSErr err = CollectRecordKeys(fromTable, fromField, selected, &keys, &progress)) return err;
  std::vector<SInt32> records;
  if (OSErr err = FindRecordsWithKeys(toTable, toField, keys, &records, 0, &progress)) return err;
  if (OSErr err = SelectionFromList(toTable, records.data(), SInt32(records.size()))) return err;
  // The position has to match the new selection: its first record, or past the end when it is
  // empty.
  if (TableState* s = GetTableState(toTable)) s->position = records.empty() ? kNoMoreRecords : 0;
  return noErr;
}

// One progress over every step of the path: its client sees one operation.
bool Project(const AFieldDescArray& path) {
  EngineProgressScope progress(kUnlabelledProgressKind);
  // Entries come in pairs, departure then arrival, so a path of two steps has four and i takes the
  // values 0 and 2. Tables in between get new selections too, and those made before a failing step
  // stay.
  for (SInt32 i = 0; i + 1 < path.GetCount(); i += 2) {
    SInt16 fromField = 0, toField = 0;
    const SInt16 fromTable = path.GetAt(i, &fromField);
    const SInt16 toTable = path.GetAt(i + 1, &toField);
    if (ProjectStep(fromTable, fromField, toTable, toField, &progress) != noErr) return false;
  }
  return true;
}

const TableStructure* StructureOf(SInt16 table) { return OpenTableStructures().Structure(table); }

// Guards the related-record loading against relations that lead back: the
// tables whose relations the running process is loading (the walks yield,
// so each process keeps its own).
std::set<SInt16>& LoadingTables() {
  // Keyed by process number, with an empty set created at a process's first call. References into
  // a std::map stay valid when other processes add theirs.
  static std::map<SInt16, std::set<SInt16>> tables;
  return tables[EngineProcessNumber()];
}

void PushRelatedEntry(SInt16 table, SInt32 record) {
  auto& entries = GetEngineProcessGlobals().relatedRecords;
  // When the stack is full the entry is dropped without an error; the record itself stays loaded.
  if (SInt32(entries.size()) >= kRelatedRecordStackBytes / kRelatedRecordEntrySize) return;
  TableState* s = GetTableState(table);
  entries.push_back({table, 0, record, s ? s->position : 0});
}

}  // namespace

void SetDeletionRuleHook(DeletionRuleHook hook) { gRuleHook = hook; }
void SetRelatedDeletionHook(RelatedDeletionHook hook) { gDeletionHook = hook; }

OSErr RelateManySelection(SInt16 table, SInt16 field) {
  const TableStructure* s = StructureOf(table);
  if (!s) return RaiseEngineError(kErrTableOutOfRange);
  if (!FieldHasRelation(*s, field)) return RaiseEngineError(kErrNoRelation);
  const FieldDescriptor d = s->Field(field);
  if (!StructureOf(d.RelatedTable())) return RaiseEngineError(kErrNoRelation);
  EngineProgressScope progress(kUnlabelledProgressKind);
  // The walk runs from the related table to this one, so the related table's selection is the
  // input and this table's is overwritten.
  if (OSErr err = ProjectStep(d.RelatedTable(), d.RelatedField(), table, field, &progress))
    return RaiseEngineError(err);
  return noErr;
}

bool GetRelationPath(SInt16 from, SInt16 to, AFieldDescArray* path, bool automaticOnly) {
  if (path) path->RemoveAll();
  if (from == to || !StructureOf(from) || !StructureOf(to)) return false;
  // Edges in both directions; breadth first, so the first path found is a
  // shortest one.
  struct Edge {
    SInt16 fromTable, fromField, toTable, toField;
  };
  std::map<SInt16, std::vector<Edge>> edges;
  for (const Relation& r : AllRelations()) {
    // AllRelations lists only relations with both tables open, so there is a structure behind this
    // dereference. Both directions are asked of the many table's field, also the one that starts
    // at the one table.
    const TableStructure& many = *StructureOf(r.many);
    if (!automaticOnly || IsManyToOneAutomatic(many, r.field))
      edges[r.many].push_back({r.many, r.field, r.one, r.oneField});
    if (!automaticOnly || IsOneToManyAutomatic(many, r.field))
      edges[r.one].push_back({r.one, r.oneField, r.many, r.field});
  }
  std::map<SInt16, Edge> cameBy;
  std::deque<SInt16> queue{from};
  std::set<SInt16> seen{from};
  while (!queue.empty() && !seen.count(to)) {
    const SInt16 t = queue.front();
    queue.pop_front();
    for (const Edge& e : edges[t]) {
      if (seen.count(e.toTable)) continue;
      // Marked when queued, not when taken out, so the first edge to reach a table stays its
      // cameBy entry and no table is queued twice.
      seen.insert(e.toTable);
      cameBy[e.toTable] = e;
      queue.push_back(e.toTable);
    }
  }
  if (!seen.count(to)) return false;
  std::vector<Edge> steps;
  // Walks back from the target through cameBy and inserts at the front, which puts the steps in
  // the order of travel.
  for (SInt16 t = to; t != from; t = cameBy[t].fromTable) steps.insert(steps.begin(), cameBy[t]);
  // A null path asks only whether one exists.
  if (path)
    for (const Edge& e : steps) {
      path->Add(e.fromTable, e.fromField);
      path->Add(e.toTable, e.toField);
    }
  return true;
}

bool ClearRelationPathBits(TableSet* bits, TableSet* visited, SInt16 table) {
  const TableStructure* s = StructureOf(table);
  if (s == nullptr) return false;
  // Marked before the fields are walked, so a chain of relations that leads back here ends instead
  // of recursing without end.
  visited->Add(table);
  bool found = false;
  for (SInt16 f = 1; f <= s->FieldCount(); ++f) {
    if (!FieldHasRelation(*s, f) || !IsManyToOneAutomatic(*s, f)) continue;
    const SInt16 one = s->Field(f).RelatedTable();
    if (StructureOf(one) == nullptr) continue;
    // A set bit means the table is off. With loose -> orders -> customers and only customers
    // clear, the call for loose recurses into orders, which finds customers clear and answers
    // true, so the bit of orders is cleared. The loop goes on after a find so that other branches
    // are opened as well.
    if (!bits->Has(one)) {
      found = true;
    } else if (!visited->Has(one) && ClearRelationPathBits(bits, visited, one)) {
      bits->Remove(one);
      found = true;
    }
  }
  return found;
}

bool ProjectSelectionToTable(SInt16 tableA, SInt16 tableB) {
  AFieldDescArray path;
  return GetRelationPath(tableA, tableB, &path) && Project(path);
}

bool RelateSelection(SInt16 source, SInt16 target) {
  AFieldDescArray path;
  return GetRelationPath(source, target, &path, true) && Project(path);
}

void ApplyDeletionRelations(DeletionRelationBlock* block) {
  if (!block || !gRuleHook || block->record < 0) return;
  // A record the running transaction created is governed by the same rules.
  if (block->record >= kFirstTransactionRecord &&
      !IsVisibleRecordNumber(block->table, block->record))
    return;
  for (const Relation& r : AllRelations()) {
    if (r.one != block->table) continue;
    const DeletionRule rule = gRuleHook(r.many, r.field);
    if (rule == DeletionRule::kLeave) continue;
    // The key is the record's own value in the related field; a many record holding the same value
    // counts as pointing at it.
    RelationKey key;
    if (KeyOfRecord(r.one, block->record, r.oneField, &key) != noErr) {
      block->goAhead = 0;  // the record cannot be read: nothing is deleted on a guess
      return;
    }
    std::vector<SInt32> related;
    if (FindRecordsWithKeys(r.many, r.field, {key}, &related) != noErr) {
      block->goAhead = 0;
      return;
    }
    // With nothing pointing at the record the rule does not matter, and even kRefuse lets this
    // relation pass.
    if (related.empty()) continue;
    if (rule == DeletionRule::kRefuse || !gDeletionHook) {
      block->goAhead = 0;
      return;
    }
    // Stops at the first related record the hook cannot delete; the relations after this one are
    // then not looked at either.
    for (SInt32 record : related)
      if (!gDeletionHook(r.many, record)) {
        block->goAhead = 0;
        return;
      }
  }
}

OSErr FillAutomaticRelations(SInt16 table, SInt32 /*record*/) {
  const TableStructure* s = StructureOf(table);
  TableState* state = GetTableState(table);
  if (!s || !state) return RaiseEngineError(kErrTableOutOfRange);
  if (!state->record) return RaiseEngineError(kErrNoCurrentRecord);
  for (SInt16 f = 1; f <= s->FieldCount(); ++f) {
    if (!IsManyToOneAutomatic(*s, f)) continue;
    const FieldDescriptor d = s->Field(f);
    const TableStructure* one = StructureOf(d.RelatedTable());
    TableState* oneState = GetTableState(d.RelatedTable());
    // Without a current record on the one side there is no value to take, so the field keeps what
    // it has and the loop goes on to the other fields.
    if (!one || !oneState || !oneState->record || oneState->currentRecord < 0) continue;
    FieldValue v;
    if (GetRecordFieldValue(*one, *oneState->record, d.RelatedField(), &v) != noErr) continue;
    if (OSErr err = SetRecordFieldValue(*s, *state->record, f, v)) return RaiseEngineError(err);
  }
  return noErr;
}

void LoadAutomaticRelatedRecords(SInt16 table, SInt32 record, bool manyToOne, bool oneToMany) {
  const TableStructure* s = StructureOf(table);
  TableState* state = GetTableState(table);
  if (!s || !state || !state->record || record < 0) return;
  // The insert answers false when this process is already loading the table further up the call
  // chain, which ends a circle of relations. The mark is taken off at the bottom, so nothing in
  // between may return: the loops use continue for whatever cannot be loaded.
  if (!LoadingTables().insert(table).second) return;
  const TableSet& off = GetEngineProcessGlobals().automaticRelationsOff;
  if (manyToOne) {
    for (SInt16 f = 1; f <= s->FieldCount(); ++f) {
      if (!IsManyToOneAutomatic(*s, f)) continue;
      const FieldDescriptor d = s->Field(f);
      const SInt16 one = d.RelatedTable();
      if (off.Has(one) || LoadingTables().count(one)) continue;
      RelationKey key;
      if (!KeyOfField(*s, *state->record, f, &key)) continue;
      std::vector<SInt32> found;
      if (FindRecordsWithKeys(one, d.RelatedField(), {key}, &found, 1) != noErr) continue;
      // Without a match the related table must not keep the record that belonged to the previous
      // one, as for an order whose customer does not exist.
      if (found.empty()) {
        UnloadCurrentRecord(one);
        continue;
      }
      // The hook brings GotoRecord back into this function for the related table, so a chain of
      // many-to-one relations is followed further while one-to-many stays off.
      if (GotoRecord(found[0], one, true, false) == noErr) PushRelatedEntry(one, found[0]);
    }
  }
  if (oneToMany) {
    for (const Relation& r : AllRelations()) {
      if (r.one != table || off.Has(r.many) || LoadingTables().count(r.many)) continue;
      const TableStructure* many = StructureOf(r.many);
      if (!many || !IsOneToManyAutomatic(*many, r.field)) continue;
      RelationKey key;
      if (!KeyOfField(*s, *state->record, r.oneField, &key)) continue;
      std::vector<SInt32> found;
      if (FindRecordsWithKeys(r.many, r.field, {key}, &found) != noErr) continue;
      if (SelectionFromList(r.many, found.data(), SInt32(found.size())) != noErr) continue;
      TableState* manyState = GetTableState(r.many);
      manyState->position = found.empty() ? kNoMoreRecords : 0;
      // GotoRecord gets both directions switched off here, so the first many record becomes
      // current without its own relations being followed.
      if (found.empty()) {
        UnloadCurrentRecord(r.many);
      } else if (GotoRecord(found[0], r.many, false, false) == noErr) {
        PushRelatedEntry(r.many, found[0]);
      }
    }
  }
  LoadingTables().erase(table);
}

void ConnectRelations() { RecordLayerHooks().relatedRecords = LoadAutomaticRelatedRecords; }
