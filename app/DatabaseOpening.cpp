#include "app/DatabaseOpening.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "app/CodeModuleServices.h"
#include "app/DatabaseChoice.h"
#include "app/DatabaseFiles.h"
#include "app/MethodLookupServices.h"
#include "app/OpeningAnswers.h"
#include "app/OpeningChecks.h"
#include "app/OpeningSteps.h"
#include "app/SecurityServices.h"
#include "engine/data/DataFile.h"
#include "engine/data/DataResources.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/FileExtension.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileLocation.h"
#include "engine/data/log/LogFileSelection.h"
#include "engine/data/log/LogFormat.h"
#include "engine/data/log/LogRotation.h"
#include "engine/data/records/RecordLayer.h"
#include "engine/data/txn/LogOpening.h"
#include "engine/data/txn/TransactionTempFile.h"
#include "engine/index/jobs/IndexJobs.h"
#include "engine/structure/CPseudoResFile.h"
#include "engine/structure/DataFileChoice.h"
#include "engine/structure/DataFileOpening.h"
#include "engine/structure/DataFileTables.h"
#include "engine/structure/DatabaseCreation.h"
#include "engine/structure/DatabaseOpening.h"
#include "engine/structure/MenuBarLoading.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/RecentDatabases.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/ServerPublication.h"
#include "engine/structure/StructureDataPairing.h"
#include "engine/structure/TableStructureList.h"
#include "engine/structure/TableStructureLoading.h"
#include "engine/structure/UsersAndGroups.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/PreferenceRecords.h"
#include "framework/system/ResourceFileOpening.h"
#include "language/core/LangValue.h"
#include "language/core/TextDelimiters.h"
#include "language/core/VariableAccess.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "shell/ApplicationGlobals.h"
#include "shell/CacheMemory.h"
#include "shell/ServerSettings.h"

namespace app {
namespace {

struct DatabaseOpeningState {
  std::string refusal;
  // The data file opened or refused, for the messages.
  std::string dataFile;
  // The data file was made by this opening.
  bool newDataFile = false;
  // The server's checks before the opening writes (CheckBeforeWriting) ran
  // on the data file opened, and what they refused: the code (noErr when
  // nothing), the words (empty when made once the file is closed) and
  // whether it was a file the server cannot write.
  bool checkedBeforeWriting = false;
  OSErr refusedBeforeWriting = noErr;
  std::string refusalBeforeWriting;
  bool refusedReadOnly = false;
};
DatabaseOpeningState& Opening() {
  static DatabaseOpeningState state;
  return state;
}

// The opening process holds the Designer's token: the one it was given, or
// the Designer's taken now. False outside a process or without users.
bool EnsureOpeningToken() {
  if (VSecurityManager::CurrentProcessToken() != nullptr) return true;
  VSecurityManager& manager = SecurityManager();
  if (VSecurityToken* designer = manager.GetToken(kDesignerUser, nullptr, false)) {
    manager.SetCurrentToken(designer);
    designer->Release();
  }
  return VSecurityManager::CurrentProcessToken() != nullptr;
}

bool Exists(const std::string& posix) { return FSRefExists(FSRef{posix}) == noErr; }

// The file a POSIX path stands for, looked up as every colon path is
// (platform/FileNameLookup.h), so that "Base.q7d" is the data file of
// "Base.Q7B" as it was where names ignored case; the path itself when it
// cannot be looked up.
std::string OnDisk(const std::string& posix) {
  FSRef ref;
  if (FSMakeRefFromColonPath(platform::ColonPathFromPosix(posix), &ref) != noErr) return posix;
  return ref.posixPath;
}

// What a file error means to an operator, for the refusals of the opening:
// the cause in words, the code after it.
std::string OpeningCause(OSErr err) {
  std::string words;
  switch (err) {
    case dskFulErr: words = "the disk is full"; break;
    case wrPermErr:
    case permErr:
    case afpAccessDenied: words = "it is read-only (no permission to write it)"; break;
    case wPrErr:
    case vLckdErr: words = "its volume is read-only"; break;
    case fLckdErr: words = "it is locked"; break;
    case opWrErr: words = "it is locked: another program has it open for writing"; break;
    case fnfErr: words = "it is missing"; break;
    case ioErr: words = "the disk could not be read or written"; break;
    case eofErr:
    case kLogStatusBadData:
    case kLogStatusNoFile: words = "it is damaged"; break;
    case userCanceledErr: words = "the question it asked was cancelled"; break;
    default: words = "it cannot be used"; break;
  }
  return words + " (error " + std::to_string(err) + ")";
}

// Whether a file can be opened for writing: noErr, else why not. Nothing
// is written.
OSErr WriteProbe(const FSRef& file) {
  SInt16 ref = 0;
  const OSErr e = FSOpenFork(file, fsRdWrPerm, &ref);
  if (e == noErr) IgnoreError(FSCloseFork(ref), "a write probe: the open decides");
  return e;
}

// The folder that holds a file, found through a symbolic link at the end of
// its path (what is written beside the file goes beside the target); false
// when the file is missing.
bool FolderHolding(const std::string& posix, FSRef* folder) {
  FSRef target{posix};
  bool isFolder = false;
  if (FSResolveAliasFile(FSRef{posix}, &target, &isFolder) != noErr) target = FSRef{posix};
  return FSGetParentRef(target, folder) == noErr;
}

// The refusal of a file whose folder the server may not write in.
std::string ReadOnlyFolderRefusal(const std::string& folder, const std::string& what,
                                  const std::string& needs) {
  return "the folder " + folder + " that holds " + what +
         " is read-only (no permission to write in it): " + needs +
         "; make the folder writable for the server's user (error " + std::to_string(permErr) + ")";
}

// A data file refused for a file error: which of its files the error came
// from (the data file itself, or the journal beside it) and why, in words,
// into *why; the error found. A write probe of each tells them apart;
// nothing is written.
OSErr DataFileRefusal(const std::string& dataPosix, OSErr err, std::string* why) {
  const auto probe = WriteProbe;
  auto onDataFile = [&](OSErr e) {
    *why = e == opWrErr ? dataPosix + " is in use by another server (" + OpeningCause(e) + ")"
                        : "the data file " + dataPosix + " cannot be opened: " + OpeningCause(e);
    return e;
  };
  if (const OSErr e = probe(FSRef{dataPosix}); e != noErr && e != fnfErr) return onDataFile(e);
  FSRef journal;
  if (JournalFileFor(FSRef{dataPosix}, &journal) == noErr && FSRefExists(journal) == noErr)
    if (const OSErr e = probe(journal); e != noErr) {
      *why = "the journal " + journal.posixPath + " of the data file " + dataPosix +
             " cannot be opened: " + OpeningCause(e);
      return e;
    }
  return onDataFile(err);
}

std::string NotOpenedBecause(const std::string& what, OSErr err) {
  return what + " is not opened (error " + std::to_string(err) + ": the reason is said above)";
}

// A refused opening closes everything it opened, so that nothing stays open
// for the next choice: the opening process's token, the users and groups
// with the provider, the data file, the tables, the structure's resource
// file and the structure, written.
void CloseAfterFailure() {
  if (VSecurityManager::CurrentProcessToken() != nullptr) SecurityManager().Logout();
  UnloadCodeModule();
  CloseDatabaseFiles();
  shell::AppGlobals().databaseOpen = 0;
}

// The structure file and the checks made on it before anything is read:
// one server per structure, not protected, its resource file, the version
// range, the users and groups with the Designer's token, the format (an
// older one upgraded) and the signature.
OSErr OpenAndCheckStructure(const std::string& structurePosix, std::string* why) {
  DatabaseFilesState& files = OpenFiles();
  if (!Exists(structurePosix)) {
    *why = "no database at " + structurePosix;
    return fnfErr;
  }
  if (const OSErr err = CheckStructureFileKind(structurePosix); err != noErr) {
    *why = "the structure " + structurePosix + " is of an older kind and is not opened";
    return err;
  }
  // Nothing is written to the structure until the opening goes on
  // (MarkStructureOpen): a refused opening leaves it as it was.
  files.structureRef = OpenPseudoResFileUnmarked(platform::ColonPathFromPosix(structurePosix));
  if (files.structureRef == 0) {
    const OSErr err = PseudoResError();
    *why =
        "the structure " + structurePosix + " cannot be opened (error " + std::to_string(err) + ")";
    return err != noErr ? err : OSErr(ioErr);
  }
  // A structure another writer holds opens read-only; a server must own
  // its database, so that is a refusal here.
  const CPseudoResFile* file = FindPseudoResFile(files.structureRef);
  if (!file || !file->IsWritable()) {
    SInt16 probe = 0;
    const OSErr err = FSOpenFork(FSRef{structurePosix}, fsRdWrPerm, &probe);
    if (err == noErr) IgnoreError(FSCloseFork(probe), "a write probe: the open decides");
    *why = err == opWrErr ? structurePosix + " is in use by another server"
                          : "the structure " + structurePosix + " cannot be written";
    return err == opWrErr ? OSErr(opWrErr) : OSErr(wrPermErr);
  }
  // The structure is saved by a copy written beside it and moved over it:
  // a folder the server may not write in would fail the first save, after
  // the opening went on.
  if (FSRef folder; FolderHolding(structurePosix, &folder) && !FSCanWrite(folder)) {
    *why = ReadOnlyFolderRefusal(folder.posixPath, "the structure " + structurePosix,
                                 "the server saves the structure by writing a copy beside it");
    return permErr;
  }
  SetBaseFile(FindPseudoResFile(files.structureRef));

  // A protected structure is not served.
  if (const OSErr err = CheckStructureNotProtected(); err != noErr) {
    *why = "the structure " + structurePosix + " is protected and is not opened by a server";
    return err;
  }
  // The structure's resource file: older structures keep settings there
  // that the upgrade moves, and it may hold the allowed version range.
  FSRef itself{structurePosix};
  IgnoreError(FSItemBehindLink(FSRef{structurePosix}, &itself),
              "a link that cannot be followed names the path itself");
  const std::string resources = ReplaceNameExtension(itself.posixPath, "RSR");
  if (const OSErr err = OpenStructureResourceFile(structurePosix, &files.structureResFile)) {
    *why = "the resource file " + resources + " of the structure cannot be opened (error " +
           std::to_string(err) + ")";
    return err;
  }
  // The application versions the structure allows.
  if (const OSErr err = CheckStructureVersionRange(); err != noErr) {
    *why = NotOpenedBecause("the structure " + structurePosix, err);
    return err;
  }
  // Security: the provider, the users and groups, and the Designer's token
  // for this process, which the upgrade of an older structure needs.
  if (const OSErr err = OpenDatabaseSecurity(why); err != noErr) return err;

  // The format of the structure's preferences, upgraded when older, and
  // their signature.
  bool upgraded = false;
  if (const OSErr err = CheckStructureFormat(&upgraded); err != noErr) {
    *why = err == kErrDamagedTableStructure
               ? "the preferences of the structure " + structurePosix + " are damaged (error " +
                     std::to_string(err) + ")"
               : NotOpenedBecause("the structure " + structurePosix, err);
    return err;
  }
  if (upgraded)
    platform::Logf(platform::LogLevel::kInfo, "the structure %s was upgraded to the current format",
                   structurePosix.c_str());
  WarnOfOpenDesignAccess();
  return noErr;
}

// Writes the structure's open mark, which its opening held back until the
// data file passed every check.
OSErr MarkStructureOpen(const std::string& structurePosix, std::string* why) {
  CPseudoResFile* file = FindPseudoResFile(OpenFiles().structureRef);
  if (file == nullptr || file->MarkOpenForWriting()) return noErr;
  const OSErr err = PseudoResError();
  *why = "the structure " + structurePosix + " cannot be written: " + OpeningCause(err);
  return err;
}

// The structure's tables, project methods and menu bars, as the rest of the
// program works on them. A structure that cannot give them is not opened.
OSErr LoadStructureContents(const std::string& structurePosix, std::string* why) {
  OpeningAbortMark() = false;
  // The table structures.
  if (const OSErr err = LoadTableStructures(); err != noErr) {
    *why = "the tables of the structure " + structurePosix + " cannot be read (error " +
           std::to_string(err) + ")";
    return err;
  }
  // The project methods.
  if (const OSErr err = OpenProjectMethods(); err != noErr) {
    *why = "the project methods of the structure " + structurePosix + " cannot be read (error " +
           std::to_string(err) + ")";
    return err;
  }
  // The menu bars.
  if (const OSErr err = LoadMenuBars(); err != noErr) {
    *why = "the menu bars of the structure " + structurePosix + " cannot be read (error " +
           std::to_string(err) + ")";
    return err;
  }
  return noErr;
}

// 'PRQ7' 0 byte 6: the database keeps a log file.
bool StructureUsesLogFile() {
  Handle prefs = Get1PseudoResource('PRQ7', 0);
  return prefs != nullptr && GetHandleSize(prefs) > kPrUsesLog && (*prefs)[kPrUsesLog] != 0;
}

// Why the log the data file names is not used, in words: the refusal of a
// log that is not the data file's (another data file's, or an older copy),
// with what tells it and what to do; otherwise the cause.
std::string NamedLogRefusal(OSErr err, const LogOpeningReport& r) {
  FSRef log;
  const std::string name =
      LogFileNamedByDataFile(&log) ? log.posixPath : std::string("of the data file");
  const auto hex = [](UInt64 identity) {
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIX64, identity);
    return std::string(text);
  };
  const LogIntegrationJudgement& j = r.judged;
  const auto range = [](UInt64 from, UInt64 to) {
    return std::to_string(from) + " to " + std::to_string(to);
  };
  if (err == kErrLogOfOtherDataFile && j.misfitAction != 0)
    return "the log file " + name + " is not the data file " + Opening().dataFile +
           "'s: its action " + std::to_string(j.misfitAction) +
           " does not fit the structure: " + j.misfit + " (error " + std::to_string(err) +
           "); no identity tells whose log it is, and it is neither integrated nor appended to, "
           "and stays as it is. Put this data file's own log file in its place";
  if (err == kErrLogGap)
    return "the log file " + name + " begins after action " + std::to_string(j.logFirstAction) +
           " (its actions are " + range(j.logFirstAction + 1, r.logEndAction) +
           "), but the data file " + Opening().dataFile + " holds actions up to " +
           std::to_string(j.dataFileIntegrated) + ": actions " +
           range(j.dataFileIntegrated + 1, j.logFirstAction) +
           " are in neither, and integrating the log would lose them (error " +
           std::to_string(err) +
           "); nothing is integrated or written. Put back the log file that holds actions " +
           range(j.dataFileIntegrated + 1, j.logFirstAction) +
           " and open the database once with it, then put this one back; or set " +
           kIntegrateLogGapSetting +
           " = yes in the server's settings to integrate the actions this log holds without "
           "them";
  if (err == kLogStatusBadData && j.readableEnd < r.logEndAction)
    return "the log file " + name + " is damaged: its header says its actions end at action " +
           std::to_string(r.logEndAction) + ", but they end at action " +
           std::to_string(j.readableEnd) + " (error " + std::to_string(err) +
           "); nothing is integrated or appended to it, and it stays as it is. Put back a copy "
           "of the log file that holds actions " +
           range(j.readableEnd + 1, r.logEndAction);
  if (err == kErrLogOfOtherDataFile)
    return "the log file " + name + " belongs to another data file: it names the data file " +
           hex(r.logMark) + ", and the data file " + Opening().dataFile + " is " +
           hex(r.dataFileIdentity) + " (error " + std::to_string(err) +
           "); it is neither integrated nor appended to, and stays as it is. Put this data "
           "file's own log file in its place";
  if (err == kErrLogBehindDataFile)
    return "the log file " + name + " ends at action " + std::to_string(r.logEndAction) +
           ", but the data file " + Opening().dataFile + " holds actions up to " +
           std::to_string(r.dataFileAction) +
           ": it is an older copy that lacks them, and nothing is appended to it (error " +
           std::to_string(err) + "). Put back the log file that holds them, or set " +
           kNewLogBesideOlderSetting +
           " = yes in the server's settings to keep this one as it is and start a new log "
           "file beside it";
  if (err == fnfErr && r.missing) {
    // A ".old" beside it that could have stood in for it, and why it did not.
    const RotatedLog rotated = FindRotatedLog(log);
    return "the log file " + name + " that the data file " + Opening().dataFile +
           " names is missing (error " + std::to_string(err) + ")" +
           (rotated.why.empty() ? std::string()
                                : "; " + rotated.why + ", so it is not taken back in its place") +
           ". Put the log file back at " + name + ", or set " + kNewLogForMissingLogSetting +
           " = yes in the server's settings to start a new log file in its place: what the "
           "missing one held that the data file lacks is then lost, and the backups made "
           "before can no longer be brought up to date, so make a backup once the database is "
           "served";
  }
  return "the log file " + name + " cannot be used: " + OpeningCause(err);
}

// The log the data file names is checked before anything is written: a
// missing, unwritable, foreign or older log refuses the opening with every
// file as it was.
OSErr CheckNamedLog(std::string* why) {
  LogOpeningReport report;
  const OSErr err = CheckLogBeforeOpening(&report);
  if (err == noErr) return noErr;
  *why = NamedLogRefusal(err, report);
  return err;
}

// The server's own checks of an existing data file, once the engine's have
// passed and before the opening writes anything to it, its journal or its
// log: a file it could open only for reading (read-only, or held by another
// program) and a log it cannot use refuse the opening, every file left as
// it was.
OSErr CheckBeforeWriting() {
  DatabaseOpeningState& o = Opening();
  o.checkedBeforeWriting = true;
  o.refusedBeforeWriting = noErr;
  o.refusalBeforeWriting.clear();
  o.refusedReadOnly = false;
  const auto& segments = DataFile().segments;
  if (std::any_of(segments.begin(), segments.end(),
                  [](const DataSegmentDescriptor& d) { return d.readOnly; })) {
    // Said once the file is closed: the words come from probing it.
    o.refusedReadOnly = true;
    o.refusedBeforeWriting = wrPermErr;
    return kOpenRefused;
  }
  // The journal: made or started over beside the data file, in a folder the
  // server may write in, and written.
  if (!segments.empty()) {
    const FSRef& data = segments[0].file;
    if (FSRef folder; FolderHolding(data.posixPath, &folder) && !FSCanWrite(folder)) {
      o.refusalBeforeWriting =
          ReadOnlyFolderRefusal(folder.posixPath, "the data file " + data.posixPath,
                                "the server keeps the data file's journal beside it");
      o.refusedBeforeWriting = permErr;
      return kOpenRefused;
    }
    FSRef journal;
    if (JournalFileFor(data, &journal) == noErr && FSRefExists(journal) == noErr)
      if (const OSErr err = WriteProbe(journal); err != noErr) {
        o.refusalBeforeWriting = "the journal " + journal.posixPath + " of the data file " +
                                 data.posixPath + " cannot be opened: " + OpeningCause(err);
        o.refusedBeforeWriting = err;
        return kOpenRefused;
      }
  }
  if (const OSErr err = CheckNamedLog(&o.refusalBeforeWriting); err != noErr) {
    o.refusedBeforeWriting = err;
    return kOpenRefused;
  }
  if (const OSErr err = FullCheckIfAsked(&o.refusalBeforeWriting); err != noErr) {
    o.refusedBeforeWriting = err;
    return kOpenRefused;
  }
  return noErr;
}

// The data file. With nothing named, chosen or stored, the default one
// beside the structure ("<name>.Q7D") opens directly; otherwise, or when it
// is missing, the choice decides (the named file, the stored path, the
// default, else the data file question, whose answer may create one at the
// proposed path: the named file, else the default).
OSErr OpenTheDataFile(const std::string& structurePosix, bool* rebuildIndexes,
                      SInt16* interruptedIndex, std::string* why) {
  DatabaseOpeningState& o = Opening();
  ChoiceServices& choice = DataFileChoiceServices();
  const std::string defaultData = OnDisk(ReplaceNameExtension(structurePosix, "Q7D"));
  const bool named = choice.namedDataFile.has_value();
  std::string stored;
  const bool storedPath = ReadStoredDataPath(&stored) == noErr && !stored.empty();
  CreationState().proposedDataFile = named ? *choice.namedDataFile : FSRef{defaultData};
  o.dataFile = named ? choice.namedDataFile->posixPath : defaultData;

  PrepareDataFileOpening();
  o.checkedBeforeWriting = false;
  o.refusedBeforeWriting = noErr;
  OSErr err = noErr;
  const bool direct = !choice.optionKeyDown() && !named && !choice.createChosen && !storedPath;
  if (direct) {
    err = OpenDataFile(FSRef{defaultData}, false, rebuildIndexes, interruptedIndex);
    // Refused or cancelled by the data file's own checks: they said why.
    if (err != noErr && err != fnfErr && err != paramErr && err != kOpenRefused &&
        err != kOpenCancelled) {
      IgnoreError(DataFileRefusal(defaultData, err, why), "the opening's own error is returned");
      return err;
    }
  }
  if (err != kOpenRefused && (!direct || err == fnfErr || err == paramErr)) {
    bool created = false;
    err = ChooseAndOpenDataFile(rebuildIndexes, interruptedIndex, FSRefGetName(FSRef{defaultData}),
                                &created);
    o.newDataFile = created;
  }
  if (DataFile().open && !DataFile().segments.empty())
    o.dataFile = DataFile().segments[0].file.posixPath;
  if (err == kOpenRefused && o.refusedBeforeWriting != noErr) {
    // A server writes its data file: one it could open only for reading is
    // refused before the matching would fail on its first write.
    if (!o.refusedReadOnly) {
      *why = o.refusalBeforeWriting;
      return o.refusedBeforeWriting;
    }
    const OSErr refused = DataFileRefusal(o.dataFile, wrPermErr, why);
    why->append("; a server needs to write it");
    return refused;
  }
  if (err != noErr) {
    if (err == kOpenCancelled)
      // A file there was refused by the opening's checks, which said why.
      *why = Exists(o.dataFile) ? NotOpenedBecause("the data file " + o.dataFile, err)
                                : "no data file at " + o.dataFile;
    else if (err == opWrErr)
      IgnoreError(DataFileRefusal(o.dataFile, err, why), "the opening's own error is returned");
    else if (SInt16 version = -1;
             err == kOpenRefused && ProbeDataFile(FSRef{o.dataFile}, &version) != noErr)
      // The engine's refusal of a file that is not one of its data files
      // has the code of a refusal already reported, and nothing said it.
      *why = "the data file " + o.dataFile +
             (version >= 0 && version < kDataFileVersion
                  ? " cannot be opened: it is of the older format " + std::to_string(version) +
                        " and was not converted (set convert-data-file = yes in the server's "
                        "settings to convert it)"
                  : " cannot be opened: it is not a data file of a version this server opens");
    else if (err == kOpenRefused && DataFileRefusal(o.dataFile, err, why) != opWrErr)
      *why = NotOpenedBecause("the data file " + o.dataFile, err);
    else
      IgnoreError(DataFileRefusal(o.dataFile, err, why), "the opening's own error is returned");
    return err;
  }
  // A data file opened without the checks above (none opens so today) is
  // refused here when it cannot be written.
  const auto& segments = DataFile().segments;
  if (std::any_of(segments.begin(), segments.end(),
                  [](const DataSegmentDescriptor& d) { return d.readOnly; })) {
    IgnoreError(CloseDataSegments(), "a read-only file: nothing to write back");
    const OSErr err = DataFileRefusal(o.dataFile, wrPermErr, why);
    why->append("; a server needs to write it");
    return err;
  }
  OpenFiles().dataFileOpen = true;
  if (o.newDataFile)
    platform::Logf(platform::LogLevel::kInfo, "the data file %s was created", o.dataFile.c_str());
  // Transaction files are a crash's leftovers: no transaction survives a run.
  if (SInt32 deleted = DeleteLeftoverTransactionFiles())
    platform::Logf(platform::LogLevel::kInfo, "deleted %d transaction temporary file(s)",
                   int(deleted));
  return noErr;
}

// What the database needs before its data file is opened: the structure's
// compiled modules and the cache. Checked first, so that a refusal for
// either leaves the data file and its journal as they were.
OSErr PrepareForTheData(std::string* why) {
  // The structure's compiled modules.
  if (const SInt16 refused = LoadStructureModules(); refused != 0) {
    *why = "the compiled modules of the structure are refused";
    return refused;
  }
  // The cache.
  if (!shell::SizeCacheForOpening()) {
    *why = "not enough memory for the database cache";
    return memFullErr;
  }
  return noErr;
}

// The data file matched to the structure, its records opened and its log
// integrated.
OSErr BringUpTheData(bool rebuildIndexes, SInt16 interruptedIndex, std::string* why) {
  // The data file gets the tables the structure added since it was last
  // open, and its indexes go back to their fields (fields whose index is
  // missing get a build queued). Before this, no index is kept up by saves
  // and no search uses one. It runs once the cache is laid out, so no
  // index job holds a cache block of the old layout, and before the log is
  // integrated, so replayed records reach the indexes.
  // The log the data file names was checked before the data file's opening
  // wrote anything (CheckBeforeWriting); a file opened without that check
  // has it here.
  const bool keepsNamedLog = !(Opening().newDataFile && StructureUsesLogFile());
  if (keepsNamedLog && !Opening().checkedBeforeWriting)
    if (const OSErr err = CheckNamedLog(why); err != noErr) return err;
  if (const OSErr err = MatchDataFileToStructure(rebuildIndexes); err != noErr) {
    *why = "the data file " + Opening().dataFile + " cannot be matched to the structure (error " +
           std::to_string(err) + ")";
    return err;
  }
  RecordComparisonMode();
  // The records, with their lock tables.
  OpenRecordLayer();
  // An index operation the last run left unfinished is deleted; the
  // matching above queued its build again.
  if (interruptedIndex > 0) QueueIndexDeletion(interruptedIndex);
  // A new data file of a database that keeps a log gets its log now, named
  // after it. Otherwise the log the data file names: what it holds beyond
  // the data file is integrated before anyone works on the records, then it
  // takes the next actions. A log that cannot be used is said in the log,
  // and the database opens without one.
  // The database is served with its log or not at all.
  if (!keepsNamedLog) {
    if (const OSErr err = OpenLogFile(true, false); err != noErr) {
      *why = "no log file could be made for the new data file " + Opening().dataFile + ": " +
             OpeningCause(err);
      return err;
    }
    platform::Logf(platform::LogLevel::kInfo, "the log file %s was made", GetLogFilePath().c_str());
    return noErr;
  }
  // A log a crash left set aside by its rotation is taken back first; it
  // was judged in its place before anything was written.
  if (const OSErr err = TakeBackRotatedLog(); err != noErr) {
    *why = "the log file of the data file " + Opening().dataFile +
           " cannot be taken back under its name: " + OpeningCause(err);
    return err;
  }
  LogOpeningReport report;
  if (const OSErr err = OpenLogAtOpening(&report); err != noErr) {
    FSRef log;
    const std::string name =
        LogFileNamedByDataFile(&log) ? log.posixPath : std::string("of the data file");
    if (report.lacking && report.choice == kLogIntegrationIntegrate)
      *why =
          "integrating the log file " + name + " into the data file " + Opening().dataFile +
          " stopped after " + std::to_string(report.integration.actionsReplayed) +
          " action(s): " + OpeningCause(err) +
          "; what was integrated and made durable stays, and the next opening goes on from there";
    else
      *why = NamedLogRefusal(err, report);
    return err;
  }
  return noErr;
}

// What an opened database starts with: the process variables every method
// may rely on, the language option and the run-time settings read from the
// structure.
void FinishOpening() {
  LangValue zero;
  zero.type = kLongintType;
  zero.longint = 0;
  static const UInt8 kOK[] = "\x02OK";
  static const UInt8 kOKGS[] = "\x04OKGS";
  SetVariableByName(kProcessScope, kOK, &zero, 0);
  SetVariableByName(kProcessScope, kOKGS, &zero, 0);
  SetTextDelimiters(9, 13);
  Handle prefs = Get1PseudoResource('PRQ7', 0);
  const bool strict =
      prefs != nullptr && GetHandleSize(prefs) > kPrOptions2 && ((*prefs)[kPrOptions2] & 0x01) != 0;
  LenientLanguageFlag() = strict ? 0 : 1;
  // The publication name, written back when the structure has none.
  Str255 name{};
  GetPublicationName(name);
  IgnoreError(RunOpeningStep(OpeningStep::kBuildPublishedMethods),
              "the published methods are built without failing");
  IgnoreError(RunOpeningStep(OpeningStep::kLoadBreakAndCatchLists),
              "damaged lists are read as empty ones");
  IgnoreError(RunOpeningStep(OpeningStep::kCreateDesignTips),
              "a structure without tips has none to show");
  FinishOpeningSteps();
  if (!LoadDatabasePreferenceRecord())
    platform::Log(platform::LogLevel::kWarning,
                  "the database's interface settings cannot be kept: memory is short");
}

}  // namespace

void OpenDatabase(const FSRef& structure) {
  DatabaseOpeningState& o = Opening();
  o.refusal.clear();
  o.dataFile.clear();
  o.newDataFile = false;
  shell::AppGlobals().databaseOpen = 0;
  OSErr err = OpenAndCheckStructure(structure.posixPath, &o.refusal);
  if (err == noErr) err = LoadStructureContents(structure.posixPath, &o.refusal);
  if (err == noErr) err = PrepareForTheData(&o.refusal);
  bool rebuildIndexes = false;
  SInt16 interruptedIndex = 0;
  if (err == noErr)
    err = OpenTheDataFile(structure.posixPath, &rebuildIndexes, &interruptedIndex, &o.refusal);
  // The data file passed every check and the opening went on: only now is
  // the structure marked open for writing (a refusal before left it as it
  // was).
  if (err == noErr) err = MarkStructureOpen(structure.posixPath, &o.refusal);
  // The recent-databases list in the application data folder names only a
  // database whose opening went on: a refused one leaves it as it was.
  if (err == noErr) AddRecentDatabase(structure.posixPath);
  // Whatever happened, the data file named at start-up has had its turn.
  DataFileChoiceServices().namedDataFile.reset();
  if (err == noErr) err = BringUpTheData(rebuildIndexes, interruptedIndex, &o.refusal);
  if (err != noErr) {
    CloseAfterFailure();
  } else {
    // The records an opened structure must hold, then the run-time state.
    TakeStructureFilesIntoUse();
    EnsureOpeningDefaults();
    IgnoreError(RunOpeningStep(OpeningStep::kNewXmlManager), "a new XML manager cannot fail");
    shell::AppGlobals().databaseOpen = 1;
    err = RunOpeningStep(OpeningStep::kInitResourceFileStack);
    if (err != noErr) {
      o.refusal = "the database cannot be made ready for its methods: " + OpeningCause(err);
      CloseAfterFailure();
    } else if ((err = RunOpeningStep(OpeningStep::kLoadPlugins)) != noErr) {
      o.refusal = "the plug-ins cannot be loaded: " + OpeningCause(err);
      CloseAfterFailure();
    } else {
      shell::AppGlobals().startupAndOpeningDone = 1;
      FinishOpening();
    }
  }
  LastFileError() = err;
}

const std::string& OpeningRefusal() { return Opening().refusal; }

void NoteOpeningRefusal(const std::string& why) { Opening().refusal = why; }

void ConnectDatabaseOpening() {
  shell::RegisterServerSettingKey(
      kConfirmStructureSetting,
      "yes: a structure marked to be confirmed before use is opened, and the mark "
      "cleared (default no)");
  StructurePairingServices().ensureToken = EnsureOpeningToken;
  OpeningHooks().checkBeforeWriting = CheckBeforeWriting;
  ConnectDatabaseChoice();
}

}  // namespace app
