// The engine's own result codes. Callers compare against these numbers (they
// travel on the wire and into the language's error handling), so each keeps
// its value; the names say what the engine found.
#pragma once

#include "platform/MacTypes.h"

enum : OSErr {
  kErrTableOutOfRange = -9972,
  kErrFieldOutOfRange = -9971,
  kErrFieldTypeMismatch = -9966,
  kErrRecordLocked = -9985,
  kErrRecordLockedOther = -9986,
  kErrLockedSaveFromValues = -9967,
  kErrAccessRefused = -9991,
  kErrWritesHeldByBackup = -9976,
  kErrNoNamedSelection = -9977,
  kErrNoCurrentRecord = -9982,
  kErrNoSuchRecord = -9963,
  kErrPositionOutsideSelection = -9954,
  kErrTriggerChangedRecords = -9938,
  // A long operation stopped because it was asked to (the user's stop, seen
  // through the progress hook); it left its result unchanged.
  kErrOperationStopped = -10530,
  // The database is bound to a password plug-in that is missing or reports
  // another identifier.
  kErrPasswordPluginRefused = -9936,
  kErrIndexPageOutOfRange = -9997,
  kErrDamagedRecordAddress = -10500,
  kErrDamagedIndex = -10501,
  kErrDamagedRecord = -10502,
  kErrRecordNumberOutOfRange = -10503,
  kErrDamagedIndexPage = -10504,
  kErrRecordDeleted = -10011,
  kErrFieldWithoutIndex = -9951,
  kErrNoUsableIndex = -9970,
  kErrDuplicateKey = -9998,  // a second equal key in a unique index
  // The journal beside a data file was written for another data file: it is
  // neither replayed nor changed, and the opening stops.
  kErrJournalOfOtherFile = -10520,
  // The log a data file names belongs to another data file (its header
  // names another identity): it is neither integrated nor appended to.
  kErrLogOfOtherDataFile = -10526,
  // The log a data file names ends before the file's current action: it
  // lacks actions the file holds (an older copy) and is not appended to.
  kErrLogBehindDataFile = -10527,
  // The log a data file names begins after the file's last integrated
  // action: the actions between are in neither, and it is not integrated
  // unless the operator accepts going on without them.
  kErrLogGap = -10528,
  // Users and groups.
  kErrNoSuchUser = -9979,  // a user number that names no record
  // A users-and-groups stream whose counts or records do not hold together.
  kErrDamagedUsersStream = -10521,
  // A new or renamed user would share its name with another live user.
  kErrUserNameTaken = -10522,
  // Building a structure from outside: no such table, or 255 tables already.
  kErrNoSuchStructureTable = 4001,
  // The subtable field given is no subtable field of that table.
  kErrNotASubtableField = 4002,
  // No such field, too many fields, or a field type that cannot be related.
  kErrFieldRefusedByStructure = 4003,
};

// Record numbers: a table holds at most 4,096 pages of 4,096 numbers.
constexpr SInt32 kMaxRecordNumbers = 4096 * 4096;
// Ends the deleted-record chain; also the selection position "before the first record".
constexpr SInt32 kNoMoreRecords = 17000000;
// Record k created inside the running transaction is numbered from here.
constexpr SInt32 kFirstTransactionRecord = 18000000;

// The engine's error flag and code of the running process (kept with its
// other per-process globals, so the process switch carries them): cleared at
// the start of record operations and before every client request, raised on
// failure.
void ClearEngineError();
// Raises the flag and keeps err as the last engine error; returns err.
OSErr RaiseEngineError(OSErr err);
bool EngineErrorFlag();
[[nodiscard]] OSErr EngineErrorCode();
