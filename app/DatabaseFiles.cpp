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
#include "engine/structure/CPseudoResFile.h"
#include "engine/structure/DataFileOpening.h"
#include "engine/structure/DataFileTables.h"
#include "engine/structure/DatabaseOpening.h"
#include "engine/structure/MenuBarLoading.h"
#include "engine/structure/PictureLibrary.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/RecentDatabases.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "engine/structure/TableStructureLoading.h"
#include "framework/system/ResourceFileOpening.h"
#include "language/commands/ResourceFileCommands.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "shell/ApplicationGlobals.h"
#include "shell/CacheMemory.h"

namespace app {

DatabaseFilesState& OpenFiles() {
  static DatabaseFilesState state;
  return state;
}

void CloseDataFile() {
  if (!OpenFiles().dataFileOpen) return;
  OpenFiles().dataFileOpen = false;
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
  // The picture library index read from this structure goes with it.
  ClearPictureLibraryIndex();
  // The resource files methods opened go before the structure's own.
  language::commands::CloseLanguageResourceFiles();
  DatabaseFilesState& files = OpenFiles();
  SetBaseFile(nullptr);
  // A structure whose opening never went on (its open mark still waits) was
  // refused before anything was written: it is closed as it was, and so is
  // its resource file, whatever the opening changed in memory.
  const CPseudoResFile* structure =
      files.structureRef > 0 ? FindPseudoResFile(files.structureRef) : nullptr;
  const bool refusedUnwritten = structure != nullptr && structure->OpenMarkDeferred();
  if (files.structureRef > 0) ClosePseudoResFile(files.structureRef, !refusedUnwritten);
  files.structureRef = 0;
  if (files.structureResFile != -1) {
    SetStructureResFile(-1);
    if (!refusedUnwritten) UpdateResFile(files.structureResFile);
    CloseResFile(files.structureResFile);
    files.structureResFile = -1;
  }
}

}  // namespace app
