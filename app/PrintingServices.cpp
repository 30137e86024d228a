#include "app/PrintingServices.h"

#include <cctype>
#include <string>

#include "framework/system/PrintPortAccess.h"
#include "framework/system/PrintRecords.h"
#include "framework/system/VFolder.h"
#include "platform/Log.h"
#include "platform/draw/Printing.h"
#include "plugins/host/ProcessServices.h"
#include "reports/printing/PrintJob.h"
#include "reports/printing/ui/PrintingDisplays.h"
#include "shell/AppFolders.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ApplicationSteps.h"

namespace app {
namespace {

std::string LowerPrintName(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Whether `file` sits beside `database` and carries its name: the name
// itself, or its stem followed by '.' (companions, segments, the log).
bool NamedAfterDatabase(const FSRef& file, const FSRef& database) {
  FSRef fileFolder, databaseFolder;
  if (FSGetParentRef(file, &fileFolder) != noErr ||
      FSGetParentRef(database, &databaseFolder) != noErr)
    return false;
  if (LowerPrintName(FSRefGetColonPath(fileFolder)) !=
      LowerPrintName(FSRefGetColonPath(databaseFolder)))
    return false;
  const std::string name = LowerPrintName(FSRefGetName(file));
  const std::string own = LowerPrintName(FSRefGetName(database));
  const size_t dot = own.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? own : own.substr(0, dot);
  return name == own || name.rfind(stem + ".", 0) == 0;
}

bool PrintedFolderRef(FSRef* folder) {
  const std::unique_ptr<VFolder> data = shell::GetAppDataFolder(true);
  if (!data) return false;
  std::string path;
  data->GetFullPath(&path);
  if (!path.empty() && path.back() != ':') path += ':';
  return FSMakeRefFromColonPath(path + "Printed", folder) == noErr;
}

void MakeProgramPrintRecord() {
  const OSStatus err = MakeDefaultPrintRecord();
  shell::AppGlobals().printingInterface = shell::kPrintingInterfaceSession;
  if (err == noErr)
    platform::Logf(platform::LogLevel::kInfo, "printing: the default print record is made for %s",
                   kQ7PrinterName);
}

}  // namespace

bool IsDatabaseOwnFile(const FSRef& file) {
  const shell::AppFolderHooks& hooks = shell::CurrentAppFolderHooks();
  for (bool (*own)(FSRef*) : {hooks.structureFile, hooks.dataFile}) {
    FSRef database;
    if (own && own(&database) && NamedAfterDatabase(file, database)) return true;
  }
  return false;
}

void InstallPrintingServices() {
  shell::SetStartupStep(shell::StartupStep::kMakeDefaultPrintRecord, MakeProgramPrintRecord);
  platform::draw::PrintingPlaces().printedFolder = PrintedFolderRef;
  platform::draw::PrintingPlaces().isProtectedFile = IsDatabaseOwnFile;
  // -- the print job and its displays --
  reports::ResetPrintJob();
  reports::InstallPrintingDisplays();
  CurrentPrintPortAccess().printingPort = reports::GetJobPrintPort;
  CurrentPrintPortAccess().printingOn = reports::IsJobPrinting;
  // A job never outlives its process, nor the program.
  shell::SetProcessEndStep(
      shell::ProcessEndStep::kEndPrintJob,
      [](shell::taskuser* process, SInt16) { reports::EndProcessPrintJob(process); });
  shell::SetQuitStep(shell::QuitStep::kEndPrintJob, [](bool) { reports::EndPrintJobAtQuit(); });
  // A plug-in that takes the print job (558, 556) shares the session, and
  // gives it back with the job (557).
  plugins::PrintSessionHooks().retain = RetainPrintSession;
  plugins::PrintSessionHooks().release = ReleasePrintSession;
  // -- end of the print job's block --
}

void RemovePrintingServices() {
  shell::SetStartupStep(shell::StartupStep::kMakeDefaultPrintRecord, nullptr);
  platform::draw::PrintingPlaces() = platform::draw::PrintingPlaceHooks{};
  // -- the print job and its displays --
  reports::RemovePrintingDisplays();
  CurrentPrintPortAccess() = PrintPortAccess{};
  shell::SetProcessEndStep(shell::ProcessEndStep::kEndPrintJob, nullptr);
  shell::SetQuitStep(shell::QuitStep::kEndPrintJob, nullptr);
  plugins::PrintSessionHooks() = plugins::PrintSessionHookTable{};
  // -- end of the print job's block --
}

}  // namespace app
