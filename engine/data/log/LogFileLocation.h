// Where the database's log file is: the data file names it in its companion
// resource file (DataResources.h), so the opening finds the same log the last
// run wrote, and a log name chosen for later waits there until the log is
// made.
//
//   'LOGF' 1  the log in use: its colon path, Mac Roman text without a length
//             byte (a path may be longer than 255 bytes). A bare name means
//             a file in the data file's folder.
//   'LOGF' 2  the pending name: the log to create at the next opening.
//
// No 'LOGF' 1 means the database uses no log.
#pragma once

#include <string>

#include "platform/Files.h"
#include "platform/MacTypes.h"

constexpr ResType kLogFileNameType = 'LOGF';
enum : SInt16 { kLogFileInUseId = 1, kPendingLogFileId = 2 };

// Records file as the open data file's log ('LOGF' 1). A file in the data
// file's folder is recorded by its name alone, so the pair can be moved
// together. LastFileError and the result: noErr or the resource error.
[[nodiscard]] OSErr RecordLogFileInDataFile(const FSRef& file);
// The database uses no log from now on ('LOGF' 1 removed).
[[nodiscard]] OSErr ForgetLogFileInDataFile();
// The log the open data file names; false when it names none. The log
// layer's locator (LogHooks().locate) at start-up.
bool LogFileNamedByDataFile(FSRef* file);
// The log's name as the open data file records it ('LOGF' 1, Mac Roman): a
// bare name for a log in the data file's folder, else its colon path; ""
// when it names none.
std::string LogFileNameInDataFile();

// The name (or colon path) of the log to create, kept in 'LOGF' 2; an empty
// name removes it. GetPendingLogFileName answers "" when none is kept.
[[nodiscard]] OSErr SetPendingLogFileName(const std::string& name);
std::string GetPendingLogFileName();

// The log name a data file that is not open records ('LOGF' 1), as
// LogFileNameInDataFile gives it; "" when it names none or its companion
// cannot be read.
std::string LogFileNameRecordedFor(const FSRef& dataFile);
// Makes the log a data file that is not open names the one to create at
// its next opening: 'LOGF' 1 becomes 'LOGF' 2. For a copy whose log held
// nothing the copy lacks and is not there (a restored backup without its
// log archive). Nothing when it names no log.
[[nodiscard]] OSErr StartRecordedLogAnewAtOpening(const FSRef& dataFile);

// The reference a log name stands for: a colon path as it stands, a bare
// name in the data file's folder. bdNamErr for an empty or bad name, fnfErr
// without an open data file for a bare name.
[[nodiscard]] OSErr ResolveLogFileName(const std::string& name, FSRef* file);
