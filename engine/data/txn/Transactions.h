// Transactions: a process's changes to records kept private until it
// validates them, then written as one engine step (one journal commit), or
// dropped without a trace when it cancels.
//
// While a process is in a transaction, the record layer asks it first
// (RecordHooks.h): a record the transaction saved is read from its private
// copy, one it deleted reads as deleted, and new records are numbered from
// 18,000,000 (record 18,000,000 + k is the k-th the transaction created).
// Other processes see none of it: the data file, the record cache and the
// indexes are untouched until the validation, and every record the
// transaction saved or deleted stays locked by its process until the end.
//
// Validation: wait for the exclusive holder and the write hold; assign the
// final numbers (the deleted chain first, as any new record); write the
// records and the index changes; log the validation with the map from
// transaction numbers to final numbers and sync the log; commit the step;
// then release the locks, the exclusive hold and the workspace. A failure
// before the commit cancels the transaction (9445 for one that had failed
// already); after it only the journal's sync can fail, and the journal makes
// that recoverable.
//
// Gates (program-wide): a process may hold the server exclusively for its
// transaction; a backup may hold record and structure writes.
#pragma once

#include <vector>

#include "engine/data/base/CacheStatistics.h"
#include "platform/MacTypes.h"

// The program-wide gates of the transaction layer.
struct TransactionGatesState {
  // The process whose transaction holds the server exclusively, 0 when none.
  SInt16 exclusiveProcess = 0;
  // Set while starting a transaction must wait (the exclusive holder's own).
  UInt8 startsHeld = 0;
  // Set while a backup holds the database: record writes fail with -9976 and
  // transactions wait to start and to validate.
  UInt8 recordWritesHeld = 0;
  UInt8 structureWritesHeld = 0;
  // Record deletions of other processes wait while set (the number of the
  // process that raised it in writesSuspendedProcess).
  UInt8 writesSuspended = 0;
  SInt16 writesSuspendedProcess = 0;
  // The engine's busy count, and the two engine processes a freeze keeps
  // running.
  SInt32 engineBusyCount = 0;
  SInt16 freezeKeptEngineProcesses[2] = {0, 0};
};
TransactionGatesState& TransactionGates();

// Engine results of the transaction calls.
enum : OSErr {
  kErrTransactionFailed = 9445,  // validation of a transaction that failed
  kErrFreezeRefused = 1405,      // running transactions did not end in time
  kErrFreezeCancelled = 1406,    // the wait for them was cancelled
};

// How long a freeze waits for the transactions of other processes, and what
// may cancel that wait (null: nothing). kWaitForEveryTransaction waits until
// they end, however long.
inline constexpr UInt32 kWaitForEveryTransaction = 0xFFFFFFFFu;
struct TransactionWaitRule {
  UInt32 ticks = 0;
  bool (*cancelled)() = nullptr;
};

// Installs the transaction layer into the record layer (reads, saves,
// deletions, locks, the log of record operations) and the cache purge that
// writes copies out. Start-up and the tests call it once.
void InstallTransactionLayer();
void RemoveTransactionLayer();

// Starts a transaction in the running process (nothing when one is open).
// Waits while record writes are held and while another process holds the
// server exclusively; with exclusive the process takes that hold. Logs the
// start. noErr, or memFullErr.
[[nodiscard]] OSErr StartTransaction(bool exclusive = false, bool option = false);
// Validates the running process's transaction (see the header comment).
// noErr also when none is open. On failure the transaction is cancelled, the
// language error is left and the code answered.
[[nodiscard]] OSErr ValidateTransaction(SInt16 option = 0);
// Cancels it: drops the private copies, unlocks what it locked, deletes the
// temporary file, releases the exclusive hold and logs the cancellation.
// Current records the transaction created are unloaded.
[[nodiscard]] OSErr CancelTransaction(SInt16 option = 0);
// True while the running process is in a transaction.
bool InTransaction();
// True while its record changes stay private (in a transaction, and not
// while its validation writes them): what the index layer asks to keep keys
// in the process's overlay.
bool TransactionRecordsArePrivate();
// Marks the running transaction failed: its validation will cancel it.
void MarkTransactionFailed();

// The running transaction's record counts for a table: created records
// (numbers 18,000,000 to 18,000,000 + count - 1) and the net change of the
// table's live records. 0 outside a transaction.
SInt32 CountTransactionNewRecords(SInt16 table);
SInt32 TransactionRecordDelta(SInt16 table);

// Sets the running transaction's entry of a record: -1 deletes it inside the
// transaction; any other value keeps the stored version (the entry is made,
// its copy taken from the data file). memFullErr, or the read's error.
[[nodiscard]] OSErr SetTransactionAddress(SInt32 record, SInt16 table, SInt32 value);

// What the running process sees of a record: its transaction's copy, deleted
// by it, stored in the data file at an address, or nothing.
enum class RecordWhere { kNone, kTransactionCopy, kDeletedInTransaction, kStored };
struct RecordLocation {
  RecordWhere where = RecordWhere::kNone;
  SInt32 address = 0;  // kStored: the data address
  SInt32 size = 0;     // kStored: stored size; kTransactionCopy: image length
};
RecordLocation LocateRecord(SInt32 record, SInt16 table);

// A validated transaction's new records, for the layers that hold record
// numbers (selections, sets): called after every commit of a validation
// with each transaction number and its final number (the map may be empty).
struct TransactionRenumbering {
  SInt16 table;
  SInt32 transactionNumber;
  SInt32 finalNumber;
};
using TransactionValidatedHook = void (*)(const std::vector<TransactionRenumbering>& map);
// The index layer's part of a validation: applies the index changes of the
// records written (the map gives the final numbers) inside the validation's
// step; non-zero fails the validation before the commit.
using TransactionIndexHook = OSErr (*)(SInt16 process,
                                       const std::vector<TransactionRenumbering>& map);

// What the transaction layer calls above itself: app/ServerStartup.cpp installs the shell's flag,
// the validation, the index upkeep and the discard; backup/engine/BackupEngine.cpp the freeze's
// wait while a backup runs. Null members are skipped; without applyIndexes the record layer's index
// upkeep runs for each record written, and without freezeWait the freeze waits its own default
// length.
struct TransactionHooks {
  // Tells the shell when the running process enters or leaves a transaction
  // (its in-transaction flag, which the end of a process reads).
  void (*flagChanged)(bool inTransaction) = nullptr;
  // Called after every commit of a validation with its renumbering.
  TransactionValidatedHook validated = nullptr;
  // Without it, the record layer's index upkeep runs for each record written.
  TransactionIndexHook applyIndexes = nullptr;
  // Told when a transaction ends without validation (its overlay goes).
  void (*discarded)(SInt16 process) = nullptr;
  // The freeze's wait for running transactions: the module that asks for
  // the freeze (the backup) says how long and what cancels it. Without it
  // the freeze waits its own default length.
  TransactionWaitRule (*freezeWait)() = nullptr;
};
TransactionHooks& TransactionLayerHooks();

// Waits (yielding) for the transactions of other processes to end, at most
// the given ticks (kWaitForEveryTransaction: no limit), asking cancelled
// before every tick. False when some are still open: the last result is
// then 1406 when the wait was cancelled, else 1405 (time ran out).
bool WaitForRunningTransactions(UInt32 ticks = 0, bool (*cancelled)() = nullptr);
[[nodiscard]] OSErr LastTransactionWaitResult();
// Waits while record writes are held or, for a deletion outside a
// transaction, writes are suspended by another process; -9976 never: waiting
// is the answer.
void WaitWriteThrottle(SInt16 table);

// Processes in a transaction (for the freeze and the cache statistics).
std::vector<SInt16> ProcessesInTransaction();
// Cache blocks held by transactions: pages (kinds 13, 14) and copies (15, 16).
struct TransactionCacheUse {
  SInt32 pageBlocks = 0;
  SInt32 copies = 0;
  SInt32 spilled = 0;
};
TransactionCacheUse GetTransactionCacheUse();
// The cache blocks every open transaction holds for a table (0: for every
// table): the record copies in memory (data) and the address tables' pages
// and blocks (pages).
struct TransactionCacheFigures {
  CacheFigures data;
  CacheFigures pages;
};
TransactionCacheFigures GetTransactionCacheFigures(SInt16 table);
// Writes private copies out to their temporary files until at least bytes
// were freed; answers the bytes freed (the cache pool's purge client).
SInt32 SpillTransactionCopies(SInt32 bytes);

namespace engine_txn {
// Puts the gates and hooks of the transaction layer back to their defaults
// (for test fixtures). Open transactions belong to their processes: a
// fixture cancels them first.
void ResetForTests();
}  // namespace engine_txn
