// The tip managers in the running server: q7server's own start-up makes the
// application's, the opening makes the structure's over the structure's own
// resources, and the quit's step for the database's tips deletes the
// structure's (the application's only at the final quit).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "app/InProcessServerForTests.h"
#include "app/OpeningSteps.h"
#include "debugger/TipsManager.h"
#include "engine/structure/PseudoResources.h"
#include "framework/system/VResourceFile.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ApplicationSteps.h"

namespace {

class TipsServerTest : public apptest::InProcessServerFixture {};

TEST_F(TipsServerTest, StartUpAndTheOpeningMakeTheManagersAndTheQuitStepDeletesTheStructures) {
  static std::string results;
  results = platform::test::TempRoot() + "/q7-tips-results-" + std::to_string(getpid());
  std::remove(results.c_str());
  Body() = [] {
    std::ostringstream out;
    debugger::TipsState& tips = debugger::Tips();
    out << "module " << (tips.module != nullptr) << " on the application's file "
        << (tips.module && tips.module->GetSource() == shell::AppGlobals().applicationResFile)
        << "\n";
    out << "design " << (tips.design != nullptr) << " over the structure "
        << (tips.design && tips.design->GetResourceFile()->IsOpen()) << "\n";
    // A designer's tip, found through the structure's resources.
    static const char kTip[] = "\023Where the totals go";
    Handle h = NewHandle(sizeof kTip - 1);
    std::memcpy(*h, kTip, sizeof kTip - 1);
    AddPseudoResource(h, debugger::kTipTextType, 42);
    char text[64] = "";
    out << "tip " << debugger::GetTipText(42, 0, 0, nullptr, 0, text, sizeof text) << " " << text
        << "\n";
    out << "entry table added "
        << (GetPseudoResource(debugger::kTipEntriesType, 0, true) != nullptr) << "\n";
    shell::RunQuitStep(shell::QuitStep::kDeleteDatabaseTips, false);
    out << "after the step: design " << (tips.design != nullptr) << " module "
        << (tips.module != nullptr) << "\n";
    // As the opening would make them again.
    (void)app::RunOpeningStep(app::OpeningStep::kCreateDesignTips);
    out << "opened again: design " << (tips.design != nullptr) << "\n";
    std::ofstream(results) << out.str();
  };
  EXPECT_EQ(RunMethodInProcess("window-commands-methods", "CountWindows"), 0) << log_;

  std::ifstream in(results);
  const std::string outcome((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(outcome,
            "module 1 on the application's file 1\n"
            "design 1 over the structure 1\n"
            "tip 1 Where the totals go\n"
            "entry table added 1\n"
            "after the step: design 0 module 1\n"
            "opened again: design 1\n");
  std::remove(results.c_str());
}

}  // namespace
