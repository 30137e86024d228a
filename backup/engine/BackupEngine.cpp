#include "backup/engine/BackupEngine.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "backup/archive/VFileFolderStream.h"
#include "backup/archive/VFileFolderUnStream.h"
#include "backup/engine/BackupArchiveNames.h"
#include "backup/engine/BackupJournal.h"
#include "backup/engine/BackupModule.h"
#include "backup/engine/BackupPathLists.h"
#include "backup/engine/BackupPrefsFile.h"
#include "backup/engine/BackupScheduler.h"
#include "engine/data/DataFile.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/log/DataFileLogFields.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileLocation.h"
#include "engine/data/log/LogFileSelection.h"
#include "engine/data/txn/Transactions.h"
#include "engine/structure/CPseudoResFile.h"
#include "engine/structure/PreferenceStreams.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/StructureDataPairing.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VEngine.h"
#include "framework/system/VFile.h"
#include "framework/system/VFolder.h"
#include "language/core/VariableAccess.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/PausePoints.h"
#include "server/clients/ClientServerState.h"

namespace {

BackupEngineHookTable gBackupEngineHooks;

// Tries of the checkpoint that must leave the data file holding every
// commit before its segments are copied.
constexpr int kConsistentFlushTries = 3;

// Which archive a progress callback reports on.
enum BackupProgressKind : SInt16 {
  kProgressArchive,
  kProgressLogArchive,
  kProgressArchiveCheck,
  kProgressLogArchiveCheck,
};

struct BackupRun {
  BackupSettings* settings = nullptr;
  std::string dataPath, dataName, structurePath, structureFolder;
  BackupMoment scheduled, start, end;
  std::string archivePath, logArchivePath, logPath;
  std::vector<std::string> deletedArchives, deletedLogs, contentNames, contentSizes;
  bool logInUse = false;
  bool logRotated = false;
  bool logArchiveWritten = false;
  // The entries' bytes were copied under the freeze; the archive is packed
  // from them after the thaw.
  bool snapshotTaken = false;
  DataFileLogFields fieldsBefore;
  SInt16 result = 0;
  // A stop asked through any progress display stands for the rest of the
  // run: it cancels the archive being written and every later one.
  bool stopRequested = false;
  bool failed = false;
};

struct ProgressRef {
  BackupRun* run;
  BackupProgressKind kind;
};

void BackupProgress(SInt16 phase, UInt32 doneHigh, UInt32 doneLow, UInt32 totalHigh,
                    UInt32 totalLow, UInt8* cancel, void* refCon) {
  auto* ref = static_cast<ProgressRef*>(refCon);
  const SInt64 done = SInt64(UInt64(doneHigh) << 32 | doneLow);
  const SInt64 total = SInt64(UInt64(totalHigh) << 32 | totalLow);
  if (ref->kind == kProgressArchive && phase == kArchiveProgressStep)
    platform::PauseAt("backup-archive");
  if (ShowBackupProgress(phase, done, total)) ref->run->stopRequested = true;
  *cancel = ref->run->stopRequested ? 1 : 0;
}

SegmentNamingCallback PartNaming() { return MakeArchivePartName; }

// "None" in the settings still writes every block with its digest: a
// damaged byte of a backup must fail its check, never be restored as is.
SInt32 ArchiveCompression(SInt32 rate) {
  return rate == VFileFolderStream::kCompressionFast ||
                 rate == VFileFolderStream::kCompressionCompact
             ? rate
             : SInt32(VFileFolderStream::kCompressionStored);
}

SInt32 SegmentBytes(const BackupSettings& s) {
  const SInt64 bytes = SInt64(s.FileSegmentationDefaultSize) * 1048576;
  return bytes <= 0 || bytes > 0x7FFFFFFF ? 0 : SInt32(bytes);
}

std::string FolderOf(const std::string& path) {
  const size_t colon = path.rfind(':', path.empty() ? 0 : path.size() - 2);
  return colon == std::string::npos ? std::string() : path.substr(0, colon + 1);
}

std::string NameOf(const std::string& path) {
  const size_t colon = path.rfind(':');
  return colon == std::string::npos ? path : path.substr(colon + 1);
}

bool BackupFileExists(const std::string& path) {
  VFile file(path);
  return file.CheckExists();
}

std::string DatedSuffix(const BackupMoment& now) {
  char text[48];
  std::snprintf(text, sizeof text, " %4d-%02d-%02d %02dh%02dm%02d", int(now.date.year),
                int(now.date.month), int(now.date.day), int(now.time / 3600),
                int(now.time / 60 % 60), int(now.time % 60));
  return text;
}

BackupJournal* Journal() { return BackupModule().journal.get(); }

void JournalAborted(BackupRun& run, const std::string& text) {
  run.end = CurrentBackupMoment();
  if (BackupJournal* journal = Journal())
    IgnoreError(OSErr(journal->JournalBackupAborted(text, run.scheduled, run.start, run.end) != 0),
                "a journal that cannot be written never stops a backup");
}

void JournalErrors(VFileErrorStack& errors) {
  if (BackupJournal* journal = Journal()) journal->JournalErrorStack(errors);
}

// The freeze's wait for transactions, as the settings say; a stop asked
// through the progress display cancels it.
TransactionWaitRule BackupTransactionWait() {
  TransactionWaitRule rule;
  const BackupSettings* s = BackupModule().settings.get();
  if (s == nullptr || s->WaitForEndOfTransaction)
    rule.ticks = kWaitForEveryTransaction;
  else
    rule.ticks = UInt32(s->TransactionTimeout < 0 ? 0 : s->TransactionTimeout) * 60;
  rule.cancelled = [] { return ShowBackupProgress(kArchiveProgressStep, 0, 0); };
  return rule;
}

VEngine& HostBridge() {
  static VEngine fallback;
  return Framework().engine != nullptr ? *Framework().engine : fallback;
}

// The checkpoint that makes the segments on disk a consistent image: every
// commit written. False when blocks stayed behind.
bool WriteEveryCommit() {
  for (int i = 0; i < kConsistentFlushTries; ++i) {
    CacheFlushReport report;
    if (FlushCache(&report) == noErr && report.blocksSkipped == 0) return true;
  }
  return false;
}

// The folder beside the data file that holds the copies a run takes while
// the clients are held: on the data file's own file system, where the copy
// is a reflink or the kernel's. Hidden; nothing else is ever put there.
std::string SnapshotFolder(const std::string& dataPath) {
  return FolderOf(dataPath) + "." + RemoveExtension(NameOf(dataPath)) + " backup snapshot:";
}

// Deletes the snapshot a run left, when there is one, and logs it.
void RemoveSnapshot(const std::string& dataPath, const char* what) {
  const std::string folder = SnapshotFolder(dataPath);
  FSRef ref;
  if (FSMakeRefFromColonPath(folder, &ref) == noErr && FSRefExists(ref) == noErr)
    DeletePartialCopies({folder}, what, "backup");
}

// Deletes this run's snapshot once nothing reads it.
void DeleteSnapshot(const std::string& dataPath) {
  const std::string folder = SnapshotFolder(dataPath);
  FSRef ref;
  if (FSMakeRefFromColonPath(folder, &ref) != noErr || FSRefExists(ref) != noErr) return;
  VFolder snapshot(folder);
  if (snapshot.DeleteAll(false) != kFileNoError)
    platform::Logf(platform::LogLevel::kWarning,
                   "backup: %s, the copy of the files for the archive, could not be deleted; "
                   "the next backup deletes it",
                   folder.c_str());
}

// What a dead run left of the set about to be written goes first; a log
// archive of the name this run will write is set aside under a dated name.
void ClearDeadRunLeftovers(BackupRun& run) {
  const BackupSettings& s = *run.settings;
  std::vector<std::string> leftovers;
  DeleteBackupSetFiles(s.DestinationFolder, run.dataName, s.CurrentBackupSet + 1, &leftovers,
                       nullptr);
  for (const std::string& name : leftovers)
    platform::Logf(platform::LogLevel::kInfo, "backup: deleted %s, left by an unfinished backup",
                   name.c_str());
  RemoveSnapshot(run.dataPath, "a backup");
}

void SetAsideExistingLogArchive(const std::string& path) {
  VFile existing(path);
  if (!existing.CheckExists()) return;
  std::string name = NameOf(path);
  const std::string extension = name.substr(RemoveExtension(name).size());
  const std::string aside = name + DatedSuffix(CurrentBackupMoment()) + extension;
  VFile older(FolderOf(path) + aside);
  if (older.CheckExists()) IgnoreError(OSErr(older.Delete()), "the rename below reports");
  if (existing.Rename(aside) != 0)
    platform::Logf(platform::LogLevel::kWarning, "backup: %s could not be set aside", path.c_str());
  else
    platform::Logf(platform::LogLevel::kInfo,
                   "backup: %s, left by an earlier backup, is kept as %s: it may hold the only "
                   "copy of a log",
                   path.c_str(), aside.c_str());
}

// Reads an archive through without writing anything: every block's digest
// checked. 208 when it is missing.
SInt32 ReadArchiveThrough(const std::string& path, ProgressRef* progress,
                          VFileFolderUnStream* reader) {
  reader->SetProgressCallback(BackupProgress, progress);
  reader->SetNamingCallback(PartNaming());
  if (SInt32 status = reader->SetSourceFile(path)) return status;
  return reader->Run();
}

// Step 10: the log archive, read back whole before the log starts again,
// so that the old log is never deleted before its copy is known sound.
void WriteLogArchive(BackupRun& run) {
  BackupSettings& s = *run.settings;
  FSRef log;
  if (!LogFileNamedByDataFile(&log)) return;
  run.logPath = FSRefGetColonPath(log);
  run.fieldsBefore = GetDataFileLogFields();
  run.logArchivePath = MakeLogArchivePath(s.DestinationFolder, run.dataName, s.CurrentBackupSet,
                                          run.fieldsBefore.logNumber, false);
  SetAsideExistingLogArchive(run.logArchivePath);
  ProgressRef progress{&run, kProgressLogArchive};
  VFileFolderStream writer;
  writer.SetArchiveType(kLogArchiveType);
  writer.SetArchiveCreator(kBackupArchiveCreator);
  writer.SetArchiveFile(run.logArchivePath);
  writer.SetCompression(ArchiveCompression(s.CompressionRate));
  writer.SetSegmentSize(SegmentBytes(s));
  writer.SetProgressCallback(BackupProgress, &progress);
  writer.SetNamingCallback(PartNaming());
  writer.SetBasePath(run.structureFolder);
  if (BackupFileExists(run.logPath))
    IgnoreError(OSErr(writer.AddFile(run.logPath)), "checked above");
  SInt32 status = writer.Write();
  std::string written;
  writer.GetFirstSegmentPath(&written);
  if (!written.empty()) run.logArchivePath = written;
  run.logArchiveWritten = status == 0;
  if (status == kArchiveCancelledErr) {
    run.result = kBackupCancelled;
    return;
  }
  if (status != 0) {
    JournalErrors(writer.GetErrorStack());
    run.result = kBackupLogArchiveWriteError;
    return;
  }
  ProgressRef check{&run, kProgressLogArchiveCheck};
  VFileFolderUnStream reader;
  status = ReadArchiveThrough(run.logArchivePath, &check, &reader);
  if (status != 0) {
    if (status == kArchiveCancelledErr) {
      run.result = kBackupCancelled;
    } else {
      JournalErrors(reader.GetErrorStack());
      run.result =
          status == kArchiveMissingErr ? kBackupLogArchiveNotFound : kBackupLogArchiveCheckError;
    }
    return;
  }
  // The freeze shut the log; the rotation works on the open log.
  OSErr err = OpenNamedLogFile(log);
  if (!err) err = StartNewLogFile();
  if (err) {
    platform::Logf(platform::LogLevel::kError, "backup: the log could not start again (%d)",
                   int(err));
    run.result = kBackupLogArchiveWriteError;
    return;
  }
  IgnoreError(RequestCacheFlush(0), "the flush process reports its own failure");
  run.logRotated = true;
}

// Steps 11 to 14: the entries of the main archive.
void AddArchiveEntries(BackupRun& run, VFileFolderStream* writer) {
  const BackupSettings& s = *run.settings;
  if (s.IncludeDataFile) {
    const auto& segments = DataFile().segments;
    for (size_t i = 0; i < segments.size(); ++i) {
      const std::string path = FSRefGetColonPath(segments[i].file);
      char label[16];
      std::snprintf(label, sizeof label, "Data-%4d", int(i + 1));
      if (BackupFileExists(path))
        IgnoreError(OSErr(writer->AddNamedFile(new VFile(path), nullptr, label)), "it exists");
      const std::string resources = RemoveExtension(path) + ".Q7R";
      if (BackupFileExists(resources))
        IgnoreError(OSErr(writer->AddNamedFile(new VFile(resources), nullptr, "RezData")),
                    "it exists");
    }
  }
  if (s.IncludeStructureFile && BackupFileExists(run.structurePath)) {
    const std::string resources = RemoveExtension(run.structurePath) + ".RSR";
    if (BackupFileExists(resources))
      IgnoreError(OSErr(writer->AddNamedFile(new VFile(resources), nullptr, "StructRezFile")),
                  "it exists");
    IgnoreError(OSErr(writer->AddNamedFile(new VFile(run.structurePath), nullptr, "StructFile")),
                "it exists");
    const std::string alternate = RemoveExtension(run.structurePath) + ".q7a";
    if (s.IncludeAltStructFile && BackupFileExists(alternate))
      IgnoreError(OSErr(writer->AddFile(alternate)), "it exists");
  }
  // An empty "Preferences" folder has nothing to archive.
  IgnoreError(OSErr(writer->AddFolder(run.structureFolder + "Preferences:")),
              "a missing or empty folder adds nothing");
  for (auto it = s.IncludesFiles.rbegin(); it != s.IncludesFiles.rend(); ++it) {
    std::string path = *it;
    const size_t relative = path.find("./");
    if (relative != std::string::npos) path.replace(relative, 2, run.structureFolder);
    for (char& c : path)
      if (c == '/') c = ':';
    const SInt32 status =
        !path.empty() && path.back() == ':' ? writer->AddFolder(path) : writer->AddFile(path);
    if (status != 0)
      platform::Logf(platform::LogLevel::kWarning, "backup: attached %s not found (%d)",
                     path.c_str(), int(status));
  }
}

// The main archive's writer and what its progress reports on.
struct MainArchive {
  ProgressRef progress;
  VFileFolderStream writer;
};

// Steps 9, 11 to 14, under the freeze: the main archive's entries, and a
// copy of their bytes of this moment, which the archive is packed from once
// the clients go on (WriteMainArchive).
void SnapshotMainArchive(BackupRun& run, MainArchive* main) {
  BackupSettings& s = *run.settings;
  VFileFolderStream& writer = main->writer;
  main->progress = ProgressRef{&run, kProgressArchive};
  writer.SetArchiveType(kBackupArchiveType);
  writer.SetArchiveCreator(kBackupArchiveCreator);
  writer.SetArchiveFile(
      MakeBackupArchivePath(s.DestinationFolder, run.dataName, s.CurrentBackupSet));
  writer.SetCompression(ArchiveCompression(s.CompressionRate));
  writer.SetRedundancy(s.Redundancy);
  writer.SetInterlacing(s.Interlacing);
  writer.SetSegmentSize(SegmentBytes(s));
  writer.SetProgressCallback(BackupProgress, &main->progress);
  writer.SetNamingCallback(PartNaming());
  writer.SetBasePath(run.structureFolder);
  AddArchiveEntries(run, &writer);
  if (const SInt32 status = writer.TakeSnapshot(SnapshotFolder(run.dataPath))) {
    JournalErrors(writer.GetErrorStack());
    platform::Logf(platform::LogLevel::kError,
                   "backup: the files could not be copied for the archive (%d)", int(status));
    run.result = kBackupArchiveWriteError;
    return;
  }
  run.snapshotTaken = true;
  platform::PauseAt("backup-snapshot");
}

// Steps 15 and 16, after the thaw: the main archive packed from the
// snapshot, and read back.
void WriteMainArchive(BackupRun& run, MainArchive* main) {
  BackupSettings& s = *run.settings;
  VFileFolderStream& writer = main->writer;
  SInt32 status = writer.Write();
  if (status == kArchiveCancelledErr) {
    run.result = kBackupCancelled;
    return;
  }
  if (status != 0) {
    JournalErrors(writer.GetErrorStack());
    run.result = kBackupArchiveWriteError;
    return;
  }
  // Only the main archive's outcome stands from here (a 1408 before it is
  // replaced).
  run.result = 0;
  writer.GetFirstSegmentPath(&run.archivePath);
  if (run.archivePath.empty())
    run.archivePath = MakeBackupArchivePath(s.DestinationFolder, run.dataName, s.CurrentBackupSet);

  ProgressRef check{&run, kProgressArchiveCheck};
  VFileFolderUnStream reader;
  reader.SetProgressCallback(BackupProgress, &check);
  reader.SetNamingCallback(PartNaming());
  status = reader.SetSourceFile(run.archivePath);
  if (status == 0) status = reader.Open();
  if (status == 0 && s.BackupJournalVerboseMode) {
    run.contentNames = reader.GetDestinationPaths();
    for (UInt32 size : reader.GetDataSizes()) run.contentSizes.push_back(std::to_string(size));
  }
  if (status == 0 && s.CheckArchiveFileDuringBackup) status = reader.Unpack();
  if (status == kArchiveCancelledErr) {
    run.result = kBackupCancelled;
  } else if (status == kArchiveMissingErr) {
    // An archive not found right after it was written is a failure, never
    // a skipped check.
    run.result = kBackupArchiveNotFound;
  } else if (status != 0) {
    JournalErrors(reader.GetErrorStack());
    run.result = kBackupArchiveCheckError;
  }
}

void DeleteOutdatedSets(BackupRun& run) {
  const BackupSettings& s = *run.settings;
  if (!(s.SetNumberValue > 0 && s.SetNumberEnable)) return;
  DeleteBackupSetFiles(s.DestinationFolder, run.dataName, s.CurrentBackupSet - s.SetNumberValue + 1,
                       &run.deletedArchives, &run.deletedLogs);
}

// Deletes the log archive this run wrote: its one file, or its parts.
void DeleteLogArchiveParts(const BackupRun& run) {
  const BackupSettings& s = *run.settings;
  const std::string whole = MakeLogArchivePath(
      s.DestinationFolder, run.dataName, s.CurrentBackupSet, run.fieldsBefore.logNumber, false);
  std::string basePath = RemoveExtension(whole), baseName = RemoveExtension(NameOf(whole));
  const std::string extension = whole.substr(basePath.size());
  VFile single(whole);
  if (single.CheckExists()) IgnoreError(OSErr(single.Delete()), "nothing depends on it");
  for (SInt32 part = 1;; ++part) {
    std::string name;
    MakeArchivePartName(basePath, baseName, extension, name, part, false);
    VFile file(name);
    if (!file.CheckExists()) break;
    IgnoreError(OSErr(file.Delete()), "nothing depends on it");
  }
}

// Where the new log stood at the thaw.
struct LogAtThaw {
  SInt64 end = 0;
  UInt64 nextAction = 0;
};

// Step 19: nothing of the failed set stays, and the log is as it was. Once
// the clients logged actions after the thaw, putting the old log back would
// lose them: its archive stays instead, the only copy of the actions before
// the backup, as a run killed then leaves it.
void UndoFailedBackup(BackupRun& run, const LogAtThaw* thaw) {
  const BackupSettings& s = *run.settings;
  std::vector<std::string> removed;
  DeleteBackupSetFiles(s.DestinationFolder, run.dataName, s.CurrentBackupSet + 1, &removed,
                       nullptr);
  if (thaw != nullptr && run.logRotated &&
      (MarkLogFile().end != thaw->end || NextLogActionNumber() != thaw->nextAction)) {
    platform::Logf(platform::LogLevel::kWarning,
                   "backup: %s stays: it holds the only copy of the log's actions before the "
                   "failed backup, and the log goes on after them",
                   run.logArchivePath.c_str());
    return;
  }
  bool logBack = !run.logRotated;
  if (run.logRotated) {
    // The new log goes, the archived one comes back under its name, and the
    // data file names it with the number it had.
    IgnoreError(ShutLogFile(), "the restore below decides");
    VFile fresh(run.logPath);
    IgnoreError(OSErr(fresh.Delete()), "the restore below decides");
    VFileFolderUnStream reader;
    std::string folder = FolderOf(run.logPath);
    reader.SetDestinationFolder(&folder);
    reader.SetNamingCallback(PartNaming());
    SInt32 status = reader.SetSourceFile(run.logArchivePath);
    if (status == 0) status = reader.Run();
    if (status == 0) {
      DataFileLogFields fields = GetDataFileLogFields();
      fields.logNumber = run.fieldsBefore.logNumber;
      status = SetDataFileLogFields(fields);
    }
    logBack = status == 0;
    if (!logBack)
      platform::Logf(platform::LogLevel::kError,
                     "backup: the previous log could not be put back (%d); %s keeps it",
                     int(status), run.logArchivePath.c_str());
    // After the thaw no resume reopens it: the clients log on into it now.
    FSRef log;
    if (thaw != nullptr && logBack && FSMakeRefFromColonPath(run.logPath, &log) == noErr)
      if (OSErr err = OpenNamedLogFile(log)) {
        platform::Logf(platform::LogLevel::kError,
                       "backup: the previous log, put back, could not be opened (%d)", int(err));
        logBack = false;
      }
    IgnoreError(RequestCacheFlush(0), "the flush process reports its own failure");
  }
  // The log archive is the only copy of the logged actions until the log is
  // back in place. Only the files this run wrote go: an older log archive
  // set aside under a dated name stays.
  if (logBack && !run.logArchivePath.empty()) DeleteLogArchiveParts(run);
}

// Step 20.
void RecordNewSet(BackupRun& run) {
  BackupSettings& s = *run.settings;
  s.LastBackupPath = run.archivePath;
  SetLastBackupPath(run.archivePath);
  for (auto [kind, path] : {std::pair{kBackupArchivePaths, run.archivePath},
                            std::pair{kBackupDataFilePaths, run.dataPath},
                            std::pair{kBackupStructurePaths, run.structurePath}})
    if (AppendBackupPathList(kind, path) != 0)
      platform::Logf(platform::LogLevel::kWarning,
                     "backup: the list of recent backups (%d) "
                     "could not be written",
                     int(kind));
  s.LastBackupLogPath = run.logInUse ? run.logArchivePath : std::string();
  DataFileLogFields fields = GetDataFileLogFields();
  fields.backedUp = 1;
  IgnoreError(SetDataFileLogFields(fields), "the mark is advice; the backup is whole");
  s.LastBackupTime = run.start.time - run.start.time % 60;
  s.LastBackupDate = run.start.date;
  ++s.CurrentBackupSet;
  if (BackupPrefsFile* prefs = BackupModule().prefsFile.get())
    IgnoreError(OSErr(prefs->WriteBackupPrefs()), "the file reports its own failure");
}

void JournalOutcome(BackupRun& run) {
  if (run.result == kBackupCancelled) {
    JournalAborted(run, "Backup canceled by user.");
    return;
  }
  if (run.result != 0) {
    JournalAborted(run, "Error during Backup.");
    return;
  }
  run.end = CurrentBackupMoment();
  if (BackupJournal* journal = Journal())
    IgnoreError(
        OSErr(journal->JournalFullBackup(run.archivePath, run.deletedArchives, run.logArchivePath,
                                         run.deletedLogs, run.contentNames, run.contentSizes,
                                         run.scheduled, run.start, run.end) != 0),
        "a journal that cannot be written never stops a backup");
}

// Step 22's log: a log chosen while none was in use is started now.
void StartPendingLog(BackupRun& run) {
  if (run.logInUse) return;
  BackupModuleState& module = BackupModule();
  if (module.pendingLogFilePath) {
    const std::string path = *module.pendingLogFilePath;
    module.pendingLogFilePath.reset();
    if (OSErr err = SelectNewLogFile(path))
      platform::Logf(platform::LogLevel::kError, "backup: the chosen log %s could not start (%d)",
                     path.c_str(), int(err));
    return;
  }
  FSRef named;
  if (LogFileNamedByDataFile(&named) && !LogFileIsOpen())
    IgnoreError(OpenNamedLogFile(named), "the log reports its own failure");
}

struct WriteHolds {
  UInt8 records, structure, flushes;
};

WriteHolds HoldDataFileWrites() {
  TransactionGatesState& gates = TransactionGates();
  WriteHolds before{gates.recordWritesHeld, gates.structureWritesHeld, FlushState().held};
  gates.recordWritesHeld = 1;
  gates.structureWritesHeld = 1;
  FlushState().held = 1;
  return before;
}

void ReleaseDataFileWrites(const WriteHolds& before) {
  TransactionGates().recordWritesHeld = before.records;
  TransactionGates().structureWritesHeld = before.structure;
  FlushState().held = before.flushes;
}

void SetUpRun(BackupRun& run) {
  BackupModuleState& module = BackupModule();
  run.start = CurrentBackupMoment();
  if (!DataFile().segments.empty()) run.dataPath = FSRefGetColonPath(DataFile().segments[0].file);
  run.dataName = NameOf(run.dataPath);
  run.structurePath = OpenStructurePath();
  run.structureFolder = FolderOf(run.structurePath);
  const BackupSettings& s = *run.settings;
  if (module.scheduler)
    module.scheduler->GetNextBackupTime(s, &run.scheduled.date, &run.scheduled.time, false);
  else
    run.scheduled = {s.LastBackupDate, s.LastBackupTime < 0 ? 0 : s.LastBackupTime};
}

}  // namespace

BackupEngineHookTable& BackupEngineHooks() { return gBackupEngineHooks; }

SInt32 RunBackupStartMethod() {
  if (!gBackupEngineHooks.runDatabaseMethod) return 0;
  return gBackupEngineHooks.runDatabaseMethod(9, nullptr);
}

void RunBackupEndMethod(SInt32 code) {
  if (gBackupEngineHooks.runDatabaseMethod) gBackupEngineHooks.runDatabaseMethod(10, &code);
}

void RunBackup() {
  BackupModuleState& module = BackupModule();
  module.lastResult = kBackupNotDone;
  ProcessOKValue() = 0;
  if (module.backupRunning) return;
  if (!module.settings) module.settings = std::make_unique<BackupSettings>();
  module.backupRunning = 1;
  if (module.prefsFile) IgnoreError(OSErr(module.prefsFile->LoadBackupPrefs(false)), "defaults");

  BackupRun run;
  run.settings = module.settings.get();
  SetUpRun(run);
  const BackupSettings& s = *run.settings;

  const SInt32 startAnswer = RunBackupStartMethod();
  VEngine& host = HostBridge();
  bool frozen = false;
  if (module.logIntegrationCounter != 0) {
    run.result = kBackupIntegrationRunning;
    JournalAborted(run, "Backup canceled by log file integration engine.");
  } else if (startAnswer != 0) {
    run.result = kBackupCancelled;
    JournalAborted(run, "Backup canceled by user.");
  } else {
    run.logInUse = LogFileIsOpen();
    TransactionHooks& txn = TransactionLayerHooks();
    const auto previousWait = txn.freezeWait;
    txn.freezeWait = BackupTransactionWait;
    const SInt16 freeze = run.logInUse
                              ? host.SuspendAllProcessesTagged(s.IncludeStructureFile,
                                                               s.IncludeDataFile, s.IncludeDataFile)
                              : host.SuspendAllProcesses(s.IncludeStructureFile, s.IncludeDataFile,
                                                         s.IncludeDataFile);
    txn.freezeWait = previousWait;
    if (freeze == kBackupTransactionsRunning) {
      run.result = kBackupTransactionsRunning;
      JournalAborted(run, "Process with transactions are running. The backup can not be started.");
    } else if (freeze != 0) {
      run.result = kBackupCancelled;
      JournalAborted(run, "Backup canceled by user.");
    } else {
      frozen = true;
    }
  }

  if (frozen) {
    MainArchive main;
    if (CPseudoResFile* structure = GetBaseFile()) UpdatePseudoResFile(structure->RefNum());
    // With no transaction open, what the log holds past the data file's
    // action is a transaction given up since the last save: noted before
    // the copy, the copied data file ends where its log archive does, and
    // the new log goes on from there (StartNewLogFile).
    OSErr noted = noErr;
    if (s.IncludeDataFile && run.logInUse && ProcessesInTransaction().empty())
      noted = NoteLogEndInDataFile();
    const bool consistent = noted == noErr && WriteEveryCommit();
    const WriteHolds holds = HoldDataFileWrites();
    if (CreateBackupDestinationFolder(s.DestinationFolder) != 0) {
      run.result = kBackupDestinationError;
      JournalAborted(run, "Destination folder can not be created : " + s.DestinationFolder);
    } else if (!consistent && s.IncludeDataFile) {
      run.result = kBackupArchiveWriteError;
      JournalAborted(run, "The data file could not be written whole before the copy.");
    } else {
      // Before any byte of the set: a start that no outcome follows tells the
      // next opening that this run was interrupted.
      if (BackupJournal* journal = Journal())
        IgnoreError(
            OSErr(journal->JournalBackupStarted(
                      MakeBackupArchivePath(s.DestinationFolder, run.dataName, s.CurrentBackupSet),
                      run.scheduled, run.start) != 0),
            "a journal that cannot be written never stops a backup");
      ClearDeadRunLeftovers(run);
      if (s.EraseOldBackupBefore) DeleteOutdatedSets(run);
      if (s.IncludeDataFile && run.logInUse) WriteLogArchive(run);
      // A stop during the log archive stops the backup (the log was not
      // started again and nothing of the set may stay), and so does a log
      // archive that does not read back whole; a log archive that could
      // not be written leaves the outcome to the main archive.
      if (run.result == 0 || run.result == kBackupLogArchiveWriteError)
        SnapshotMainArchive(run, &main);
      // What failed under the freeze is undone before anyone logs again.
      if (!run.snapshotTaken) {
        DeleteSnapshot(run.dataPath);
        UndoFailedBackup(run, nullptr);
        JournalOutcome(run);
      }
    }
    StartPendingLog(run);
    ReleaseDataFileWrites(holds);
    IgnoreError(OSErr(run.logInUse ? host.ResumeAllProcessesTagged() : host.ResumeAllProcesses()),
                "the thaw always resumes what the freeze paused");
    IgnoreError(RequestCacheFlush(0), "the flush process reports its own failure");
    // The data the archive holds is the data of the thaw: a change from
    // here on is a change since this backup.
    const auto stampAtThaw = FlushState().dataModificationStamp;
    const LogAtThaw thaw{MarkLogFile().end, NextLogActionNumber()};
    if (run.snapshotTaken) {
      // The snapshot holds the files of the freeze, so the clients go on
      // while it is packed: the archive's bytes are the same as if it had
      // been packed from the frozen files themselves.
      WriteMainArchive(run, &main);
      if (run.result == 0) {
        if (!s.EraseOldBackupBefore) DeleteOutdatedSets(run);
        RecordNewSet(run);
      } else {
        UndoFailedBackup(run, &thaw);
      }
      DeleteSnapshot(run.dataPath);
      JournalOutcome(run);
    }
    if (run.result == 0) module.dataModificationStampAtBackup = stampAtThaw;
  }

  if (run.result == 0) {
    ProcessOKValue() = 1;
    if (module.scheduler) module.scheduler->ResetMissedBackups();
  }
  RunBackupEndMethod(startAnswer != 0 ? startAnswer : run.result);
  module.lastResult = run.result;
  module.backupRunning = 0;
  server::SignalServerActivity(1);
}

void ClearInterruptedBackup() {
  BackupModuleState& module = BackupModule();
  if (!module.settings || DataFile().segments.empty()) return;
  const BackupSettings& s = *module.settings;
  const std::string dataPath = FSRefGetColonPath(DataFile().segments[0].file);
  const std::string dataName = NameOf(dataPath);
  RemoveSnapshot(dataPath, "a backup");
  BackupJournal* journal = Journal();
  const bool started = journal != nullptr && journal->LastEntryIsBackupStart();
  std::vector<std::string> removed, kept;
  // A run killed after it named its checked archive as the last backup and
  // before its settings counted the set left a whole archive: it stays.
  std::vector<std::string> partial;
  ListBackupSetFiles(s.DestinationFolder, dataName, s.CurrentBackupSet + 1, &partial, nullptr);
  std::string last;
  if (!partial.empty()) GetLastBackupPath(&last);
  if (!last.empty() && std::find(partial.begin(), partial.end(), last) != partial.end()) {
    platform::Logf(platform::LogLevel::kWarning,
                   "backup: %s is named as the last backup though its set was not counted; it is "
                   "kept",
                   last.c_str());
    return;
  }
  DeleteBackupSetFiles(s.DestinationFolder, dataName, s.CurrentBackupSet + 1, &removed, nullptr);
  // Its log archive stays: once the run started the log again it is the
  // only copy of the old log's actions, and a copy of a log still in use
  // cannot be told from it here. The next backup of the set keeps it aside.
  if (!started && removed.empty()) return;
  std::vector<std::string> logArchives;
  ListBackupSetFiles(s.DestinationFolder, dataName, s.CurrentBackupSet + 1, nullptr, &logArchives);
  for (const std::string& path : logArchives) kept.push_back(NameOf(path));
  // In name order, the parts of a set in their order, whatever the folder's.
  std::sort(removed.begin(), removed.end());
  std::sort(kept.begin(), kept.end());
  platform::Logf(platform::LogLevel::kWarning,
                 "backup: the last backup of %s was interrupted; its partial set is removed",
                 dataName.c_str());
  for (const std::string& name : removed)
    platform::Logf(platform::LogLevel::kInfo, "backup: deleted %s, left by the interrupted backup",
                   name.c_str());
  for (const std::string& name : kept)
    platform::Logf(platform::LogLevel::kInfo,
                   "backup: kept %s, the log archive of the interrupted backup: it may hold the "
                   "only copy of a log",
                   name.c_str());
  if (journal != nullptr)
    IgnoreError(OSErr(journal->JournalBackupInterrupted(removed, kept) != 0),
                "a journal that cannot be written never stops an opening");
}
