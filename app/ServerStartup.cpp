#include "app/ServerStartup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "app/AdminRequestServices.h"
#include "app/AppFolderServices.h"
#include "app/AppearanceServices.h"
#include "app/ArchiveServices.h"
#include "app/BackupDialogServices.h"
#include "app/BackupModuleServices.h"
#include "app/BackupRestoreServices.h"
#include "app/CacheFlushSettings.h"
#include "app/ChartServices.h"
#include "app/ClientLoginServices.h"
#include "app/ClientMethodServices.h"
#include "app/ClientReplyServices.h"
#include "app/CodeModuleServices.h"
#include "app/ColumnRequestServices.h"
#include "app/CommandServices.h"
#include "app/ComponentAreaServices.h"
#include "app/DatabaseCreationServices.h"
#include "app/DatabaseFiles.h"
#include "app/DatabaseMethodServices.h"
#include "app/DatabaseOpening.h"
#include "app/DatabaseParameterServices.h"
#include "app/DebugLogServices.h"
#include "app/DebuggerServices.h"
#include "app/DialogVariableServices.h"
#include "app/DispatcherServices.h"
#include "app/DisplayFormatServices.h"
#include "app/DrawingServices.h"
#include "app/FormDragServices.h"
#include "app/FormPrintingServices.h"
#include "app/FormsRuntimeServices.h"
#include "app/FormulaServices.h"
#include "app/HostServices.h"
#include "app/ImportExportServices.h"
#include "app/InfoRequestServices.h"
#include "app/LanguageCommandServices.h"
#include "app/LanguageRecordServices.h"
#include "app/LanguageServices.h"
#include "app/LanguageTableServices.h"
#include "app/LayoutObjectServices.h"
#include "app/MethodCodeServices.h"
#include "app/MethodLookupServices.h"
#include "app/NetworkServices.h"
#include "app/OpeningAnswers.h"
#include "app/OpeningChecks.h"
#include "app/OpeningSteps.h"
#include "app/PasswordPluginServices.h"
#include "app/PictureImportServices.h"
#include "app/PluginLoadingServices.h"
#include "app/PreferenceServices.h"
#include "app/PrintingServices.h"
#include "app/ProcessRequestServices.h"
#include "app/QueryRequestServices.h"
#include "app/QuickReportMeasureServices.h"
#include "app/QuickReportOutputServices.h"
// -- the quick report areas --
#include "app/QuickReportAreaServices.h"
// -- the quick report commands --
#include "app/QuickReportServices.h"
// -- end of the quick report commands --
// -- end of the quick report areas --
#include "app/RecordRequestServices.h"
#include "app/RemoteProgressServices.h"
#include "app/RuntimeExplorerServices.h"
#include "app/RuntimeLookupServices.h"
#include "app/SecurityServices.h"
#include "app/SelectionRequestServices.h"
#include "app/ServerSession.h"
#include "app/SetRequestServices.h"
#include "app/ShellEngineSeams.h"
#include "app/ShutdownServices.h"
#include "app/SoapClientServices.h"
#include "app/SoapServerServices.h"
#include "app/SpellingServices.h"
#include "app/StructureBuildingServices.h"
#include "app/StructureConversionServices.h"
#include "app/StructureRequestServices.h"
#include "app/StructureStartup.h"
#include "app/TableContextServices.h"
#include "app/TextReferenceServices.h"
#include "app/TransactionRequestServices.h"
#include "app/UserRequestServices.h"
#include "app/WebMethodServices.h"
#include "app/WebPagesServices.h"
#include "app/WebServerServices.h"
#include "app/WebTemplateServices.h"
#include "app/XmlServices.h"
#include "engine/data/DataInUseBitmaps.h"
#include "engine/data/TableGlobals.h"
#include "engine/data/base/ByteSwap.h"
#include "engine/data/base/CachePool.h"
#include "engine/data/base/EngineErrorHooks.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/base/FileRetry.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/locks/RecordLocks.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileLocation.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBufferLists.h"
#include "engine/data/records/RecordHooks.h"
#include "engine/data/records/TableState.h"
#include "engine/data/txn/LogOpening.h"
#include "engine/data/txn/LogSelectors.h"
#include "engine/data/txn/Transactions.h"
#include "engine/index/btree/IndexAccess.h"
#include "engine/index/btree/IndexUpkeep.h"
#include "engine/index/jobs/IndexJobs.h"
#include "engine/index/namedsel/NamedSelection.h"
#include "engine/index/relations/Relations.h"
#include "engine/index/selection/Selection.h"
#include "engine/index/sets/NamedSet.h"
#include "engine/index/sets/TransactionFollowers.h"
#include "engine/index/sets/VUserSet.h"
#include "engine/structure/MenuBarLoading.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/StructureServices.h"
#include "engine/structure/UsersSaving.h"
#include "forms/listbox/ui/GridDefaults.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HandleUtilities.h"
#include "framework/ui/VSystemFonts.h"
#include "framework/ui/controls/commands/ControlsStartup.h"
#include "framework/ui/controls/menus/VTextMenu.h"
#include "framework/ui/views/VCursor.h"
#include "framework/ui/views/looks/FrameworkLooks.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/ProcessGlobals.h"
#include "platform/Resources.h"
#include "platform/SystemInfo.h"
#include "plugins/host/HostEntryPoint.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ApplicationSteps.h"
#include "shell/CacheMemory.h"
#include "shell/EngineHooks.h"
#include "shell/ExtensionResFiles.h"
#include "shell/InitApplication.h"
#include "shell/KeyboardMapping.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/ProcessTable.h"
#include "shell/QuitApplication.h"
#include "shell/QuitSignals.h"
#include "shell/ResourceListening.h"
#include "shell/Scheduler.h"
#include "shell/ServerSettings.h"
#include "shell/ShellServices.h"
#include "shell/TaskUser.h"
#include "shell/ui/Alerts.h"

namespace app {
namespace {

// Files the server makes are readable by its group, never by everyone.
constexpr mode_t kServerUmask = 027;
constexpr const char* kApplicationResourceFile = "Q7Server.rsrc";
constexpr const char* kFrameworkResourceFile = "Q7Framework.rsrc";
constexpr const char* kByteSwapFile = "ByteSwap.txt";

std::string AbsolutePath(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

void DelayTicks(UInt32 ticks) {
  const SInt16 n = shell::GetCurrentProcessNumber();
  if (n != 0) {
    shell::DelayProcess(n, SInt32(ticks));
    shell::YieldProcess();
    return;
  }
  const UInt32 start = TickCount();
  while (TickCount() - start < ticks) shell::RunMainLoopPass(1);
}

SInt16 CurrentProcessForEngine() { return shell::GetCurrentProcessNumber(); }

// The cache's connections to the shell: group commit at the end of every
// main-loop pass, flush requests and the counted data-file writes, the flush
// process's scheduler marks, and the pool's calls for the framework's
// handle copies.
void ConnectCache() {
  shell::ShellServices& services = shell::CurrentShellServices();
  services.endOfMainLoopPass = [] {
    // Never waits for the disk: the sync runs on the platform's thread and
    // its end wakes the loop. A failed sync refuses the saves it covered;
    // its records are written again before the next one counts.
    static OSErr reported = noErr;
    const OSErr err = PollCacheJournalSync();
    if (err != noErr && err != reported)
      platform::Logf(platform::LogLevel::kError,
                     "the data file's journal cannot be synced (error %d)", int(err));
    reported = err;
  };
  services.requestCacheFlush = [](UInt8 flag) {
    IgnoreError(RequestCacheFlush(SInt16(flag)), "the shell's request has no result to carry it");
  };
  services.writeFileRetry = [](const void* data, SInt32 count, SInt16 file) {
    return WriteFileRetry(data, count, file);
  };
  services.noteDataWritten = [](SInt32 count) { NoteCacheDataWritten(count); };
  CacheFlushHooks& hooks = FlushHooks();
  hooks.setFlushInProgress = [](UInt8 on) { shell::Scheduler().flushInProgress = on; };
  hooks.wakeFlushProcess = [] {
    if (shell::Scheduler().cacheProcessNumber != 0)
      shell::DelayProcess(shell::Scheduler().cacheProcessNumber, 0);
  };
  hooks.exchangeFlushProcessNumber = [](SInt16 number) {
    const SInt16 old = shell::Scheduler().cacheProcessNumber;
    shell::Scheduler().cacheProcessNumber = number;
    return old;
  };
  hooks.currentProcessNumber = [] { return shell::GetCurrentProcessNumber(); };
  HostHooks().getCacheHandleSize = GetCacheHandleSize;
  HostHooks().newCacheHandle = NewCacheHandleDefault;
  shell::SetQuitStep(shell::QuitStep::kPurgeCache, [](bool) { PurgeCache(kPurgeWholeCache); });
  shell::SetQuitStep(shell::QuitStep::kCloseDataSegments, [](bool) { CloseDataFile(); });
  NewRecordBufferLists();
  shell::SetQuitStep(shell::QuitStep::kFreeRecordBufferLists,
                     [](bool) { FreeRecordBufferLists(); });
}

void DisconnectCache() {
  shell::ShellServices& services = shell::CurrentShellServices();
  services.endOfMainLoopPass = nullptr;
  services.requestCacheFlush = nullptr;
  services.writeFileRetry = nullptr;
  services.noteDataWritten = nullptr;
  FlushHooks() = CacheFlushHooks{};
  HostHooks().getCacheHandleSize = nullptr;
  HostHooks().newCacheHandle = nullptr;
}

// What the shell's start-up, process ending and quit phases do to the data
// file's program-wide state; installed before start-up, which clears the
// busy marks.
void ConnectShellToDataFile() {
  shell::EngineHooks& engine = shell::EngineCalls();
  engine.clearDataFileBusyMarks = ClearDataFileBusyMarks;
  engine.giveBackSequenceNumber = GiveBackSequenceNumber;
  ConnectShellToEngine();
}

// The keyboard mapping file's host calls.
constexpr SInt32 kKeyboardMappingSelectors[] = {591, 592, 598, 599};

// The engine's long loops and waits go through the scheduler.
void ConnectEngineToScheduler() {
  YieldHooks().yieldIfSliceExpired = shell::YieldIfSliceExpired;
  YieldHooks().delayTicks = DelayTicks;
  DataFileIOHooks().waitLockBit = shell::WaitForLockBit;
  DataFileIOHooks().clearLockBit = shell::ClearLockBit;
  YieldHooks().processNumber = CurrentProcessForEngine;
  YieldHooks().waitForFlag = shell::WaitUntilFlagCleared;
  ConnectStructureServices();
  ConnectSecurityServices();
  ConnectTableContextServices();
  // A process's selections (and their page files) go with its table states.
  ConnectSelectionRelease();
  ConnectUserSetRelease();
  // GotoRecord loads what the automatic relations reach.
  ConnectRelations();
  ConnectPasswordPlugin();
  // Every process context gets its own table states while a database is
  // open, and gives them and its record locks back when it ends.
  shell::CurrentShellServices().makeTableContexts = [](shell::taskuser* context,
                                                       SInt16 firstTable) {
    return MakeTableContexts(context->tableContexts, firstTable);
  };
  shell::CurrentShellServices().freeTableContexts = [](void* block) { FreeTableContexts(block); };
  // Named selections of an ending process, and the shared ones at quit.
  shell::SetProcessEndStep(shell::ProcessEndStep::kDisposeNamedSelections,
                           [](shell::taskuser* context, SInt16) {
                             DisposeProcessNamedSelections(context->processNumber);
                           });
  shell::SetProcessEndStep(
      shell::ProcessEndStep::kDisposeNamedSets,
      [](shell::taskuser* context, SInt16) { DisposeProcessNamedSets(context->processNumber); });
  shell::SetQuitStep(shell::QuitStep::kDisposeInterprocessSelections, [](bool) {
    DisposeSharedNamedSelections();
    DisposeSharedNamedSets();
  });
  // Transactions: the record layer asks them first, the process's flag
  // follows them, and a process that ends inside one cancels it.
  InstallTransactionLayer();
  TransactionHooks& transactionHooks = TransactionLayerHooks();
  transactionHooks.flagChanged = [](bool on) {
    if (auto* context = static_cast<shell::taskuser*>(platform::gProcessGlobals.processContext))
      context->inTransaction = on ? 1 : 0;
  };
  shell::SetProcessEndStep(shell::ProcessEndStep::kCancelTransaction, [](shell::taskuser*, SInt16) {
    IgnoreError(CancelTransaction(), "the process is ending; no one waits for the answer");
  });
  // The indexes keep a transaction's keys in its overlay, applied inside the
  // validation's step with the final numbers and dropped at a cancellation.
  IndexTransactionHooks().transactionActive = TransactionRecordsArePrivate;
  // The log the data file names is the one the log layer opens.
  LogHooks().locate = LogFileNamedByDataFile;
  LogHooks().writeStructure = WriteOpenStructureToLog;
  for (SInt32 selector : kLogFileSelectors)
    plugins::SetHostSelector(
        selector, [selector](HostParamBlock* block) { ServeLogFileSelector(selector, block); });
  transactionHooks.applyIndexes = ApplyTransactionIndexOverlaysOfMap;
  transactionHooks.discarded = [](SInt16 process) {
    DropTransactionIndexOverlays(process);
    ForgetCancelledTransaction(process);
  };
  // Selections and sets holding a validated transaction's new records take
  // their final numbers.
  transactionHooks.validated = FollowValidatedTransaction;
  shell::SetProcessEndStep(shell::ProcessEndStep::kReleaseTableContexts,
                           [](shell::taskuser* context, SInt16) {
                             if (context->processNumber > 0)
                               ReleaseProcessRecordLocks(0, context->processNumber);
                             ForgetRunningProcessCommits();
                           });
  for (SInt32 selector : kKeyboardMappingSelectors)
    plugins::SetHostSelector(
        selector, [selector](HostParamBlock* block) { ServeKeyboardMappingCall(selector, block); });
  // The cache memory sized for the database becomes the cache pool's arena
  // (the shell made it resident when it mapped it).
  shell::CurrentCachePoolHooks().adopt = [](void* block, UInt32 bytes) {
    SetCacheMemory(block, bytes, true);
    IgnoreError(SetCachePoolLimits(bytes), "the adopt hook has no result to carry it");
  };
  shell::CurrentCachePoolHooks().release = [] {
    IgnoreError(SetCachePoolLimits(0), "releasing: nothing is left to do about it");
    SetCacheMemory(nullptr, 0);
  };
  // Index upkeep in saves; index jobs queued by the opening and the
  // structure, run by the background index process (kind -5).
  InstallIndexUpkeep();
  InstallIndexJobServices();
  IndexJobHooks().endRequested = [] {
    const shell::taskuser* self = shell::CurrentProcessRecord();
    return self && self->requestState == shell::kRequestStateEnd;
  };
  IndexJobHooks().startBackgroundProcess = StartBackgroundIndexer;
  shell::SetQuitStep(shell::QuitStep::kCloseStructureFiles, [](bool) { CloseDatabaseFiles(); });
  shell::SetQuitStep(shell::QuitStep::kFlushVolumes, [](bool) {
    IgnoreError(FlushVolumes(), "quitting: nothing is left to do about a failed flush");
  });
  ConnectCache();
}

void DisconnectEngine() {
  YieldHooks() = EngineYieldHooks{};
  DataFileIOHooks().waitLockBit = nullptr;
  DataFileIOHooks().clearLockBit = nullptr;
  RecordLayerHooks().indexUpkeep = nullptr;
  IndexJobHooks() = IndexJobServices{};
  RemoveTableStateReleaseHook(ReleaseTableSelection);
  RemoveTableStateReleaseHook(ReleaseTableUserSet);
  RecordLayerHooks().relatedRecords = nullptr;
  RemoveTransactionLayer();
  TransactionLayerHooks() = TransactionHooks{};
  IndexTransactionHooks() = IndexAccessHooks{};
  LogHooks() = LogFileHooks{};
  for (SInt32 selector : kLogFileSelectors) plugins::SetHostSelector(selector, nullptr);
  shell::CurrentShellServices().makeTableContexts = nullptr;
  shell::CurrentShellServices().freeTableContexts = nullptr;
  for (SInt32 selector : kKeyboardMappingSelectors) plugins::SetHostSelector(selector, nullptr);
  shell::CurrentCachePoolHooks() = shell::CachePoolHooks{};
  DisconnectCache();
  DisconnectShellFromEngine();
  shell::ResetApplicationSteps();
  shell::EngineCalls() = shell::EngineHooks{};
  shell::CurrentShellServices().readStructurePreference = nullptr;
  MenuBarHooks() = MenuBarLoadingHooks{};
  ErrorMessageHooks() = EngineErrorHooks{};
}

int Fail(const std::string& why) {
  platform::Logf(platform::LogLevel::kError, "%s", why.c_str());
  return 1;
}

}  // namespace

std::string ApplicationResourceFolder() { return platform::ApplicationResourceFolder(); }

void StartBackgroundIndexer() {
  static const unsigned char kIndexerName[] = "\023Background indexer";
  // Its jobs done, or the quit asking it to end, the entry returns: that
  // ends the process, context and all, so the quit never waits for it.
  // The indexer stores its own number as it starts (the start call's
  // result would name a process that may have ended already).
  if (shell::StartProcess(
          [] {
            shell::ClearWaitForStart();
            BackgroundIndexProcess();
          },
          -1, shell::GetProcessStackSize(9), kIndexerName, 0, shell::kBackgroundProcessKind) == 0)
    platform::Log(platform::LogLevel::kWarning,
                  "the background indexer cannot start; the next index job asks again");
}

void InstallFrameworkHooks() {
  // The framework builds the window code's font lists as it starts...
  InstallFrameworkUiHooks();
  // ... the views framework's mouse cursor ...
  InstallFrameworkViewsHooks();
  // ... the controls library's program-wide state ...
  InstallFrameworkControlsHooks();
  // ... the text menus that frames pop up from resources ...
  InstallFrameworkMenusHooks();
  // ... the look handlers of the look table ...
  InstallFrameworkLookHooks();
  // ... the list boxes' default fonts and cell format ...
  InstallListBoxHooks();
  // ... and the component views that form dialogs' plug-in areas hold.
  InstallComponentAreaServices();
}

int RunServer(const shell::CommandLine& commandLine) {
  ServerOptions options;
  options.structurePath = AbsolutePath(commandLine.structurePath);
  options.dataPath = AbsolutePath(commandLine.dataPath);
  options.userName = commandLine.userName;
  options.groupName = commandLine.groupName;
  options.service = commandLine.service;

  // A definite place to stand: relative paths inside the program resolve
  // against the database's folder, whoever started the server from where.
  umask(kServerUmask);
  if (chdir(FolderOf(options.structurePath).c_str()) != 0 && chdir("/") != 0)
    return Fail("cannot set a working directory");

  // Every client holds a descriptor: the default soft limit of 1,024 would
  // refuse clients long before the peer cap does.
  const UInt64 openFiles = platform::RaiseOpenFilesLimit();
  platform::Logf(platform::LogLevel::kInfo, "open files limit: %llu",
                 static_cast<unsigned long long>(openFiles));

  // SIGINT, SIGTERM, SIGHUP and SIGQUIT become the quit command of the
  // server window process; SIGUSR1 and SIGUSR2 are logged and ignored.
  if (!shell::InstallQuitSignals())
    platform::Log(platform::LogLevel::kWarning, "quit signals keep their default action");

  const std::string resources = ApplicationResourceFolder();
  const SInt16 appResFile =
      platform::OpenResFileAtPath(resources + "/" + kApplicationResourceFile, fsRdPerm);
  if (appResFile <= 0)
    return Fail("the application's resources are missing: " + resources + "/" +
                kApplicationResourceFile);
  shell::AppGlobals().applicationResFile = appResFile;

  // The framework's own texts sit beside the application's; without them
  // the framework uses its built-in words.
  SetFrameworkResourceFilePath(resources + "/" + kFrameworkResourceFile);
  InstallFrameworkHooks();
  // Picture values import image files through the graphics importers.
  InstallPictureImportServices();
  // A dialect forced in the keyboard mapping file wins over the system's.
  if (InitFramework(plugins::HostEntryPoint, ReadForcedDialect()) != noErr)
    return Fail("the framework cannot start");
  // The framework's field reads go straight to the entry point's service.
  InstallHostFieldReads();

  std::string error;
  const OSErr swapErr = LoadByteSwapTemplates(FSRef{resources + "/" + kByteSwapFile}, &error);
  if (swapErr != noErr) {
    TermFramework();
    return Fail("cannot read the byte-order templates " + resources + "/" + kByteSwapFile +
                " (error " + std::to_string(swapErr) + (error.empty() ? "" : ": " + error) + ")");
  }

  // The settings file is read once, before any process runs; the folder it
  // is found in needs the application's folder names.
  InstallAppFolderServices();
  InstallHostServices();
  if (const OSErr settingsErr = ReadServerSettingsAtStart(); settingsErr != noErr) {
    RemoveAppFolderServices();
    TermFramework();
    return Fail("the server settings are refused (error " + std::to_string(settingsErr) + ")");
  }

  InitPseudoResources();
  shell::ReadApplicationSettings();
  StartPreferenceServices();
  shell::OpenCompanionResourceFile();
  ConnectShellToDataFile();
  InstallLanguageServices();
  InstallDebuggerServices();
  // -- the runtime explorer: the console's key and its window kind --
  InstallRuntimeExplorerServices();
  // -- end of the runtime explorer --
  InstallDialogVariableServices();
  InstallMethodCodeServices();
  InstallMethodLookupServices();
  // -- the quick report's measure --
  InstallQuickReportMeasureServices();
  // -- end of the quick report's measure --
  InstallDisplayFormatServices();
  InstallDatabaseMethodServices();
  // The user-item procedures of classic dialogs, made once for the program.
  shell::InstallDialogDrawingProcs();
  InstallFormulaServices();
  InstallCommandServices();
  InstallDispatcherServices();
  InstallWebPagesServices();
  InstallLanguageCommands();
  InstallXmlServices();
  InstallDrawingServices();
  InstallImportExportServices();
  InstallFormsRuntimeServices();
  InstallSoapClientServices();
  InstallTextReferenceServices();
  InstallLanguageTableServices();
  InstallPrintingServices();
  // -- the language's printing commands and form printing --
  InstallFormPrintingServices();
  // -- end of the printing commands --
  // -- the quick report's outputs --
  InstallQuickReportOutputServices();
  // -- end of the quick report's outputs --
  // -- the quick report areas --
  InstallQuickReportAreaServices();
  // -- end of the quick report areas --
  // -- the quick report commands --
  InstallQuickReportServices();
  // -- end of the quick report commands --
  InstallDebugLoggerSteps();
  // -- the appearance manager and its bridges --
  InstallAppearanceServices();
  // -- end of the appearance manager --
  // -- the layout objects' looks --
  InstallLayoutObjectServices();
  // -- end of the layout objects' looks --
  // -- drags from running forms and their drop frames --
  InstallFormDragServices();
  // -- end of the drags --
  InstallSpellingServices();
  shell::InitApplication();
  ConnectEngineToScheduler();
  ConnectDatabaseParameters();
  ConnectDatabaseCreation(options.service);
  ConnectOpeningAnswers();
  SetCheckOnly(commandLine.check);
  ConnectOpeningChecks();
  ConnectDatabaseOpening();
  ConnectOpeningSteps();
  InstallCodeModuleServices();
  // -- the chart module: the built-in plug-in 14500's code, the graph windows' entry --
  InstallChartServices();
  // -- end of the chart module --
  InstallPluginLoadingServices();
  InstallRuntimeLookupServices();
  InstallLanguageRecordServices();
  InstallStructureBuildingServices();
  InstallClientReplyServices();
  InstallClientMethodServices();
  StartNetworkServices();
  InstallClientLoginServices();
  InstallInfoRequestServices();
  InstallAdminRequestServices();
  InstallUserRequestServices();
  InstallProcessRequestServices();
  InstallTransactionRequestServices();
  InstallSelectionRequestServices();
  InstallColumnRequestServices();
  InstallQueryRequestServices();
  InstallRemoteProgressServices();
  InstallArchiveServices();
  InstallBackupModule();
  InstallBackupRestore();
  InstallBackupDialogs();
  InstallSetRequestServices();
  InstallRecordRequestServices();
  InstallStructureRequestServices();
  InstallDebugLogServices();
  InstallShutdownServices();
  InstallCacheFlushSettings();
  InstallStructureConversionServices();
  InstallWebServerServices();
  InstallSoapServerServices();
  InstallWebMethodServices();
  InstallWebTemplateServices();
  // Every subsystem has registered the settings it reads by now.
  shell::ReportUnknownServerSettings();

  platform::Logf(platform::LogLevel::kInfo, "starting on %s%s", options.structurePath.c_str(),
                 options.service     ? " as a service"
                 : commandLine.check ? " to check it"
                                     : "");
  const int exitCode = RunServerSession(options);

  StopNetworkServices();
  // -- the chart module --
  RemoveChartServices();
  // -- end of the chart module --
  // -- the quick report areas --
  RemoveQuickReportAreaServices();
  // -- end of the quick report areas --
  // -- the quick report commands --
  RemoveQuickReportServices();
  // -- end of the quick report commands --
  RemoveBackupModule();
  RemoveBackupRestore();
  RemovePrintingServices();
  // -- the quick report's outputs --
  RemoveQuickReportOutputServices();
  // -- end of the quick report's outputs --
  RemoveBackupDialogs();
  RemoveCommandServices();
  // -- drags from running forms --
  RemoveFormDragServices();
  // -- end of the drags --
  RemoveFormsRuntimeServices();
  // -- the quick report's measure --
  RemoveQuickReportMeasureServices();
  // -- end of the quick report's measure --
  RemoveSpellingServices();
  CloseDatabaseFiles();
  RemoveAppFolderServices();
  RemoveHostServices();
  DisconnectEngine();
  StopPreferenceServices();
  shell::StopResourceListening();
  shell::CloseCompanionResourceFile();
  TermFramework();
  shell::RemoveQuitSignals();
  platform::CloseAllResFiles();
  platform::Logf(platform::LogLevel::kInfo, "stopped (exit %d)", exitCode);
  return exitCode;
}

}  // namespace app
