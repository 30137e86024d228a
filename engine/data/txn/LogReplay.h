// Replaying a log into the data file: one action at a time
// (ReplayLoggedRecordOperation), with per-process stacks that hold a
// transaction's actions until its validation (then applied with the final
// numbers its validation logged, in the validation's own order) or its
// cancellation (then dropped); and log integration, which replays what the
// data file lacks.
//
// Replay is idempotent at the record level: a record action writes the
// image at its number whether or not a record is there, and a deletion of a
// record already gone does nothing. So integrating from the data file's
// position after a crash between the log write and the journal commit gives
// the same records as the run that crashed.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/data/log/LogFileReader.h"
#include "engine/data/log/LogFormat.h"
#include "engine/data/txn/LogFileHandle.h"
#include "platform/Files.h"
#include "platform/MacTypes.h"

// The replay stacks (one per process with an open transaction).
class LogReplayStacks {
 public:
  // Forgets every open transaction (before an integration).
  void Reset() { open_.clear(); }
  // A structure description was passed: nothing is held across it.
  void NoteStructurePassed() { open_.clear(); }
  // Replays one action (its payload as read). Errors of the record layer.
  [[nodiscard]] OSErr Replay(const LogActionHeader& header, const UInt8* payload, SInt32 length);
  // Appends a cancellation to the open log for every transaction still
  // open, and forgets them.
  [[nodiscard]] OSErr AppendCancellations();
  std::vector<SInt16> OpenProcesses() const;

 private:
  struct Held {
    LogActionHeader header;
    std::vector<UInt8> payload;
  };
  [[nodiscard]] OSErr ApplyValidation(SInt16 process, const UInt8* payload, SInt32 length);
  std::map<SInt16, std::vector<Held>> open_;
};
using VLogStackManager = LogReplayStacks;

// The program's stacks, which ReplayLoggedRecordOperation uses.
LogReplayStacks& CurrentLogReplayStacks();
[[nodiscard]] OSErr ReplayLoggedRecordOperation(const LogActionHeader& header, const UInt8* payload,
                                                SInt32 length);
// Replays the actions of mark's process in the log open in handle, from its
// start to end (through ReplayLoggedRecordOperation); stops at the first
// failure and answers it.
[[nodiscard]] OSErr ReplayTransaction(LogFileHandle& handle, const OpenTransactionMark& mark,
                                      UInt64 end);

struct LogIntegrationReport {
  UInt64 firstPosition = 0;  // what the data file held
  UInt64 lastPosition = 0;   // where the replay ended
  SInt32 actionsReplayed = 0;
  SInt32 cancellationsAppended = 0;
  SInt16 parseStatus = 0;
};

// Replays log into the open data file, from the data file's last integrated
// position to endPosition (0: the log's end); transactions open at the
// first position are replayed from their start. Nothing is logged while it
// runs; transactions still open at the end get a cancellation appended. The
// data file's log fields move to the position reached, in the step that
// commits the replayed records. asked: the user confirmed, so a reader
// failure is the result (else the open's status is ignored when it found
// the file). 0, a reader status, kErrLogOfOtherDataFile for a log that
// names another data file (nothing replayed), or the record layer's error.
[[nodiscard]] OSErr IntegrateLogFile(const FSRef& log, UInt64 endPosition = 0, bool asked = false,
                                     LogIntegrationReport* report = nullptr);
// True when log holds actions beyond the data file's current action number.
bool LogHoldsActionsDataFileLacks(const FSRef& log);

// What an integration from action `from` on would meet in a log, read
// without replaying or writing anything.
struct LogActionsCheck {
  UInt64 readableEnd = 0;  // the last action that can be read whole
  // Where the last action read whole starts (any kind; 0 when none), and
  // whether nothing was ever written where the walk stopped after it (the
  // room beyond a log's actions, or its end). Past the readable end the
  // walk read every action the file holds.
  SInt64 lastActionAt = 0;
  bool nothingAfter = false;
  UInt64 misfitAction = 0;  // the first that does not fit the structure (0: none)
  std::string misfit;       // why, in words that follow "action N does not fit: "
};
// Reads the actions of log after `from` up to its header's end action (and
// those of the transactions open at `from`, from their start, which the
// replay applies too): how far they can be read and, with againstStructure,
// the first record action whose table the open structure lacks or whose
// image is not a record of that table (RecordImageMisfit). patch: the log
// as writes not yet in it leave it. 0, or the reader's status when the file
// cannot be opened.
[[nodiscard]] SInt16 CheckLogActions(const FSRef& log, UInt64 from, bool againstStructure,
                                     LogActionsCheck* check, const LogReadPatch* patch = nullptr);
