#include "app/OpeningSteps.h"

#include <array>
#include <string>
#include <utility>

#include "engine/data/DataResources.h"
#include "engine/data/records/RecordLayer.h"
#include "engine/index/selection/SelectionPageFile.h"
#include "engine/structure/DataFileTables.h"
#include "engine/structure/DatabaseOpening.h"
#include "engine/structure/StructureDataPairing.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessCreation.h"
#include "shell/ShellServices.h"
#include "shell/TaskUser.h"
#include "shell/ui/Help.h"

namespace app {
namespace {

std::array<OpeningStepProc, size_t(OpeningStep::kCount)>& OpeningStepSlots() {
  static std::array<OpeningStepProc, size_t(OpeningStep::kCount)> slots;
  return slots;
}

bool DatabaseIsOpen() { return shell::AppGlobals().databaseOpen != 0; }

// The structure's resource file while a database is open, else the
// application's; the structure's file keeps the application's below it in
// the chain.
void MakeBaseResourceFileCurrent() {
  SInt16 base = shell::AppGlobals().applicationResFile;
  if (DatabaseIsOpen()) {
    AUseRsrcFile structure(2);
    if (structure.RefNum() != -1) base = structure.RefNum();
  }
  if (base > 0 && CurResFile() != base) UseResFile(base);
}

std::string StructureFileName() {
  const std::string path = OpenStructurePath();
  return path.substr(path.rfind(':') + 1);
}

// A table the structure gained: the record layer sizes its tables for it,
// and every living process that has table contexts gets a state for it at
// once, so none meets the new number with a block made for fewer tables.
void TableAdded(SInt16 table) {
  NoteTableAdded(table);
  SInt16 first = SInt16(table - 1);
  if (shell::CurrentProcessRecord() != nullptr) shell::InitProcessTableContexts(&first);
  const shell::ShellServices& services = shell::CurrentShellServices();
  if (services.makeTableContexts == nullptr) return;
  for (SInt16 slot = 1; slot <= shell::GetContextCount(); ++slot) {
    shell::taskuser* context = shell::GetContextAt(slot);
    if (context == nullptr || context->tableContexts == nullptr ||
        context == shell::CurrentProcessRecord())
      continue;
    context->tableContexts = services.makeTableContexts(context, SInt16(table - 1));
  }
}

}  // namespace

void SetOpeningStep(OpeningStep step, OpeningStepProc proc) {
  OpeningStepSlots()[size_t(step)] = std::move(proc);
}

OSErr RunOpeningStep(OpeningStep step) {
  const OpeningStepProc& proc = OpeningStepSlots()[size_t(step)];
  return proc ? proc() : OSErr(noErr);
}

void ConnectOpeningSteps() {
  shell::ShellServices& services = shell::CurrentShellServices();
  services.isDatabaseOpen = DatabaseIsOpen;
  services.makeBaseResourceFileCurrent = MakeBaseResourceFileCurrent;
  shell::CurrentHelpHooks().databaseName = StructureFileName;
  StructureTableCreationServices().tableAdded = TableAdded;
}

void DisconnectOpeningSteps() {
  shell::ShellServices& services = shell::CurrentShellServices();
  services.isDatabaseOpen = nullptr;
  services.makeBaseResourceFileCurrent = nullptr;
  shell::CurrentHelpHooks().databaseName = nullptr;
  StructureTableCreationServices().tableAdded = TableCreationServices{}.tableAdded;
}

void FinishOpeningSteps() {
  // The opening process began before the database was open: it gets table
  // contexts of its own now, as every process started from here on does.
  SInt16 first = 0;
  if (shell::CurrentProcessRecord() != nullptr) shell::InitProcessTableContexts(&first);
  ReadDatabaseRunSettings();
  const DatabaseRunSettings& settings = RunSettings();
  if (settings.defaultFolderFromSetting) {
    // Temporary files (the selections' page files) go to the folder the
    // database names, once it exists; until then they stay where they were.
    const FSRef folder{settings.defaultFolder};
    bool isFolder = false;
    if (FSRefExists(folder, &isFolder) == noErr && isFolder) {
      SetSelectionPageFolder(&folder);
      platform::Logf(platform::LogLevel::kInfo, "temporary files go to %s",
                     settings.defaultFolder.c_str());
    } else {
      platform::Logf(platform::LogLevel::kWarning,
                     "the database's temporary folder %s is not a folder yet: temporary files "
                     "stay in the system's",
                     settings.defaultFolder.c_str());
    }
  }
}

}  // namespace app
