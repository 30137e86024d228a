// The chart module inside the running server: q7server's plug-in loading
// registers "Q7 Chart" with the module's entry point, which heard the start,
// started the chart engine and built its globals over the real host (read here through the module's
// test accessor), and the graph windows' entry tells when the module did
// nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "app/ChartServices.h"
#include "app/InProcessServerForTests.h"
#include "chart/base/ChartEntryPoint.h"
// --- hits: the private clipboard ---
#include "chart/editor/ChartClipboard.h"
#include "platform/Scrap.h"
// --- end hits ---
#include "chart/editor/ChartObject.h"
#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "plugins/loading/PluginTable.h"
#include "shell/ui/GraphWindows.h"

namespace {

class ChartModuleServerTest : public apptest::InProcessServerWithOutputFixture {};

TEST_F(ChartModuleServerTest, TheLoadedModuleHoldsItsGlobalsAndTheGraphWindowsLearnWhatItDid) {
  gOut = platform::test::MakeTempFolder("q7chart.");
  ASSERT_FALSE(gOut.empty());
  Body() = [] {
    std::ostringstream facts;
    plugins::PluginEntry* chart = nullptr;
    for (SInt16 n = 1; n <= plugins::CountPlugins(); ++n)
      if (plugins::PluginAt(n)->pluginId == plugins::kChartPluginId) chart = plugins::PluginAt(n);
    facts << "registered " << (chart != nullptr) << "\n";
    if (chart == nullptr) {
      std::ofstream(gOut + "/facts.txt") << facts.str();
      return;
    }
    facts << "entry " << (chart->entry == &app::ChartModuleEntry) << "\n";
    // The module's start-up started the chart engine, and a chart can be
    // made, laid out and disposed in the running server.
    facts << "engine started " << (ChartEngineInitCount() >= 1) << "\n";
    ChartRecordHandle sample = nullptr;
    const OSErr made = NewSampleChart(nullptr, kChartType3DColumn, Rect{0, 0, 120, 160}, &sample);
    facts << "sample chart " << made << " series "
          << ChartLabelTableCount(sample ? GetChartSeries(sample) : nullptr) << "\n";
    DisposeChartRecord(nullptr, &sample);
    const ChartGlobals* g = ChartGlobalsInCell(&chart->data);
    facts << "globals " << (g != nullptr) << "\n";
    if (g != nullptr) {
      facts << "host " << g->hostVersion << " commands " << int(g->commandsEnabled) << "\n";
      facts << "tools";
      for (const ChartTool& tool : g->tools) facts << " " << tool.cursorId << "/" << int(tool.kind);
      facts << "\n";
      // The shape tools' prototypes, made at start-up (kind and the corner
      // radius or the arc's extent).
      facts << "prototypes";
      for (int t = 3; t <= 5; ++t) {
        Handle p = g->tools[t].prototype;
        facts << " " << int(ObjectKind(p)) << "/"
              << (ObjectKind(p) == kChartArcObject ? ObjGet16(p, chartobj::kArcExtent)
                                                   : ObjGet32(p, chartobj::kCornerRadius));
      }
      facts << "\n";
      // The offscreen port the objects' caches are drawn through.
      facts << "offscreen port " << (g->offscreenPort != nullptr) << "\n";
      Handle prefs = GetResource('DPRF', 14500);
      facts << "prefs read "
            << (prefs != nullptr && GetHandleSize(prefs) == kChartDrawPrefsSize &&
                std::memcmp(*prefs, g->drawPrefs, kChartDrawPrefsSize) == 0)
            << "\n";
    }
    // The module's dispatcher serves every command: a chart from arrays
    // for area reference 0, which names no open area, answers error 1 and
    // leaves the result as it was (the graph window reads 0: no chart).
    facts << "graph entry "
          << (shell::GraphHooks().chartEntryPoint == &app::CallChartForGraphWindow) << "\n";
    SInt32 area = 0, type = 2, size = 2, values = 0;
    void* arguments[4] = {&area, &type, &size, &values};
    SInt32 result = 0;
    const OSErr none = shell::GraphHooks().chartEntryPoint(27, arguments, nullptr, &result);
    facts << "closed area " << none << " result " << result << "\n";
    // A routine's answer reaches the window.
    const auto dispatcher = ChartSelectors().runCommand;
    ChartSelectors().runCommand = [](SInt32 command, void*, SInt32* out) { *out = command + 1; };
    const OSErr served = shell::GraphHooks().chartEntryPoint(27, arguments, nullptr, &result);
    ChartSelectors().runCommand = dispatcher;
    facts << "served " << served << " result " << result << "\n";
    std::ofstream(gOut + "/facts.txt") << facts.str();
  };
  ASSERT_EQ(RunMethodInProcess("quick-report-methods", ""), 0) << log_;
  EXPECT_EQ(platform::test::ReadWholeFile(gOut + "/facts.txt"),
            "registered 1\n"
            "entry 1\n"
            "engine started 1\n"
            "sample chart 0 series 3\n"
            "globals 1\n"
            "host 2053 commands 1\n"
            "tools 14500/0 14501/0 14502/2 14503/1 14504/1 14505/1 14506/2\n"
            "prototypes 5/0 5/20480 7/360\n"
            "offscreen port 1\n"
            "prefs read 1\n"
            "graph entry 1\n"
            "closed area 0 result 0\n"
            "served 0 result 28\n");
}

}  // namespace

// --- hits: the private clipboard in the running server ---
namespace {

// The server's start-up of the module remembered the scrap, so that the
// module's copies count as the clipboard until someone else writes it; a
// method's clearing of the scrap then drops them at the next look.
TEST_F(ChartModuleServerTest, TheModulesClipboardFollowsTheProgramsOneScrap) {
  gOut = platform::test::MakeTempFolder("q7chartclip.");
  ASSERT_FALSE(gOut.empty());
  Body() = [] {
    std::ostringstream facts;
    plugins::PluginEntry* chart = nullptr;
    for (SInt16 n = 1; n <= plugins::CountPlugins(); ++n)
      if (plugins::PluginAt(n)->pluginId == plugins::kChartPluginId) chart = plugins::PluginAt(n);
    ChartGlobals* g = chart != nullptr ? ChartGlobalsInCell(&chart->data) : nullptr;
    facts << "globals " << (g != nullptr) << "\n";
    if (g != nullptr) {
      ChartGlobals* const outer = gChartGlobals;
      gChartGlobals = g;
      facts << "hooks " << (ChartSelectors().initClipboard == &InitPrivateClipboard) << " "
            << (ChartSelectors().discardClipboard == &DiscardPrivateClipboard) << "\n";
      facts << "remembered at start-up " << ScrapIsRemembered() << "\n";
      IgnoreStatus(ClearCurrentScrap(), "clearing cannot fail");
      facts << "after a clear " << ScrapIsRemembered() << "\n";
      FollowScrapChanges();
      facts << "followed " << ScrapIsRemembered() << " copies " << (g->clip[0] != nullptr) << "\n";
      gChartGlobals = outer;
    }
    std::ofstream(gOut + "/facts.txt") << facts.str();
  };
  ASSERT_EQ(RunMethodInProcess("quick-report-methods", ""), 0) << log_;
  EXPECT_EQ(platform::test::ReadWholeFile(gOut + "/facts.txt"),
            "globals 1\n"
            "hooks 1 1\n"
            "remembered at start-up 1\n"
            "after a clear 0\n"
            "followed 1 copies 0\n");
}

}  // namespace
// --- end hits ---
