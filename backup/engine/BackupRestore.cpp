/*
 * Puts backed-up data files back in one of three ways: over the live segments, beside them for a
 * rollback, or into a folder of their own. The first two unpack into a hidden folder next to the
 * live data file and move the segments out only once the archive has been read whole, so an
 * unreadable archive changes no live file. The state from BackupRestore() ties the calls together:
 * a nonzero rollbackTarget, set before the restore runs, turns a replacing restore into a
 * rollback, while lastArchive and lastFailure feed the messages shown later. Statuses are 0 for
 * success, a file error, or a kRestore code.
 */
#include "backup/engine/BackupRestore.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "backup/archive/VFileFolderUnStream.h"
#include "backup/engine/BackupArchiveNames.h"
#include "backup/engine/BackupJournal.h"
#include "backup/engine/BackupModule.h"
#include "backup/engine/BackupPrefsFile.h"
#include "backup/engine/BackupScheduler.h"
#include "engine/data/DataFile.h"
#include "engine/data/log/DataFileLogFields.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileLocation.h"
#include "engine/data/log/LogFormat.h"
#include "engine/structure/DataFileChoice.h"
#include "engine/structure/PreferenceStreams.h"
#include "engine/structure/StructureDataPairing.h"
#include "framework/system/VFile.h"
#include "framework/system/VFolder.h"
#include "framework/system/VXmlPrefs.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Responder.h"
#include "shell/ApplicationGlobals.h"
#include "shell/InitApplication.h"

namespace {

// Prefix of two string lists in the backup settings, DatabaseName and LastBackupPath, which
// FindLastBackupArchive reads as parallel lists.
const std::string kRestoreEntryLists = "/PreferencesQ7/Backup/DataBase/";
// The folder of a database's backup settings, below a restored folder.
const char* const kRestoredSettingsFolder[] = {"Preferences", "Backup"};

// An empty path and one that cannot be resolved both count as absent, so callers need no separate
// error case.
bool RestoreFileExists(const std::string& colonPath, bool* isFolder = nullptr) {
  FSRef ref;
  return !colonPath.empty() && FSMakeRefFromColonPath(colonPath, &ref) == noErr &&
         FSRefExists(ref, isFolder) == noErr;
}

// "Base.Q7D" -> {"Base", ".Q7D"}; a name without '.' has no extension.
void SplitRestoreName(const std::string& name, std::string* stem, std::string* extension) {
  // The last dot decides: "a.b.Q7D" gives "a.b" and ".Q7D". A name whose only dot comes first,
  // such as ".hidden", stays whole with an empty extension, so a suffix put between the two parts
  // never lands in front of the name.
  const size_t dot = name.rfind('.');
  *stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  *extension = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
}

// Carries a file error unchanged into the wider status the restore functions return, where 0 means
// success.
SInt32 RestoreFileStatus(OSErr err) { return err == noErr ? 0 : SInt32(err); }

// The segment i (from 1) entry of an archive's catalog: the first whose
// stored name carries the label the backup gave it.
SInt32 FindSegmentEntry(const std::vector<std::string>& names, size_t segment) {
  // The number is padded with spaces to four places, so segment 1 is sought as "::Data-   1::" and
  // segment 12 as "::Data-  12::". Padding and closing colons are part of the match, which keeps
  // segment 1 from matching segment 12. The answer is an index from 0, and -1 when no name carries
  // the label.
  char label[32];
  std::snprintf(label, sizeof label, "::Data-%4d::", int(segment));
  for (size_t k = 0; k < names.size(); ++k)
    if (names[k].find(label) != std::string::npos) return SInt32(k);
  return -1;
}

// The log line of an archive a restore could not read (none for a cancel):
// an incomplete one says so, as its status alone reads as a missing part.
void LogUnreadArchive(const std::string& archive, const VFileFolderUnStream& reader, SInt32 status,
                      const char* after) {
  if (status == kRestoreCancelled) return;
  if (reader.IsIncomplete())
    platform::Logf(platform::LogLevel::kError, "restore: the archive %s is %s (%d)%s",
                   archive.c_str(), kIncompleteArchiveText, int(status), after);
  else
    platform::Logf(platform::LogLevel::kError, "restore: the archive %s could not be read (%d)%s",
                   archive.c_str(), int(status), after);
}

// Both the making and the later clearing of staging folders rely on this prefix: folders left
// under a different one would no longer be recognised.
constexpr char kRestoreStagingPrefix[] = ".restoring ";

// The hidden folders of `folder` a restore killed before its end left
// beside the live segments: they were never whole, and go, logged.
void RemoveLeftRestoreStaging(const std::string& folder) {
  FSRef ref;
  FSIterator* iterator = nullptr;
  if (FSMakeRefFromColonPath(folder, &ref) != noErr || FSOpenIterator(ref, &iterator) != noErr)
    return;
  // The paths are gathered first and deleted after the iterator is closed, so the folder does not
  // change while it is being walked.
  std::vector<std::string> left;
  FSRef item;
  bool isFolder = false;
  // The search with rfind at position 0 is a test for "starts with". Only folders are taken; a
  // plain file with such a name stays.
  while (FSGetNextItem(iterator, &item) == noErr)
    if (FSRefGetName(item).rfind(kRestoreStagingPrefix, 0) == 0 &&
        FSRefExists(item, &isFolder) == noErr && isFolder)
      left.push_back(folder + FSRefGetName(item) + ":");
  FSCloseIterator(iterator);
  DeletePartialCopies(left, "a restore");
}

// A hidden folder beside `live` for the unpacked segments, new.
std::string MakeRestoreStagingFolder(const std::string& live) {
  // Answers an empty string when no folder could be made, which callers must treat as a failure.
  // Staging folders already in the same place are cleared first, so only one restore at a time may
  // be staging beside a given data file.
  const size_t colon = live.rfind(':');
  if (colon == std::string::npos) return {};
  RemoveLeftRestoreStaging(live.substr(0, colon + 1));
  UInt32 now = 0;
  GetDateTime(&now);
  // The name joins the current seconds and a counter, for example ".restoring 3800000000-0:". A
  // path that exists is skipped, not reused, so unpacked files never mix with older content. After
  // 100 tries the search gives up.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = live.substr(0, colon + 1) + kRestoreStagingPrefix +
                             std::to_string(now) + "-" + std::to_string(attempt) + ":";
    if (RestoreFileExists(path)) continue;
    std::unique_ptr<VFolder> made(VFolder::CreatePath(path));
    if (made) return path;
  }
  return {};
}

void DeleteRestoreStaging(const std::string& staging) {
  if (staging.empty()) return;
  VFolder folder(staging);
  IgnoreError(OSErr(folder.DeleteAll(false)),
              "a hidden folder left behind holds only copies and harms nothing");
}

// Moves file `from` over `to` (same volume) and syncs the folder of `to`.
OSErr MoveRestoredFile(const std::string& from, const std::string& to) {
  // Each step runs only if the one before succeeded. The folder is synced after the replacement so
  // that the new directory entry reaches the disk. A failed sync is returned as an error although
  // the file has already moved, so an error does not prove that the target is unchanged.
  FSRef source, target;
  OSErr err = FSMakeRefFromColonPath(from, &source);
  if (err == noErr) err = FSMakeRefFromColonPath(to, &target);
  if (err == noErr) err = FSReplaceObject(source, target);
  if (err == noErr) err = FSSyncParentFolder(target);
  return err;
}

// Each restored segment into its place: the live file renamed with the
// suffix (or deleted), the restored one moved in. A failure puts back what
// was already moved, as far as it can.
SInt32 ReplaceDamagedSegments(const std::vector<std::string>& live,
                              const std::vector<std::string>& restored, bool deleteDamaged) {
  // The two lists are parallel: restored[i] replaces live[i]. The date is taken once, before the
  // loop, so the set-aside files of one restore all carry the same suffix.
  UInt32 now = 0;
  GetDateTime(&now);
  const std::string suffix = DatedNameSuffix(now);
  struct Done {
    std::string live, keptAs;
  };
  std::vector<Done> done;
  // Works backwards through the finished steps. Only a step with a keptAs path has an original to
  // bring back; a segment whose original was deleted, or which had none, is passed over and keeps
  // its restored file.
  auto undo = [&] {
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
      if (it->keptAs.empty()) continue;
      FSRef kept;
      if (FSMakeRefFromColonPath(it->keptAs, &kept) != noErr) continue;
      FSRef liveRef;
      if (FSMakeRefFromColonPath(it->live, &liveRef) == noErr)
        IgnoreError(FSDeleteObject(liveRef), "the restored copy goes before its original returns");
      FSRef back;
      IgnoreError(FSRenameObject(kept, FSRefGetName(liveRef), &back),
                  "undoing after a failure that the caller hears");
    }
  };
  for (size_t i = 0; i < live.size(); ++i) {
    FSRef file;
    OSErr err = FSMakeRefFromColonPath(live[i], &file);
    if (err != noErr) return SInt32(err);
    Done step{live[i], {}};
    // A live segment that is missing is no error: there is nothing to set aside, and the restored
    // file simply takes the place.
    if (FSRefExists(file) == noErr) {
      std::string stem, extension;
      SplitRestoreName(FSRefGetName(file), &stem, &extension);
      FSRef folder, old;
      err = FSGetParentRef(file, &folder);
      // A file that already has the dated name is removed first, to free the name for the rename.
      // The suffix goes before the extension, so "Base.Q7D" becomes "Base", the suffix, then
      // ".Q7D".
      if (err == noErr && FSMakeChildRef(folder, stem + suffix + extension, &old) == noErr &&
          FSRefExists(old) == noErr)
        err = FSDeleteObject(old);
      if (err == noErr && deleteDamaged) {
        err = FSDeleteObject(file);
      } else if (err == noErr) {
        FSRef renamed;
        err = FSRenameObject(file, stem + suffix + extension, &renamed);
        if (err == noErr) step.keptAs = FSRefGetColonPath(renamed);
      }
    }
    if (err == noErr) err = MoveRestoredFile(restored[i], live[i]);
    if (err != noErr) {
      platform::Logf(platform::LogLevel::kError,
                     "restore: segment %s could not be put in place (%d); the segments moved "
                     "so far are put back",
                     live[i].c_str(), int(err));
      // The failing step counts too if its original had already been renamed; without this entry
      // undo would leave that segment under its dated name.
      if (!step.keptAs.empty()) done.push_back(step);
      undo();
      return SInt32(err);
    }
    done.push_back(step);
  }
  return 0;
}

// The set number n of an archive named "Name[000n].QBK" (or a part of
// it), 0 when the name has none.
SInt32 ArchiveSetNumber(const std::string& archivePath) {
  // For "Base[0012].QBK" the last bracket is at position 4 and the digits at 5 to 8 build up 0, 0,
  // 1, 12. Fewer than four characters after the bracket, or one that is no digit, give 0. What
  // follows the digits is not looked at, so parts of an archive give the same number.
  const size_t colon = archivePath.rfind(':');
  const std::string name = colon == std::string::npos ? archivePath : archivePath.substr(colon + 1);
  const size_t bracket = name.rfind('[');
  if (bracket == std::string::npos || bracket + 5 > name.size()) return 0;
  SInt32 set = 0;
  for (size_t i = bracket + 1; i < bracket + 5; ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    set = set * 10 + (name[i] - '0');
  }
  return set;
}

// Whether the log file is the log the data file had when it was backed up:
// it names that data file (or none) and ends at the data file's action.
bool LogEndsWithDataFile(const std::string& log, UInt64 identity, UInt64 currentAction) {
  FSRef ref;
  SInt16 fork = 0;
  if (FSMakeRefFromColonPath(log, &ref) != noErr || FSOpenFork(ref, fsRdPerm, &fork) != noErr)
    return false;
  UInt8 bytes[kLogHeaderSize] = {};
  SInt32 got = 0;
  // A file too short to hold a whole header is refused before decoding, so zeros left in the
  // buffer are never taken for header fields.
  const OSErr err = FSReadFork(fork, fsFromStart, 0, kLogHeaderSize, bytes, &got);
  IgnoreError(FSCloseFork(fork), "a read-only look: the read's result decides");
  if (err != noErr || got != kLogHeaderSize) return false;
  const LogFileHeader header = DecodeLogFileHeader(bytes);
  // The end must match exactly: for a data file at action 500, a log ending at 499 lacks an action
  // and one ending at 501 belongs to a later state. Both are refused.
  const UInt64 mark = header.DataFileMark();
  return (mark == 0 || mark == identity) && header.EndAction() == currentAction;
}

// Unpacks the log archive into a hidden folder of the restored one and
// moves its log there under `logName` when it is the restored data file's
// own; false (and nothing left) otherwise, with the reason logged.
bool PlaceLogArchive(const std::string& logArchive, const std::string& restoredData,
                     const std::string& logName, UInt64 identity, UInt64 currentAction,
                     SInt32* status) {
  // The return value and status answer different questions. False with status untouched means this
  // archive is of no use and the caller may try the next; a nonzero status means the folder could
  // not be made or the log could not be moved, and the caller stops.
  const std::string staging = MakeRestoreStagingFolder(restoredData);
  if (staging.empty()) {
    *status = kRestoreMissing;
    return false;
  }
  VFileFolderUnStream reader;
  reader.SetNamingCallback(MakeArchivePartName);
  std::string destination = staging;
  SInt32 read = reader.SetSourceFile(logArchive);
  if (read == 0) read = reader.SetDestinationFolder(&destination);
  if (read == 0) read = reader.Run();
  // An unpacked path matches when it ends in the log's name right after a colon, so "OldBase.log"
  // does not pass for "Base.log". The size test comes first because the later positions are
  // computed by subtraction and would wrap around on a shorter path.
  std::string log;
  if (read == 0)
    for (const std::string& path : reader.GetDestinationPaths())
      if (path.size() > logName.size() &&
          path.compare(path.size() - logName.size(), logName.size(), logName) == 0 &&
          path[path.size() - logName.size() - 1] == ':')
        log = path;
  // The order of the tests matters: the log is looked for only in an archive that was read, its
  // header only if it was found, and the move is tried only when all of that holds.
  bool placed = false;
  if (read != 0)
    platform::Logf(platform::LogLevel::kWarning,
                   "restore: the log archive %s could not be read (%d); it is not used",
                   logArchive.c_str(), int(read));
  else if (log.empty())
    platform::Logf(platform::LogLevel::kWarning,
                   "restore: the log archive %s holds no log named %s; it is not used",
                   logArchive.c_str(), logName.c_str());
  else if (!LogEndsWithDataFile(log, identity, currentAction))
    platform::Logf(platform::LogLevel::kWarning,
                   "restore: the log in the log archive %s does not end where the restored data "
                   "file does (action %llu): it is not this backup's log and is not used",
                   logArchive.c_str(), (unsigned long long)currentAction);
  else if (const OSErr err =
               MoveRestoredFile(log, restoredData.substr(0, restoredData.rfind(':') + 1) + logName);
           err != noErr)
    *status = RestoreFileStatus(err);
  else
    placed = true;
  // Runs on every outcome. An accepted log has already been moved out, so only copies nobody needs
  // go with the folder.
  DeleteRestoreStaging(staging);
  return placed;
}

// A restored data file that names a log in its own folder gets it there:
// the log archive its backup wrote beside the archive (set n - 1 for the
// archive of set n) when one holds that log as it stood at the backup;
// else the log is started anew at the data file's opening. Either loses
// nothing: the backup started that log empty, after saving the one before
// in the log archive. A file of the log's name restored with the archive
// is left to the opening's own checks.
SInt32 GiveRestoredDataFileItsLog(const std::string& archivePath,
                                  const std::vector<std::string>& names,
                                  const std::vector<std::string>& destinations) {
  // Entry names and destinations share one index, so the entry labelled as segment 1 leads to the
  // restored file that records the log's name. The early returns of 0 mean there is nothing to do,
  // not that something failed.
  const SInt32 entry = FindSegmentEntry(names, 1);
  if (entry < 0 || size_t(entry) >= destinations.size()) return 0;
  const std::string& restoredData = destinations[size_t(entry)];
  FSRef data;
  if (FSMakeRefFromColonPath(restoredData, &data) != noErr) return 0;
  const std::string logName = LogFileNameRecordedFor(data);
  if (logName.empty()) return 0;
  // A name with a colon is a path, and joining it to the restored folder would not give a file
  // beside the data file.
  if (logName.find(':') != std::string::npos) {
    platform::Logf(platform::LogLevel::kWarning,
                   "restore: the restored data file %s names the log %s outside its folder; "
                   "no log was put beside it",
                   restoredData.c_str(), logName.c_str());
    return 0;
  }
  const std::string folder = restoredData.substr(0, restoredData.rfind(':') + 1);
  if (RestoreFileExists(folder + logName)) return 0;
  UInt64 identity = 0;
  DataFileLogFields fields;
  if (const OSErr err = ReadClosedDataFileLogFields(data, &identity, &fields); err != noErr) {
    platform::Logf(platform::LogLevel::kWarning,
                   "restore: the header of the restored data file %s cannot be read (%d): its log "
                   "%s is left to its opening",
                   restoredData.c_str(), int(err), logName.c_str());
    return 0;
  }

  const std::string archiveFolder = archivePath.substr(0, archivePath.rfind(':') + 1);
  const SInt32 set = ArchiveSetNumber(archivePath);
  std::vector<std::string> logArchives;
  // An archive numbered 0007 looks for the log archives of set 6. A set of 0 means the archive's
  // name has no number, so there is no set before it to search and the new-log case below applies.
  if (set > 0) logArchives = FindLogArchivesOfSet(archiveFolder, FSRefGetName(data), set - 1);
  SInt32 status = 0;
  for (const std::string& logArchive : logArchives) {
    if (PlaceLogArchive(logArchive, restoredData, logName, identity, fields.currentAction,
                        &status)) {
      platform::Logf(platform::LogLevel::kInfo,
                     "restore: the log %s of the backup was restored from %s beside the data "
                     "file",
                     logName.c_str(), logArchive.c_str());
      return 0;
    }
    // Only a file failure ends the search here; a log archive that was merely unsuitable leaves
    // status at 0 and the loop goes on.
    if (status != 0) return status;
  }
  if (const OSErr err = StartRecordedLogAnewAtOpening(data); err != noErr)
    return RestoreFileStatus(err);
  platform::Logf(platform::LogLevel::kInfo,
                 "restore: no log archive of this backup is beside %s: the restored data file "
                 "starts a new log file %s when it is opened (the backup started its log empty, "
                 "so the data file lacks none of its actions)",
                 archivePath.c_str(), logName.c_str());
  return 0;
}

}  // namespace

// One state for the whole process, made at the first call and handed out by reference, so what one
// function writes the next one reads.
BackupRestoreState& BackupRestore() {
  static BackupRestoreState state;
  return state;
}

// The two dialog hooks may stay null: their callers test them and fall back to restoring without a
// dialog. The progress hook is passed to the reader as it stands.
BackupRestoreHooks& RestoreHooks() {
  static BackupRestoreHooks hooks;
  return hooks;
}

std::string DatedNameSuffix(UInt32 macSeconds) { return RollbackSuffix(macSeconds); }

// The order is part of the result: RestoreLastBackup pairs position i of this list with the
// archive entry labelled i + 1.
void ListDataSegmentPaths(std::vector<std::string>* list) {
  list->clear();
  for (const DataSegmentDescriptor& segment : DataFile().segments)
    list->push_back(FSRefGetColonPath(segment.file));
}

// Takes the recorded last backup if that file still exists, else looks the database up in the
// settings file. A result of 0 does not promise a path: with no segments or no matching entry it
// stays empty, and a path from the settings is not checked, so the caller must test that the file
// exists.
SInt32 FindLastBackupArchive(std::string* path) {
  path->clear();
  std::string last;
  GetLastBackupPath(&last);
  if (RestoreFileExists(last)) {
    *path = last;
    return 0;
  }
  std::string settings;
  GetBackupSettingsPath(&settings);
  if (!RestoreFileExists(settings)) return kRestoreMissing;
  VFile file(settings);
  VXmlPrefsFile prefs(&file, kBackupPrefsNamespace);
  if (!prefs.LoadFromFile()) return kRestoreMissing;
  std::vector<std::string> names, paths;
  // Names and paths are paired by position, so lists of different lengths cannot be trusted to
  // belong together and are refused.
  if (!prefs.GetStringArray(kRestoreEntryLists + "DatabaseName", &names) ||
      !prefs.GetStringArray(kRestoreEntryLists + "LastBackupPath", &paths) ||
      names.size() != paths.size())
    return kRestoreMissing;
  std::vector<std::string> segments;
  ListDataSegmentPaths(&segments);
  if (segments.empty()) return 0;
  // A database is known by the full path of its first segment, compared exactly; the first match
  // wins.
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == segments.front()) {
      *path = paths[i];
      break;
    }
  return 0;
}

// With a rollback target set, the segments are only laid beside the live ones and deleteDamaged
// has no effect. Otherwise they replace the live files, and deleteDamaged chooses between deleting
// the old ones and keeping them under a dated name.
SInt32 RestoreLastBackup(bool deleteDamaged) {
  BackupRestoreState& state = BackupRestore();
  const bool rollback = state.rollbackTarget != 0;
  std::string archive;
  SInt32 status = FindLastBackupArchive(&archive);
  // Recorded before the checks, so that a message about a failed restore can still name the
  // archive.
  state.lastArchive = archive;
  if (status == 0 && !RestoreFileExists(archive)) status = kRestoreMissing;
  std::vector<std::string> live;
  ListDataSegmentPaths(&live);
  if (status == 0 && live.empty()) status = kRestoreMissing;
  if (status != 0) {
    platform::Logf(platform::LogLevel::kError,
                   "restore: no archive of the last backup was found (%d)%s%s", int(status),
                   archive.empty() ? "" : ": ", archive.c_str());
    return status;
  }

  VFileFolderUnStream reader;
  reader.SetNamingCallback(MakeArchivePartName);
  if (reader.SetSourceFile(archive) != 0) return 100;
  // The folder lies beside the first live segment because MoveRestoredFile works within one
  // volume.
  const std::string staging = MakeRestoreStagingFolder(live.front());
  if (staging.empty()) return kRestoreMissing;
  std::string destination = staging;
  status = reader.SetDestinationFolder(&destination);
  // Open and Unpack are called separately, where other callers use Run, because the entries must
  // be checked and chosen between the two.
  if (status == 0) status = reader.Open();
  // Every segment must be in the archive; the other entries are checked
  // with them but not written.
  std::vector<SInt32> entries;
  if (status == 0) {
    const std::vector<std::string>& names = reader.GetEntryNames();
    // Entries are collected in segment order. With two segments and a catalog holding another
    // file, segment 1 and segment 2, this gives {1, 2}, and entry 0 is then skipped.
    for (size_t i = 1; i <= live.size(); ++i) entries.push_back(FindSegmentEntry(names, i));
    for (SInt32 k : entries)
      if (k < 0) status = kRestoreMissing;
    if (status == kRestoreMissing)
      platform::Logf(platform::LogLevel::kError,
                     "restore: the archive %s does not hold every one of the %d data segments",
                     archive.c_str(), int(live.size()));
    for (size_t k = 0; status == 0 && k < names.size(); ++k)
      if (std::find(entries.begin(), entries.end(), SInt32(k)) == entries.end())
        status = reader.SkipEntry(k);
  }
  if (status == 0) {
    reader.SetProgressCallback(RestoreHooks().progress);
    status = reader.Unpack();
  }
  if (status != 0) {
    LogUnreadArchive(archive, reader, status, "; no file was changed");
    DeleteRestoreStaging(staging);
    return status;
  }
  std::vector<std::string> restored;
  // Follows the order of entries, so restored[i] is the copy of live[i], as the moves below
  // require.
  for (SInt32 k : entries) restored.push_back(reader.GetDestinationPaths()[size_t(k)]);

  if (rollback) {
    // The live files are left as they are; each copy goes to the live path plus the rollback
    // extension. A segment is listed only once its copy is in place, so after a failure the list
    // holds just those that were done.
    state.rollbackFiles.clear();
    for (size_t i = 0; i < live.size() && status == 0; ++i) {
      status = RestoreFileStatus(MoveRestoredFile(restored[i], live[i] + kRollbackExtension));
      if (status == 0) state.rollbackFiles.push_back(live[i]);
    }
  } else {
    // The segments are closed before their files are renamed or deleted; if closing fails, no file
    // is touched.
    status = RestoreFileStatus(CloseDataSegments());
    if (status == 0) status = ReplaceDamagedSegments(live, restored, deleteDamaged);
  }
  DeleteRestoreStaging(staging);
  if (status == 0)
    platform::Logf(platform::LogLevel::kInfo, "restore: the data file was %s from %s",
                   rollback ? "unpacked beside the live one for a rollback" : "restored",
                   archive.c_str());
  return status;
}

std::string DefaultRestoreFolder(const std::string& archivePath) {
  return archivePath + kRestoreFolderSuffix;
}

SInt32 RestoreArchiveIntoFolder(const std::string& archivePath, std::string* destination) {
  // Cleared at the start so that an earlier restore's reason cannot show up in the message about
  // this one.
  BackupRestore().lastFailure.clear();
  if (destination->empty()) return kRestoreMissing;
  // The caller's string is changed as well, so it afterwards holds the folder path with its
  // closing colon.
  if (destination->back() != ':') *destination += ':';
  // A folder made here goes again when nothing could be restored into it.
  const bool existed = RestoreFileExists(*destination);
  {
    std::unique_ptr<VFolder> made(VFolder::CreatePath(*destination));
    if (!made) return kRestoreMissing;
  }
  VFileFolderUnStream reader;
  reader.SetNamingCallback(MakeArchivePartName);
  if (reader.SetSourceFile(archivePath) != 0) return 100;
  SInt32 status = reader.SetDestinationFolder(destination);
  reader.SetProgressCallback(RestoreHooks().progress);
  if (status == 0) status = reader.Run();
  if (status != 0) {
    BackupRestore().lastFailure = reader.IsIncomplete() ? kIncompleteArchiveText : "";
    LogUnreadArchive(archivePath, reader, status, "");
    // A folder that was there before the restore is never deleted, as it may hold other files.
    if (!existed) {
      FSRef made;
      if (FSMakeRefFromColonPath(*destination, &made) == noErr)
        IgnoreError(FSDeleteObject(made), "an empty folder left behind harms nothing");
    }
    return status;
  }
  // The restored copy must not take over the live database's backups.
  std::string folder = *destination;
  for (const char* name : kRestoredSettingsFolder) folder += std::string(name) + ":";
  FSRef aside, settings;
  // Starts as true because no older Backup_.XML means the name is free. If an older one cannot be
  // deleted, or the rename fails, Backup.XML itself is deleted instead, so the copy does not keep
  // it under its active name.
  bool deletedAside = true;
  if (FSMakeRefFromColonPath(folder + "Backup_.XML", &aside) == noErr &&
      FSRefExists(aside) == noErr)
    deletedAside = FSDeleteObject(aside) == noErr;
  if (FSMakeRefFromColonPath(folder + "Backup.XML", &settings) == noErr &&
      FSRefExists(settings) == noErr) {
    FSRef renamed;
    if (!deletedAside || FSRenameObject(settings, "Backup_.XML", &renamed) != noErr)
      IgnoreError(FSDeleteObject(settings),
                  "a settings file that stays would only schedule the copy's own backups");
  }
  platform::Logf(platform::LogLevel::kInfo, "restore: the archive %s was restored into %s",
                 archivePath.c_str(), destination->c_str());
  // A failure here is returned although the data files are already restored, and the folder stays:
  // a nonzero status does not always mean that the destination is empty.
  status =
      GiveRestoredDataFileItsLog(archivePath, reader.GetEntryNames(), reader.GetDestinationPaths());
  if (status != 0)
    platform::Logf(platform::LogLevel::kError,
                   "restore: the log of the restored data file could not be put in place (%d)",
                   int(status));
  return status;
}

// The text is logged before the note is shown, so the log has it whatever becomes of the question.
void ShowBackupAlert(SInt16 item, const std::string& detail) {
  std::string text = shell::ApplicationStringText(kBackupStrings, item);
  platform::Question q;
  q.kind = platform::QuestionKind::kAlert;
  q.label = "note";
  q.source = "STR# 3100 item " + std::to_string(item);
  q.texts = {text, detail};
  q.defaultItem = 1;
  platform::Logf(platform::LogLevel::kWarning, "%s %s", text.c_str(), detail.c_str());
  IgnoreError(platform::Ask(q).result, "a note has nothing to choose");
}

// The dialog, when installed, receives the default folder and may change it. Success and failure
// each raise a note, a cancel none. Without a recorded reason the failure note reads like
// "Disk:Base.QBK (208)". The caller's restoredInto may be null, and is emptied unless the restore
// succeeded.
SInt32 ChooseRestoreFromArchive(const std::string& archivePath, std::string* restoredInto) {
  std::string destination = DefaultRestoreFolder(archivePath);
  const auto dialog = RestoreHooks().manualRestore;
  const SInt32 status = dialog != nullptr ? dialog(archivePath, &destination)
                                          : RestoreArchiveIntoFolder(archivePath, &destination);
  if (status == 0)
    ShowBackupAlert(80, destination);
  else if (status != kRestoreCancelled)
    ShowBackupAlert(
        83, archivePath +
                (BackupRestore().lastFailure.empty() ? std::string()
                                                     : " is " + BackupRestore().lastFailure) +
                " (" + std::to_string(status) + ")");
  if (restoredInto != nullptr) *restoredInto = status == 0 ? destination : std::string();
  return status;
}

// A recorded reason comes before the status, since the number alone would not tell that an archive
// is incomplete. It has to be asked before another restore into a folder starts, as that clears
// the reason.
std::string RestoreFailureText(SInt32 status) {
  if (status != 0 && !BackupRestore().lastFailure.empty())
    return "it is " + BackupRestore().lastFailure + " (" + std::to_string(status) + ")";
  switch (status) {
    case 0: return "it was restored";
    case kRestoreCancelled: return "the restore was cancelled";
    case kRestoreMissing:
      return "a file it needs is missing, or the folder to restore into cannot be made (208)";
    default:
      return "it could not be read, or its files could not be written (" + std::to_string(status) +
             ")";
  }
}

SInt32 RunRestoreAtOpening() {
  // Taken before the dialog opens, so the journalled span includes the time spent in it.
  const BackupMoment start = CurrentBackupMoment();
  const auto dialog = RestoreHooks().restoreAtOpening;
  const SInt32 status = dialog != nullptr ? dialog() : RestoreLastBackup(false);
  if (status != 0) return status;
  // For a rollback the data has only been unpacked, not put in place, so no restore date is set
  // and nothing is journalled.
  if (BackupRestore().rollbackTarget != 0) return 0;
  BackupModuleState& module = BackupModule();
  const BackupMoment end = CurrentBackupMoment();
  module.lastRestoreDate = end.date;
  module.lastRestoreTime = end.time;
  if (module.settings && module.settings->AutomaticRestore && module.journal)
    IgnoreError(
        OSErr(module.journal->JournalAutomaticRestore(BackupRestore().lastArchive, start, end)),
        "the journal reports its own failure; the restore is done");
  return 0;
}

// The target must not be 0, which stands for "no rollback" throughout. It is set before the
// restore runs because RestoreLastBackup reads it to decide whether the live files may be
// replaced.
SInt32 StartRollback(UInt64 target) {
  BackupRestoreState& state = BackupRestore();
  state.rollbackTarget = target;
  state.rollbackLogPath = GetLogFilePath();
  // The log viewer that asks runs with the log closed: the log to keep and
  // cut is then the one the data file names. Without it the next opening
  // would find every later action in the log and refuse the rolled-back
  // data file as behind its log.
  if (FSRef named; state.rollbackLogPath.empty() && LogFileNamedByDataFile(&named))
    state.rollbackLogPath = FSRefGetColonPath(named);
  std::vector<std::string> live;
  ListDataSegmentPaths(&live);
  const SInt32 status = RunRestoreAtOpening();
  if (status != 0 || live.empty()) {
    // Without this reset, the next ordinary restore would take itself for a rollback and leave the
    // live files unreplaced.
    state.rollbackTarget = 0;
    state.rollbackFiles.clear();
    // The log viewer that asked closes as if the rollback ran: the person
    // hears here that nothing was changed.
    if (status != 0 && status != kRestoreCancelled)
      ShowBackupAlert(83, state.lastArchive + " (" + std::to_string(status) + ")");
    return status != 0 ? status : kRestoreMissing;
  }
  // On success the target and the file list stay set, and the live data file is still the old one.
  // The paths to reopen are stored before the restart is requested, so they are ready when it is
  // acted on.
  state.reopenStructurePath = OpenStructurePath();
  state.reopenDataPath = live.front();
  shell::AppGlobals().restart = 1;
  platform::Logf(platform::LogLevel::kInfo,
                 "rollback to action %llu: the server opens the database again to put it in place",
                 (unsigned long long)target);
  return 0;
}
