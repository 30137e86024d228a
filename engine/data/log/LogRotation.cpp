/*
 * Works out from the files on disk how far a log rotation got, then undoes it or finishes it.
 * FindRotatedLog reads and gives the verdict; LogFileToJudgeAtOpening uses it to choose a file,
 * and TakeBackRotatedLog asks for it afresh before renaming. ClearLeftRotatedLog handles the other
 * leftover, where the new log already has its header, by comparing the two headers. The verdict
 * rests on the open data file's identity and current action, so the data file has to be open
 * before it is asked for.
 */
#include "engine/data/log/LogRotation.h"

#include <cinttypes>
#include <cstdio>

#include "engine/data/log/DataFileLogFields.h"
#include "engine/data/log/LogFileLocation.h"
#include "engine/data/log/LogFormat.h"
#include "platform/Log.h"

namespace {

// Sixteen digits with leading zeros, plus the terminator, fill the 17 chars exactly.
std::string Hex(UInt64 identity) {
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIX64, identity);
  return text;
}

// The header of a log file read as it is on disk; false when the file
// cannot be read or is shorter than a header.
bool ReadLogHeader(const FSRef& file, LogFileHeader* header, SInt64* size = nullptr) {
  SInt16 fork = 0;
  if (FSOpenFork(file, fsRdPerm, &fork) != noErr) return false;
  UInt8 bytes[kLogHeaderSize] = {};
  SInt32 got = 0;
  SInt64 length = 0;
  OSErr err = FSGetForkSize(fork, &length);
  if (err == noErr) err = FSReadFork(fork, fsFromStart, 0, kLogHeaderSize, bytes, &got);
  IgnoreError(FSCloseFork(fork), "a read-only look: nothing was written");
  if (size) *size = length;
  // End of file alone is no failure here: the count of bytes read decides whether a whole header
  // was there.
  if ((err != noErr && err != eofErr) || got != kLogHeaderSize) return false;
  *header = DecodeLogFileHeader(bytes);
  return true;
}

// No log under the name, or a file there with nothing in it: the new log
// of a rotation made, and cut before its header was written.
bool LogAbsent(const FSRef& log) {
  if (FSRefExists(log) != noErr) return true;
  SInt16 fork = 0;
  // A file that is there but cannot be opened counts as a log, so the set-aside file is never
  // renamed over it. The size of -1 below does the same when the size cannot be read.
  if (FSOpenFork(log, fsRdPerm, &fork) != noErr) return false;
  SInt64 size = -1;
  IgnoreError(FSGetForkSize(fork, &size), "a size that cannot be read counts as a file");
  IgnoreError(FSCloseFork(fork), "a read-only look: nothing was written");
  return size == 0;
}

// The set-aside file is always looked for in the log's own folder, which lets a plain rename bring
// it back.
bool RotatedLogOf(const FSRef& log, FSRef* old) {
  FSRef folder;
  return FSGetParentRef(log, &folder) == noErr &&
         FSMakeChildRef(folder, FSRefGetName(log) + kRotatedLogSuffix, old) == noErr;
}

}  // namespace

RotatedLog FindRotatedLog(const FSRef& log) {
  RotatedLog r;
  if (!RotatedLogOf(log, &r.file) || FSRefExists(r.file) != noErr) return r;
  r.present = true;
  r.logAbsent = LogAbsent(log);
  // With a log in place there is nothing to stand in for, so `why` stays empty and the set-aside
  // file is not even opened.
  if (!r.logAbsent) return r;
  LogFileHeader header;
  if (!ReadLogHeader(r.file, &header)) {
    r.why = r.file.posixPath + " is too short or cannot be read, so it is no log";
    return r;
  }
  const UInt64 identity = OpenDataFileIdentity();
  const UInt64 mark = header.DataFileMark();
  // The tests below run in order, and the zero checks come first: an identity of 0 would otherwise
  // equal a mark of 0 and pass as proof. The action check comes last: with the data file at action
  // 120, a log ending at 118 is refused, while one ending at 120 or later stands in.
  const UInt64 current = GetDataFileLogFields().currentAction;
  if (identity == 0)
    r.why = r.file.posixPath +
            " cannot be proved to be its log: the data file has no identity yet for it to name";
  else if (mark == 0)
    r.why = r.file.posixPath +
            " cannot be proved to be its log: it names no data file (written before logs did)";
  else if (mark != identity)
    r.why = r.file.posixPath + " is another data file's log: it names the data file " + Hex(mark) +
            ", and this data file is " + Hex(identity);
  else if (header.EndAction() < current)
    r.why = r.file.posixPath + " ends at action " + std::to_string(header.EndAction()) +
            ", before the data file's action " + std::to_string(current) +
            ": it is an older log that lacks actions the data file holds";
  else
    r.standsIn = true;
  return r;
}

// True means only that the data file names a log. When the set-aside file is refused, `log` keeps
// the named path although nothing may be there, and the reason has to be had from FindRotatedLog.
bool LogFileToJudgeAtOpening(FSRef* log) {
  if (!LogFileNamedByDataFile(log)) return false;
  const RotatedLog rotated = FindRotatedLog(*log);
  if (rotated.standsIn) *log = rotated.file;
  return true;
}

// Has to run before anything creates a log under the recorded name: once a file with bytes is
// there, logAbsent is false and the set-aside log no longer stands in.
OSErr TakeBackRotatedLog(bool* taken) {
  if (taken) *taken = false;
  FSRef log;
  if (!LogFileNamedByDataFile(&log)) return noErr;
  const RotatedLog rotated = FindRotatedLog(log);
  if (!rotated.standsIn) return noErr;
  // Over an empty file a cut creation left, in one rename: the log's name
  // always holds the one file or the other.
  if (OSErr err = FSReplaceObject(rotated.file, log)) return err;
  // The rename lasts through a power cut only once the folder is synced. If the sync fails the
  // error is answered with `taken` still false, though the file already bears the log's name.
  if (OSErr err = FSSyncParentFolder(log)) return err;
  if (taken) *taken = true;
  platform::Logf(platform::LogLevel::kWarning,
                 "the log file %s was found only as %s, where a start of a new log file (at a "
                 "backup's start) cut short by a crash had set it aside; it names this data file "
                 "and holds every action the data file holds (up to action %" PRIu64
                 "), so it is taken back as %s",
                 log.posixPath.c_str(), rotated.file.posixPath.c_str(),
                 GetDataFileLogFields().currentAction, log.posixPath.c_str());
  return noErr;
}

OSErr ClearLeftRotatedLog(const FSRef& log) {
  FSRef old;
  if (!RotatedLogOf(log, &old) || FSRefExists(old) != noErr) return noErr;
  LogFileHeader inUse, left;
  // Both headers must be readable, or nothing is proved. The new log starts counting where the old
  // one stopped: if the old log ends at action 500, the one in use must have 500 as its
  // FirstAction.
  const bool given = ReadLogHeader(log, &inUse) && ReadLogHeader(old, &left) &&
                     left.DataFileMark() == inUse.DataFileMark() &&
                     inUse.FirstAction() == left.EndAction();
  if (!given) {
    platform::Logf(platform::LogLevel::kError,
                   "a new log file cannot be started: %s is in the way, and nothing shows it is "
                   "a log given up by an earlier start of a new log file; move it away (it is "
                   "kept as it is)",
                   old.posixPath.c_str());
    // Refusing here, before the rotation sets its own log aside, keeps the unexplained file from
    // being replaced under the same name.
    return dupFNErr;
  }
  // The actions in this file precede those of the log in use, which does not repeat them; that is
  // why the proof above comes before the delete.
  if (OSErr err = FSDeleteObject(old)) return err;
  platform::Logf(platform::LogLevel::kInfo,
                 "deleted %s, the log file an earlier start of a new log file had given up "
                 "(cut short before it deleted it; the log file %s began where it ended)",
                 old.posixPath.c_str(), log.posixPath.c_str());
  return noErr;
}
