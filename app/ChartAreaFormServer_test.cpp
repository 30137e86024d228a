// A chart area on a form in the running server: the form ChartArea of
// app/form-loading-forms (q7sample --methods --forms) holds an area of the
// chart module's area routine; the method ChartAreaWindow shows it in a form
// window as a dialog. The forms' area gate sends the area its events through
// the plug-in host into the module's entry: the area is made (init),
// activated and drawn, and the area event method (a project method called
// through the host) hears the init and the activation. The window's pixels
// are read while the dialog is up.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/InProcessServerForTests.h"
#include "app/WindowGoldensForTests.h"
#include "chart/area/ChartAreas.h"
#include "chart/base/ChartEntryPoint.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"
#include "plugins/loading/PluginTable.h"
#include "shell/TaskUser.h"

namespace {

class ChartAreaFormServerTest : public apptest::InProcessServerWithOutputFixture {};

TEST_F(ChartAreaFormServerTest, AChartAreaOnAFormIsMadeActivatedAndDrawnInItsWindow) {
  gOut = platform::test::MakeTempFolder("q7chartarea.");
  ASSERT_FALSE(gOut.empty());
  platform::test::ScriptedResponder script;
  // While the dialog is up: the window as the screen shows it.
  apptest::SnapshotAtFormDialog(script, "ChartArea", gOut + "/window.png");
  Body() = [] {
    std::ostringstream facts;
    plugins::PluginEntry* chart = nullptr;
    for (SInt16 n = 1; n <= plugins::CountPlugins(); ++n)
      if (plugins::PluginAt(n)->pluginId == plugins::kChartPluginId) chart = plugins::PluginAt(n);
    ChartGlobals* g = chart != nullptr ? ChartGlobalsInCell(&chart->data) : nullptr;
    facts << "module " << (g != nullptr) << "\n";
    if (g == nullptr) {
      std::ofstream(gOut + "/facts.txt") << facts.str();
      return;
    }
    // The event method and, through the default area every new area copies,
    // the mask of the codes it hears: init, close, activate, deactivate.
    std::memcpy(g->eventMethod,
                "\x0E"
                "ChartAreaEvent",
                15);
    ChartGlobals* saved = gChartGlobals;
    gChartGlobals = g;
    const ChartAreaHandle defaults = ChartDefaultArea();
    if (defaults != nullptr) (*defaults)->eventMask = 0xF;
    gChartGlobals = saved;
    facts << "default area " << (defaults != nullptr) << "\n";
    shell::CurrentProcessRecord()->dialogsAllowed = 1;
    facts << "ran " << RunProjectMethod("ChartAreaWindow") << "\n";
    facts << "events " << apptest::InterprocessText("vChartEvents") << "\n";
    // The form's area was closed with its form: only the default area stays.
    facts << "areas left " << (g->areaList == defaults && (*defaults)->next == nullptr) << "\n";
    std::ofstream(gOut + "/facts.txt") << facts.str();
  };
  ASSERT_EQ(RunMethodInProcess("form-loading-methods", "", "form-loading-forms"), 0) << log_;
  EXPECT_EQ(platform::test::ReadWholeFile(gOut + "/facts.txt"),
            "module 1\n"
            "default area 1\n"
            "ran 1\n"
            "events 1;4;2;\n"
            "areas left 1\n")
      << log_;
  apptest::ExpectPngMatchesGolden(gOut + "/window.png", "chart-area-form");
}

}  // namespace
