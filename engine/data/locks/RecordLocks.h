// Record locks: which process holds which record of a table. Each table has
// pages of 512 16-bit entries, one entry per record number; an entry holds
// the number of the process that locked the record, negated for a lock of the
// second kind (asked for with the record number given as its one's
// complement, ~record). Pages are made when a record in them is first locked
// and freed when their last lock goes, so a table nobody locks costs one
// pointer per 512 records.
//
// A lock belongs to its process and its kind: only that process, asking for
// that kind, releases it (a stray unlock from another process, or of the
// other kind, leaves it in place). Locks live only in memory; they are not
// part of the data file.
#pragma once

#include "platform/MacTypes.h"

constexpr SInt32 kLockPageEntries = 512;

// Sizes the lock tables of the tables from firstTable to the data file's
// table count (one page pointer per 512 record slots, all pages absent) and
// sets their table words to -1; tables below firstTable keep their locks and
// words. 1 sizes every table afresh; a table added later is sized by calling
// it with its number.
void AllocateRecordLockTables(SInt16 firstTable);
// Drops every lock and table word of every table (a database is created or
// closed).
void EmptyRecordLockTables();

// The word each table keeps beside its lock pages: -1 until set, and for a
// table the lock tables were not sized for.
SInt16 GetRecordLockTableWord(SInt16 table);
// Sets it; false (nothing changed) for a table out of range.
bool SetRecordLockTableWord(SInt16 table, SInt16 value);

// Locks record (or ~record for the second kind) of table for the running
// process. True when the process now holds it, also when it already did (in
// either kind); false when another process holds it, or the table or number
// is out of range. Numbers of records made inside the running transaction
// (18,000,000 and up) are seen by their process only and always lock.
bool LockRecordForProcess(SInt16 table, SInt32 record);
// Releases the running process's lock of that kind, if it holds one. A record
// the running transaction changed stays locked (see SetTransactionLockHook).
void UnlockRecordForProcess(SInt32 record, SInt16 table);
// The process holding the record, whatever the kind; 0 when none.
SInt16 GetRecordLockOwner(SInt16 table, SInt32 record);
// Locked records of a table: process 0 counts every lock; otherwise mode 1
// counts the locks of that process and mode 0 those of every other process.
SInt32 CountLockedRecords(SInt16 table, SInt16 process, SInt16 mode);
// Releases every lock a process holds in one table, or in all (table 0), and
// frees the pages left empty. The end of a process calls this.
void ReleaseProcessRecordLocks(SInt16 table, SInt16 process);

// Asked before an unlock: true keeps the record locked because the running
// process's transaction changed it. Installed by the transaction layer.
using TransactionLockHook = bool (*)(SInt16 table, SInt32 record);
void SetTransactionLockHook(TransactionLockHook hook);

// Lock pages currently allocated for a table (tests and statistics).
SInt32 CountRecordLockPages(SInt16 table);
