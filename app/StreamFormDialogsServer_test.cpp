// Forms stored as layout chunk streams run as dialogs inside the server:
// q7sample compiles app/form-loading-forms, where "Edit" is a stream,
// "EditSwapped" the same text least significant byte first and
// "EditCompact" the same text in the compact format. One method runs the
// three with RUN FORM DIALOG; at each question the front window is saved,
// and the three screens are the same, pixel for pixel, and equal to the
// golden where the texts, fields, buttons, rectangle, oval, matrix, picture
// and group box are drawn by the running server's drawers. While "Edit"
// waits, its Name field is dragged onto its Credit field, whose method hears
// each step of the drag over it (form event 21) with the mouse where the
// drag is. (The export of
// "Edit"'s fields and a cut stream through the real q7server and q7cli run
// in FormLoadingServer_test.cpp, on that test's server.)
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/InProcessServerForTests.h"
#include "app/WindowGoldensForTests.h"
#include "forms/entry/ui/FormWindowEventHandler.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/runtime/ui/VFormContext.h"
#include "framework/ui/views/VWindow.h"
#include "platform/Events.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/PngImages.h"
#include "platform/ui/Windows.h"
#include "shell/TaskUser.h"

namespace {

class StreamFormDialogsInProcessTest : public apptest::InProcessServerFixture {};

// An option-click in the front form's Name field (window point 150,18),
// held, moved and released in its Credit field (115,42), taken by the
// form window's handler as its loop takes a press; the global point of the
// release, or (0, 0) when the front window shows no form.
Point DragNameOntoCredit() {
  WindowRef window = FrontWindow();
  auto* formWindow = dynamic_cast<forms::VFormWindow*>(VWindow::FindByWindowRef(window));
  forms::VFormContext* form = formWindow != nullptr ? formWindow->GetFormContext() : nullptr;
  forms::saisierec* context = form != nullptr ? form->GetEnclosingInputContext() : nullptr;
  if (context == nullptr) return Point{0, 0};
  Rect content;
  GetWindowBounds(window, kWindowContentRgn, &content);
  const Point from{SInt16(content.top + 18), SInt16(content.left + 150)};
  const Point to{SInt16(content.top + 42), SInt16(content.left + 115)};
  const Point between{SInt16((from.v + to.v) / 2), SInt16((from.h + to.h) / 2)};
  platform::sim::QueueMousePath(
      {{from, true, 1}, {between, true, 1}, {to, true, 1}, {to, true, 1}, {to, false, 1}});
  EventRecord press{};
  press.what = mouseDown;
  press.where = from;
  press.modifiers = optionKey;
  press.when = TickCount();
  forms::FormWindowEventHandler(context, &press);
  return to;
}

TEST_F(StreamFormDialogsInProcessTest, BothStreamOrdersShowTheCompactFormsScreen) {
  static std::string scratch;
  scratch = platform::test::MakeTempFolder("q7streamforms.");
  ASSERT_FALSE(scratch.empty());
  platform::test::ScriptedResponder script;
  script.ExpectThenCall(platform::QuestionKind::kModalDialog, "AskForDataFile",
                        [](const platform::Question&) {});
  for (const char* form : {"Edit", "EditSwapped", "EditCompact"}) {
    const std::string png = scratch + "/" + form + ".png";
    const bool drag = std::string(form) == "Edit";
    // The server runs in a process of its own: the release point comes
    // back in a file, as the results do.
    platform::sim::ExpectQuestionCall(platform::QuestionKind::kModalDialog, form,
                                      [png, drag](const platform::Question& question) {
                                        apptest::WriteFrontWindowPng(png);
                                        if (drag) {
                                          const Point at = DragNameOntoCredit();
                                          std::ofstream(scratch + "/dropped.txt")
                                              << at.h << "," << at.v;
                                        }
                                        return platform::ItemAnswer(question.defaultItem);
                                      });
  }
  Body() = [] {
    // Every family in the test font, so the golden holds no FreeType glyph.
    platform::sim::DrawEveryFamilyWithTestFont(true);
    RunMethodWritingResults("StreamFormDialogs",
                            {"vStreamOK", "vSwappedOK", "vCompactOK", "vDropLog"},
                            scratch + "/results.txt");
  };
  EXPECT_EQ(RunMethodInProcess("form-loading-methods", "", "form-loading-forms"), 0) << log_;
  const std::string results = platform::test::ReadWholeFile(scratch + "/results.txt");
  const std::string accepted = "ran 1\nvStreamOK 1\nvSwappedOK 1\nvCompactOK 1\nvDropLog ";
  ASSERT_EQ(results.substr(0, accepted.size()), accepted) << results << log_;
  // Credit's method ran with event 21 at each step of the drag over it,
  // the last at the release: the drop position.
  const std::string dropped = platform::test::ReadWholeFile(scratch + "/dropped.txt");
  ASSERT_NE(dropped, "0,0") << "no form in front while \"Edit\" waited";
  ASSERT_FALSE(dropped.empty()) << log_;
  const std::string step = "21 " + dropped + ";";
  std::string steps = results.substr(accepted.size());
  ASSERT_FALSE(steps.empty());
  ASSERT_EQ(steps.back(), '\n');
  steps.pop_back();
  ASSERT_FALSE(steps.empty()) << "Credit's method heard no drag";
  for (size_t at = 0; at < steps.size(); at += step.size())
    EXPECT_EQ(steps.substr(at, step.size()), step) << steps;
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
