#include "app/DatabaseFiles.h"

#include "app/MethodLookupServices.h"
#include "app/SecurityServices.h"
#include "engine/data/DataFile.h"
#include "engine/data/DataResources.h"
#include "engine/data/base/FileExtension.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/records/RecordLayer.h"
#include "engine/data/txn/LogOpening.h"
#include "engine/data/txn/TransactionTempFile.h"
#include "engine/index/btree/IndexTable.h"
#include "engine/index/jobs/IndexJobs.h"
#include "engine/structure/DataFileOpening.h"
#include "engine/structure/DataFileTables.h"
#include "engine/structure/DatabaseOpening.h"
#include "engine/structure/MenuBarLoading.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/RecentDatabases.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "engine/structure/TableStructureLoading.h"
#include "framework/system/ResourceFileOpening.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "shell/ApplicationGlobals.h"
#include "shell/CacheMemory.h"

namespace app {
namespace {

SInt16 gStructureRef = 0;
SInt16 gStructureResFile = -1;
bool gDataFileOpen = false;

std::string DefaultDataPath(const std::string& structurePosix) {
  return ReplaceNameExtension(structurePosix, "Q7D");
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

}  // namespace

OSErr OpenDatabaseFiles(const std::string& structurePosix, const std::string& dataPosix,
                        std::string* why) {
  if (!Exists(structurePosix)) {
    *why = "no database at " + structurePosix;
    return fnfErr;
  }
  if (const OSErr err = CheckStructureFileKind(structurePosix); err != noErr) {
    *why = "the structure " + structurePosix + " is of an older kind and is not opened";
    return err;
  }
  gStructureRef = OpenPseudoResFile(platform::ColonPathFromPosix(structurePosix), false);
  if (gStructureRef == 0) {
    const OSErr err = PseudoResError();
    *why =
        "the structure " + structurePosix + " cannot be opened (error " + std::to_string(err) + ")";
    return err != noErr ? err : OSErr(ioErr);
  }
  // A structure another writer holds opens read-only; a server must own
  // its database, so that is a refusal here.
  const CPseudoResFile* file = FindPseudoResFile(gStructureRef);
  if (!file || !file->IsWritable()) {
    SInt16 probe = 0;
    const OSErr err = FSOpenFork(FSRef{structurePosix}, fsRdWrPerm, &probe);
    if (err == noErr) IgnoreError(FSCloseFork(probe), "a write probe: the open decides");
    *why = err == opWrErr ? structurePosix + " is in use by another server"
                          : "the structure " + structurePosix + " cannot be written";
    CloseDatabaseFiles();
    return err == opWrErr ? OSErr(opWrErr) : OSErr(wrPermErr);
  }

  SetBaseFile(FindPseudoResFile(gStructureRef));
  if (const OSErr err = CheckStructureNotProtected(); err != noErr) {
    *why = "the structure " + structurePosix + " is protected and is not opened by a server";
    CloseDatabaseFiles();
    return err;
  }
  // The structure's resource file: older structures keep settings there
  // that the upgrade moves, and it may hold the allowed version range.
  const std::string resources = ReplaceNameExtension(structurePosix, "RSR");
  if (const OSErr err = OpenStructureResourceFile(structurePosix, &gStructureResFile)) {
    *why = "the resource file " + resources + " of the structure cannot be opened (error " +
           std::to_string(err) + ")";
    CloseDatabaseFiles();
    return err;
  }
  if (const OSErr err = CheckStructureVersionRange(); err != noErr) {
    *why = "the structure " + structurePosix + " is not opened (error " + std::to_string(err) +
           ": the reason is said above)";
    CloseDatabaseFiles();
    return err;
  }
  AddRecentDatabase(structurePosix);
  // The users and groups, and the Designer's token for this process, which
  // the upgrade of an older structure needs.
  if (const OSErr err = OpenDatabaseSecurity(why); err != noErr) {
    CloseDatabaseFiles();
    return err;
  }
  bool upgraded = false;
  if (const OSErr err = CheckStructureFormat(&upgraded); err != noErr) {
    *why = err == kErrDamagedTableStructure
               ? "the preferences of the structure " + structurePosix + " are damaged (error " +
                     std::to_string(err) + ")"
               : "the structure " + structurePosix + " is not opened (error " +
                     std::to_string(err) + ": the reason is said above)";
    CloseDatabaseFiles();
    return err;
  }
  if (upgraded)
    platform::Logf(platform::LogLevel::kInfo, "the structure %s was upgraded to the current format",
                   structurePosix.c_str());

  // The structure's tables and menu bars, as the rest of the program works
  // on them. A structure that cannot give them is not opened.
  OpeningAbortMark() = false;
  if (const OSErr err = LoadTableStructures(); err != noErr) {
    *why = "the tables of the structure " + structurePosix + " cannot be read (error " +
           std::to_string(err) + ")";
    CloseDatabaseFiles();
    return err;
  }
  if (const OSErr err = OpenProjectMethods(); err != noErr) {
    *why = "the project methods of the structure " + structurePosix + " cannot be read (error " +
           std::to_string(err) + ")";
    CloseDatabaseFiles();
    return err;
  }
  if (const OSErr err = LoadMenuBars(); err != noErr) {
    *why = "the menu bars of the structure " + structurePosix + " cannot be read (error " +
           std::to_string(err) + ")";
    CloseDatabaseFiles();
    return err;
  }

  PrepareDataFileOpening();
  const std::string data = OnDisk(dataPosix.empty() ? DefaultDataPath(structurePosix) : dataPosix);
  bool rebuildIndexes = false;
  SInt16 interruptedIndex = 0;
  if (Exists(data)) {
    bool rebuild = false;
    SInt16 interrupted = 0;
    const OSErr err = OpenDataFile(FSRef{data}, false, &rebuild, &interrupted);
    if (err != noErr) {
      *why = err == opWrErr ? data + " is in use by another server"
                            : "the data file " + data + " cannot be opened (error " +
                                  std::to_string(err) + ")";
      CloseDatabaseFiles();
      return err;
    }
    gDataFileOpen = true;
    rebuildIndexes = rebuild;
    interruptedIndex = interrupted;
    // Transaction files are a crash's leftovers: no transaction survives a run.
    if (SInt32 deleted = DeleteLeftoverTransactionFiles())
      platform::Logf(platform::LogLevel::kInfo, "deleted %d transaction temporary file(s)",
                     int(deleted));
  } else if (!dataPosix.empty()) {
    *why = "no data file at " + dataPosix;
    CloseDatabaseFiles();
    return fnfErr;
  } else {
    platform::Logf(platform::LogLevel::kInfo, "%s has no data file yet", structurePosix.c_str());
  }

  if (const SInt16 refused = LoadStructureModules(); refused != 0) {
    *why = "the compiled modules of the structure " + structurePosix + " are refused";
    CloseDatabaseFiles();
    return refused;
  }
  if (!shell::SizeCacheForOpening()) {
    *why = "not enough memory for the database cache";
    CloseDatabaseFiles();
    return memFullErr;
  }
  if (gDataFileOpen) {
    // The data file gets the tables the structure added since it was last
    // open, and its indexes go back to their fields (fields whose index is
    // missing get a build queued). Before this, no index is kept up by saves
    // and no search uses one. It runs once the cache is laid out, so no
    // index job holds a cache block of the old layout, and before the log is
    // integrated, so replayed records reach the indexes.
    if (const OSErr err = MatchDataFileToStructure(rebuildIndexes); err != noErr) {
      *why = "the data file " + data + " cannot be matched to the structure (error " +
             std::to_string(err) + ")";
      CloseDatabaseFiles();
      return err;
    }
    RecordComparisonMode();
    OpenRecordLayer();
    // An index operation the last run left unfinished is deleted; the
    // matching above queued its build again.
    if (interruptedIndex > 0) QueueIndexDeletion(interruptedIndex);
  }
  // The log the data file names: what it holds beyond the data file is
  // integrated before anyone works on the records, then it takes the next
  // actions. A log that cannot be used is said in the log, and the database
  // opens without one.
  if (gDataFileOpen)
    IgnoreError(OpenLogAtOpening(),
                "a log that cannot be used is said in the log; the database opens without one");
  EnsureOpeningDefaults();
  shell::AppGlobals().databaseOpen = 1;
  shell::AppGlobals().startupAndOpeningDone = 1;
  return noErr;
}

void CloseDataFile() {
  if (!gDataFileOpen) return;
  gDataFileOpen = false;
  ClearIndexJobs();
  ForgetIndexes();
  IgnoreError(CloseLogFileForQuit(), "quitting: nothing is left to do about a failed close");
  CloseRecordLayer();
  // What the cache holds reaches the segments before they close; when the
  // checkpoint fails, the journal left beside the file brings it back at the
  // next opening.
  if (const OSErr err = CheckpointAndCloseDataFile())
    platform::Logf(platform::LogLevel::kError,
                   "the data file closed without its last checkpoint (error %d); the next "
                   "opening replays its journal",
                   int(err));
}

void CloseDatabaseFiles() {
  CloseDatabaseSecurity();
  CloseDataFile();
  ForgetMenuBars();
  CloseProjectMethods();
  OpenTableStructures().Clear();
  SetBaseFile(nullptr);
  if (gStructureRef > 0) ClosePseudoResFile(gStructureRef, true);
  gStructureRef = 0;
  if (gStructureResFile != -1) {
    SetStructureResFile(-1);
    UpdateResFile(gStructureResFile);
    CloseResFile(gStructureResFile);
    gStructureResFile = -1;
  }
}

}  // namespace app
