// Choosing the data file of the structure being opened.
#include "engine/structure/DataFileChoice.h"

#include <cctype>
#include <cstdio>
#include <utility>

#include "engine/data/DataFile.h"
#include "engine/data/log/LogTruncation.h"
#include "engine/structure/DataFileOpening.h"
#include "engine/structure/StructureDataPairing.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/VFile.h"
#include "platform/Clock.h"
#include "platform/Log.h"

namespace {

// Keeps LastFileError equal to the returned code, so a caller may read either one.
OSErr Result(OSErr err) {
  LastFileError() = err;
  return err;
}

// Name without its extension, and the extension with its dot ("" when none).
void SplitName(const std::string& name, std::string* stem, std::string* extension) {
  const size_t dot = name.rfind('.');
  // A dot in first place belongs to the name: ".Q7D" is all stem, while "Base.v2.Q7D" splits into
  // "Base.v2" and ".Q7D".
  if (dot == std::string::npos || dot == 0) {
    *stem = name;
    extension->clear();
  } else {
    *stem = name.substr(0, dot);
    *extension = name.substr(dot);
  }
}

std::string Lower(std::string s) {
  // The cast matters because tolower is undefined for negative values, which a plain char above
  // 127 may be.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Opens the data fork once to see that the file can be had.
[[nodiscard]] OSErr TestOpen(const FSRef& file) {
  SInt16 ref = 0;
  OSErr err = FSOpenFork(file, fsRdWrPerm, &ref);
  // A file that can only be read still passes; the error returned is then that of this second try.
  if (err != noErr) err = FSOpenFork(file, fsRdPerm, &ref);
  if (err == noErr) IgnoreError(FSCloseFork(ref), "an open probe: the open decides");
  return err;
}

// Errors that say the folder, file or volume is not there. With another error the default file is
// not tried, and the opening goes on to the question.
bool RetryWithDefault(OSErr err) { return err == dirNFErr || err == fnfErr || err == nsvErr; }

// Whether a named data file would take the place of the structure's own
// one, which exists.
bool TakesThePlaceOf(const FSRef& named, const FSRef& recorded) {
  // Both files have to exist for one to replace the other. Comparing the files on disk rather than
  // their paths lets a link to the structure's own data file pass without a question.
  return FSRefExists(named) == noErr && FSRefExists(recorded) == noErr &&
         !SameFileOnDisk(named, recorded);
}

// A named data file that would take the place of the structure's own one
// does so only with the answer's leave, asked once the file has passed
// every check that may refuse it (a foreign or damaged file is refused as
// such) and before the opening's first write: while a guard lives, it runs
// after the opening's own last check.
class AskBeforeTheFirstWrite {
 public:
  // The hook is a plain function pointer, so the guard's state is static. Only one guard may live
  // at a time: a second would store Check itself in next_, and Check would then call itself
  // without end.
  AskBeforeTheFirstWrite(const FSRef& named, const FSRef& recorded) {
    named_ = named;
    recorded_ = recorded;
    asked_ = false;
    next_ = std::exchange(OpeningHooks().checkBeforeWriting, Check);
  }
  ~AskBeforeTheFirstWrite() { OpeningHooks().checkBeforeWriting = next_; }
  AskBeforeTheFirstWrite(const AskBeforeTheFirstWrite&) = delete;
  AskBeforeTheFirstWrite& operator=(const AskBeforeTheFirstWrite&) = delete;

 private:
  static OSErr Check() {
    // The check that was installed before goes first; when it refuses the file, its error is
    // returned and nobody is asked.
    if (OSErr err = next_()) return err;
    // Marked before the question is put, so that one guard asks at most once even when the check
    // runs again.
    if (std::exchange(asked_, true)) return noErr;
    ChoiceServices& s = DataFileChoiceServices();
    if (s.confirmRepointing && s.confirmRepointing(named_, recorded_)) return noErr;
    if (!s.confirmRepointing)
      platform::Logf(platform::LogLevel::kError,
                     "the data file %s is not the structure's own (%s): no one can agree to the "
                     "change, and nothing was changed",
                     named_.posixPath.c_str(), recorded_.posixPath.c_str());
    // This code, unlike other errors, keeps ChooseAndOpenDataFile from going on to the data file
    // question.
    return kOpenRefused;
  }
  static inline FSRef named_, recorded_;
  static inline bool asked_ = false;
  static inline OSErr (*next_)() = nullptr;
};

// The data file the structure records is missing: its default data file is
// opened (and recorded) in its place, which the log says.
void SayFallingBackToTheDefault(const FSRef& recorded, OSErr err, const FSRef& defaultFile) {
  platform::Logf(
      platform::LogLevel::kWarning,
      "the data file %s that the structure %s records cannot be had (error %d): its "
      "default data file %s %s",
      recorded.posixPath.c_str(), OpenStructurePosixPath().c_str(), int(err),
      defaultFile.posixPath.c_str(),
      FSRefExists(defaultFile) == noErr ? "is opened in its place" : "is not there either");
}

// A backup archive or log backup (".qbk", ".qbl") given as the data file.
bool IsBackupArchive(const FSRef& file) {
  std::string stem, extension;
  SplitName(FSRefGetName(file), &stem, &extension);
  // Compared in lower case, so "Base.QBK" counts as an archive too.
  extension = Lower(extension);
  return extension == ".qbk" || extension == ".qbl";
}

// Restores it instead of opening it; the opening is then not done (3).
[[nodiscard]] OSErr StartRestoreFrom(const FSRef& backup) {
  if (ChoiceServices& s = DataFileChoiceServices(); s.restoreFromBackup) {
    s.restoreFromBackup(backup);
  } else {
    platform::Log(platform::LogLevel::kWarning,
                  "a backup was given as data file; no restore is installed");
  }
  // The answer is 3 with or without an installed restore, since the opening ends here in both
  // cases.
  return Result(3);
}

// Gets a data file by the user's choice: creates one, opens the picked one or hands a picked
// backup to the restore. On success opened holds the file whose path the caller then records.
[[nodiscard]] OSErr OpenOrCreateByAnswer(bool* rebuild, SInt16* interrupted, bool* newDataFile,
                                         FSRef* opened) {
  ChoiceServices& s = DataFileChoiceServices();
  FSRef picked;
  // A choice to create made earlier stands in for the answer, and the question is skipped.
  const DataFileAnswer answer = s.createChosen ? kDataFileCreate : AskForDataFile(&picked);
  if (answer == kDataFileCreate) {
    OSErr err = CreateDataFile();
    if (err != noErr) return err;
    IgnoreError(SelectDataSegment(0),
                "the new file's first segment is open; this only makes it current");
    IgnoreError(RecordStructurePath(),
                "the path is a convenience for the next opening; the new file is made");
    *newDataFile = true;
    // The first segment stands for the whole data file in the stored path.
    if (!DataFile().segments.empty()) *opened = DataFile().segments[0].file;
    return noErr;
  }
  // Cancelling, like an answer outside the enum, gives 1.
  if (answer != kDataFileOpenChosen) return Result(1);
  // Tested before the archive check, so a backup that cannot be opened gives its file error and
  // starts no restore.
  OSErr err = TestOpen(picked);
  if (err != noErr) return Result(err);
  if (IsBackupArchive(picked)) return StartRestoreFrom(picked);
  *opened = picked;
  return OpenDataFile(picked, true, rebuild, interrupted);
}

}  // namespace

ChoiceServices& DataFileChoiceServices() {
  // One instance for the whole process, so whatever is set in it stays for later openings until
  // someone resets it.
  static ChoiceServices services;
  return services;
}

DataFileAnswer AskForDataFile(FSRef* file) {
  ChoiceServices& s = DataFileChoiceServices();
  // Without someone to ask, the answer is to cancel, which leaves the disk as it is.
  if (!s.askForDataFile) {
    platform::Log(platform::LogLevel::kWarning,
                  "no data file could be opened and no one can choose one; the opening stops");
    return kDataFileCancelled;
  }
  return s.askForDataFile(file);
}

std::string RollbackSuffix(UInt32 macSeconds) {
  DateTimeRec d;
  SecondsToDate(macSeconds, &d);
  char text[64];
  // Hours and minutes end in letters because a colon would separate folders in the paths this
  // suffix goes into. Zero seconds gives " 1904-01-01 00h00m00".
  std::snprintf(text, sizeof text, " %04d-%02d-%02d %02dh%02dm%02d", d.year, d.month, d.day, d.hour,
                d.minute, d.second);
  return text;
}

// For "Base.Q7D" at second 0, the restored file becomes "Base 1904-01-01 00h00m00.Q7D" and
// "Base.Q7D.rollback" becomes "Base.Q7D". Files are handled one by one, and a failure with one
// does not stop the others.
void RollBackRestoredFiles(UInt32 macSeconds) {
  ChoiceServices& s = DataFileChoiceServices();
  const std::string suffix = RollbackSuffix(macSeconds);
  bool logDone = false;
  for (const FSRef& file : s.restoredFiles()) {
    if (FSRefExists(file) != noErr) continue;
    const std::string name = FSRefGetName(file);
    std::string stem, extension;
    SplitName(name, &stem, &extension);
    // Before the first file moves, the log is kept whole beside itself, then
    // cut after the action the rollback goes back to; the integration that
    // follows replays the cut log into the restored files. Without its copy
    // it is not cut: nothing of it may be lost.
    if (std::optional<FSRef> log = s.currentLogFile(); log && !logDone) {
      // The first restored file that exists triggers the log's copy and cut. Doing it again would
      // replace the whole copy with the log already cut.
      logDone = true;
      std::string logStem, logExtension;
      SplitName(FSRefGetName(*log), &logStem, &logExtension);
      FSRef folder;
      // Starts as a failure, so that a log whose folder cannot be found counts as not copied and
      // is left uncut.
      FrameworkFileError copied = -1;
      if (FSGetParentRef(*log, &folder) == noErr) {
        VFile source(FSRefGetColonPath(*log));
        copied = source.CopyTo(FSRefGetColonPath(folder) + ":" + logStem + suffix + logExtension,
                               true, false);
      }
      const SInt64 target = s.restoreIdentifier();
      if (copied != 0) {
        platform::Logf(platform::LogLevel::kError,
                       "rollback: the log %s could not be copied (%d); it is not cut",
                       log->posixPath.c_str(), int(copied));
      } else if (target > 0) {
        // With target 2, a log of three actions keeps the first two. A failed cut is only logged
        // and the files are still put back.
        if (SInt16 cut = TruncateLogFileAfterAction(*log, UInt64(target)); cut != 0)
          platform::Logf(platform::LogLevel::kWarning,
                         "rollback: cutting the log %s after action "
                         "%lld answered %d",
                         log->posixPath.c_str(), (long long)target, int(cut));
      }
    }
    s.noteRollback(file, suffix);
    FSRef copy;
    // A file without a ".rollback" copy keeps its name and content.
    if (FSMakeRefFromColonPath(FSRefGetColonPath(file) + ".rollback", &copy) != noErr ||
        FSRefExists(copy) != noErr)
      continue;
    FSRef renamed;
    // The restored file has to move away first, because the copy needs its name.
    if (FSRenameObject(file, stem + suffix + extension, &renamed) != noErr) continue;
    FSRef restored;
    // If the copy cannot take the name, the first rename is undone; otherwise no file would be
    // left under the name the structure expects.
    if (FSRenameObject(copy, name, &restored) != noErr) {
      FSRef back;
      IgnoreError(FSRenameObject(renamed, name, &back),
                  "rolling back after a failure: nothing is left to do about it");
    }
  }
}

// Works out a candidate from the stored path or the default name, then tries one file: the named
// one if given, else the candidate. The question follows when that fails, when nothing was tried,
// or when the option key or an earlier choice to create calls for it. The path is recorded only
// after a successful opening.
OSErr ChooseAndOpenDataFile(bool* rebuildAllIndexes, SInt16* interruptedIndex,
                            const std::string& defaultName, bool* newDataFile) {
  ChoiceServices& s = DataFileChoiceServices();
  *newDataFile = false;
  // Cleared because the value is read again further down, where an old error would bring up the
  // question.
  LastFileError() = noErr;
  const std::string structurePath = OpenStructurePath();
  // "Disk:Dir:Base.Q7B" gives "Disk:Dir:". Without a colon, rfind's npos plus 1 wraps to 0 and the
  // folder is empty, which rules out a default file.
  const std::string folder = structurePath.substr(0, structurePath.rfind(':') + 1);

  FSRef defaultFile;
  const bool haveDefault =
      !folder.empty() && FSMakeRefFromColonPath(folder + defaultName, &defaultFile) == noErr;
  FSRef candidate;
  bool haveCandidate = false;
  std::string stored;
  if (ReadStoredDataPath(&stored) == noErr) {
    const std::string resolved = ResolveStoredDataPath(structurePath, stored);
    // A stored path that leads back to the structure itself is no data file, so the default
    // becomes the candidate.
    if (resolved == structurePath) {
      LastFileError() = 1;
    } else if (FSMakeRefFromColonPath(resolved, &candidate) == noErr) {
      haveCandidate = true;
    } else {
      LastFileError() = bdNamErr;
      if (haveDefault)
        platform::Logf(platform::LogLevel::kWarning,
                       "the data file path \"%s\" that the structure %s records names no file "
                       "(error %d): its default data file %s is looked for in its place",
                       resolved.c_str(), OpenStructurePosixPath().c_str(), int(bdNamErr),
                       defaultFile.posixPath.c_str());
    }
  }
  if (!haveCandidate && haveDefault) {
    candidate = defaultFile;
    haveCandidate = true;
  }

  FSRef opened;
  // Tells a successful opening from no attempt at all, as both leave noErr in LastFileError.
  bool tried = false;
  // The structure's own data file and the named one agreed to in its place.
  std::optional<std::pair<FSRef, FSRef>> replaced;
  if (s.namedDataFile) {
    const FSRef named = *s.namedDataFile;
    // Cleared before use, so the name serves this opening only, whatever its result.
    s.namedDataFile.reset();
    if (IsBackupArchive(named)) return StartRestoreFrom(named);
    // A restore has just run, so the files it kept aside go back to their names before the named
    // file is opened.
    if (s.restoreIdentifier() != 0) {
      UInt32 now = 0;
      GetDateTime(&now);
      RollBackRestoredFiles(now);
    }
    opened = named;
    // Lives to the end of this block and so covers only the opening of the named file, not one
    // reached through the question.
    std::optional<AskBeforeTheFirstWrite> ask;
    if (haveCandidate && TakesThePlaceOf(named, candidate)) {
      replaced = std::make_pair(candidate, named);
      ask.emplace(named, candidate);
    }
    IgnoreError(OpenDataFile(named, true, rebuildAllIndexes, interruptedIndex),
                "its result is read from LastFileError below");
    tried = true;
  } else if (!s.optionKeyDown() && !s.createChosen && haveCandidate) {
    OSErr err = TestOpen(candidate);
    if (err == noErr) err = OpenDataFile(candidate, true, rebuildAllIndexes, interruptedIndex);
    // Opening the default again would be pointless when it was the candidate that just failed.
    if (RetryWithDefault(err) && haveDefault && !(candidate == defaultFile)) {
      SayFallingBackToTheDefault(candidate, err, defaultFile);
      candidate = defaultFile;
      err = TestOpen(candidate);
      if (err == noErr) err = OpenDataFile(candidate, true, rebuildAllIndexes, interruptedIndex);
    }
    LastFileError() = err;
    opened = candidate;
    tried = true;
  }

  OSErr err = LastFileError();
  // A refused replacement ends the opening here: the question could otherwise open or create yet
  // another file. The option key brings the question up even after a file has opened, hence the
  // closing below.
  if ((err != noErr || !tried || s.optionKeyDown() || s.createChosen) && err != kOpenRefused) {
    if (DataFile().open)
      IgnoreError(CloseDataSegments(),
                  "the file being replaced is closed anyway; the answer opens another");
    err = OpenOrCreateByAnswer(rebuildAllIndexes, interruptedIndex, newDataFile, &opened);
  }
  // Holds for one opening only; left set, it would make the next one create a file as well.
  s.createChosen = false;
  // The question may have ended with a different file, so the change is logged only when the named
  // file is the one that opened.
  if (err == noErr && replaced && opened == replaced->second)
    platform::Logf(platform::LogLevel::kWarning,
                   "the structure %s now records the data file %s in place of %s, which stays as "
                   "it was and is no longer opened with it",
                   OpenStructurePosixPath().c_str(), opened.posixPath.c_str(),
                   replaced->first.posixPath.c_str());
  if (err == noErr)
    IgnoreError(RecordDataPath(opened),
                "the path is a convenience for the next opening; the file is open");
  return Result(err);
}
