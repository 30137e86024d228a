// A log's rotation (StartNewLogFile, LogFileSelection.h: at a backup's
// start, or when a new log replaces one) cut short by a crash, and what the
// next opening does with what it left. The rotation sets the log aside as
// "<name>.old" and makes that rename durable (its folder synced) before the
// new log exists, then makes the new log under the old name and deletes the
// ".old". A crash between the two leaves no log under the name the data
// file records, or an empty file there (the new log made, its header not
// yet written), beside a ".old" that holds every action the data file
// holds. The opening takes that ".old" back as the log when it proves to be
// this data file's: it names the data file's identity and ends at or after
// the data file's last action. It is judged before anything is written, and
// renamed back only once the opening has decided to go on.
#pragma once

#include <string>

#include "platform/Files.h"
#include "platform/MacTypes.h"

// What a rotation adds to the log's name for the file it sets aside.
inline constexpr char kRotatedLogSuffix[] = ".old";

// The ".old" beside a log, and how it stands to the open data file.
struct RotatedLog {
  FSRef file;            // "<log>.old" in the log's folder
  bool present = false;  // it is there
  // No log (or an empty file) is under the log's name: the rotation was
  // cut between its steps.
  bool logAbsent = false;
  // It is the log the rotation set aside, to be taken back.
  bool standsIn = false;
  // When present with the log absent and not standing in: why not, in
  // words ("it names another data file: ..."), for the opening's refusal.
  std::string why;
};
// Looks at the ".old" beside `log` (the log the data file names), against
// the open data file's identity and last action. Reads only.
RotatedLog FindRotatedLog(const FSRef& log);

// The log the opening judges: the one the data file names, or the ".old"
// that stands in for it. False when the data file names none.
bool LogFileToJudgeAtOpening(FSRef* log);

// Once the opening has decided to go on: a ".old" that stands in for the
// log takes the log's name again (over an empty file left there), the
// folder synced, and the log says so. *taken tells whether it did; noErr
// also when there was nothing to take back.
[[nodiscard]] OSErr TakeBackRotatedLog(bool* taken = nullptr);

// At a rotation's start: a ".old" beside the log in use that an earlier
// rotation left behind after its new log was made (it names the same data
// file, and the log in use begins where it ends) is what that rotation was
// deleting: it goes now, said in the log. Any other file of that name stays
// and the rotation is refused (dupFNErr), said in the log: nothing is
// deleted that nothing proves was given up.
[[nodiscard]] OSErr ClearLeftRotatedLog(const FSRef& log);
