// Recovery at opening: before the data file's header is read, the journal a
// crash left beside it is replayed. Committed records are applied in order
// (plain byte writes, so a replay cut short is simply run again), the
// segments are made durable, a state word of 5, 6 or 7 (a cache write that
// was cut) is reset to 0 since the journal holds everything that write was
// doing, and the journal is emptied. A torn record at the journal's end fails
// its CRC and is dropped with everything after it: it was never
// acknowledged, since acknowledgement waits for the fsync after the record.
//
// Without a usable journal nothing is touched, and a state word of 5 to 7 is
// left for the opening to refuse as before.
#pragma once

#include "platform/Files.h"
#include "platform/MacTypes.h"

struct JournalRecoveryReport {
  bool journalFound = false;
  bool usable = false;  // its head was intact
  SInt32 commitsReplayed = 0;
  SInt32 rangesReplayed = 0;
  bool tornTail = false;    // a damaged or partial record ended the replay
  bool stateReset = false;  // a state word of 5 to 7 went back to 0
};

// Replays the journal of the data file whose segment 1 is dataFile. noErr
// when there is nothing to do or the replay succeeded; a file error when a
// segment could not be written (the journal then stays for the next try).
[[nodiscard]] OSErr RecoverDataFileJournal(const FSRef& dataFile,
                                           JournalRecoveryReport* report = nullptr);

// Whether the journal beside dataFile holds committed changes that a
// recovery would bring into the segments (true), without writing anything:
// what a read-only opening asks before it reads the segments. A journal
// that is missing, unusable or holds nothing after its last checkpoint
// answers false; a journal that cannot be read answers its error.
[[nodiscard]] OSErr DataFileJournalHoldsChanges(const FSRef& dataFile, bool* holds);
