// The log at the opening of a database. The data file names its log
// (LogFileLocation.h); when that log holds actions the data file lacks (a
// crash after the log was synced and before the journal's commit, or a data
// file brought back from a backup), they are integrated before anyone works
// on the records: replayed in order, transactions whole or not at all. Then
// the log is opened again for appending. A database that names no log but
// keeps a pending name gets its new log now.
//
// Whether to integrate is asked of the one Responder, as a dialog would:
// integrate (the default, which loses nothing), start a new log instead
// (the lacking actions are given up: the old log is deleted), or cancel,
// which leaves the log as it is and refuses the opening (the data file is
// behind its log, and nothing may be appended behind actions it lacks).
// Headless, the policy integrates.
//
// The opening completes with its log or not at all: a log that cannot be
// integrated to its end, opened for appending or made is the opening's
// error, and the database is not served. A log the data file names that is
// missing is not silently replaced: whether to start a new one in its place
// is asked (the default gives up what the missing log held, so the daemon
// cancels, and the opening is refused).
#pragma once

#include <string>

#include "engine/data/txn/LogReplay.h"
#include "platform/Files.h"
#include "platform/MacTypes.h"
#include "platform/Responder.h"

// The dialog's items.
enum : SInt32 {
  kLogIntegrationIntegrate = 1,
  kLogIntegrationNewLog = 2,
  kLogIntegrationCancel = 3,
};

// What the opening found of the actions a log holds beyond the data file,
// before it writes anything (CheckLogBeforeOpening).
struct LogIntegrationJudgement {
  // The log begins after the data file's last integrated action: the
  // actions dataFileIntegrated + 1 .. logFirstAction are in neither.
  bool gap = false;
  UInt64 logFirstAction = 0;  // the number before the log's first action
  UInt64 dataFileIntegrated = 0;
  // Its last action that can be read; before the header's end action, the
  // log's header is damaged, or a crash kept the last batch of actions from
  // the file (tornTail).
  UInt64 readableEnd = 0;
  // The header names actions a power cut kept from the file after it wrote
  // the header: never durable (the journal would carry them), so the log is
  // cut after readableEnd before the opening appends to it.
  bool tornTail = false;
  // Its first action that does not fit the structure (0: none), and why.
  UInt64 misfitAction = 0;
  std::string misfit;
  // The data file, made before identities, takes the one the log names.
  bool identityTaken = false;
};

struct LogOpeningReport {
  bool named = false;    // the data file names a log
  bool missing = false;  // that log is not there
  bool lacking = false;  // the log held actions the data file lacked
  SInt32 choice = 0;     // the dialog's answer when it was asked
  bool opened = false;   // a log is open for appending afterwards
  LogIntegrationReport integration;
  // A log that is not the data file's current one (LogBelongsToDataFile):
  bool foreign = false;  // it names another data file
  bool behind = false;   // it ends before the data file's current action
  UInt64 logMark = 0;    // the identity the log names (0: none)
  UInt64 dataFileIdentity = 0;
  UInt64 logEndAction = 0;
  UInt64 dataFileAction = 0;  // the data file's current action number
  // An older log kept under this name, a new log started in its place.
  std::string keptAs;
  LogIntegrationJudgement judged;
};

// The open structure's tables and fields as a log structure description
// (kind 7), written at the start of every new log (the start-up installs it
// with LogHooks().writeStructure).
[[nodiscard]] OSErr WriteOpenStructureToLog();

// The missing-log question's items.
enum : SInt32 {
  kMissingLogNewLog = 1,
  kMissingLogCancel = 2,
};
// The question: accepted gives up what the missing log held, so nobody's
// default takes it (destroysData).
platform::Question MissingLogQuestion(const FSRef& log);

// A log is the data file's only when it lacks none of the file's actions
// and names no other data file (LogBelongsToDataFile). One that names
// another data file is refused (kErrLogOfOtherDataFile): integrating it
// would put another database's records in this one. One that ends before
// the data file's current action (an older copy of the log put back) is
// refused too (kErrLogBehindDataFile): appending to it would leave a gap
// that a restore from it would lose. Only when the question below is
// accepted is the older log kept as it is, under a name that says so
// ("Base.Q7L" -> "Base.older.Q7L"), and a new log started in its place.

// The older-log question's items.
enum : SInt32 {
  kOlderLogNewLog = 1,
  kOlderLogCancel = 2,
};
// The question: accepted gives up the log as the data file's record of its
// actions, so nobody's default takes it (destroysData).
platform::Question OlderLogQuestion(const FSRef& log, UInt64 logEnd, UInt64 dataFileAction);

// A log that begins after the data file's last integrated action lacks the
// actions between, which the data file lacks too: integrated as it is, they
// would be lost without a word. It is refused (kErrLogGap) unless the
// question below is accepted; then its actions are integrated and the
// missing ones named in the log. One that begins before skips the actions
// the data file holds.
//
// Whatever is integrated is decided before anything is written: every
// action from the data file's position to the header's end must be there
// (a log whose header names actions it does not hold is refused as
// damaged, kLogStatusBadData; unless the header's own last action, word 8,
// lies past those read: a batch a power cut kept from the file after its
// header was written, never durable, which the opening cuts away before it
// appends), and when no identity proves the log is the
// data file's (it names none, or the data file has none), each record
// action must fit the structure (CheckLogActions): the first that does not
// refuses the log as another data file's (kErrLogOfOtherDataFile). A data
// file made before identities whose log names one takes that identity once
// the log passed, so that its journal and log name the same file.

// The gap question's items.
enum : SInt32 {
  kLogGapIntegrate = 1,
  kLogGapCancel = 2,
};
// The question: accepted gives up actions no file holds, so nobody's default
// takes it (destroysData).
platform::Question LogGapQuestion(const FSRef& log, UInt64 dataFileAction, UInt64 logFirst,
                                  UInt64 logEnd);

// The questions of a log's opening and the backup module's part in an integration.
// app/OpeningAnswers.cpp installs the three confirmations (the settings' answers),
// app/BackupRestoreServices.cpp the integration members. Empty: the Responder is asked each
// question as it stands, and an integration does nothing more than replay.
struct LogOpeningHooks {
  // Answers OlderLogQuestion: true starts a new log beside the older one.
  // Null: the Responder is asked the question as it stands.
  bool (*confirmNewLogBesideOlder)(const FSRef& log, UInt64 logEnd,
                                   UInt64 dataFileAction) = nullptr;
  // Answers LogGapQuestion: true integrates the log without the actions it
  // lacks. Null: the Responder is asked the question as it stands.
  bool (*confirmIntegrationAcrossGap)(const FSRef& log, UInt64 dataFileAction, UInt64 logFirst,
                                      UInt64 logEnd) = nullptr;
  // Answers MissingLogQuestion: true starts a new log in the missing one's
  // place. Null: the Responder is asked the question as it stands.
  bool (*confirmNewLogForMissing)(const FSRef& log) = nullptr;

  // What the backup module adds to an integration at opening (installed by
  // the start-up; null: the question is asked and nothing else is done).
  // Before the question: true integrates without asking, up to *last (0: the
  // log's end), as the backup settings or a rollback ask.
  bool (*integrateWithoutAsking)(UInt64* last) = nullptr;
  // Around the replay: before it, and after it with its result and whether
  // it ran without asking.
  void (*integrationStarting)() = nullptr;
  void (*integrationEnded)(OSErr result, bool automatic, const FSRef& log) = nullptr;
  // A new log was started in place of the integration.
  void (*newLogInsteadOfIntegration)() = nullptr;
  // The integration question as the backup module's dialog asks it: one of
  // kLogIntegrationIntegrate, kLogIntegrationNewLog, kLogIntegrationCancel.
  // Null: the Responder is asked the question below as it stands.
  SInt32 (*askIntegration)(const FSRef& log) = nullptr;
};
LogOpeningHooks& LogOpeningAnswers();

// Runs before the opening writes anything to the data file: the log the
// data file names must be there (or a new one accepted in its place, see
// above), open for writing, the data file's (above), and what it holds
// beyond the data file fit to be integrated (above), judged as the
// journal's replay will leave it. noErr, fnfErr for a missing log whose
// replacement was refused, kErrLogOfOtherDataFile, kErrLogBehindDataFile,
// kErrLogGap, kLogStatusBadData (report says the identities, numbers and
// the action that did not fit), or the error of the write probe (read-only,
// locked, in use). Nothing is written.
[[nodiscard]] OSErr CheckLogBeforeOpening(LogOpeningReport* report = nullptr);

// Runs after the data file and the record layer opened. noErr, or the
// error that refuses the opening: the integration's (report->integration
// says where it stopped; what it replayed stays, whole transactions, and
// the log keeps the rest for the next opening), the log's, a cancelled
// question's (userCanceledErr), fnfErr for a missing log not replaced, or
// the refusals of CheckLogBeforeOpening; report->keptAs names an older log
// kept when a new one was started in its place.
[[nodiscard]] OSErr OpenLogAtOpening(LogOpeningReport* report = nullptr);
