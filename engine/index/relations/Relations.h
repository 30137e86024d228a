// Relations between tables: a relation field of a "many" table names a
// field of a "one" table whose value it holds. These calls walk them over
// selections (the records related to a selection on the other side), find
// paths of relations between two tables, load the records the automatic
// relations reach when a record becomes current, fill a new record's
// relation fields, and apply the deletion rules of relations.
//
// Paths are lists of (table, field) pairs, one pair per step: the field the
// step leaves from and the field it arrives at.
#pragma once

#include "platform/MacTypes.h"

class AFieldDescArray;
struct TableSet;

// -9951: the field has no relation.
constexpr OSErr kErrNoRelation = -9951;

// The table's selection becomes its records whose relation field holds a
// value of the related field over the related table's selection. -9951 when
// the field has no relation.
[[nodiscard]] OSErr RelateManySelection(SInt16 table, SInt16 field);
// The target's selection becomes the records the automatic relations reach
// from the source's selection, step by step; false when no path of
// automatic relations joins the tables.
bool RelateSelection(SInt16 source, SInt16 target);
// The same along any path of relations from A to B; false without one.
bool ProjectSelectionToTable(SInt16 tableA, SInt16 tableB);
// The shortest path of relations from one table to another (relation fields
// in order of table and field number break ties); true when there is one of
// at least one step. With automaticOnly, only directions that are automatic
// in the running process count.
bool GetRelationPath(SInt16 from, SInt16 to, AFieldDescArray* path, bool automaticOnly = false);

// A set of tables whose automatic relations are off (`bits`, as the
// process's automaticRelationsOff) is opened along the way from `table` to
// the tables it leaves on: the bit of every table on an automatic
// many-to-one path from `table` to a table whose bit is clear is cleared,
// so that loading a record of `table` reaches those tables through the
// ones in between. `visited` collects the tables walked (a path never
// passes one twice); `table`'s own bit is left as it is. True when such a
// path exists.
bool ClearRelationPathBits(TableSet* bits, TableSet* visited, SInt16 table);

// What a relation does when a record of its "one" table is deleted while
// records of the "many" table still point at it.
enum class DeletionRule : UInt8 {
  kLeave,         // nothing: the many records keep their value
  kRefuse,        // the deletion is refused
  kDeleteRelated  // the related many records are deleted first
};
// The rule of a relation field (many table, field); the default leaves
// records alone. Installed by the layer that keeps the structure's rules.
using DeletionRuleHook = DeletionRule (*)(SInt16 manyTable, SInt16 field);
void SetDeletionRuleHook(DeletionRuleHook hook);
// Deletes one record of a table (with its own triggers and rules); answers
// false when it could not. Without one, a rule that would delete refuses.
using RelatedDeletionHook = bool (*)(SInt16 table, SInt32 record);
void SetRelatedDeletionHook(RelatedDeletionHook hook);

// The block of a deletion asked about: the go-ahead byte follows the
// record number and is cleared to refuse.
struct DeletionRelationBlock {
  SInt32 record = -1;
  UInt8 goAhead = 1;
  UInt8 spare = 0;
  SInt16 table = 0;
};
// Applies the rules of every relation pointing at the record's table.
void ApplyDeletionRelations(DeletionRelationBlock* block);

// Gives the table's current (new) record the values of its automatic
// many-to-one relations from the related tables' current records.
[[nodiscard]] OSErr FillAutomaticRelations(SInt16 table, SInt32 record);

// Loads what the automatic relations reach from the table's current record:
// the related "one" records become current (many-to-one), the related
// "many" records become their tables' selections with the first current
// (one-to-many). Tables in the process's automatic-relations-off set are
// left alone. The record layer calls it from GotoRecord.
void LoadAutomaticRelatedRecords(SInt16 table, SInt32 record, bool manyToOne, bool oneToMany);
// Installs LoadAutomaticRelatedRecords as the record layer's hook.
void ConnectRelations();
