// Recovery at opening: before the data file's header is read, the journal a
// crash left beside it is replayed. Committed records are applied in order
// (plain byte writes, so a replay cut short is simply run again), the
// segments are made durable, a state word of 5, 6 or 7 (a cache write that
// was cut) is reset to 0 since the journal holds everything that write was
// doing, and the journal is emptied. A torn record at the journal's end fails
// its CRC and is dropped with everything after it: it was never
// acknowledged, since acknowledgement waits for the fsync after the record.
//
// Writes to the log that the journal carried for it (CarryLogInJournal) go
// back into the log, which is synced, before the journal is emptied.
//
// Without a usable journal nothing is touched, and a state word of 5 to 7 is
// left for the opening to refuse as before. A journal that owes nothing (a
// clean close left it) is not touched either: the journal opened next starts
// it afresh.
//
// The recovery comes in two halves so that an opening can check the data
// file, and refuse it, before anything is written: ReadDataFileJournal reads
// the journal and works out every write the replay would make, writing
// nothing; the opening reads the segments through those writes
// (SetPendingDataFileWrites); ReplayDataFileJournal makes them once the file
// passed every check.
//
// The journal is replayed only into the data file it belongs to (the
// identity in its head equals the one in the data file's header), with its
// segments found from that file's place. A journal of the first layout,
// written by an earlier version of this program, names its files by full
// path: it is replayed when it names the data file being opened as its
// segment 1 (its crash is then recovered as that version would have), and
// refused otherwise. A journal of another data file that holds nothing to
// replay (its file was closed cleanly, then replaced) is left alone and
// does not stop the opening.
//
// The journal is replayed only into the state of the file it was written
// against, too: its head and checkpoint records name the data file's
// generation (segment 1's table entry), which every checkpoint that writes
// the segments moves on by one before the journal names it. A data file at
// that generation, or at the next (a crash between the two writes), holds
// every commit the journal's checkpoint covers; any other is an older or
// other copy of the file (a backup put back over it), into which the
// commits would write half a history. Such a journal that owes commits is
// refused, nothing written, unless the operator's answer sets it aside
// under a name that says so. A journal or data file made before the
// generation existed names none and is replayed as before. A replay, once
// it passed the check, first clears the generation in the journal's head:
// a crash in the middle leaves a file whose generation its own commits may
// have changed, and the next opening replays it again without asking.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "engine/data/DataFile.h"
#include "platform/Files.h"
#include "platform/MacTypes.h"

struct JournalRecoveryReport {
  bool journalFound = false;
  bool usable = false;  // its head was intact
  SInt32 commitsReplayed = 0;
  SInt32 rangesReplayed = 0;
  bool tornTail = false;           // a damaged or partial record ended the replay
  bool stateReset = false;         // a state word of 5 to 7 went back to 0
  bool refused = false;            // owed changes to another data file: left untouched
  bool logWritesReplayed = false;  // writes to the log the journal carried went back into it
  // Written against another generation of the data file (below).
  bool otherGeneration = false;
  UInt32 journalGeneration = 0;  // 0: the journal names none
  UInt32 dataGeneration = 0;     // as the data file holds it on disk
  bool setAside = false;         // the operator's answer set it aside
};

// The suffix added to the name of a journal set aside: "Base.Q7W" becomes
// "Base.Q7W.set-aside" (then "-2", "-3", ... when that name is taken).
inline constexpr const char* kSetAsideJournalSuffix = ".set-aside";

// Asked, before anything is written, when the journal beside dataFile owes
// commits written against another generation of it: true sets the journal
// aside and the opening goes on without its changes; false refuses the
// opening with both files as they were. Null (the default) refuses.
using UnmatchedJournalAnswer = bool (*)(const FSRef& dataFile, const FSRef& journal);
UnmatchedJournalAnswer& UnmatchedJournalQuestion();

// What the journal beside a data file would write, read without writing
// anything. The writes point into the journal's bytes, which the plan owns
// (it is not copied).
struct JournalReplayPlan {
  JournalReplayPlan() = default;
  JournalReplayPlan(const JournalReplayPlan&) = delete;
  JournalReplayPlan& operator=(const JournalReplayPlan&) = delete;

  JournalRecoveryReport report;  // what the replay will do
  // The writes into the segments' files, in replay order (the state word's
  // reset last).
  std::vector<PendingDataFileWrite> writes;
  // Whether the replay writes anything (segments or log) and then empties
  // the journal; false leaves every file as it is.
  bool replays = false;
  // The journal is renamed aside (the operator's answer) instead.
  bool setAside = false;
  // The generation in the journal's head, cleared before the replay writes.
  UInt32 headGeneration = 0;

  FSRef dataFile;
  FSRef journal;
  std::vector<UInt8> bytes;                           // the journal's
  std::vector<std::pair<SInt64, SInt64>> logRecords;  // log records: start, payload length
};

// Reads the journal of the data file whose segment 1 is dataFile into *plan,
// writing nothing. noErr when there is nothing to do or the plan is ready
// (a plan that sets the journal aside included); kErrJournalOfOtherFile
// when the journal beside it belongs to another data file, or owes commits
// to another generation of it and is not set aside; a file error when a
// segment it names cannot be found or read.
[[nodiscard]] OSErr ReadDataFileJournal(const FSRef& dataFile, JournalReplayPlan* plan);

// Makes the plan's writes, syncs the segments, writes back the log's
// writes (*logWritesReplayed tells whether there were any), then empties the
// journal; nothing at all when the plan replays nothing. A plan that sets
// the journal aside renames it (kSetAsideJournalSuffix) and makes the name
// durable instead. ownFork answers the
// caller's fork of a file it already holds open for writing (0 when it holds
// none), which is written through instead of opening the file again. On a
// file error the journal stays for the next try.
[[nodiscard]] OSErr ReplayDataFileJournal(const JournalReplayPlan& plan,
                                          const std::function<SInt16(const FSRef&)>& ownFork = {},
                                          bool* logWritesReplayed = nullptr);

// Replays the journal of the data file whose segment 1 is dataFile. noErr
// when there is nothing to do or the replay succeeded; kErrJournalOfOtherFile
// when the journal beside it belongs to another data file (nothing is
// written, neither file changes); a file error when a segment could not be
// written (the journal then stays for the next try).
[[nodiscard]] OSErr RecoverDataFileJournal(const FSRef& dataFile,
                                           JournalRecoveryReport* report = nullptr);

// Whether the journal beside dataFile holds committed changes that a
// recovery would bring into the segments (true), without writing anything:
// what a read-only opening asks before it reads the segments. A journal
// that is missing, unusable or holds nothing after its last checkpoint
// answers false; a journal that cannot be read answers its error.
[[nodiscard]] OSErr DataFileJournalHoldsChanges(const FSRef& dataFile, bool* holds);

// The plan an opening reads the data file through while it checks it,
// writing nothing (from the journal's read to its replay), so that its
// other checks (the log's) see the same writes without reading the journal
// again; null outside such a check.
const JournalReplayPlan* JournalPlanBeingChecked();
void SetJournalPlanBeingChecked(const JournalReplayPlan* plan);

// The bytes [offset, offset + count) of log as the plan's replay will leave
// them: the writes the journal carried for that log laid over *bytes (which
// hold what the file holds now). False when the plan writes nothing there.
// *extent, when asked, gets where the furthest of those writes ends (0:
// none), below which the replay leaves the file no shorter.
bool OverlayCarriedLogWrites(const JournalReplayPlan& plan, const FSRef& log, SInt64 offset,
                             UInt8* bytes, SInt32 count, SInt64* extent = nullptr);
