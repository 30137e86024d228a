// What record loading and saving ask of the layers above the engine: table
// triggers, index upkeep, access rights, automatic relations, forms. Each is
// a hook with a neutral default (nothing runs, everything is allowed), which
// its owner installs at start-up; null restores the default.
#pragma once

#include <vector>

#include "platform/MacTypes.h"

class RecordBuffer;

// Runs a table's trigger for an event (1 saving new, 2 saving, 3 deleting,
// 4 loading); non-zero refuses the operation with that code.
using TableTriggerHook = OSErr (*)(SInt16 table, SInt16 event, SInt32 record);
// Runs the trigger when the table's structure asks for that event and the
// running process has its triggers on.
[[nodiscard]] OSErr RunTableTrigger(SInt16 table, SInt16 event, SInt32 record);
// True when RunTableTrigger would run a method for that event now.
bool TableTriggerRuns(SInt16 table, SInt16 event);
// Raises (on) or lowers the running process's triggers-suspended counter
// (EngineProcessGlobals::triggersSuspended); while it is above 0 no trigger
// of the process runs. Other processes keep theirs.
void SuppressTableTriggers(bool on);
bool TableTriggersSuspended();
// Suspends the running process's triggers for a scope: what replays, sorts
// or indexes records works on them as stored, not as a trigger would see
// them loaded or saved.
class TableTriggerSuspension {
 public:
  TableTriggerSuspension() { SuppressTableTriggers(true); }
  ~TableTriggerSuspension() { SuppressTableTriggers(false); }
  TableTriggerSuspension(const TableTriggerSuspension&) = delete;
  TableTriggerSuspension& operator=(const TableTriggerSuspension&) = delete;
};

// Index upkeep: a record's keys after a save (oldVersion null for a new
// record) or before a deletion (buffer null). Non-zero fails the operation.
using IndexUpkeepHook = OSErr (*)(SInt16 table, SInt32 record, const RecordBuffer* oldVersion,
                                  const RecordBuffer* buffer);
bool HasIndexUpkeep();
[[nodiscard]] OSErr KeepIndexes(SInt16 table, SInt32 record, const RecordBuffer* oldVersion,
                                const RecordBuffer* buffer);

// Taking back index changes (installed with the upkeep): begin opens a scope
// of the running process in which every index change can be taken back; end
// closes the innermost one, taking its changes back first when `restore` is
// set. Scopes nest. Without the hooks nothing is kept.
using BeginIndexChangesHook = void (*)();
using EndIndexChangesHook = void (*)(bool restore);
// A scope for a save: the index changes made inside it stay (Keep) or are
// taken back (TakeBack, and the end of a scope that did neither).
class IndexChangeScope {
 public:
  IndexChangeScope();
  ~IndexChangeScope() { TakeBack(); }
  IndexChangeScope(const IndexChangeScope&) = delete;
  IndexChangeScope& operator=(const IndexChangeScope&) = delete;
  void Keep() { End(false); }
  void TakeBack() { End(true); }

 private:
  void End(bool restore);
  EndIndexChangesHook end_ = nullptr;
};

// The running process's right to read (write false) or change a table's records.
using RecordAccessHook = bool (*)(SInt16 table, bool write);
bool MayAccessRecords(SInt16 table, bool write);

// Loads the records the automatic relations reach from a table's current record.
using RelatedRecordsHook = void (*)(SInt16 table, SInt32 record, bool manyToOne, bool oneToMany);
void LoadRelatedRecords(SInt16 table, SInt32 record, bool manyToOne, bool oneToMany);

// A form's save event, run before SaveCurrentRecord saves; non-zero refuses.
// formContext is the form context as the forms hand it out (its VObject).
using FormSaveHook = OSErr (*)(SInt16 table, void* formContext);
[[nodiscard]] OSErr RunFormSave(SInt16 table, void* formContext);

// The running process's transaction, which record reads, saves and deletions
// ask first. Each answers kRecordNotInTransaction when the running process
// has no transaction, or (reads) when it holds no version of its own.
enum : OSErr { kRecordNotInTransaction = 1 };
// The transaction's version of the records, as the record layer reads and writes it.
// InstallTransactionLayer (engine/data/txn/Transactions.cpp), which app/ServerStartup.cpp runs at
// start-up, installs them; RemoveTransactionLayer empties them. Empty: no transaction layer, so
// records are read and written in the data file.
struct TransactionRecordHooks {
  // The transaction's version of a record: its image, or kErrRecordDeleted
  // when it deleted it (records from 18,000,000 come only from here).
  OSErr (*read)(SInt16 table, SInt32 record, std::vector<UInt8>& image) = nullptr;
  // Keeps image as the transaction's version of *record; -1 saves a new
  // record, which gets its transaction number in *record.
  OSErr (*save)(SInt16 table, SInt32* record, const std::vector<UInt8>& image) = nullptr;
  // Deletes the record inside the transaction.
  OSErr (*remove)(SInt16 table, SInt32 record) = nullptr;
};

// A record operation that reached the data file (1 new and 3 changed with
// the stored image, 2 deleted), told before the step commits: the log
// writes it there. Non-zero: the log holds nothing of it, and the operation
// takes its change back before it answers the error.
using RecordOperationHook = OSErr (*)(SInt16 operation, SInt16 table, SInt32 record,
                                      const std::vector<UInt8>* image);
[[nodiscard]] OSErr NoteRecordOperation(SInt16 operation, SInt16 table, SInt32 record,
                                        const std::vector<UInt8>* image);

// What the record layer calls above itself: language/core/RecordDeletion.cpp installs the table
// triggers, engine/index/btree/IndexUpkeep.cpp the index upkeep,
// engine/index/relations/Relations.cpp the automatic relations, engine/data/txn/Transactions.cpp
// the transaction's records and operations (app/ServerStartup.cpp empties the index upkeep and the
// relations at the end); app/FormsRuntimeServices.cpp the form save; access waits for the forms.
// Empty: the neutral default (no trigger, no index kept, access allowed, no relations, no form
// save, records outside a transaction).
struct RecordHooks {
  TableTriggerHook tableTrigger = nullptr;
  IndexUpkeepHook indexUpkeep = nullptr;
  BeginIndexChangesHook beginIndexChanges = nullptr;
  EndIndexChangesHook endIndexChanges = nullptr;
  RecordAccessHook access = nullptr;
  RelatedRecordsHook relatedRecords = nullptr;
  FormSaveHook formSave = nullptr;
  TransactionRecordHooks transaction;
  RecordOperationHook recordOperation = nullptr;
};
RecordHooks& RecordLayerHooks();
