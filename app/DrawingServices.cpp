/*
 * Connects the drawing utilities to the running program through a table of hooks and one start-up
 * step. Installing sets the hooks at once, but the patterns and colours load only when start-up
 * runs the registered step. Each hook works out its answer when called, so it follows the current
 * structure, process and tool bar.
 */
#include "app/DrawingServices.h"

#include "engine/structure/PseudoResources.h"
#include "framework/system/DrawingUtilities.h"
#include "platform/Memory.h"
#include "shell/ApplicationSteps.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessTable.h"
#include "shell/TaskUser.h"
#include "shell/ui/AppToolBar.h"

namespace app {

namespace {

constexpr ResType kLookResType = 0x4C6F6F6B;  // 'Look'
constexpr SInt16 kLookResID = 128;

SInt16 StructureLookByte() {
  Handle look = GetPseudoResource(kLookResType, kLookResID, false);
  if (!look || !*look || GetHandleSize(look) < 1) return -1;
  // The byte keeps its sign, so a stored 0xFF reads as -1, the same answer as a missing or empty
  // resource.
  return SInt16(SInt8(**look));
}

// A process printing, or the web server's process drawing a form for a
// browser, draws in the plain colours whatever the database look.
bool ProcessDrawsPlainColors() {
  if (shell::GetCurrentProcessNumber() == 0) return false;
  const shell::taskuser* process = shell::CurrentProcessRecord();
  return process && (process->printing != 0 || process->webProcess != 0);
}

SInt16 ToolBarHeight() {
  // Without a window the answer is 0 and the tool bar is never asked for.
  return shell::ToolBarWindowExists() ? shell::GetToolBarHeight(shell::AppToolBar(), -1) : 0;
}

}  // namespace

void InstallDrawingServices() {
  shell::SetStartupStep(shell::StartupStep::kInitQDPatterns, [] {
    InitQDPatterns();
    InitStandardColors();
  });
  DrawingUtilityHookSet& hooks = DrawingUtilityHooks();
  hooks.databaseLookByte = StructureLookByte;
  hooks.processDrawsPlainColors = ProcessDrawsPlainColors;
  hooks.toolBarHeight = ToolBarHeight;
}

void RemoveDrawingServices() {
  shell::SetStartupStep(shell::StartupStep::kInitQDPatterns, nullptr);
  DrawingUtilityHooks() = DrawingUtilityHookSet{};
}

}  // namespace app
