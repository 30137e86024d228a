// Queries by criteria: the records of a table whose fields satisfy a list of
// criterion lines, combined left to right (and, or, except), sent to the
// running process's query destination.
//
// Each line yields a bitmap of the table's record numbers. A line on an
// indexed field is answered by the index when the searched part of the
// table passes the table's query threshold; all the other lines are
// answered together by one pass over the candidate records (the selection
// for a query within it, else every record number of the table), which
// reads each record once, yielding as it goes. The line bitmaps are then
// combined in order, and a query within the selection keeps only the
// selected records. The destination is written in one step at the end, so
// no yield ever shows a half-made result.
//
// QueryLimit: a search (the index search of a line, or the pass for the
// lines it answers) stops once it has found that many records; 0 or less
// means no limit.
//
// Inside a transaction the process searches what it sees: its own new
// records (from 18,000,000), its changed records as changed and without its
// deleted ones, by the index (through its transaction overlay) as by the
// records. Nobody else sees them.
//
// A line on a field of another table selects the query table's records that
// the relations between the two tables (the shortest path, either
// direction) lead to from that table's records satisfying the line; -9951
// when no relation path joins them.
#pragma once

#include <vector>

#include "engine/index/query/CriterionLine.h"
#include "platform/MacTypes.h"

// Query destinations (EngineProcessGlobals::queryDestination).
enum QueryDestinationKind : SInt32 {
  kQueryIntoSelection = 0,
  kQueryIntoSet = 1,
  kQueryIntoNamedSelection = 2,
  kQueryIntoCount = 3,
};

// Decodes `count` stored lines (and extras, null for none) of a query on
// `table` into host form, each value read in its field's type. -9972 for a
// table out of range, -9971 for a field or subtable path out of range,
// -9966 for a field no criterion compares, -9965 beyond kMaxCriterionLines,
// -50 for a comparison or conjunction code out of range, -9951 for a line
// on another table that no relation path joins to the query's. A line's
// table is the query's (0 in the stored line) or that other table.
[[nodiscard]] OSErr DecodeCriteria(SInt16 table, const UInt8* lines, const UInt8* extras,
                                   SInt32 count, std::vector<CriterionLine>* out);

// Finds the records of `table` that satisfy `lines` (host form, values in
// their fields' types) into `result`, which is sized for the table. With
// inSelection only records of the current selection count. `limit` as
// QueryLimit. The running transaction's new records found go to
// transactionResult (sized for the negated table; null: left out).
// Errors as DecodeCriteria, or the record layer's.
[[nodiscard]] OSErr FindByCriteria(SInt16 table, const std::vector<CriterionLine>& lines,
                                   bool inSelection, SInt32 limit, Handle result,
                                   Handle transactionResult = nullptr);

// The engine's query call: decodes the lines held by `lines` and `extras`
// (handles of 96- and 12-byte entries; null extras for none), finds the
// records (within the selection when the process's in-selection flag is
// set) and sends them to the process's destination. No lines: nothing runs
// and the destination is untouched. showEditor and the run flag belong to
// the query editor, which a server without a user never shows: the lines
// given are run. Errors also go to the engine error.
// In the process's lock-aware mode the records found that another process
// holds locked (their stored values may be about to change) are waited for,
// yielding a tick at a time, up to the mode's wait; those still locked then
// become the table's "LockedSet". They stay among the records found.
[[nodiscard]] OSErr QueryByCriteria(SInt16 table, bool showEditor, Handle lines, Handle extras,
                                    SInt32 count, bool run, bool flag);

// Sends found records (a bitmap sized for the table) to the process's query
// destination: the current selection; a named set or a named selection of
// the destination name (the set layer's positive codes 83 and 84 when it
// cannot make them); or the count into queryFoundCount and, unless the
// query came from a client, through the count hook into the destination
// variable. foundCreated (null for none) holds the running transaction's new
// records found, which follow the stored ones. The bitmaps stay the caller's.
[[nodiscard]] OSErr SendToQueryDestination(SInt16 table, Handle found,
                                           Handle foundCreated = nullptr);

// How the language receives a count (destination 3): the variable reference
// held in the process settings and the count. The language installs it.
using QueryCountHook = void (*)(void* variable, SInt32 count);
void SetQueryCountHook(QueryCountHook hook);

// The found records (a bitmap of the table) another process holds locked,
// once they were waited for up to waitTicks ticks.
std::vector<SInt32> WaitForLockedRecords(SInt16 table, Handle found, SInt32 waitTicks);
// Makes the records an operation found locked the table's "LockedSet"
// (emptied when there are none).
[[nodiscard]] OSErr ApplyLockedSet(SInt16 table, const std::vector<SInt32>& records);

// Selects the records whose indexed field equals one of `values` (of the
// field's type) into the process's query destination. -9951 when the field
// has no usable index, -9972 / -9971 for the table or field.
[[nodiscard]] OSErr SelectByIndexedValue(SInt16 table, SInt16 field,
                                         const std::vector<FieldKey>& values);
