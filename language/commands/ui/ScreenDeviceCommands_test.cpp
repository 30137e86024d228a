// The screen commands as method lines over the platform's screen devices:
// counting only active screens, the main screen's number wherever it stands,
// choosing a screen by number (the main one for any number naming none), its
// rectangle and depth, and depth changes only to what the screen can show.
#include "language/commands/ui/ScreenDeviceCommands.h"

#include <gtest/gtest.h>

#include <string>

#include "language/commands/CommandTestSupport.h"
#include "language/commands/ui/UiCommands.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/ui/Windows.h"

namespace language::commands {
namespace {

using language::test::MakeLongint;

class ScreenCommandsTest : public test::PackCommandFixture {
 protected:
  void SetUp() override {
    PackCommandFixture::SetUp();
    RegisterLanguageUiCommands();
    main_ = GetMainDevice();
    // Screens in list order: main (1), an inactive device, right (2), a
    // device that is no screen, below (3).
    platform::sim::AddScreenDevice(Rect{0, -800, 600, 0}, false);
    right_ = platform::sim::AddScreenDevice(Rect{0, 1024, 600, 1824});
    GDHandle notAScreen = platform::sim::AddScreenDevice(Rect{0, 0, 10, 10});
    (**notAScreen).gdFlags = SInt16((**notAScreen).gdFlags & ~(1 << screenDevice));
    below_ = platform::sim::AddScreenDevice(Rect{768, 0, 1536, 1280});
  }
  void TearDown() override {
    platform::sim::ResetWindows();
    ResetUiCommandsForTests();
    PackCommandFixture::TearDown();
  }
  double Result(const std::string& call) {
    Put("r", MakeLongint(-77));
    EXPECT_EQ(Run("r:=" + call), 0) << call;
    const LangValue r = Get("r");
    return r.type == kLongintType ? double(r.longint) : r.real;
  }
  SInt32 Long(const char* name) { return Get(name).longint; }

  GDHandle main_ = nullptr;
  GDHandle right_ = nullptr;
  GDHandle below_ = nullptr;
};

TEST_F(ScreenCommandsTest, OnlyActiveScreensCountAndTheMainOneIsFoundAnywhere) {
  EXPECT_EQ(Result("Number of screens"), 3);
  EXPECT_EQ(Result("Menu bar screen"), 1);
  platform::sim::SetMainScreenDevice(right_);
  EXPECT_EQ(Result("Menu bar screen"), 2) << "the second active screen";
  platform::sim::SetMainScreenDevice(below_);
  EXPECT_EQ(Result("Menu bar screen"), 3);
  // No active screen has the attribute: 1.
  (**below_).gdFlags = SInt16((**below_).gdFlags & ~(1 << mainScreen));
  EXPECT_EQ(Result("Menu bar screen"), 1);
}

TEST_F(ScreenCommandsTest, AScreenIsChosenByNumberElseTheMainOne) {
  platform::sim::SetMainScreenDevice(right_);
  struct Case {
    std::string screen;  // the parameter, "" none
    Rect bounds;
  };
  const Rect main{0, 0, 768, 1024};
  const Rect right{0, 1024, 600, 1824};
  const Rect below{768, 0, 1536, 1280};
  const Case cases[] = {
      {"", right},  {"1", main},   {"2", right}, {"3", below},
      {"0", right}, {"-1", right}, {"4", right}, {"99999", right},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    for (const char* v : {"x1", "y1", "x2", "y2"}) Put(v, MakeLongint(-1));
    ASSERT_EQ(
        Run("GET SCREEN COORDINATES(x1;y1;x2;y2" + (c.screen.empty() ? "" : ";" + c.screen) + ")"),
        0);
    EXPECT_EQ(Long("x1"), c.bounds.left);
    EXPECT_EQ(Long("y1"), c.bounds.top);
    EXPECT_EQ(Long("x2"), c.bounds.right);
    EXPECT_EQ(Long("y2"), c.bounds.bottom);
  }
}

TEST_F(ScreenCommandsTest, DepthsAreReadAndChangedOnlyToWhatTheScreenShows) {
  ASSERT_EQ(SetDepth(below_, 8, 1, 0), noErr);  // screen 3: 8 bits in grey
  struct Case {
    const char* what;
    std::string line;
    GDHandle screen;  // the screen looked at afterwards
    SInt16 depth;
    bool colour;
  };
  const Case cases[] = {
      {"16 bits in grey on the main screen", "SET SCREEN DEPTH(16;0)", main_, 16, false},
      {"no colour flag keeps the screen's", "SET SCREEN DEPTH(4)", main_, 4, false},
      {"colour again", "SET SCREEN DEPTH(32;1)", main_, 32, true},
      {"a depth no screen shows", "SET SCREEN DEPTH(24;0)", main_, 32, true},
      {"zero", "SET SCREEN DEPTH(0;1)", main_, 32, true},
      {"screen 3", "SET SCREEN DEPTH(2;0;3)", below_, 2, false},
      {"screen 2", "SET SCREEN DEPTH(1;0;2)", right_, 1, false},
      {"screen 99 is the main", "SET SCREEN DEPTH(8;1;99)", main_, 8, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Run(c.line), 0);
    EXPECT_EQ((**c.screen).pixelSize, c.depth);
    EXPECT_EQ(TestDeviceAttribute(c.screen, gdDevType), c.colour);
    // GET SCREEN DEPTH reads the same.
    const std::string number = c.screen == main_ ? "1" : c.screen == right_ ? "2" : "3";
    Put("d", MakeLongint(-1));
    Put("k", MakeLongint(-1));
    ASSERT_EQ(Run("GET SCREEN DEPTH(d;k;" + number + ")"), 0);
    EXPECT_EQ(Long("d"), c.depth);
    EXPECT_EQ(Long("k"), c.colour ? 1 : 0);
  }
  ASSERT_EQ(Run("GET SCREEN DEPTH(d;k)"), 0);  // the main screen
  EXPECT_EQ(Long("d"), 8);
  EXPECT_EQ(Long("k"), 1);
}

}  // namespace
}  // namespace language::commands
