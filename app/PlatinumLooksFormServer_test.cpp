// The form "Looks" (app/form-loading-forms) run as a dialog by a server
// whose structure chooses look 4: its 'Look' 128 byte is 3 (the database
// look is the byte + 1). In process, while the dialog asks its question the
// front window is compared with a golden drawn with the test font in that
// look; the default button then accepts, and the method sees the dialog
// accepted. The form "Looks4" adds the pop-up menus, combo boxes, group
// boxes, rulers and dials of running forms. Through the real q7server and
// q7cli the same methods run to their end and the log shows the daemon's
// answers, and on that server the method's language chooses each of the
// looks 1 to 5 before the dialog.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "app/InProcessServerForTests.h"
#include "app/MethodsServerForTests.h"
#include "app/StructureLookForTests.h"
#include "app/WindowGoldensForTests.h"
#include "forms/looks/ui/VI_Manager.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"
#include "shell/TaskUser.h"

namespace {

using apptest::CliOutcome;

class PlatinumLooksFormInProcessTest : public apptest::InProcessServerFixture {};

TEST_F(PlatinumLooksFormInProcessTest, TheLooksFormDrawsInLookFourWhenTheStructureChoosesIt) {
  static std::string scratch;
  scratch = platform::test::MakeTempFolder("q7platinumform.");
  ASSERT_FALSE(scratch.empty());
  PrepareStructure() = [](const std::string& structure) {
    apptest::SetStructureLookByte(structure, 3);
  };
  platform::test::ScriptedResponder script;
  apptest::SnapshotAtFormDialog(script, "Looks", scratch + "/window.png");
  Body() = [] {
    shell::CurrentProcessRecord()->dialogsAllowed = 1;
    std::ostringstream out;
    out << "look " << forms::VI_GetLookIndex(nullptr) << "\n";
    out << "ran " << RunProjectMethod("LooksDialog") << "\n";
    out << "ok " << apptest::InterprocessText("vLooksOK") << "\n";
    std::ofstream(scratch + "/results.txt") << out.str();
  };
  EXPECT_EQ(RunMethodInProcess("form-loading-methods", "", "form-loading-forms"), 0) << log_;
  EXPECT_EQ(platform::test::ReadWholeFile(scratch + "/results.txt"), "look 4\nran 1\nok 1\n")
      << log_;
  apptest::ExpectPngMatchesGolden(scratch + "/window.png", "platinum-looks-form-at-question");
  platform::test::RemoveTempFolder(scratch);
}

// The form "Looks4" in look 4: beside the objects of "Looks", a pop-up
// menu showing its current item, a combo box showing its entered text, a
// group box round a dial at 75, and a ruler at 40, each drawn by the look;
// what the method set before the dialog is what it shows and what it
// finds after.
TEST_F(PlatinumLooksFormInProcessTest, PopupsComboBoxesGroupBoxesRulersAndDialsDrawInLookFour) {
  static std::string scratch;
  scratch = platform::test::MakeTempFolder("q7platinumform4.");
  ASSERT_FALSE(scratch.empty());
  PrepareStructure() = [](const std::string& structure) {
    apptest::SetStructureLookByte(structure, 3);
  };
  platform::test::ScriptedResponder script;
  apptest::SnapshotAtFormDialog(script, "Looks4", scratch + "/window.png");
  Body() = [] {
    shell::CurrentProcessRecord()->dialogsAllowed = 1;
    std::ostringstream out;
    out << "look " << forms::VI_GetLookIndex(nullptr) << "\n";
    out << "ran " << RunProjectMethod("Looks4Dialog") << "\n";
    out << "ok " << apptest::InterprocessText("vLooks4OK") << "\n";
    out << "values " << apptest::InterprocessText("vLooks4Values") << "\n";
    std::ofstream(scratch + "/results.txt") << out.str();
  };
  EXPECT_EQ(RunMethodInProcess("form-loading-methods", "", "form-loading-forms"), 0) << log_;
  EXPECT_EQ(platform::test::ReadWholeFile(scratch + "/results.txt"),
            "look 4\nran 1\nok 1\nvalues 1;25;40;75;South\n")
      << log_;
  apptest::ExpectPngMatchesGolden(scratch + "/window.png", "platinum-looks4-form-at-question");
  platform::test::RemoveTempFolder(scratch);
}

class PlatinumLooksFormServerTest : public apptest::MethodsServerFixture {};

// On the one server, whose structure also lets its methods change the look,
// LooksDialogInLook then chooses each of the looks 1 to 5 at run time (SET
// WINDOW LOOK, the language's 0 to 4) before the same dialog: INTERFACE
// LOOK answers the look asked, the method ends without error and the
// daemon's answer to each dialog is logged.
TEST_F(PlatinumLooksFormServerTest, TheLooksDialogRunsToItsEndInEachLook) {
  const char* source = std::getenv("Q7_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  dir_ = platform::test::MakeTempFolder("q7platinumforms.");
  ASSERT_FALSE(dir_.empty());
  ASSERT_TRUE(
      apptest::RunQ7sample({"--methods", std::string(source) + "/app/form-loading-methods",
                            "--forms", std::string(source) + "/app/form-loading-forms", dir_}));
  apptest::SetStructureLookByte(dir_ + "/Sample.Q7B", 3);
  apptest::AllowRunTimeLookChange(dir_ + "/Sample.Q7B");
  ServeFolder();
  const CliOutcome run = Cli({"run", "LooksDialog"});
  const size_t ended = run.out.find("\nended: ");
  ASSERT_NE(ended, std::string::npos) << run.out << run.err << Log();
  EXPECT_EQ(run.out.substr(ended + 1), "ended: yes\nerror: 0\n") << Log();
  EXPECT_EQ(Value("<>vLooksOK"), "1\n") << Log();
  size_t answered = harness_->server().WaitForFrom(0, "dialog (Looks): ");
  EXPECT_NE(answered, std::string::npos) << Log();
  for (const char* look : {"0", "1", "2", "3", "4"}) {
    const CliOutcome inLook = Cli({"run", "LooksDialogInLook", look});
    const size_t end = inLook.out.find("\nended: ");
    ASSERT_NE(end, std::string::npos) << look << "\n" << inLook.out << inLook.err << Log();
    EXPECT_EQ(inLook.out.substr(end + 1), "ended: yes\nerror: 0\n") << look << "\n" << Log();
    EXPECT_EQ(Value("<>vLookInForce"), std::string(look) + "\n") << look << "\n" << Log();
    EXPECT_EQ(Value("<>vLooksOK"), "1\n") << look << "\n" << Log();
    // Each run's own answer, after the one before it.
    if (answered == std::string::npos) continue;
    answered = harness_->server().WaitForFrom(answered + 1, "dialog (Looks): ");
    EXPECT_NE(answered, std::string::npos) << look << "\n" << Log();
  }
  // The form with the pop-up, combo box, group box, ruler and dial, on the
  // same server: its values survive the daemon's answer.
  const CliOutcome run4 = Cli({"run", "Looks4Dialog"});
  const size_t ended4 = run4.out.find("\nended: ");
  ASSERT_NE(ended4, std::string::npos) << run4.out << run4.err << Log();
  EXPECT_EQ(run4.out.substr(ended4 + 1), "ended: yes\nerror: 0\n") << Log();
  EXPECT_EQ(Value("<>vLooks4OK"), "1\n") << Log();
  EXPECT_EQ(Value("<>vLooks4Values"), "1;25;40;75;South\n") << Log();
  EXPECT_TRUE(harness_->server().WaitFor("dialog (Looks4): ")) << Log();
}

}  // namespace
