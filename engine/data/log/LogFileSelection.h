// Choosing, starting and stopping the database's log file: what the
// language, the host selectors and the opening ask of the log beyond
// appending actions (LogFile.h). Every question that would wait for a person
// goes to the one Responder (platform/Responder.h); headless, file dialogs
// cancel and a confirmation that would stop the log is refused, the answer
// that loses nothing.
#pragma once

#include <string>

#include "platform/Files.h"
#include "platform/MacTypes.h"

// The code SelectNewLogFile leaves in LastFileError when the choice was
// cancelled.
constexpr OSErr kLogChoiceCancelled = 3;

// The two marker names: the caller already made the location, from a path
// (selector 152) or from a name in the data file's folder (selector 142), and
// passes it beside the marker.
inline constexpr char kLogLocationFromPath[] = "\x01log location from a path";
inline constexpr char kLogLocationInDataFolder[] = "\x01log location in the data folder";

// Starts a new log for the open database and records it in the data file:
// name empty = ChooseLogFileDialog; a marker = *location; otherwise the name
// (a bare name lies in the data file's folder, a colon path anywhere). A
// file that exists there must be a log, which is continued (the log in use,
// if any, closed first); otherwise a new log is created, and a log in use
// hands over to it as SwitchToNewLogFile does, kept whole under its name.
// The result also in LastFileError: noErr, 3 when the choice was cancelled,
// or the error.
[[nodiscard]] OSErr SelectNewLogFile(const std::string& name, const FSRef* location = nullptr);
// A database that keeps a log and whose data file names none (a data file
// just created) gets one: the pending name when one waits, else the data
// file's name with the extension "Q7L", beside it. The name is kept as the
// pending one before the log is made, so that a crash before the data file
// names the new log leaves it to the next opening (OpenLogAtOpening); it
// goes once the data file names the log. LastFileError and the result:
// noErr or the error.
[[nodiscard]] OSErr StartLogFileForDataFile();
// Opens the log the data file names (through the locator installed by the
// database opening, LogHooks().locate), creating it when create is set and
// it does not exist. When the data file names none: with create set, a new
// log is started for it (StartLogFileForDataFile); otherwise fnfErr.
[[nodiscard]] OSErr OpenLogFile(bool create, bool flag);
// Stops logging: the header written, the file closed, the database marked as
// using no log, the cache flushed. noErr when no log is open.
[[nodiscard]] OSErr CloseLogFile();
// Without a new name: sets the log in use aside as "<name>.old", syncs the
// folder, starts a new, empty log under its name (log number 1, its first
// action the old one's last, the data file's current action brought up to
// it first) and deletes the ".old"; a ".old" an earlier rotation left goes first
// (ClearLeftRotatedLog, LogRotation.h, which says what a crash in between
// leaves). When the new file cannot be made the old one gets its name back.
// With a new name (a name in the log's folder): the new log is made under
// it by SwitchToNewLogFile, the log in use kept whole under its own name.
// 0 when no log is in use.
[[nodiscard]] OSErr StartNewLogFile(const std::string& newName = {});
// Brings the data file's current action up to the end of its log (open, or
// shut as a freeze leaves it): for when no transaction is open, so every
// action of the log is settled, those of a transaction given up since the
// last save included. noErr when the data file names no log.
[[nodiscard]] OSErr NoteLogEndInDataFile();
// Goes on with a new, empty log at file (a file that must not exist yet),
// the log in use closed and kept as it is under its name: the new log's
// first action is the old one's last (the data file's current action is
// brought up to it first), and the data file names it
// once it is made, by one durable write of its resources. So a crash at any
// point leaves the data file naming the old log, whole, or the new one
// (maybe beside an empty new log that nothing names). fnfErr when no log is
// in use, dupFNErr when file exists; on any failure the old log is the one
// in use again. The result also in LastFileError.
[[nodiscard]] OSErr SwitchToNewLogFile(const FSRef& file);
// Asks which log file to use; true with file set when one was given, and
// *existing telling whether it was a file that exists.
bool ChooseLogFileDialog(FSRef* file, bool* existing);
// Asks whether the log may be stopped; true when confirmed.
bool ConfirmStopLogFile();
// A freeze closed the log (ShutLogFile): reopens the one the data file
// names. noErr when the data file names none.
[[nodiscard]] OSErr ReopenLogAfterFreeze();
