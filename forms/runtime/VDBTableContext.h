// VDBTableContext: the rows a form shows, over one interface whatever they
// are. A list form's rows are the records of its table's current selection
// (VDBTableContext_Table); a subform's rows are the subrecords that one
// subtable field of the parent's current record holds
// (VDBTableContext_SubTable).
//
// A context keeps no row state of its own: the selection, the current
// position, the current record and the current subrecords all live in the
// running process's TableState, which the scheduler switches with the
// process. The state is looked up again on every call, so a context never
// holds a pointer that a process switch or a new table-context block could
// leave dangling; for the same reason a context answers only for the
// process that uses it (the one that made its form context).
//
// Rows count from 0. A context is reference counted: it is made holding one
// reference, which its form context releases when it goes.
#pragma once

#include "framework/core/IRefCountable.h"
#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

class RecordBuffer;
class TableStructure;
class VUserSet;
struct SubtableState;
struct TableState;

// The alerts of the table contexts: 'STR#' 154 for deletions, 160 for
// additions.
enum : SInt16 {
  kTableContextDeleteAlertList = 154,
  kSetDeletionFailedItem = 1,  // some records of a set could not be deleted
  kRecordLockedItem = 2,       // the row's record is held by another process
  kTableContextAddAlertList = 160,
  kNotInCreationGroupItem = 5,  // the user may not add records to the table
};

// What the table contexts need of the screen; app/ installs it
// (app/TableContextServices.cpp). Empty, an alert's text goes to the log.
struct TableContextServicesTable {
  // The attention alert (the shell's ShowAlert).
  void (*showAlert)(ConstStr255Param message) = nullptr;
};
TableContextServicesTable& TableContextServices();

class VDBTableContext : public VObject, public IRefCountable {
 public:
  ~VDBTableContext() override;
  VDBTableContext(const VDBTableContext&) = delete;
  VDBTableContext& operator=(const VDBTableContext&) = delete;

  // The structure whose rows these are: a table's, or a subtable's (whose
  // own number is 0).
  TableStructure* GetTable() const { return table_; }
  // The open table whose state holds the rows (for a subtable, its parent).
  SInt16 GetTableNumber() const { return tableNumber_; }

  virtual SInt32 GetRowCount() = 0;
  // Moves whenever the rows change (not when a row's record is loaded).
  virtual SInt32 GetChangeStamp() = 0;
  // The current record (or subrecord); null when none is loaded.
  virtual RecordBuffer* GetCurrentRecord() = 0;
  // -1 when there is no current row or it lies outside the rows.
  virtual SInt32 GetCurrentRow() = 0;
  // Makes another row current, releasing the current one first; a row
  // equal to the current one does nothing. Answers the current row after.
  virtual SInt32 SetCurrentRow(SInt32 row) = 0;
  // Makes the row current with its record loaded; the options are
  // GotoRecord's (load the related one and many records). False for a row
  // outside the rows or a record that did not load.
  virtual bool LoadRow(SInt32 row, bool loadRelatedOne, bool loadRelatedMany) = 0;
  // Releases the current record; the current row is forgotten unless keepRow.
  virtual bool ReleaseRow(bool keepRow) = 0;
  // Deletes the row's record; false when nothing was deleted. For a table,
  // clearSelection empties the selection instead of taking the row out.
  virtual bool DeleteRow(SInt32 row, bool clearSelection) = 0;
  // Adds a new record as the last row and makes it current.
  virtual bool AddRow() = 0;
  // A subtable's parent: the parent table's state and the subtable field's
  // number; true. A table has none: null, 0, false.
  virtual bool GetParent(TableState** state, SInt16* field) = 0;
  virtual bool HasPreviousRow() = 0;
  virtual bool HasNextRow() = 0;

 protected:
  VDBTableContext(TableStructure* table, SInt16 tableNumber, SInt16 index);

  TableStructure* table_ = nullptr;
  SInt16 tableNumber_ = 0;
  // A table's own number again; a subtable's field number in its parent.
  SInt16 index_ = 0;
};

class VDBTableContext_Table : public VDBTableContext {
 public:
  explicit VDBTableContext_Table(TableStructure* table);

  SInt32 GetRowCount() override;
  SInt32 GetChangeStamp() override;
  RecordBuffer* GetCurrentRecord() override;
  SInt32 GetCurrentRow() override;
  SInt32 SetCurrentRow(SInt32 row) override;
  bool LoadRow(SInt32 row, bool loadRelatedOne, bool loadRelatedMany) override;
  bool ReleaseRow(bool keepRow) override;
  // A record another process holds is not deleted and shows the alert of
  // kRecordLockedItem. The language error is clear afterwards.
  bool DeleteRow(SInt32 row, bool clearSelection) override;
  // Needs the table's record-creation group (else the alert of
  // kNotInCreationGroupItem). The record is saved at once; inside a
  // transaction it joins a bitmap selection by turning it into a list, in
  // the bitmap's order, the new record last.
  bool AddRow() override;
  bool GetParent(TableState** state, SInt16* field) override;
  bool HasPreviousRow() override;
  bool HasNextRow() override;

  // The row showing the record; -1 when the selection does not hold it.
  SInt32 FindRowOfRecord(SInt32 record);
  // Deletes the rows whose records are in the set (the transaction's own
  // records, 18,000,000 and above, are never deleted here), last row first,
  // until the user stops the progress; each deleted record leaves the
  // selection. Without the table's record-deletion group -9991 is reported
  // for the table and nothing is deleted. Afterwards the set is empty, the
  // current position is 0 and the language error clear. False only when
  // the selection could not be updated (memory, pages).
  bool DeleteRecordsOfSet(VUserSet* set);

 private:
  TableState* State() const;
};

class VDBTableContext_SubTable : public VDBTableContext {
 public:
  // The subtable `table` is field `field` of open table `parentTable`.
  VDBTableContext_SubTable(TableStructure* table, SInt16 parentTable, SInt16 field);

  SInt32 GetRowCount() override;
  SInt32 GetChangeStamp() override;
  RecordBuffer* GetCurrentRecord() override;
  SInt32 GetCurrentRow() override;
  SInt32 SetCurrentRow(SInt32 row) override;
  bool LoadRow(SInt32 row, bool loadRelatedOne, bool loadRelatedMany) override;
  bool ReleaseRow(bool keepRow) override;
  // The row becomes current and leaves the parent's record (kept in its
  // deleted chain for the next save); the parent counts as modified.
  bool DeleteRow(SInt32 row, bool clearSelection) override;
  // Appends a new empty subrecord to the parent's current record and makes
  // it current; false without a parent record or memory.
  bool AddRow() override;
  bool GetParent(TableState** state, SInt16* field) override;
  bool HasPreviousRow() override;
  bool HasNextRow() override;

 private:
  // The parent's current record; null when none is loaded.
  RecordBuffer* ParentRecord() const;
  // The process's state of the field; null without a parent state.
  SubtableState* FieldState() const;
  // The subrecord at the row; null outside the chain.
  RecordBuffer* SubrecordAt(SInt32 row) const;
  // The current subrecord while it is still in the chain, else null.
  RecordBuffer* CurrentSubrecordInChain() const;
  void MakeCurrent(RecordBuffer* subrecord);
};

// A context for a table (a structure with a table number) or, for a
// subtable's structure, a subtable context over the open table and field
// that hold it. Null for a structure of no open table (or a subtable nested
// inside another subtable, whose subrecords the process keeps no current
// one of) or when memory runs out.
VDBTableContext* NewTableContext(TableStructure* table);
