#include "app/ShellEngineSeams.h"

#include <vector>

#include "engine/data/base/CachePool.h"
#include "engine/data/base/FileRetry.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordMarkingServices.h"
#include "engine/data/records/RecordRegistrations.h"
#include "engine/data/records/TableState.h"
#include "engine/structure/PictureLibrary.h"
#include "engine/structure/TableStructure.h"
#include "framework/core/IconCache.h"
#include "framework/core/PictureCache.h"
#include "framework/system/LowMemoryHandler.h"
#include "framework/system/PictureResources.h"
#include "framework/system/StructureHelpers.h"
#include "shell/ApplicationSteps.h"
#include "shell/RecordMarking.h"
#include "shell/ShellServices.h"
#include "shell/TaskUser.h"

namespace app {
namespace {

// Read from the ending context's own block: while no database is open a
// process has none, and the program's block is not the process's to empty.
std::vector<shell::DrawnSequenceNumber> UnusedSequenceNumbers(shell::taskuser* context) {
  std::vector<shell::DrawnSequenceNumber> unused;
  const auto* block =
      context ? static_cast<const TableContextBlock*>(context->tableContexts) : nullptr;
  if (!block) return unused;
  for (const TableState* state : block->tables) {
    SInt32 number = 0;
    if (state && UnusedSequenceNumber(*state, &number)) unused.push_back({state->table, number});
  }
  return unused;
}

}  // namespace

void ConnectShellToEngine() {
  shell::CurrentShellServices().dataFileInUse = [] { return DataFileIORecord.file; };
  shell::CurrentApplicationQueries().unusedSequenceNumbers = UnusedSequenceNumbers;
  shell::SetProcessEndStep(shell::ProcessEndStep::kRemoveTableRegistrations,
                           [](shell::taskuser*, SInt16 slot) { DropRecordRegistrations(0, slot); });
  // Memory runs short: the idle cached pictures go first, then every idle
  // icon (the icon cache is the cache pool's second image cache).
  CurrentLowMemoryStages().purgeCachedPictures = PurgeCachedPictures;
  CurrentLowMemoryStages().purgeSecondIconCache = PurgeSecondIconCache;
  SetSecondIconCachePurge([](SInt32) { return PurgeIconCache(); });
  // The framework's pictures by id and name come from the structure and its
  // picture library (whose index slot the picture commands share).
  StructurePictureAccess& pictures = CurrentStructurePictureAccess();
  pictures.structurePicture = [](SInt16 id) { return GetPictureResource(id); };
  pictures.libraryPictureNumber = FindPictureLibraryEntry;
  InstallRecordMarkingServices();
}

void DisconnectShellFromEngine() {
  shell::CurrentShellServices().dataFileInUse = nullptr;
  shell::CurrentApplicationQueries().unusedSequenceNumbers = nullptr;
  shell::SetProcessEndStep(shell::ProcessEndStep::kRemoveTableRegistrations, nullptr);
  CurrentLowMemoryStages().purgeCachedPictures = nullptr;
  CurrentLowMemoryStages().purgeSecondIconCache = nullptr;
  SetSecondIconCachePurge(nullptr);
  CurrentStructurePictureAccess() = StructurePictureAccess{};
  RemoveRecordMarkingServices();
}

}  // namespace app
