// Test support: the front window of the server's screen as a person sees
// it, saved as a PNG file while a question is up (in the server's fork) and
// compared with a golden of app/testdata/golden afterwards (in the test).
// Header only: linked into tests alone.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/PngImages.h"
#include "platform/ui/ScreenSnapshots.h"
#include "platform/ui/Windows.h"

namespace apptest {

// The front window as a person sees it, at most 256 x 256 from its top
// left, written as a PNG file.
inline void WriteFrontWindowPng(const std::string& path) {
  platform::RGBImage screen;
  EXPECT_EQ(platform::sim::ScreenImage(&screen), noErr);
  Rect frame{0, 0, 0, 0};
  if (WindowRef front = FrontWindow()) {
    EXPECT_EQ(GetWindowBounds(front, kWindowStructureRgn, &frame), noErr);
  }
  platform::RGBImage window;
  window.width = std::min<SInt32>(frame.right - frame.left, 256);
  window.height = std::min<SInt32>(frame.bottom - frame.top, 256);
  for (SInt32 y = 0; y < window.height; ++y)
    for (SInt32 x = 0; x < window.width; ++x)
      for (SInt32 c = 0; c < 3; ++c)
        window.rgb.push_back(
            screen.rgb[(size_t(frame.top + y) * size_t(screen.width) + size_t(frame.left + x)) * 3 +
                       size_t(c)]);
  EXPECT_TRUE(platform::draw::test::WritePngFile(path, window));
}

inline void ExpectPngMatchesGolden(const std::string& path, const std::string& golden) {
  const std::string png = platform::test::ReadWholeFile(path);
  platform::RGBImage window;
  ASSERT_EQ(platform::draw::DecodePng(reinterpret_cast<const UInt8*>(png.data()),
                                      SInt64(png.size()), 256, 256, &window),
            noErr);
  platform::draw::test::ExpectImageMatchesGolden(window, golden, "app/testdata/golden");
}

// The questions of an in-process server that runs a form dialog: the data
// file question answered as the daemon does, then at the question of the
// dialog `name` the front window saved to `png` before its default item
// answers.
inline void SnapshotAtFormDialog(platform::test::ScriptedResponder& script, const std::string& name,
                                 const std::string& png) {
  script.ExpectThenCall(platform::QuestionKind::kModalDialog, "AskForDataFile",
                        [](const platform::Question&) {});
  platform::sim::ExpectQuestionCall(platform::QuestionKind::kModalDialog, name,
                                    [png](const platform::Question& question) {
                                      WriteFrontWindowPng(png);
                                      return platform::ItemAnswer(question.defaultItem);
                                    });
}

}  // namespace apptest
