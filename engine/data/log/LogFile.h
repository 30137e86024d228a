// The database's log file: every change to the records as a numbered action
// (LogFormat.h), so that a copy of the data file from a backup, or a data
// file a crash left behind, can be brought up to date by replaying it.
//
// Actions are appended in memory and go to the file together, when something
// needs them there: before the data file's log fields name them (the commit
// of a record operation or a validation), before the journal or the log
// syncs, before a reader opens the log, and when a megabyte waits. A batch
// costs three writes however many actions it holds: its bytes without the
// first tag, that tag, then the header at offset 0 (word 0 the actions in
// the file, words 2-3 the number of the last action, word 8 where the last
// action begins). The log is made durable with the journal of the data
// file: every write to the log is carried in the journal too, ahead of the
// commit of the step that needs it, so the journal's one sync per group
// commit covers both and a recovery writes the carried bytes back into the
// log (CarryLogInJournal). The log syncs itself before the journal forgets
// those bytes (a checkpoint that starts the journal over), when it closes,
// and before the journal's sync or a transaction's commit when some write
// was not carried (no journal open). So the log always holds everything the
// data file holds, and after a crash it may hold more, which log
// integration replays.
//
// One log is open at a time, for the open data file (program-wide state).
#pragma once

#include <string>
#include <vector>

#include "engine/data/log/DataFileLogFields.h"
#include "engine/data/log/LogFormat.h"
#include "platform/Files.h"
#include "platform/MacTypes.h"

// Non-zero while a log file is in use.
inline SInt16 LogFileInUse = 0;

// Creates a new, empty log at file (replacing a file of that name) for the
// open data file and opens it: its first and end action numbers are the data
// file's current action number, its log number logNumber, or the data
// file's + 1 when that is 0 (stored back in the data file).
[[nodiscard]] OSErr CreateLogFile(const FSRef& file, SInt32 logNumber = 0);
// Told to write the structure description (kind 7) at the start of every
// new log: the start-up installs the layer that knows the tables
// (LogHooks().writeStructure).
using LogStructureWriter = OSErr (*)();
// Appends a structure description (kind 7 at a log's start, 12 later): the
// action header, whose payload length word carries the description's length
// for our own reopening, then the description's bytes.
[[nodiscard]] OSErr WriteLogStructureDescription(SInt8 kind, const std::vector<UInt8>& description);

// Opens an existing log file for appending; a file that is not a log (no
// header, or an action count the file cannot hold) is refused with
// kLogStatusBadData, and a missing one is created as CreateLogFile does.
[[nodiscard]] OSErr OpenNamedLogFile(const FSRef& file);
// Names the log the data file names (OpenLogFile, LogFileSelection.h).
using LogFileLocator = bool (*)(FSRef* file);

// The calls above the log file: writing the structure's description into a new log, and finding the
// log the data file names. app/ServerStartup.cpp installs both at start-up. Empty: no structure
// description is written, and no log is named (OpenLogFile answers fnfErr).
struct LogFileHooks {
  LogStructureWriter writeStructure = nullptr;
  LogFileLocator locate = nullptr;
};
LogFileHooks& LogHooks();

// Writes the header, cuts the room, syncs and closes the log file; the data
// file keeps naming it (a quit, a freeze, an integration). Stopping the log
// for good is CloseLogFile (LogFileSelection.h). noErr when no log is open.
[[nodiscard]] OSErr ShutLogFile();
// The quit sequence's close: the same, when a log is open.
[[nodiscard]] OSErr CloseLogFileForQuit();
bool LogFileIsOpen();
// The open log's file; false when none.
bool GetLogFileRef(FSRef* file);
// The full colon path of the log in use, empty when none.
std::string GetLogFilePath();

// Writes the actions waiting in memory, then the 36-byte header held in
// memory at offset 0.
[[nodiscard]] OSErr WriteLogHeader(SInt16 option = 0);
// Writes the actions waiting in memory and the header that names them (no
// write when the file holds both already). On an error they keep waiting,
// and the file names none of them.
[[nodiscard]] OSErr WritePendingLogActions();
// The number of the last action the file itself holds (written, not only
// appended in memory).
UInt64 LogEndActionInFile();
const LogFileHeader& CurrentLogFileHeader();
// The number the next counted action will get.
UInt64 NextLogActionNumber();

// Appends one action: header (tag and date filled in here) and payload;
// counted kinds take the next action number. The action waits in memory
// (see the top of this file); only the room it needs in the file is taken
// now, so a full disk refuses the action itself. Nothing without an open log.
[[nodiscard]] OSErr WriteLogAction(LogActionHeader header, const void* payload);
// A record operation of the running process: 1 new and 3 changed with the
// record's stored image, 2 a deletion. Outside a transaction the data file's
// log fields follow into the running engine step.
[[nodiscard]] OSErr LogRecordOperation(SInt16 operation, const void* data, SInt32 size,
                                       SInt16 table, SInt32 record);
// A record operation inside a transaction: the data file's fields do not
// move, since the file holds nothing of it until the validation.
[[nodiscard]] OSErr LogTransactionRecordOperation(SInt16 operation, const void* data, SInt32 size,
                                                  SInt16 table, SInt32 record);
// A transaction action (start, validation, cancellation) of a process.
[[nodiscard]] OSErr LogTransactionAction(SInt8 kind, SInt16 process,
                                         const std::vector<UInt8>& payload);
// The 26-byte cancellation for a process whose transaction a log leaves open.
[[nodiscard]] OSErr AppendCancelAction(SInt16 process);
// Notes the number of the last action written as what the data file holds,
// in the running engine step.
[[nodiscard]] OSErr NoteLogPositionInDataFile();

// Where the log ends now: a mark a validation takes before it writes, to
// take its action back when it fails before its commit.
struct LogFileMark {
  LogFileHeader header;
  SInt64 end = 0;
  bool open = false;
};
LogFileMark MarkLogFile();
// Takes back every action appended after mark: those still waiting in
// memory just go; when the file holds some, the header returns to the mark
// and the bytes after it are zeroed (a reader stops at a zero tag), then the
// log is synced, so no integration ever replays what the data file never got.
[[nodiscard]] OSErr RewindLogFile(const LogFileMark& mark);

// Makes every action written so far durable (one fsync, none when nothing
// is new).
[[nodiscard]] OSErr SyncLogFile();
// Syncs the log only when some write since its last sync was not carried by
// the journal (none was open): what must precede a commit that depends on
// the log's actions. Carried writes become durable with the commit itself,
// by the journal's one sync.
[[nodiscard]] OSErr SyncUncarriedLogWrites();

// While suspended (log integration replays actions) nothing is logged.
void SuspendLogging(bool suspend);
bool LoggingSuspended();

// Sets the data file's log fields (DataFileLogFields.h) in the header held
// in memory and notes the change: in the running engine step when a journal
// is open, else by writing the header. Actions of the open log they name
// that wait in memory are written first (an error there changes nothing).
[[nodiscard]] OSErr SetDataFileLogFields(const DataFileLogFields& fields);
