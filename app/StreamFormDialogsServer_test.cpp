// Forms stored as layout chunk streams run as dialogs inside the server:
// q7sample compiles app/form-loading-forms, where "Edit" is a stream,
// "EditSwapped" the same text least significant byte first and
// "EditCompact" the same text in the compact format. One method runs the
// three with RUN FORM DIALOG; at each question the front window is saved,
// and the three screens are the same, pixel for pixel, and equal to the
// golden where the texts, fields, buttons, rectangle, oval, matrix, picture
// and group box are drawn by the running server's drawers. (The export of
// "Edit"'s fields and a cut stream through the real q7server and q7cli run
// in FormLoadingServer_test.cpp, on that test's server.)
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/InProcessServerForTests.h"
#include "app/WindowGoldensForTests.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/PngImages.h"
#include "shell/TaskUser.h"

namespace {

class StreamFormDialogsInProcessTest : public apptest::InProcessServerFixture {};

TEST_F(StreamFormDialogsInProcessTest, BothStreamOrdersShowTheCompactFormsScreen) {
  static std::string scratch;
  scratch = platform::test::MakeTempFolder("q7streamforms.");
  ASSERT_FALSE(scratch.empty());
  platform::test::ScriptedResponder script;
  script.ExpectThenCall(platform::QuestionKind::kModalDialog, "AskForDataFile",
                        [](const platform::Question&) {});
  for (const char* form : {"Edit", "EditSwapped", "EditCompact"}) {
    const std::string png = scratch + "/" + form + ".png";
    platform::sim::ExpectQuestionCall(platform::QuestionKind::kModalDialog, form,
                                      [png](const platform::Question& question) {
                                        apptest::WriteFrontWindowPng(png);
                                        return platform::ItemAnswer(question.defaultItem);
                                      });
  }
  Body() = [] {
    // Every family in the test font, so the golden holds no FreeType glyph.
    platform::sim::DrawEveryFamilyWithTestFont(true);
    RunMethodWritingResults("StreamFormDialogs", {"vStreamOK", "vSwappedOK", "vCompactOK"},
                            scratch + "/results.txt");
  };
  EXPECT_EQ(RunMethodInProcess("form-loading-methods", "", "form-loading-forms"), 0) << log_;
  EXPECT_EQ(platform::test::ReadWholeFile(scratch + "/results.txt"),
            "ran 1\nvStreamOK 1\nvSwappedOK 1\nvCompactOK 1\n")
      << log_;
  const std::string compact = platform::test::ReadWholeFile(scratch + "/EditCompact.png");
  ASSERT_FALSE(compact.empty()) << log_;
  // The window holds the whole form: its objects reach 230 across and 186
  // down.
  platform::RGBImage window;
  ASSERT_EQ(platform::draw::DecodePng(reinterpret_cast<const UInt8*>(compact.data()),
                                      SInt64(compact.size()), 256, 256, &window),
            noErr);
  EXPECT_GE(window.width, 230);
  EXPECT_GE(window.height, 186);
  EXPECT_EQ(platform::test::ReadWholeFile(scratch + "/Edit.png"), compact)
      << "the stream form's screen differs from the compact form's; see " << scratch;
  EXPECT_EQ(platform::test::ReadWholeFile(scratch + "/EditSwapped.png"), compact)
      << "the swapped stream form's screen differs from the compact form's; see " << scratch;
  apptest::ExpectPngMatchesGolden(scratch + "/Edit.png", "edit-form-static-objects");
  if (!HasFailure()) platform::test::RemoveTempFolder(scratch);
}

}  // namespace
