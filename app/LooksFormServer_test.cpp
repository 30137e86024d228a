// The form "Looks" (app/form-loading-forms) run as a dialog inside the
// server: one object of each kind the looks draw (push button, check box,
// the boolean field Active as "Yes;No", a bevel button from its parameter
// string, a tab control over the method's array, a thermometer at 25 of 0
// to 100 and a 3 x 2 button grid, the focused field Name, a scrollable area
// with its scroll bar, vertical tabs and a splitter). While the dialog asks
// its question the screen is saved and the front window compared with a
// golden drawn with the test font in the daemon's look; the default button
// then accepts.
// (The same method through the real q7server and q7cli runs in
// TableFormDialogServer_test.cpp, on that test's server.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/InProcessServerForTests.h"
#include "app/StructureLookForTests.h"
#include "app/WindowGoldensForTests.h"
#include "engine/structure/PseudoResources.h"
#include "forms/looks/ui/VI_Manager.h"
#include "language/core/LangValue.h"
#include "language/core/MethodTokenizer.h"
#include "language/core/Statements.h"
#include "platform/Memory.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"
#include "platform/ui/ScreenSnapshots.h"
#include "shell/TaskUser.h"

namespace {

class LooksFormInProcessTest : public apptest::InProcessServerFixture {};

TEST_F(LooksFormInProcessTest, EveryKindTheLooksDrawShowsInTheDialogAtItsQuestion) {
  static std::string scratch;
  scratch = platform::test::MakeTempFolder("q7looksform.");
  ASSERT_FALSE(scratch.empty());
  platform::test::ScriptedResponder script;
  script.ExpectThenCall(platform::QuestionKind::kModalDialog, "AskForDataFile",
                        [](const platform::Question&) {});
  platform::sim::ExpectQuestionCall(
      platform::QuestionKind::kModalDialog, "Looks", [](const platform::Question& question) {
        EXPECT_EQ(platform::sim::SnapshotScreen(scratch + "/screen.png"), noErr);
        apptest::WriteFrontWindowPng(scratch + "/window.png");
        return platform::ItemAnswer(question.defaultItem);
      });
  Body() = [] {
    shell::CurrentProcessRecord()->dialogsAllowed = 1;
    std::ostringstream out;
    out << "ran " << RunProjectMethod("LooksDialog") << "\n";
    out << "ok " << apptest::InterprocessText("vLooksOK") << "\n";
    std::ofstream(scratch + "/results.txt") << out.str();
  };
  EXPECT_EQ(RunMethodInProcess("form-loading-methods", "", "form-loading-forms"), 0) << log_;
  EXPECT_EQ(platform::test::ReadWholeFile(scratch + "/results.txt"), "ran 1\nok 1\n") << log_;
  EXPECT_TRUE(std::filesystem::is_regular_file(scratch + "/screen.png"));
  apptest::ExpectPngMatchesGolden(scratch + "/window.png", "looks-form-at-question");
  platform::test::RemoveTempFolder(scratch);
}

// -- the database looks --

// The dialog on a structure whose 'Look' 128 byte names a database look
// (the byte + 1): the manager reloads its settings as it does after the
// database properties changed. The front window at the dialog's question
// is saved into scratch/window.png; the method's report is answered.
class LooksFormInDatabaseLookTest : public apptest::InProcessServerFixture {
 protected:
  std::string RunInDatabaseLook(SInt8 lookByte, const std::string& scratch) {
    static std::string folder;
    static SInt8 byte = 0;
    folder = scratch;
    byte = lookByte;
    platform::test::ScriptedResponder script;
    apptest::SnapshotAtFormDialog(script, "Looks", folder + "/window.png");
    Body() = [] {
      shell::CurrentProcessRecord()->dialogsAllowed = 1;
      std::ostringstream out;
      Handle look = GetPseudoResource('Look', 128, false);
      out << "look byte " << (look != nullptr && GetHandleSize(look) >= 1) << "\n";
      if (look != nullptr && GetHandleSize(look) >= 1) **look = byte;
      if (forms::VI_Manager* manager = forms::GetAppearanceManager()) manager->LoadLookSettings();
      out << "look " << forms::VI_GetLookIndex(nullptr) << "\n";
      out << "ran " << RunProjectMethod("LooksDialog") << "\n";
      std::ofstream(folder + "/results.txt") << out.str();
    };
    EXPECT_EQ(RunMethodInProcess("form-loading-methods", "", "form-loading-forms"), 0) << log_;
    return platform::test::ReadWholeFile(scratch + "/results.txt");
  }
};

// Byte 2, look 3: every object in the grey 3D faces; byte 1, look 2: in
// black outlines on white; byte 0, look 1: the classic look; byte 4, look
// 5: the theme, as the first theme handler draws it, which is what the
// default (the second) draws: the side tabs' titles turned along their band,
// the top tabs torn before their scroll buttons, the scrollable area's theme
// scroll bar.
TEST_F(LooksFormInDatabaseLookTest, TheDatabaseLooksDrawTheDialog) {
  const struct {
    SInt8 byte;
    const char* look;
    const char* golden;
  } looks[] = {{2, "3", "looks-form-look3-at-question"},
               {1, "2", "looks-form-look2-at-question"},
               {0, "1", "looks-form-look1-at-question"},
               {4, "5", "looks-form-at-question"}};
  for (const auto& l : looks) {
    const std::string scratch = platform::test::MakeTempFolder("q7looksformdb.");
    ASSERT_FALSE(scratch.empty());
    EXPECT_EQ(RunInDatabaseLook(l.byte, scratch),
              std::string("look byte 1\nlook ") + l.look + "\nran 1\n")
        << log_;
    apptest::ExpectPngMatchesGolden(scratch + "/window.png", l.golden);
    platform::test::RemoveTempFolder(scratch);
  }
}

// -- a structure without a look of its own --

// Neither 'Look' 128 nor 'Look' 3, in a structure whose header says this
// version made it: opening the database gives it the database look byte 5,
// the automatic default, so the second theme handler (look 6, which
// answers 5 as the first does) draws the dialog as on a new structure.
class LooksFormInDefaultLookTest : public apptest::InProcessServerFixture {};

TEST_F(LooksFormInDefaultLookTest, AStructureWithoutLooksDrawsTheDialogInTheDefaultLook) {
  static std::string scratch;
  scratch = platform::test::MakeTempFolder("q7looksformdefault.");
  ASSERT_FALSE(scratch.empty());
  PrepareStructure() = [](const std::string& structure) {
    apptest::RemoveStructureLooks(structure);
  };
  platform::test::ScriptedResponder script;
  apptest::SnapshotAtFormDialog(script, "Looks", scratch + "/window.png");
  Body() = [] {
    shell::CurrentProcessRecord()->dialogsAllowed = 1;
    std::ostringstream out;
    Handle look = GetPseudoResource('Look', 128, false);
    out << "database look "
        << (look != nullptr && GetHandleSize(look) >= 1 ? int(SInt8(**look)) : -100) << "\n";
    forms::VI_Manager* manager = forms::GetAppearanceManager();
    out << "default handler "
        << (manager != nullptr && manager->currentHandler == manager->handlers[6]) << "\n";
    out << "look " << forms::VI_GetLookIndex(nullptr) << "\n";
    out << "ran " << RunProjectMethod("LooksDialog") << "\n";
    out << "ok " << apptest::InterprocessText("vLooksOK") << "\n";
    std::ofstream(scratch + "/results.txt") << out.str();
  };
  EXPECT_EQ(RunMethodInProcess("form-loading-methods", "", "form-loading-forms"), 0) << log_;
  EXPECT_EQ(platform::test::ReadWholeFile(scratch + "/results.txt"),
            "database look 5\ndefault handler 1\nlook 5\nran 1\nok 1\n")
      << log_;
  apptest::ExpectPngMatchesGolden(scratch + "/window.png", "looks-form-at-question");
  platform::test::RemoveTempFolder(scratch);
}

// -- the look chosen at run time --

// LooksDialogInLook(n): where the structure allows it, the method's SET
// WINDOW LOOK chooses the look before the dialog, which then draws as it
// does when the structure chooses that look (the same goldens); a new
// structure keeps the default look.
class LooksFormInRunTimeLookTest : public apptest::InProcessServerFixture {};

TEST_F(LooksFormInRunTimeLookTest, TheLookTheMethodChoosesDrawsTheDialog) {
  const struct {
    bool allowed;
    const char* line;
    const char* report;
    const char* golden;
  } cases[] = {
      {true, "LooksDialogInLook(0)", "look 1\nin force 0\nok 1\n", "looks-form-look1-at-question"},
      {true, "LooksDialogInLook(3)", "look 4\nin force 3\nok 1\n",
       "platinum-looks-form-at-question"},
      {false, "LooksDialogInLook(0)", "look 5\nin force 4\nok 1\n", "looks-form-at-question"},
  };
  for (const auto& c : cases) {
    if (c.allowed)
      PrepareStructure() = apptest::AllowRunTimeLookChange;
    else
      PrepareStructure() = nullptr;
    static std::string folder;
    static std::string line;
    folder = platform::test::MakeTempFolder("q7looksformrun.");
    ASSERT_FALSE(folder.empty());
    line = c.line;
    platform::test::ScriptedResponder script;
    apptest::SnapshotAtFormDialog(script, "Looks", folder + "/window.png");
    Body() = [] {
      shell::CurrentProcessRecord()->dialogsAllowed = 1;
      Handle code = language::TokenizeText(nullptr, line.data(), SInt16(line.size()));
      std::ostringstream out;
      if (code != nullptr) {
        LangValue ignored;
        language::ExecuteCode(nullptr, nullptr, code, true, &ignored, 0, 0, nullptr, 0, nullptr,
                              nullptr);
        DisposeValue(&ignored);
        DisposeHandle(code);
      }
      out << "look " << forms::VI_GetLookIndex(nullptr) << "\n";
      out << "in force " << apptest::InterprocessText("vLookInForce") << "\n";
      out << "ok " << apptest::InterprocessText("vLooksOK") << "\n";
      std::ofstream(folder + "/results.txt") << out.str();
    };
    EXPECT_EQ(RunMethodInProcess("form-loading-methods", "", "form-loading-forms"), 0)
        << c.line << "\n"
        << log_;
    EXPECT_EQ(platform::test::ReadWholeFile(folder + "/results.txt"), c.report) << c.line << "\n"
                                                                                << log_;
    apptest::ExpectPngMatchesGolden(folder + "/window.png", c.golden);
    platform::test::RemoveTempFolder(folder);
  }
}

}  // namespace
