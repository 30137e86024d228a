// The cache flush (a checkpoint) and the process that runs it.
//
// FlushCache makes the journal durable, notes the dirty blocks with their
// change counts, sets state word 5, writes the blocks in address order
// (runs of close blocks or one by one, by the cache flush option) through
// one reused buffer, fsyncs every segment, puts the state word back, and
// ends with a checkpoint record that lets the journal start again. Other
// processes go on while the flush yields between runs: a block is copied
// into the buffer just before its run is written, and one that meanwhile
// took changes not yet durable (or of an open step) waits for the next
// flush. A block is marked clean only when its bytes reached the disk and it
// did not change meanwhile; a failed write is reported and leaves the
// journal and the dirty blocks as they were.
//
// The flush process (kind -4, priority 1) runs CacheFlushProcess: it flushes
// when asked or when the last flush is older than the interval, applies the
// backup start rule in each pass and sleeps 600 ticks between passes. It
// reaches the shell only through CacheFlushHooks, installed at start-up.
//
// The flush is the journal's checkpoint, so CacheJournal.cpp implements both
// headers: the journal asks for a flush and the flush writes to the journal.
#pragma once

#include <cstddef>

#include "platform/MacTypes.h"

// The tick of the last flush and the structure's flush interval in minutes.
struct CacheFlushTimingRecord {
  UInt32 lastFlushTick = 0;
  SInt32 intervalMinutes = 0;
};

// Program-wide cache settings: the purge option, the flush option (1 writes
// sorted runs of close blocks, each in one write, with the file's own bytes
// between them; 0 one block at a time) and the cache
// size (set when the cache is sized).
struct CacheSettingsState {
  UInt8 purgeOption = 1;
  UInt8 flushOption = 1;
  SInt32 size = 0;
  // The most dirty blocks a flush copies out before it makes them durable
  // and takes the next ones, so that its memory stays bounded.
  SInt32 flushRoundBlocks = 1 << 16;
};
CacheSettingsState& CacheSettings();

// The flush process's marks and the counts of what reached the data file.
struct CacheFlushState {
  CacheFlushTimingRecord timing;
  // Set while the flush process has work to do.
  UInt8 pending = 0;
  // Set when the cache holds changes that are not in the segments; read by
  // the backup start rule with the data modification stamp, which every
  // commit that changes data moves by one (compared for equality only; it
  // wraps).
  UInt8 dirty = 0;
  UInt32 dataModificationStamp = 0;
  // Ends the flush process at its next pass.
  UInt8 stop = 0;
  // While set (during the quit sequence until its phase 4), flushes wait.
  UInt8 held = 0;
  // Bytes written to the data file through the counted writes, and the mark
  // set by each of them (cleared by the flush that reads it).
  SInt64 bytesWritten = 0;
  UInt8 dataWrittenMark = 0;
  // True while a flush runs (in any process).
  bool running = false;
  // The dirty bytes the last flush left (blocks it could not write yet):
  // the next is due a share of the pool above them.
  std::size_t dirtyBytesLeft = 0;
};
CacheFlushState& FlushState();

// Ticks between passes of the flush process.
constexpr UInt32 kCacheFlushSleepTicks = 600;
// The shortest flush interval.
constexpr UInt32 kMinimumFlushIntervalTicks = 3600;

// What the cache flush needs of the scheduler and of the backup module. app/ServerStartup.cpp
// installs the scheduler's members (the flush flag, waking the flush process, its process number);
// app/BackupModuleServices.cpp the backup start rule. Empty: the flag is not told, nobody is woken,
// the flush runs under the caller's own number and no backup starts from the flush process.
struct CacheFlushHooks {
  // FlushInProgress of the scheduler.
  void (*setFlushInProgress)(UInt8 on) = nullptr;
  // Wakes the flush process (DelayProcess of its number with 0).
  void (*wakeFlushProcess)() = nullptr;
  // Makes the running process count as the flush process for the duration
  // of a flush in the caller; answers the number to restore.
  SInt16 (*exchangeFlushProcessNumber)(SInt16 number) = nullptr;
  SInt16 (*currentProcessNumber)() = nullptr;
  // The backup start rule, applied in every pass of the flush process.
  void (*backupStartRule)() = nullptr;
};
CacheFlushHooks& FlushHooks();

// The counted write's note (WriteCountedToDataFile): adds to the total and
// sets the data-written mark.
void NoteCacheDataWritten(SInt32 count);
// The running step's change was committed: the cache is dirty from now on.
void NoteDataChanged();

struct CacheFlushReport {
  SInt32 blocksWritten = 0;
  SInt32 writes = 0;             // write calls (batches count once)
  SInt32 blocksSkipped = 0;      // dirty blocks left for the next flush
  SInt32 blocksInOpenSteps = 0;  // of those, blocks with uncommitted changes
  SInt64 bytesWritten = 0;
  // Writes of blocks that begin or end inside a 4 KB page of the file
  // (the file's last page aside): each makes the kernel read the page in.
  SInt32 partialPageWrites = 0;
  // Bytes of the file read to fill what a run's blocks leave between them
  // and at its pages' edges.
  SInt64 bytesRead = 0;
  bool journalTruncated = false;
};

// Runs a checkpoint in the calling process; waits (yielding) while another
// flush runs. noErr when every block it took reached the disk.
[[nodiscard]] OSErr FlushCache(CacheFlushReport* report = nullptr);
// The same without waiting for holds or another flush (nothing when one is
// running): what the data file's close runs.
[[nodiscard]] OSErr FlushCacheNow(CacheFlushReport* report = nullptr);
// True while a flush runs (in any process).
bool CacheFlushRunning();
// 0: the flush process writes the cache now (it is woken); 1: the calling
// process flushes and returns when done.
[[nodiscard]] OSErr RequestCacheFlush(SInt16 flag);
// The flush interval in ticks: the structure's minutes x 3600, at least 3600.
UInt32 CacheFlushIntervalTicks();
// Dirty blocks may grow by this share of the pool (1 / divisor) between
// checkpoints: a checkpoint is then due, long before the pool runs short,
// so that the memory the dirty blocks and their bookkeeping take, and the
// journal, stay bounded while changes go on.
constexpr std::size_t kCheckpointDirtyShareDivisor = 4;
bool CheckpointDue();
// When a checkpoint is due: the flush process is woken; without one, the
// checkpoint runs here when `mayRunHere`. Every group commit calls it
// without (a reply never waits for a checkpoint); a caller that runs
// without a flush process calls it with, where it may yield, to do the
// flush process's part. A failed checkpoint leaves its blocks dirty for a
// later one.
void CheckpointWhenDue(bool mayRunHere);
// The quit sequence's last word on the data file: a checkpoint (holds do not
// stop it), then the segments (and the journal with them) close. The result of the checkpoint
// when it failed (the journal then stays for the next opening), else that of
// the close.
[[nodiscard]] OSErr CheckpointAndCloseDataFile();
// The body of the flush process; returns when FlushState().stop is set.
void CacheFlushProcess();
// One pass of that loop without its sleep (for the loop and for tests).
void CacheFlushPass();

namespace engine_cache {
// Puts the cache library's settings, flush state and hooks back to their
// defaults (for test fixtures).
void ResetForTests();
}  // namespace engine_cache
