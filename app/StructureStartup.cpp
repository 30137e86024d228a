// Connecting the structure layer to its neighbours at start-up.
#include "app/StructureStartup.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/base/EngineErrorHooks.h"
#include "engine/data/base/EngineYield.h"
#include "engine/structure/DataFileOpening.h"
#include "engine/structure/MenuBarLoading.h"
#include "engine/structure/PrefResources.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/Reindexing.h"
#include "engine/structure/StructureServices.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/SortOrder.h"
#include "shell/ApplicationSteps.h"
#include "shell/EngineHooks.h"
#include "shell/ErrorReporting.h"
#include "shell/InitApplication.h"
#include "shell/ProcessTable.h"
#include "shell/ShellServices.h"
#include "shell/TaskUser.h"
#include "shell/ui/Alerts.h"
#include "shell/ui/DatabaseMenuBars.h"

namespace app {

// The bars the structure writes are the ones the shell reads.
static_assert(kMenuBarResourceType == shell::kMenuBarResType);
static_assert(kMenuResourceType == shell::kMenuResType);
static_assert(kMenuBarEntriesAt == shell::kMenuBarEntriesOffset);
static_assert(kMenuItemsAt == shell::kMenuItemsOffset);
static_assert(kMenuItemRecordBytes == shell::kMenuItemRecordSize);

void ConnectStructureServices() {
  YieldHooks().processNumber = &shell::GetCurrentProcessNumber;
  // A full data file grows by a new segment when the database allows it.
  InstallSegmentGrowth();
  // The shell serves database menu bars and reads database settings from
  // the structure's resources.
  shell::CurrentDatabaseMenuHooks().rebuildMenuBarTable = [] {
    IgnoreError(LoadMenuBars(), "a failure is reported and raises the opening's abort mark");
  };
  MenuBarHooks().publishMenuBars = [](const std::vector<MenuBarEntry>& bars) {
    shell::MenuBarTable.clear();
    for (const MenuBarEntry& bar : bars)
      shell::MenuBarTable.push_back(shell::MenuBarTableEntry{bar.resourceId, bar.loaded});
  };
  MenuBarHooks().disposeSharedMenus = shell::DisposeSharedMenus;
  // What the structure's loaders cannot use is shown in the runtime error dialog.
  ErrorMessageHooks().showErrorMessage = shell::ShowErrorMessage;
  shell::CurrentShellServices().getPseudoResource = [](ResType type, SInt16 id) {
    return GetPseudoResource(type, id, false);
  };
  shell::CurrentShellServices().readStructurePreference = [](ResType type, SInt16 id, void* buffer,
                                                             SInt32 length) {
    return ReadPrefResource(type, id, buffer, length, true);
  };
  // Window titles name the open structure's tables.
  shell::EngineCalls().tableName = [](SInt16 table) { return OpenTableStructures().Name(table); };
  // The editing locks an ending process holds on structure resources go with it.
  shell::SetProcessEndStep(
      shell::ProcessEndStep::kClearStructureEditMarks,
      [](shell::taskuser* context, SInt16) { ReleaseEditLocksOfProcess(context->processNumber); });
  // Resource names compare as the program compares names; the question
  // before a structure that cannot be written goes to the Responder; and
  // with 'BROM' 128 at hand a change of sort order alone keeps the keys.
  structure::ServiceHooks().namesEqual = [](ConstStringPtr a, ConstStringPtr b) {
    return CompareVariableNames(a, b) == kCompareEqual;
  };
  structure::ServiceHooks().confirm = [](const std::string& message) {
    Str255 text{};
    text[0] = UInt8(std::min<size_t>(message.size(), 255));
    std::memcpy(text + 1, message.data(), text[0]);
    return shell::ShowConfirmDialog(nullptr, text);
  };
  StructureIndexServices().sortOrderFixed = shell::HasBromResource;
}

}  // namespace app
