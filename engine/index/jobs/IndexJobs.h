// Index jobs: building and deleting indexes in the background. Jobs wait in
// one program-wide queue and run in the background index process (kind -5)
// or in a caller that runs them itself; an equal job queued or running is
// never queued twice.
//
// A build takes the index's in-use mark for its whole run: it adds the
// index header (marked under construction), sets the data file's state word
// to 3 with the index number, reads every record of the table yielding as it
// goes, sorts the (key, record) pairs (IndexEntrySorter), fills the tree
// bottom-up at the job's fill percentage, and only then attaches the index
// to its field and clears the state word. Saves that change a record of the
// table meanwhile wait on the mark and then add their change. An
// interruption (a crash, the end of the program) leaves state 3 and a header
// under construction: the next opening deletes it and queues the build again.
#pragma once

#include <array>
#include <vector>

#include "platform/MacTypes.h"

class TableStructure;

constexpr SInt32 kIndexJobPathSize = 40;
// The most field numbers a 40-byte path holds after its table number.
constexpr SInt32 kMaxIndexJobPathFields = (kIndexJobPathSize - 4) / 2;
// Process kind of the background index process.
constexpr SInt16 kBackgroundIndexProcessKind = -5;

enum IndexJobKind : UInt8 {
  kIndexJobBuild = 1,
  kIndexJobDelete = 2,
};

// One job. Its 40-byte path: kind byte, option byte, int16 table, then the
// field path as int16 numbers (subtable fields walked, then the field).
struct IndexJob {
  UInt8 kind = kIndexJobBuild;
  UInt8 option = 0;
  SInt16 table = 0;
  std::vector<SInt16> path;
  SInt16 fill = 50;
  bool unique = false;
  SInt32 index = 0;  // a deletion's index; a running build's once made

  std::array<UInt8, kIndexJobPathSize> PathBytes() const;
  static IndexJob FromPathBytes(const UInt8* bytes);
  // The same work: kind, table and path (and index for a deletion).
  bool SameWork(const IndexJob& other) const;
};

// Queues the build of the index of the field reached by `path` in `table`,
// filled to `fill` percent (outside 1-100: 50), unique when asked. Nothing
// happens when an equal build is queued or running.
void QueueIndexBuild(SInt16 table, const std::vector<SInt16>& path, UInt8 option, SInt16 fill,
                     bool unique);
// The form of the structure's callers: the field of a table structure.
void QueueFieldIndexBuild(const TableStructure& structure, SInt16 field, SInt16 fill, bool unique);
// Queues the deletion of index `index` (-1 does nothing); a running build of
// it stops and leaves nothing behind.
void QueueIndexDeletion(SInt32 index);
// Stops the running build of that path and drops queued builds of it.
void CancelIndexBuild(const UInt8 path[kIndexJobPathSize]);
void CancelFieldIndexBuild(const TableStructure& structure, SInt16 field);
// Jobs waiting (the running one not counted).
SInt32 QueuedIndexJobCount();
// The queued jobs, in order (for tests and the server's status).
std::vector<IndexJob> QueuedIndexJobs();
// The running job's path, or null.
const IndexJob* RunningIndexJob();

// The background index process: its number (0 when none runs; the process
// sets and clears it itself) and the flag a process sets while it waits on
// indexing.
SInt16& BackgroundIndexProcessNumber();
UInt8& BackgroundIndexWaitFlag();

// What the index jobs ask of the layers above: app/ServerStartup.cpp,
// app/ServerSession.cpp and app/ClientReplyServices.cpp install it. Empty: no
// background process starts, no notice is sent, no progress is shown, and a
// build never hears of an end.
struct IndexJobServices {
  // Starts the background index process when jobs are queued and none runs
  // (installed by the shell; by default nothing, and jobs wait for a caller
  // of RunIndexJobs).
  void (*startBackgroundProcess)() = nullptr;
  // A table's structure changed (an index attached to or detached from a
  // field): the kind-1 notice for its 'FIQ7'.
  void (*structureChanged)(SInt16 table) = nullptr;
  // Progress of a build: records read of the table's slots.
  void (*progress)(SInt32 done, SInt32 total) = nullptr;
  // Bytes a build sorts in memory before it spills runs to a file.
  SInt64 sortBudget = SInt64(64) << 20;
  // True when the running process has been asked to end (the quit): a
  // running build stops and is undone, and queued jobs wait (the next
  // opening queues what is still missing). Null: never.
  bool (*endRequested)() = nullptr;
};
IndexJobServices& IndexJobHooks();

// Parks the running process until the queue is empty and no job runs: it
// asks for an indexer while none runs (the starter only asks; in the server
// the housekeeper starts it on its next turn), resumes the one that does, and
// yields. It gives up at once when nothing can ever start an indexer (the
// queue would never empty), and when its process is asked to end.
void WaitForIndexQueue();

// Runs queued jobs in the calling process until the queue is empty; the
// first error is returned (the failed job is dropped, the others run).
[[nodiscard]] OSErr RunIndexJobs();
// The body of the background index process: runs the queue, then returns,
// and with its return the process and its context end. It holds
// BackgroundIndexProcessNumber while it runs; it returns at once when
// another indexer holds it.
void BackgroundIndexProcess();
// Connects re-indexing at opening (queue builds, queue deletions) to these jobs.
void InstallIndexJobServices();
// Forgets the queue (the database closes).
void ClearIndexJobs();

// Builds the index of a field now, in the calling process; *index gets its
// number. -9951 for a field that cannot carry an index.
[[nodiscard]] OSErr BuildFieldIndex(SInt16 table, const std::vector<SInt16>& path, SInt16 fill,
                                    bool unique, SInt32* index);
// The damage check of the field's index: 1 sound, 0 damaged or none.
UInt8 CheckFieldIndex(SInt16 table, SInt16 field);
// Deletes and builds again the index of a field; -9951 when it has none.
[[nodiscard]] OSErr RebuildFieldIndex(SInt16 table, SInt16 field);

// Tests: the next build stops after reading `records` records as if the
// program ended there (state word 3 and the header stay); 0 turns it off.
void InterruptIndexBuildsAfter(SInt32 records);
