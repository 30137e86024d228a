// The write-ahead journal of the data file: a file beside segment 1 with the
// data file's name and ".Q7W". Every engine step that changes the data file
// ends with a commit record holding the byte ranges it changed (data address
// of the block, offset, length, the bytes) and a CRC-32C. Records are
// buffered and made durable together, once per main-loop pass (group commit):
// a reply that follows a change waits for that one fsync, the process's own
// next statements do not.
//
// The cache flush (checkpoint) writes the dirty blocks to their segments
// only after the journal is durable, then truncates it; the opening replays
// the records a crash left behind (JournalRecovery.h). So a crash loses no
// acknowledged change and never leaves a half-written data file.
//
// Steps are kept per process (the running process's context), so steps of
// processes that yield in between never mix.
//
// The journal belongs to one data file, wherever that file is: its head
// carries the identity stored in the data file's header (made when the first
// journal opens on the file), and its segments are named by number (1 is the
// data file itself, the others as its segment table stores them), never by
// where they were when the journal was written. So a copied folder recovers
// into the copy, and a journal found beside another data file is refused.
// It belongs to one state of that file too: the data file's generation
// (segment 1's table entry), drawn afresh when the journal opens and moved
// on by every checkpoint that writes the segments, is named by the head and
// the checkpoint records, so a copy of the file from before the last
// checkpoint (a backup put back) never takes the journal's commits.
// The byte layout and the reader's rules: docs/formats/journal.md.
//
// The cache owes the open data file, journal or not: the dirty blocks placed
// in it, the pending writes outside blocks, and the space freed by steps not
// yet committed. Reads of the data file see those bytes (a read patcher), a
// range that is freed drops whatever was still to be written there, and the
// data file's close runs a checkpoint first.
#pragma once

#include <string>
#include <vector>

#include "engine/data/cache/DataFileOverlay.h"
#include "platform/Files.h"
#include "platform/MacTypes.h"

constexpr SInt32 kJournalHeadSize = 40;
constexpr OSType kJournalMagic = 'Q7WJ';
constexpr SInt16 kJournalVersion = 2;
// The first layout: a 32-byte head without an identity, segments named by
// full path. Still replayed when found, for the data file at that path only.
constexpr SInt32 kJournalHeadSizeV1 = 32;
constexpr SInt16 kJournalVersionV1 = 1;
constexpr OSType kJournalFileType = 'Q7WJ';
enum : SInt16 {
  kJournalCommit = 1,
  kJournalSegments = 2,
  kJournalCheckpoint = 3,
  kJournalLogFile = 4,   // names the log whose writes follow (none when empty)
  kJournalLogBytes = 5,  // bytes written to that log at a position
};
// Smallest record: length, type, reserved, sequence, CRC.
constexpr SInt32 kJournalRecordOverhead = 4 + 2 + 2 + 8 + 4;
// The journal file grows by this much room at a time.
constexpr SInt64 kJournalRoomStep = 1 << 20;
// The CRC seed of an epoch's records.
UInt32 JournalEpochSeed(UInt64 epoch);

// A journal's head as read from its first bytes.
struct JournalHead {
  SInt16 version = 0;     // kJournalVersion or kJournalVersionV1
  SInt32 size = 0;        // where the records start
  UInt64 checkpoint = 0;  // sequence of the last checkpoint
  UInt64 epoch = 0;
  UInt8 identity[8] = {};  // the data file's (zero in the first layout)
  // The data file's generation its commits were written against (0: none,
  // as in a journal made before generations, or one whose replay began).
  UInt32 generation = 0;
};
// False when the bytes hold no intact head of a version this program reads.
bool ReadJournalHead(const UInt8* bytes, SInt64 size, JournalHead* head);

// The journal's file beside a data file: its name with the last extension
// replaced by ".Q7W" (added when it has none).
[[nodiscard]] OSErr JournalFileFor(const FSRef& dataFile, FSRef* journal);

// Creates (or empties) the journal of the open data file and records its
// segments; durable when it returns. A read-only data file has no journal.
// A data file without an identity gets one first, written and synced: the
// one TakeIdentityWhenNone named for it, else a new one.
[[nodiscard]] OSErr OpenCacheJournal(const FSRef& dataFile);
// The identity (never 0) that dataFile, when it has none, takes at its
// journal's opening instead of a new one: its log's, once the opening found
// that the log's actions continue the file's. Forgotten once taken, when
// the data file closes, or at the next call.
void TakeIdentityWhenNone(const FSRef& dataFile, UInt64 identity);
// Closes the journal; with `remove` the file is deleted (after a final
// checkpoint it holds nothing the segments lack).
[[nodiscard]] OSErr CloseCacheJournal(bool remove);
bool CacheJournalIsOpen();
// Records the current segment list (after a segment was added or removed).
[[nodiscard]] OSErr NoteJournalSegmentsChanged();

// Notes that bytes offset..offset+length of a cache block were changed by
// the running process's step; the block becomes dirty. The bytes are taken
// when the step commits.
void NoteCacheChange(Handle h, SInt32 offset, SInt32 length);
// A change of file bytes held in no cache block (header fields, for
// instance): journalled with the step and written by the next checkpoint.
void NoteDataFileChange(SInt32 blockAddress, SInt32 offset, const void* data, SInt32 length);
// Ends the running process's step: its ranges, with the data file
// structures that changed (allocation bitmaps, the table headers), become
// one commit record in the buffer. Returns the record's sequence, 0 when the step changed
// nothing (or no journal is open).
UInt64 CommitEngineStep();
// Commits, as a step of its own, the data file structures that changed
// outside any step (allocation bitmaps, the table headers); the flush calls
// it first. 0 when nothing changed or no journal is open.
UInt64 CommitDataFileStructures();
// Forgets the running process's uncommitted ranges and pending frees (its
// changes were undone).
void AbandonEngineStep();

// A scope for one engine step of the running process: steps opened inside it
// join it, and the outermost one commits when it ends. Primitives that change
// the data file open one, so they commit on their own when called alone and
// become part of the caller's step otherwise.
class EngineStep {
 public:
  EngineStep();
  ~EngineStep();
  EngineStep(const EngineStep&) = delete;
  EngineStep& operator=(const EngineStep&) = delete;

 private:
  void* key_;
};
// A scope in which writes of the data file's structures (WriteDataAt and
// WriteDataWithin at 64-byte offsets) to the segments that exist when it
// begins join the running process's step instead of reaching the file: a
// change that rewrites several of them (the segment table, the header that
// points to it) commits whole with the step. Writes to segments added
// inside the scope go to their new files at once (the file and its name
// made durable before the first): nothing points to those files before the
// step commits.
class DataFileWritesJoinStep {
 public:
  DataFileWritesJoinStep();
  ~DataFileWritesJoinStep();
  DataFileWritesJoinStep(const DataFileWritesJoinStep&) = delete;
  DataFileWritesJoinStep& operator=(const DataFileWritesJoinStep&) = delete;

 private:
  OSErr (*savedInterceptor_)(SInt32 address, const void* data, SInt32 count);
  SInt32 savedSegments_;
};
// The sequence of the running process's last commit (0 none): what a reply
// to a client waits for with WaitForDurableCommit.
UInt64 RunningProcessLastCommit();
// The running process ends: a process that later runs in its context starts
// owing nothing, never the wait (or the failure) of the one before it.
void ForgetRunningProcessCommits();

// Frees file space when the running step commits; abandoning the step keeps
// it. Space that committed data may still point at is so never handed out
// before the change that stops pointing at it is committed.
void FreeDataFileSpaceAtCommit(SInt32 address, SInt32 size);
// Takes back a free the running step asked for at its commit (the change
// that stopped pointing at the space was undone): the space stays in use.
// False when the step holds no such free.
bool KeepDataFileSpaceAtCommit(SInt32 address, SInt32 size);
// Places new file bytes at a data address as a change of the running step
// (the bytes begin the space allocated for them, and the flush may fill the
// rest of its last allocation unit):
// a write-behind cache block of that kind (released by the flush once
// written), or a pending write outside the cache when the pool has no room.
void WriteDataBehind(SInt32 address, const void* data, SInt32 count, SInt16 kind);
// The same for bytes given in two pieces, `head` then `rest` (either may be
// empty), joined in the block without a copy of their own first.
void WriteDataBehind(SInt32 address, const void* head, SInt32 headCount, const void* rest,
                     SInt32 restCount, SInt16 kind);
// True when some process has uncommitted ranges in block h.
bool CacheBlockInOpenStep(Handle h);

// Writes the buffered records and makes them durable with one fsync, here
// and now (after the sync running on the platform's thread, if any).
[[nodiscard]] OSErr SyncCacheJournal();
// Group commit, once per main-loop pass, never waiting for the disk: takes
// the result of the sync running on the platform's thread when it has
// ended (answering the commits waiting for it), and when records are owed
// and none runs, writes them and starts the next one, which covers every
// commit made before it. Its error is that of the sync that ended or the
// one that could not start.
[[nodiscard]] OSErr PollCacheJournalSync();
// True while a sync of the journal runs on the platform's thread.
bool CacheJournalSyncRunning();
// Called before the journal syncs, to make durable what its records depend
// on (the log: it must always hold everything the data file holds). A
// failure keeps the journal from syncing. Null removes it.
using JournalPreSyncHook = OSErr (*)();
// The log's part in the journal's syncs: engine/data/log/LogFile.cpp installs both when a log opens
// (its uncarried writes synced before the journal's sync, the whole log before a checkpoint) and
// empties them when it goes. Empty: no log, nothing to sync first.
struct CacheJournalHooks {
  JournalPreSyncHook preSync = nullptr;
  // Called before a checkpoint lets the journal forget what it holds (its
  // checkpoint record, a fresh start of the file): the log's own fsync, since
  // the log's writes the journal carried are then no longer kept anywhere
  // else. A failure keeps the journal as it is.
  JournalPreSyncHook preCheckpoint = nullptr;
};
CacheJournalHooks& JournalHooks();

// The log rides on the journal: every write to the log named here is also
// put in the journal's buffer, in order with the commits, so that the
// journal's one sync per group commit makes the log's new actions durable
// too (a recovery writes them back into the log before the commits reach
// the segments' readers), and the log itself is synced only before a
// checkpoint. So the log still holds everything the data file holds. Null
// stops carrying (the log was synced and closed). The change is durable in
// the journal when it returns, so a recovery never writes one log's bytes
// into another file that took its name.
[[nodiscard]] OSErr CarryLogInJournal(const FSRef* log);
// A write to the carried log at `position`: true when the journal took it,
// false when no journal is open or no log is carried (the log must then be
// synced itself before the journal).
bool NoteLogFileWrite(SInt64 position, const void* data, SInt32 count);
// After the log's own fsync failed: every write the journal carried since
// the journal last started afresh goes to the log again, in order, so that
// the next fsync covers them (the kernel may have dropped them). An error
// when the journal cannot give them back (it is closed or carries another
// log, or its file cannot be read).
// They go out through `write`, the log's own writer.
using LogWriter = OSErr (*)(SInt64 position, const void* data, SInt32 count);
[[nodiscard]] OSErr RewriteCarriedLogWrites(LogWriter write);
// Sets room aside in the journal for what it buffers, the running step's
// changes noted so far and `extra` bytes more, growing the file now when it
// must. A change whose commit would not fit calls it before the change is
// visible or logged, so that a full disk refuses the change (dskFulErr, the
// caller takes it back) instead of its commit: a commit that cannot be made
// durable cannot be taken back either. noErr without a journal.
[[nodiscard]] OSErr ReserveJournalRoom(SInt64 extra);
// The margin a step's own commit adds to the ranges it noted: the data
// file's structures it changed (allocation pages, table headers, the
// segment table), captured when it commits, by their changed bytes.
constexpr SInt64 kJournalStepMargin = 64 << 10;
// Makes every commit up to `sequence` durable: what a reply to a client or a
// browser calls after a change. In a process it waits while the others run,
// for the one sync on the platform's thread that covers every commit staged
// before it (starting one when none runs); elsewhere it waits for the disk
// itself. noErr only after a sync that covered the commit succeeded; the
// error of the sync that failed on it otherwise.
[[nodiscard]] OSErr WaitForDurableCommit(UInt64 sequence);
UInt64 LastCommittedSequence();
UInt64 DurableSequence();
// Durable syncs of the journal so far (for statistics and benchmarks).
SInt64 JournalSyncCount();

// The overlay of changes outside cache blocks, in commit order, for the
// checkpoint to write; and its removal once they reached the segments.
const DataFileOverlay& PendingDataFileChanges();
void DropDataFileChangesUpTo(UInt64 sequence);
// The flush wrote a copy of block h taken at change count `changeCount`, with
// every commit up to `upTo`: the block becomes clean (a write-behind block
// is released) unless it changed meanwhile.
void NoteCacheBlockWritten(Handle h, UInt32 changeCount, UInt64 upTo);
// The oldest commit whose bytes are held in memory and not yet in the
// segments (dirty blocks, pending writes, open steps' released blocks); a
// checkpoint record may not claim more. UINT64_MAX when there is none.
UInt64 OldestUnwrittenCommit();
// Forgets everything the cache owes the data file without writing it (its
// dirty blocks become clean and unplaced, write-behind blocks go): what the
// data file's close does after its checkpoint, so nothing of one file ever
// reaches the next. The journal file is closed, not removed.
void DiscardDataFileCache();
// Installs the cache's hooks on the data file layer and the pool (done by
// the first journal or step call; idempotent).
void AttachCacheToDataFile();

// Before a checkpoint that wrote the segments puts the data file's state
// word back: the data file's generation becomes the one after the journal's
// (written in place; the state word's flush makes it durable), and the
// checkpoint record or head that follows names it. Nothing without a
// journal, or when an earlier checkpoint already moved it there.
[[nodiscard]] OSErr AdvanceDataFileGeneration();
// The generation the journal's durable head or last checkpoint names.
UInt32 JournalGeneration();

// Appends a checkpoint record for `sequence` and, when nothing was committed
// after it and `truncate` is set, cuts the journal back to its head and that
// record. Durable when it returns.
[[nodiscard]] OSErr WriteJournalCheckpoint(UInt64 sequence, bool truncate);
// Size of the journal file as written so far (head included).
SInt64 JournalFileSize();
