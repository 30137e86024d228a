// The language's record operations: deleting records (with the table's
// delete trigger, the relations' rules and the indexes), running a table's
// trigger method, saving and moving the current record, finding a record by an
// indexed value and selecting every record of a table. The record commands,
// import, transaction validation, log replay and the client requests all go
// through these; the engine's pieces do the storage work underneath.
#pragma once

#include "language/core/LangValue.h"
#include "platform/MacTypes.h"

namespace language {

// The events are the engine's TriggerEvent (engine/structure/TableStructure.h).

// The data errors these operations report (ReportDataFileError) and the
// operation codes they report them under.
enum : SInt16 {
  kErrTriggerChangedRecords = -9938,  // a trigger answered 0 after the table's records changed
  kErrDeleteLocked = -9986,           // the record is locked by another process
  kErrDeleteRecursion = -9985,        // the table is already being deleted from in this process
  kErrNotInDeleteGroup = -9991,       // the user is not in the table's delete group
  kDeletionOperation = 65,
  kTriggerOperation = 118,
};

// Bit of byte 3 of the structure's table list ('PRQ7' 0): deletions apply
// the relations' rules.
inline constexpr UInt8 kRelationCheckingOption = 0x40;

// Deletes one record; true when it was deleted. Holds exclusive execution
// and the guarded section throughout; waits before taking them while record
// writes are held (and, outside a transaction, while another process
// suspended writes). With reportLocked a record another process holds
// raises -9986 as the language error; with checkRecursion a deletion from a
// table already being deleted from in this process reports -9985 (and still
// goes on unless a language error is pending).
bool DeleteRecord(SInt16 table, SInt32 record, bool reportLocked, bool checkRecursion);
// Deletes every record of the table's selection, last first; the records left
// because another process held them become the table's "LockedSet". Answers
// their number; the selection is empty afterwards. It reports its progress
// through the engine's hook; stopped, it raises kErrOperationStopped and the
// records it did not reach stay selected.
SInt32 DeleteSelection(SInt16 table, bool reportLocked);

// Runs the table's trigger method for an event; true when the engine may go
// on. A trigger's non-zero result becomes the pending language error (its
// low 16 bits). No trigger runs while the process validates a transaction or
// has its triggers suspended (TableTriggersSuspended, RecordHooks.h).
bool RunLanguageTableTrigger(SInt16 event, SInt16 table);
// The same as the engine's trigger hook (RecordHooks.h): 0 to go on, else the
// trigger's code.
OSErr TableTriggerForEngine(SInt16 table, SInt16 event, SInt32 record);
// The number of triggers running in all processes.
SInt16& TriggerNesting();
// The running process's innermost trigger event (0 when none runs) and the
// number of its triggers running now.
SInt16 CurrentTriggerEvent();
SInt16 CurrentTriggerDepth();
// Drops the trigger code kept for the tables whose trigger is that method
// (0: every table's), so the next run loads it again.
void ForgetTriggerCode(SInt16 methodId);

// Saves the table's current record when one is loaded; a new record whose
// save fails leaves the selection empty.
void SaveCurrentRecordIfLoaded(SInt16 table);
// The table's load group (who may read its records): the first of the four
// access groups of its table list entry; 0 (everybody) without one.
SInt16 TableLoadGroup(SInt16 table);
// The groups that may add records to the table and delete them (the third
// and fourth); 0 (everybody) without one.
SInt16 TableAddGroup(SInt16 table);
SInt16 TableDeleteGroup(SInt16 table);
// The group that may modify the table's records (the second).
SInt16 TableSaveGroup(SInt16 table);
// Makes a record current (-1: none); with select the selection becomes that
// record alone (empty when none could be loaded).
void GotoRecordAndSelect(SInt32 record, SInt16 table, bool select);
// The record whose indexed field holds the value; -1 when the field is not
// indexed, the value's type is not the field's, or none holds it.
SInt32 FindRecordByIndexedValue(const LangValue* value, SInt16 field, SInt16 table);
// The selection becomes every record of the table (inside a transaction: the
// records the transaction sees, its own new ones last), the first one
// current.
void SelectAllRecords(SInt16 table);

// What deletion and triggers ask of the layers above the language core;
// app/LanguageRecordServices.cpp installs them, and empty members do
// nothing.
struct RecordDeletionHooksTable {
  // The record-call guard of the plug-in interface, raised for a deletion's
  // whole length (framework/ui's BeginGuardedSection and EndGuardedSection).
  void (*beginGuardedSection)() = nullptr;
  void (*endGuardedSection)() = nullptr;
};
RecordDeletionHooksTable& RecordDeletionHooks();

// Installs TableTriggerForEngine as the engine's trigger hook, DeleteRecord
// as the relations' deletion of related records, the trigger event and
// depth for the inline commands and the method store's forgetting of
// trigger code.
void InstallRecordDeletion();

void ResetRecordDeletionForTests();

}  // namespace language
