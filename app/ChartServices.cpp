#include "app/ChartServices.h"

#include <cstddef>
#include <string>

#include "chart/area/ChartAreaEvents.h"
#include "chart/area/ChartAreas.h"
#include "chart/area/ChartCommands.h"
#include "chart/area/ChartMenus.h"
#include "chart/base/ChartEntryPoint.h"
#include "chart/base/ChartGlobals.h"
#include "chart/editor/ChartObject.h"
// --- hits: the private clipboard ---
#include "chart/editor/ChartClipboard.h"
// --- end hits ---
#include "chart/editor/ChartOffscreenImage.h"
#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/types2d/Chart2DTypes.h"
#include "chart/engine/types3d/Chart3DTypes.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "plugins/loading/BuiltInEntries.h"
#include "plugins/loading/PluginCalling.h"
#include "plugins/loading/PluginTable.h"
#include "server/web/forms/ui/WebFormAreas.h"
#include "shell/ui/GraphWindows.h"

namespace app {
namespace {

// The registration that holds the chart module's code, the last one with
// its id (0 when the module is not loaded).
SInt16 ChartPluginNumber() {
  for (SInt16 n = plugins::CountPlugins(); n >= 1; --n) {
    const plugins::PluginEntry* entry = plugins::PluginAt(n);
    if (entry != nullptr && entry->pluginId == plugins::kChartPluginId &&
        entry->entry == &ChartModuleEntry)
      return n;
  }
  return 0;
}

// The line that tells which chart types the start-up installed: every type
// byte that has a handler, so that a type library added later shows here
// without this line changing.
void LogInstalledChartTypes() {
  std::string types;
  for (SInt32 type = 1; type <= 255; ++type) {
    if (ChartTypeHandlerFor(UInt8(type)) == nullptr) continue;
    types += ' ';
    types += std::to_string(type);
  }
  platform::Logf(platform::LogLevel::kInfo, "the chart types are installed:%s", types.c_str());
}

// --- areaevents: the chart areas ---
// A chart area hands its picture to the web server in the server's record.
static_assert(sizeof(ChartAreaPictureAnswer) == sizeof(server::WebAreaEventRecord));
static_assert(offsetof(ChartAreaPictureAnswer, replyKind) ==
              offsetof(server::WebAreaEventRecord, replyKind));
static_assert(offsetof(ChartAreaPictureAnswer, bytes) ==
              offsetof(server::WebAreaEventRecord, bytes));
static_assert(offsetof(ChartAreaPictureAnswer, length) ==
              offsetof(server::WebAreaEventRecord, length));
// The module's area routine for the shell's graph windows: the name of
// 'STR#' 14500 item 1 (the "_" routine that takes area events) and the
// plug-in's id, whose 'WNDX' sizes the window when there is one.
constexpr SInt16 kChartCommandNames = 14500;
constexpr SInt16 kChartAreaRoutineItem = 1;
bool FindChartAreaRoutine(StringPtr name, SInt16* resourceId) {
  if (name == nullptr || resourceId == nullptr) return false;
  GetIndString(name, kChartCommandNames, kChartAreaRoutineItem);
  if (name[0] == 0) return false;
  *resourceId = kChartCommandNames;
  return true;
}
// --- end of areaevents ---

}  // namespace

// The chart engine: its type table is emptied as the module starts, before
// the module's own start-up; the type libraries fill it afterwards.
void ChartModuleEntry(SInt32 selector, void* object, void** globalsCell, SInt32* result) {
  if (selector == kChartSelStartUp) {
    InitChartEngine();
    platform::Logf(platform::LogLevel::kInfo, "the chart engine is started");
    // --- the chart types, right after the engine's table is emptied ---
    InstallChart2DTypes();
    // --- the 3D chart types, after the 2D ones ---
    InstallChart3DTypes();
    // --- end of the 3D chart types ---
    // --- end of the chart types ---
    LogInstalledChartTypes();
  }
  ChartEntryPoint(selector, object, globalsCell, result);
  // Once the module's start-up ran through: the offscreen port the objects
  // draw their caches through, then the shape tools' prototype objects
  // (shut-down frees both).
  if (selector == kChartSelStartUp && gChartGlobals != nullptr && gChartGlobals->commandsEnabled) {
    RebuildOffscreenPort();
    if (gChartGlobals->offscreenPort == nullptr)
      platform::Logf(platform::LogLevel::kWarning,
                     "the chart module's offscreen port could not be made");
    if (MakeChartToolPrototypes(nullptr) != noErr)
      platform::Logf(platform::LogLevel::kWarning, "the chart tools' prototypes could not be made");
  }
}

// The signal the graph windows read, written down in ChartServices.h: a
// selector no code of the module serves answers unimpErr with the result
// cell untouched, so a chart command made no chart; the module answers
// noErr only when it ran the selector.
OSErr CallChartForGraphWindow(SInt32 selector, void** arguments, void* globals, SInt32* result) {
  if (globals != nullptr) {
    ChartEntryPoint(selector, arguments, static_cast<void**>(globals), result);
    return ChartLastCallServed() ? OSErr(noErr) : OSErr(unimpErr);
  }
  const SInt16 plugin = ChartPluginNumber();
  if (plugin == 0) return unimpErr;
  bool served = false;
  plugins::CallWithPluginState(plugin, [&] {
    plugins::PluginEntry* entry = plugins::PluginAt(plugin);
    if (entry == nullptr) return;
    ChartEntryPoint(selector, arguments, &entry->data, result);
    served = ChartLastCallServed();
  });
  return served ? OSErr(noErr) : OSErr(unimpErr);
}

void InstallChartServices() {
  plugins::SetBuiltInEntry(plugins::kChartPluginId, &ChartModuleEntry);
  shell::GraphHooks().chartEntryPoint = &CallChartForGraphWindow;
  // --- areaevents: area events, the picture queries and the graph
  // windows' area routine ---
  ChartSelectors().areaEvent = &ChartAreaEventEntry;
  ChartSelectors().pictureQuery = &ChartPictureQuery;
  ChartSelectors().releaseAreaDocument = &ChartReleaseAreaDocument;
  shell::GraphHooks().findChartRoutine = &FindChartAreaRoutine;
  // --- end of areaevents ---
  // --- areacmds: the module's language commands ---
  ChartSelectors().runCommand = &ChartRunCommand;
  // --- end areacmds ---
  // --- hits: the private clipboard ---
  ChartSelectors().initClipboard = &InitPrivateClipboard;
  ChartSelectors().discardClipboard = &DiscardPrivateClipboard;
  // --- end hits ---
  // --- menus: the module's menus, made at start-up ---
  ChartSelectors().createMenus = &ChartCreateMenus;
  // --- end menus ---
}

void RemoveChartServices() {
  plugins::SetBuiltInEntry(plugins::kChartPluginId, nullptr);
  shell::GraphHooks().chartEntryPoint = nullptr;
  // --- areaevents ---
  ChartSelectors().areaEvent = nullptr;
  ChartSelectors().pictureQuery = nullptr;
  ChartSelectors().releaseAreaDocument = nullptr;
  shell::GraphHooks().findChartRoutine = nullptr;
  // --- end of areaevents ---
  // --- areacmds: the module's language commands ---
  ChartSelectors().runCommand = nullptr;
  // --- end areacmds ---
  // --- hits: the private clipboard ---
  ChartSelectors().initClipboard = nullptr;
  ChartSelectors().discardClipboard = nullptr;
  // --- end hits ---
  // --- menus ---
  ChartSelectors().createMenus = nullptr;
  // --- end menus ---
}

}  // namespace app
