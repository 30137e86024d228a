#include "app/HostServices.h"

#include "app/FormDialogServices.h"
#include "app/HostRequestDialog.h"
#include "app/HostWindowServices.h"
#include "app/ServerShutdown.h"
#include "framework/system/FieldReadHooks.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/ui/ToolboxHelpers.h"
#include "language/commands/AdminCommands.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Controls.h"
#include "plugins/host/HostEntryPoint.h"
#include "plugins/host/ResourceSelectors.h"
#include "plugins/host/TokenizedCodeSelectors.h"
#include "plugins/host/ui/WindowSelectors.h"
#include "plugins/loading/PluginCalling.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ui/Alerts.h"
#include "shell/ui/AppWindows.h"
#include "shell/ui/WindowList.h"
#include "shell/ui/WindowUpdates.h"

namespace app {
namespace {

// 255: value2 the free stack; below value1, the stack alert and -9996.
void CheckStack(HostParamBlock* block) {
  block->longs[1] = shell::GetProcessStackSpace();
  if (block->longs[1] < block->longs[0]) {
    shell::ShowStackOverflowAlert();
    block->error = shell::kStackOverflowError;
  }
}

// 300: the part the mouse is released in, tracking control value1 from
// the point in value2 (vertical in the high word) with the action
// procedure in value3.
void TrackControlCall(HostParamBlock* block) {
  auto control = static_cast<ControlRef>(block->longAddresses[0]);
  if (control == nullptr) {
    block->shortArgument = 0;
    block->error = -2;
    return;
  }
  const Point start{SInt16(UInt32(block->longs[1]) >> 16), SInt16(block->longs[1] & 0xFFFF)};
  block->shortArgument = TrackControl(control, start, block->longAddresses[2]);
}

WindowRef WindowOf(const HostParamBlock* block) {
  return static_cast<WindowRef>(block->handleOrPtr);
}

// 90: the process owning the window in handle; with no window, value2 1
// takes the front non-floating window, 0 the front visible one that is not
// a tool bar, into handle first.
void WindowProcess(HostParamBlock* block) {
  if (block->handleOrPtr == nullptr)
    block->handleOrPtr = block->longs[1] == 1 ? shell::GetFrontNonFloatingWindow()
                                              : shell::GetFrontVisibleNonToolbarWindow();
  block->longs[0] = shell::GetWindowProcess(WindowOf(block));
}

// 249 and 250: the length-prefixed text at the address in value1.
ConstStringPtr BlockAlertText(const HostParamBlock* block) {
  return static_cast<ConstStringPtr>(block->longAddresses[0]);
}

// 249: the application's alert form from a process while a database is
// open; else the system's standard alert.
void ShowAlertCall(HostParamBlock* block) {
  if (BlockAlertText(block) == nullptr) {
    block->error = -2;
    return;
  }
  if (shell::CurrentProcessRecord() != nullptr && shell::AppGlobals().databaseOpen != 0)
    shell::ShowAlert(BlockAlertText(block));
  else
    shell::ShowStandardAlert(BlockAlertText(block));
}

// 250: value2 1 when the confirmation is accepted.
void ConfirmCall(HostParamBlock* block) {
  if (BlockAlertText(block) == nullptr) {
    block->error = -2;
    return;
  }
  block->longs[1] = shell::ShowConfirmDialog(nullptr, BlockAlertText(block)) ? 1 : 0;
}

// 136: the plug-in quits the server. The quit is asked for as the
// language's quit asks for it, the clients cut at once; the calling process
// then waits, yielding, until the quit ends it, so the call never returns
// and no stack is dropped under the plug-in without being unwound. Outside
// a process, or with no server to quit, -1 and the call returns.
void QuitFromPlugin(HostParamBlock* block) {
  const auto request = language::commands::AdminHooks().requestServerQuit;
  const bool underWay = ServerQuitRequested != 0 || ServerShuttingDown != 0;
  if (shell::CurrentProcessRecord() == nullptr ||
      (!underWay && (request == nullptr || !request(0)))) {
    block->error = -1;
    return;
  }
  for (;;) shell::YieldProcess();
}

struct WindowService {
  SInt32 selector;
  void (*serve)(HostParamBlock*);
};
const WindowService kWindowServices[] = {
    {90, WindowProcess},
    {92,
     [](HostParamBlock* b) {
       if (WindowOf(b) != nullptr) shell::SetWindowProcess(WindowOf(b), SInt16(b->longs[0]));
     }},
    {380,
     [](HostParamBlock* b) {
       if (WindowOf(b) != nullptr) shell::DisposeAppWindow(WindowOf(b));
     }},
    {418,
     [](HostParamBlock* b) {
       if (WindowOf(b) != nullptr) shell::SetWindowActivatable(WindowOf(b), b->byte8 != 0);
     }},
    {420, [](HostParamBlock* b) { b->handleOrPtr = shell::GetFrontModalWindow(); }},
    {421,
     [](HostParamBlock* b) {
       if (WindowOf(b) != nullptr) shell::ActivateAppWindow(WindowOf(b), false, false);
     }},
    {161,
     [](HostParamBlock* b) {
       if (b->handleOrPtr != nullptr) return;
       GrafPtr port = nullptr;
       GetPort(&port);
       b->handleOrPtr = port;
     }},
    {147, [](HostParamBlock*) { shell::HoldWindowUpdates(); }},
    {148,
     [](HostParamBlock*) {
       shell::ReleaseWindowUpdates();
       shell::YieldProcess();
     }},
    {249, ShowAlertCall},
    {250, ConfirmCall},
    {255, CheckStack},
    {300, TrackControlCall},
    {136, QuitFromPlugin},
};

// What a plug-in call saves of the screen models and puts back.
plugins::SavedGraphicsWorld SaveGraphicsWorld() {
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  return {port, device};
}
void RestoreGraphicsWorld(const plugins::SavedGraphicsWorld& world) {
  SetGWorld(static_cast<CGrafPtr>(world.port), static_cast<GDHandle>(world.device));
}

}  // namespace

void InstallHostServices() {
  plugins::HostEntryHooks().guardedSection = &ToolboxHelpers().recordCallGuard;
  plugins::PluginCallScreen() = {SaveGraphicsWorld, RestoreGraphicsWorld};
  plugins::CodeRunHooks().holdProcessUpdates = shell::HoldProcessUpdates;
  for (const WindowService& w : kWindowServices) plugins::SetHostSelector(w.selector, w.serve);
  InstallHostWindowServices();
  plugins::InstallPluginWindowServices();
  HostHooks().designResources = &plugins::ResourceDesignEntries();
  InstallHostRequestDialog();
  InstallFormDialogServices();
}

void InstallHostFieldReads() {
  CurrentFieldReadHooks().readFieldForProgram = plugins::ReadFieldForProgram;
  CurrentFieldReadHooks().readFieldHost = plugins::HostEntryPoint;
}

void RemoveHostServices() {
  plugins::HostEntryHooks() = plugins::HostEntryHookTable{};
  plugins::PluginCallScreen() = plugins::PluginCallScreenHooks{};
  plugins::CodeRunHooks() = plugins::CodeRunHookTable{};
  for (const WindowService& w : kWindowServices) plugins::SetHostSelector(w.selector, nullptr);
  RemoveHostWindowServices();
  plugins::RemovePluginWindowServices();
  HostHooks().designResources = nullptr;
  RemoveHostRequestDialog();
  RemoveFormDialogServices();
}

}  // namespace app
