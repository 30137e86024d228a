// The window commands over the window, port and draw-log models: what a
// method's window looks like when it opens, which window closes, where the
// text position lands, how text output wraps and scrolls, the screen size,
// the interface look, and where a form window is placed.
#include "language/commands/ui/WindowCommands.h"

#include <string>
#include <vector>

#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResTestSupport.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/SecurityManager.h"
#include "language/commands/CommandTestSupport.h"
#include "language/commands/ui/UiCommands.h"
#include "language/ui/ProcessWindowStack.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextMetrics.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ui/AppToolBar.h"
#include "shell/ui/RememberedWindowRects.h"
#include "shell/ui/WindowList.h"

namespace language::commands::window_commands_test {

using platform::sim::DrawKind;
using platform::sim::DrawOperation;

bool Same(const Rect& a, const Rect& b) { return EqualRect(&a, &b); }

class WindowCommandsTest : public test::PackCommandFixture {
 protected:
  void SetUp() override {
    PackCommandFixture::SetUp();
    shell::InitWindowList();
    RegisterLanguageUiCommands();
    FontInfo info{};
    platform::FontMetricsFor(shell::kWindowTextFont, shell::kWindowTextSize, normal, &info);
    shell::AppGlobals().windowText = {SInt16(info.ascent + info.descent + info.leading),
                                      info.widMax, info.ascent};
    shell::AppGlobals().systemVersion10 = 1;
  }
  void TearDown() override {
    DisposeProcessWindows(&process_);
    shell::DisposeWindowList();
    platform::sim::ResetWindows();
    platform::sim::ResetPorts();
    ResetUiCommandsForTests();
    shell::ResetApplicationGlobals();
    PackCommandFixture::TearDown();
  }

  SInt32 Number(const std::string& name) {
    const LangValue v = Get(name);
    return v.type == kLongintType ? v.longint : SInt32(v.real);
  }
  // Runs the line, which must succeed, and answers the window variable w
  // names.
  WindowRef OpenWith(const std::string& line) {
    EXPECT_EQ(Run("w:=" + line), 0) << line;
    return MessageToWindow(UInt32(Number("w")));
  }
  Rect Content(WindowRef w) {
    Rect r{};
    GetWindowBounds(w, kWindowContentRgn, &r);
    return r;
  }
  std::string Title(WindowRef w) {
    Str255 t;
    GetWTitle(w, t);
    return std::string(reinterpret_cast<const char*>(t + 1), t[0]);
  }
  std::vector<DrawOperation> Log(WindowRef w, DrawKind kind) {
    std::vector<DrawOperation> out;
    for (const DrawOperation& op : platform::sim::PortDrawLog(GetWindowPort(w)))
      if (op.kind == kind) out.push_back(op);
    return out;
  }
  SInt16 Width(const std::string& text) {
    return SInt16(platform::TextWidthFor(shell::kWindowTextFont, shell::kWindowTextSize, normal,
                                         reinterpret_cast<const UInt8*>(text.data()),
                                         SInt32(text.size())));
  }
  void Write(const std::string& text) {
    WriteTextToProcessWindow(reinterpret_cast<const UInt8*>(text.data()), SInt16(text.size()));
  }
  const shell::MeasuredLine& Metrics() { return shell::AppGlobals().windowText; }
};

// The rule of 153's type parameter: bit 16 stands for bit 4 outside the
// ranges that keep their numbers; the class follows the magnitude, the sign
// only where it says so.
TEST(OpenWindowTypes, TypesMapToTheirClassAndWindowType) {
  struct Case {
    SInt32 given;
    SInt32 type;
    SInt32 windowClass;
    bool formParent;
  } cases[] = {
      {1, 1, 4, false},      {-1, 1, 4, false},    {2, 2, 1, false},       {-2, 2, 3, false},
      {3, 3, 1, false},      {-3, 3, 3, false},    {5, 5, 4, false},       {9, 5, 4, false},
      {17, 5, 4, false},     {16, 4, 1, false},    {-17, 5, 4, false},     {24, 12, 1, false},
      {32, 32, 8, false},    {33, 1, 4, true},     {34, 8, 4, true},       {720, 720, 1, false},
      {-720, 720, 3, false}, {735, 735, 1, false}, {1984, 1984, 1, false}, {-1999, 1999, 3, false},
      {8, 8, 1, false},      {0, 0, 1, false},     {-8, 8, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    const OpenWindowKind kind = MapOpenWindowType(c.given);
    EXPECT_EQ(kind.type, c.type);
    EXPECT_EQ(kind.windowClass, c.windowClass);
    EXPECT_EQ(kind.formParent, c.formParent);
  }
}

TEST_F(WindowCommandsTest, OpenWindowMakesACurrentWindowOnTheStackReadyForText) {
  process_.textH = 40;
  process_.textV = 60;
  WindowRef w = OpenWith("OPEN WINDOW(50;40;350;240;8;\"Log\";\"CloseLog\")");
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(Same(Content(w), Rect{40, 50, 240, 350}));
  EXPECT_EQ(Title(w), "Log");
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_EQ(ProcessCurrentWindow(), w);
  EXPECT_EQ(process_.currentWindow, Number("w"));
  EXPECT_EQ(GetWRefCon(w), 8);
  EXPECT_EQ(shell::GetRegisteredWindowLayer(w), 1);
  WindowAttributes attributes = 0;
  GetWindowAttributes(w, &attributes);
  EXPECT_NE(attributes & kWindowCloseBoxAttribute, 0u) << "a close method gives a close box";
  WindowStackEntry entry;
  ASSERT_TRUE(GetProcessWindowStackEntry(1, &entry));
  EXPECT_EQ(entry.window, w);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry.closeMethod + 1), entry.closeMethod[0]),
            "CloseLog");
  EXPECT_EQ(process_.textH, 0);
  EXPECT_EQ(process_.textV, 0);
  CGrafPtr port = GetWindowPort(w);
  EXPECT_EQ(GetPortTextFont(port), shell::kWindowTextFont);
  EXPECT_EQ(GetPortTextSize(port), shell::kWindowTextSize);
  // Cleared whole.
  const auto rects = Log(w, DrawKind::kRect);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0].verb, kQDGrafVerbErase);
  EXPECT_TRUE(Same(rects[0].rect, Rect{0, 0, 200, 300}));
}

// Whatever allocation fails while a window opens, the process never keeps a
// window it does not track: either the window is on its stack or there is
// none.
TEST_F(WindowCommandsTest, AWindowThatCannotBeTrackedIsNotLeftOpen) {
  WindowRef below = OpenWith("OPEN WINDOW(10;40;210;240)");
  ASSERT_NE(below, nullptr);
  test::CaseSlots slot;
  std::vector<CommandSlot> slots = {
      slot(language::test::MakeLongint(20)), slot(language::test::MakeLongint(50)),
      slot(language::test::MakeLongint(220)), slot(language::test::MakeLongint(250))};
  bool failedOpen = false;
  for (SInt32 n = 1; n <= 60; ++n) {
    SCOPED_TRACE(n);
    LangValue result = language::test::MakeLongint(-1);
    platform::sim::FailAllocationAfter(n);
    (void)test::CallRegisteredRoutine(153, slots, &result, &frame_);
    platform::sim::FailAllocationAfter(0);
    SInt16 open = 0;
    for (WindowRef w = GetWindowList(); w != nullptr; w = GetNextWindow(w)) ++open;
    if (result.longint == 0) {
      failedOpen = true;
      EXPECT_EQ(open, 1) << "only the window opened before";
      EXPECT_EQ(ProcessCurrentWindow(), below);
    } else {
      EXPECT_EQ(open, 2);
      EXPECT_EQ(FindWindowInProcessStack(MessageToWindow(UInt32(result.longint))), 2);
      UnwindProcessWindowStack(1);
    }
    EXPECT_EQ(ProcessWindowStackCount(), 1);
  }
  EXPECT_TRUE(failedOpen);
}

TEST_F(WindowCommandsTest, ClassesCloseBoxesAndReferenceConstantsFollowTheType) {
  struct Case {
    const char* line;
    SInt32 layer;
    bool closeBox;
    SInt32 refCon;
  } cases[] = {
      {"OPEN WINDOW(10;40;210;240;-2)", 3, false, 8},
      {"OPEN WINDOW(10;40;210;240;8)", 1, false, 8},
      {"OPEN WINDOW(10;40;210;240;32)", 8, false, -1111},
      {"OPEN WINDOW(10;40;210;240;720;\"T\";\"*\")", 1, false, 8},
      {"OPEN WINDOW(10;40;210;240;-720;\"T\";*)", 3, false, 8},
      {"OPEN WINDOW(10;40;210;240;-2;\"T\";\"Bye\")", 3, true, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    WindowRef w = OpenWith(c.line);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(shell::GetRegisteredWindowLayer(w), c.layer);
    WindowAttributes attributes = 0;
    GetWindowAttributes(w, &attributes);
    EXPECT_EQ((attributes & kWindowCloseBoxAttribute) != 0, c.closeBox);
    EXPECT_EQ(GetWRefCon(w), c.refCon);
  }
}

TEST_F(WindowCommandsTest, AnEmptyRectangleOrTitleTakesThePendingOnesWhichThenReset) {
  struct Case {
    const char* line;
    Rect content;
    const char* title;
  } cases[] = {
      {"OPEN WINDOW(30;50;30;50)", {50, 30, 150, 230}, "Pending"},
      {"OPEN WINDOW(30;50;10;10;8;\"\")", {50, 30, 150, 230}, "Pending"},
      {"OPEN WINDOW(30;50;10;10;8;*)", {50, 30, 150, 230}, "Pending"},
      {"OPEN WINDOW(30;50;130;90;8;\"Given\")", {50, 30, 90, 130}, "Given"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    process_.pendingWidth = 200;
    process_.pendingHeight = 100;
    std::memcpy(process_.pendingTitle, "\x07Pending", 8);
    WindowRef w = OpenWith(c.line);
    ASSERT_NE(w, nullptr);
    const Rect content = Content(w);
    EXPECT_TRUE(EqualRect(&content, &c.content));
    EXPECT_EQ(Title(w), c.title);
    EXPECT_EQ(process_.pendingWidth, -1);
    EXPECT_EQ(process_.pendingHeight, -1);
    EXPECT_EQ(process_.pendingTitle[0], 0);
  }
  // Nothing pending: an empty rectangle stays empty and the title empty.
  WindowRef w = OpenWith("OPEN WINDOW(30;50;30;50)");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Title(w), "");
  EXPECT_EQ(Content(w).right, 30);
}

// Only a caller without the syntax (compiled code, a plug-in) can give no
// parameter at all.
TEST_F(WindowCommandsTest, WithoutParametersOpenWindowBringsTheCurrentOneForward) {
  const auto openNone = [&] {
    LangValue result = language::test::MakeLongint(-1);
    std::vector<CommandSlot> none;
    EXPECT_EQ(test::CallRegisteredRoutine(153, none, &result, &frame_), 0);
    return result.longint;
  };
  EXPECT_EQ(openNone(), 0);
  EXPECT_EQ(ProcessWindowStackCount(), 0);
  WindowRef first = OpenWith("OPEN WINDOW(10;40;210;240)");
  WindowRef second = OpenWith("OPEN WINDOW(20;50;220;250)");
  SelectWindow(first);
  EXPECT_EQ(FrontWindow(), first);
  EXPECT_EQ(openNone(), SInt32(WindowToMessage(second)));
  EXPECT_EQ(FrontWindow(), second);
  EXPECT_EQ(ProcessWindowStackCount(), 2);
}

TEST_F(WindowCommandsTest, CloseWindowClosesOnlyTheTopWindow) {
  struct Case {
    const char* line;  // {a} and {b}: the lower and the top window
    SInt16 error;
    bool lowerOpen;
    bool topOpen;
  } cases[] = {
      {"CLOSE WINDOW", 0, true, false},         {"CLOSE WINDOW({b})", 0, true, false},
      {"CLOSE WINDOW({a})", 69, true, true},    {"CLOSE WINDOW(0)", 69, true, true},
      {"CLOSE WINDOW(987654)", 69, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    WindowRef a = OpenWith("OPEN WINDOW(10;40;210;240)");
    WindowRef b = OpenWith("OPEN WINDOW(20;50;220;250)");
    std::string line = c.line;
    for (const auto& [mark, w] : {std::pair{"{a}", a}, std::pair{"{b}", b}})
      if (auto at = line.find(mark); at != std::string::npos)
        line.replace(at, 3, std::to_string(WindowToMessage(w)));
    EXPECT_EQ(Run(line), c.error);
    EXPECT_EQ(IsValidWindowPtr(a), c.lowerOpen);
    EXPECT_EQ(IsValidWindowPtr(b), c.topOpen);
    EXPECT_EQ(ProcessCurrentWindow(), c.topOpen ? b : a);
    UnwindProcessWindowStack(0);
  }
  // An empty stack: without a reference nothing happens, with one 69.
  EXPECT_EQ(Run("CLOSE WINDOW"), 0);
  EXPECT_EQ(Run("CLOSE WINDOW(1)"), 69);
}

// Inside a form dialog the window goes into the dialog's slot, off the
// stack, and is still where the text goes; it closes with the process.
TEST_F(WindowCommandsTest, InsideAFormDialogTheWindowTakesTheDialogSlot) {
  WindowRef below = OpenWith("OPEN WINDOW(10;40;210;240)");
  process_.inFormDialog = 1;
  WindowRef inDialog = OpenWith("OPEN WINDOW(20;50;220;250)");
  ASSERT_NE(inDialog, nullptr);
  EXPECT_EQ(process_.dialogWindow, SInt32(WindowToMessage(inDialog)));
  EXPECT_EQ(ProcessWindowStackCount(), 1);
  EXPECT_EQ(ProcessCurrentWindow(), inDialog);
  // Once the dialog is left, windows go on the stack again.
  process_.dialogVariablesOn = 1;
  WindowRef after = OpenWith("OPEN WINDOW(30;60;230;260)");
  EXPECT_EQ(ProcessWindowStackCount(), 2);
  EXPECT_EQ(process_.dialogWindow, SInt32(WindowToMessage(inDialog)));
  DisposeProcessWindows(&process_);
  for (WindowRef w : {below, inDialog, after}) EXPECT_FALSE(IsValidWindowPtr(w));
  EXPECT_EQ(process_.dialogWindow, 0);
}

WindowRef gFormWindow = nullptr;
bool gShowsForm = false;

TEST_F(WindowCommandsTest, FormWindowsCloseAsFormsAndAShownFormKeepsItsWindow) {
  WindowRef lower = OpenWith("OPEN WINDOW(10;40;210;240)");
  WindowRef top = OpenWith("OPEN WINDOW(20;50;220;250)");
  // 33 and 34 open with the visible current form window as parent.
  gFormWindow = lower;
  CurrentWindowCommandHooks().visibleCurrentFormWindow = [] { return gFormWindow; };
  WindowRef child = OpenWith("OPEN WINDOW(30;60;230;260;34)");
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(shell::GetRegisteredWindowLayer(child), shell::GetRegisteredWindowLayer(lower));
  ASSERT_EQ(Run("CLOSE WINDOW"), 0);
  EXPECT_FALSE(IsValidWindowPtr(child));

  // A form window is closed as a form wherever it stands.
  CurrentWindowCommandHooks().closeFormWindow = [](WindowRef w) {
    if (w != gFormWindow) return false;
    gFormWindow = nullptr;
    return true;
  };
  ASSERT_EQ(Run("CLOSE WINDOW(" + std::to_string(WindowToMessage(lower)) + ")"), 0);
  EXPECT_EQ(gFormWindow, nullptr);
  EXPECT_EQ(ProcessWindowStackCount(), 2) << "the form's own code closes it";

  // While a form is shown in the top window nothing closes.
  CurrentWindowCommandHooks().showsForm = [](WindowRef) { return gShowsForm; };
  gShowsForm = true;
  ASSERT_EQ(Run("CLOSE WINDOW"), 0);
  ASSERT_EQ(Run("CLOSE WINDOW(" + std::to_string(WindowToMessage(top)) + ")"), 0);
  EXPECT_TRUE(IsValidWindowPtr(top));
  gShowsForm = false;
  ASSERT_EQ(Run("CLOSE WINDOW"), 0);
  EXPECT_FALSE(IsValidWindowPtr(top));
}

TEST_F(WindowCommandsTest, GoToXYCountsInCellsAndStaysOnTheLastWholeOne) {
  // Content 100 x 90.
  ASSERT_NE(OpenWith("OPEN WINDOW(10;40;110;130)"), nullptr);
  const SInt16 cw = Metrics().widestCharacter;
  const SInt16 lh = Metrics().height;
  ASSERT_GT(cw, 0);
  ASSERT_GT(lh, 0);
  struct Case {
    const char* line;
    SInt16 h, v;
  } cases[] = {
      {"GO TO XY(2;3)", SInt16(2 * cw), SInt16(3 * lh)},
      {"GO TO XY(500;500)", SInt16((100 - cw) / cw * cw), SInt16((90 - lh) / lh * lh)},
      {"GO TO XY(-4;-1)", 0, 0},
      {"GO TO XY(2147483647;0)", SInt16((100 - cw) / cw * cw), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(Run(c.line), 0);
    EXPECT_EQ(process_.textH, c.h);
    EXPECT_EQ(process_.textV, c.v);
    EXPECT_LE(process_.textH + cw, 100);
  }
}

TEST_F(WindowCommandsTest, TextWrapsInsideWordsAndACarriageReturnStartsALine) {
  WindowRef w = OpenWith("OPEN WINDOW(10;40;130;240)");  // 120 wide, 200 high
  platform::sim::ClearPortDrawLog(GetWindowPort(w));
  const std::string text = "the quick brown fox jumps over the lazy dog\rend";
  Write(text);
  const auto runs = Log(w, DrawKind::kText);
  ASSERT_GE(runs.size(), 3u);
  std::string drawn;
  SInt16 line = 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(runs[i].text);
    drawn += runs[i].text;
    // Each run starts a line at column 0, on the line's baseline.
    EXPECT_EQ(runs[i].pen.pnLoc.h, 0);
    EXPECT_EQ(runs[i].pen.pnLoc.v, line * Metrics().height + Metrics().ascent);
    EXPECT_LE(Width(runs[i].text), 120);
    // A wrapped run is the longest that fits: one more character would not.
    const size_t next = drawn.size();
    if (i + 2 < runs.size()) {
      EXPECT_GT(Width(runs[i].text + text[next]), 120);
    }
    EXPECT_EQ(runs[i].textState.font, shell::kWindowTextFont);
    EXPECT_EQ(runs[i].textState.size, 0);
    EXPECT_EQ(runs[i].textState.mode, srcOr);
    ++line;
  }
  EXPECT_EQ(drawn + "", std::string("the quick brown fox jumps over the lazy dogend"));
  EXPECT_EQ(runs.back().text, "end");
  EXPECT_EQ(process_.textH, Width("end"));
  EXPECT_EQ(process_.textV, (line - 1) * Metrics().height);
  EXPECT_TRUE(Log(w, DrawKind::kScrollRect).empty());

  // Output goes on where the last text stopped.
  Write("s");
  const auto more = Log(w, DrawKind::kText);
  EXPECT_EQ(more.back().pen.pnLoc.h, Width("end"));
}

TEST_F(WindowCommandsTest, WritingPastTheLastLineScrollsOneLineHeightPerLine) {
  const SInt16 lh = Metrics().height;
  // Room for three lines and two pixels.
  const std::string open = "OPEN WINDOW(10;40;210;" + std::to_string(40 + 3 * lh + 2) + ")";
  WindowRef w = OpenWith(open);
  ASSERT_NE(w, nullptr);
  platform::sim::ClearPortDrawLog(GetWindowPort(w));
  Write("1\r2\r3\r4\r5");
  const auto scrolls = Log(w, DrawKind::kScrollRect);
  ASSERT_EQ(scrolls.size(), 2u);
  for (const DrawOperation& s : scrolls) {
    EXPECT_EQ(s.scrollV, -lh);
    EXPECT_EQ(s.scrollH, 0);
    EXPECT_TRUE(Same(s.rect, Rect{0, 0, SInt16(3 * lh + 2), 200}));
  }
  const auto runs = Log(w, DrawKind::kText);
  ASSERT_EQ(runs.size(), 5u);
  const SInt16 lines[] = {0, 1, 2, 2, 2};
  for (size_t i = 0; i < 5; ++i)
    EXPECT_EQ(runs[i].pen.pnLoc.v, lines[i] * lh + Metrics().ascent) << runs[i].text;
  EXPECT_EQ(process_.textV, 2 * lh);
  // The theme background is painted into each freed strip.
  const auto erases = Log(w, DrawKind::kRect);
  const Rect strip{SInt16(3 * lh + 2 - lh), 0, SInt16(3 * lh + 2), 200};
  int strips = 0;
  for (const DrawOperation& e : erases) strips += EqualRect(&e.rect, &strip) ? 1 : 0;
  EXPECT_EQ(strips, 2);
}

// The theme background is painted from the text position to the corner;
// before the theme backgrounds the text paints its own background instead.
TEST_F(WindowCommandsTest, TheBackgroundFollowsTheSystemVersion) {
  struct Case {
    UInt8 system10;
    bool themeErase;
    SInt16 mode;
  } cases[] = {{1, true, srcOr}, {0, false, srcCopy}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.system10));
    shell::AppGlobals().systemVersion10 = c.system10;
    WindowRef w = OpenWith("OPEN WINDOW(10;40;210;240)");
    process_.textH = 20;
    process_.textV = 30;
    platform::sim::ClearPortDrawLog(GetWindowPort(w));
    Write("x");
    const auto erases = Log(w, DrawKind::kRect);
    EXPECT_EQ(erases.size(), c.themeErase ? 1u : 0u);
    if (c.themeErase) {
      EXPECT_TRUE(Same(erases[0].rect, Rect{30, 20, 200, 200}));
    }
    const auto runs = Log(w, DrawKind::kText);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].textState.mode, c.mode);
    EXPECT_EQ(GetPortTextMode(GetWindowPort(w)), srcOr) << "the port is left in OR mode";
  }
}

TEST_F(WindowCommandsTest, NoWindowOrATooSmallOneDrawsNothing) {
  Write("no window");  // nothing to draw into, no error
  struct Case {
    SInt16 width, height;
    bool draws;
  } cases[] = {{10, 100, false}, {100, 12, false}, {11, 13, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    WindowRef w = OpenWith("OPEN WINDOW(10;40;" + std::to_string(10 + c.width) + ";" +
                           std::to_string(40 + c.height) + ")");
    platform::sim::ClearPortDrawLog(GetWindowPort(w));
    Write("i");
    EXPECT_EQ(Log(w, DrawKind::kText).empty(), !c.draws);
  }
}

// A character wider than the whole window can never be drawn: the output
// stops on it instead of wrapping again and again.
TEST_F(WindowCommandsTest, ACharacterWiderThanTheWindowEndsTheOutput) {
  ASSERT_GT(Width("W"), 11);
  WindowRef w = OpenWith("OPEN WINDOW(10;40;21;240)");  // 11 wide
  platform::sim::ClearPortDrawLog(GetWindowPort(w));
  Write("iWi");
  const auto runs = Log(w, DrawKind::kText);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text, "i");
  EXPECT_EQ(process_.textH, 0);
  EXPECT_EQ(process_.textV, Metrics().height);
}

TEST_F(WindowCommandsTest, TheTextCommandTakesTheFirst255Characters) {
  WindowRef w = OpenWith("OPEN WINDOW(10;40;1000;700)");
  platform::sim::ClearPortDrawLog(GetWindowPort(w));
  test::CaseSlots slot;
  std::vector<CommandSlot> values = {slot(language::test::MakeText(std::string(300, 'i')))};
  CommandArgs args;
  args.command = 88;
  args.params = values.data();
  args.count = 1;
  args.frame = &frame_;
  Command41TextOutput(&args);
  std::string drawn;
  for (const DrawOperation& op : Log(w, DrawKind::kText)) drawn += op.text;
  EXPECT_EQ(drawn, std::string(255, 'i'));
}

TEST_F(WindowCommandsTest, ScreenSizeIsTheMainScreensRightAndBottom) {
  ASSERT_EQ(Run("sw:=SCREEN WIDTH"), 0);
  ASSERT_EQ(Run("sh:=SCREEN HEIGHT"), 0);
  EXPECT_EQ(Number("sw"), 1024);
  EXPECT_EQ(Number("sh"), 768);
  platform::sim::SetMainScreenBounds(Rect{0, 0, 900, 1440});
  ASSERT_EQ(Run("sw:=SCREEN WIDTH"), 0);
  ASSERT_EQ(Run("sh:=SCREEN HEIGHT"), 0);
  EXPECT_EQ(Number("sw"), 1440);
  EXPECT_EQ(Number("sh"), 900);
}

std::vector<SInt16> gLooks;
SInt16 gGateByte = 0;

TEST_F(WindowCommandsTest, TheLookChangesWhileTheStructureAllowsIt) {
  CurrentWindowCommandHooks().interfaceSettingsByte = [] { return gGateByte; };
  CurrentWindowCommandHooks().selectLook = [](SInt16 look) { gLooks.push_back(look); };
  WindowRef shown = OpenWith("OPEN WINDOW(10;40;210;240)");
  WindowRef hidden = OpenWith("OPEN WINDOW(20;50;220;250)");
  HideWindow(hidden);
  struct Case {
    SInt16 gate;
    const char* line;
    SInt32 stored;  // the look afterwards, as a signed byte
    bool switched;
  } cases[] = {
      {14, "SET WINDOW LOOK(2)", 3, true},   // n >= 0 is stored as n + 1
      {14, "SET WINDOW LOOK(2)", 3, false},  // the same look: nothing to do
      {14, "SET WINDOW LOOK(-1)", -1, true},
      {14, "SET WINDOW LOOK(4)", 5, true},
      {14, "SET WINDOW LOOK(5)", 5, false},  // 6 is no look
      {14, "SET WINDOW LOOK(-2)", 5, false},
      {15, "SET WINDOW LOOK(0)", 5, false},  // the structure does not allow it
      {-1, "SET WINDOW LOOK(0)", 5, false},  // no structure
      {0, "SET WINDOW LOOK(0)", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.gate << " " << c.line);
    gGateByte = c.gate;
    gLooks.clear();
    RgnHandle everything = NewRgn();
    SetRectRgn(everything, -32768, -32768, 32767, 32767);
    for (WindowRef w : {shown, hidden}) ValidWindowRgn(w, everything);
    DisposeRgn(everything);
    ASSERT_EQ(Run(c.line), 0);
    EXPECT_EQ(SInt8(shell::AppGlobals().interfaceLook), c.stored);
    EXPECT_EQ(gLooks.size(), c.switched ? 1u : 0u);
    if (c.switched) {
      EXPECT_EQ(gLooks[0], c.stored);
    }
    RgnHandle update = NewRgn();
    GetWindowUpdateRgn(shown, update);
    Rect bounds;
    GetRegionBounds(update, &bounds);
    EXPECT_EQ(Same(bounds, Rect{0, 0, 200, 200}), c.switched);
    GetWindowUpdateRgn(hidden, update);
    EXPECT_TRUE(EmptyRgn(update)) << "an invisible window is not redrawn";
    DisposeRgn(update);
  }
}

// 675's rectangle: the placement codes, pixel positions, with and without
// the tool bar window, with the frame margins of each type. A 1024 x 768
// screen, a 22-pixel menu bar, a 55-pixel tool bar, a 300 x 200 window.
TEST(FormWindowPlacement, CodesPixelsToolBarAndMargins) {
  struct Case {
    SInt32 h, v, type;
    bool toolBar;
    Rect expected;
  } cases[] = {
      // Centred: top = 384 + 11 + 27 - 100, + 10 without the tool bar.
      {65536, 262144, 8, false, {332, 362, 532, 662}},
      {65536, 262144, 1, false, {332, 362, 532, 662}},
      // With it: + T + 2 for 4, 5 and 8, + T - 7 for the tall types.
      {65536, 262144, 8, true, {379, 362, 579, 662}},
      {65536, 262144, 5, true, {379, 362, 579, 662}},
      {65536, 262144, 1990, true, {370, 362, 570, 662}},
      {65536, 262144, 1, true, {322, 362, 522, 662}},
      // Left: 4 plus the left margin; right: W - 4 - w plus the right one.
      {131072, 100, 8, false, {100, 7, 300, 307}},
      {131072, 100, 1, true, {100, 6, 300, 306}},
      {196608, 100, 8, true, {100, 716, 300, 1016}},
      {196608, 100, 5, true, {100, 714, 300, 1014}},
      // Top: M + 4 + T, + 2 for 4, 5, 8, + 7 for the tall ones, plus the top margin.
      {10, 327680, 8, true, {84, 10, 284, 310}},
      {10, 327680, 8, false, {81, 10, 281, 310}},
      {10, 327680, 1984, false, {88, 10, 288, 310}},
      {10, 327680, 2, false, {81, 10, 281, 310}},
      // Bottom: H - h - 4, plus M with the tool bar, plus the bottom margin.
      {10, 393216, 8, true, {592, 10, 792, 310}},
      {10, 393216, 8, false, {561, 10, 761, 310}},
      {10, 393216, 720, true, {593, 10, 793, 310}},
      // Pixels as they are.
      {-20, 45, 8, true, {45, -20, 245, 280}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.h << " " << c.v << " type " << c.type << " bar " << c.toolBar);
    FormWindowPlace place;
    place.hCode = c.h;
    place.vCode = c.v;
    place.type = c.type;
    place.width = 300;
    place.height = 200;
    place.screenWidth = 1024;
    place.screenHeight = 768;
    place.menuBar = 22;
    place.toolBar = 55;
    place.toolBarOpen = c.toolBar;
    const Rect r = PlaceFormWindow(place);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.bottom, c.expected.bottom);
    EXPECT_EQ(r.right, c.expected.right);
  }
  // Halving truncates each term toward zero: an odd height of 201.
  FormWindowPlace odd;
  odd.type = 8;
  odd.width = 301;
  odd.height = 201;
  odd.screenWidth = 1023;
  odd.screenHeight = 767;
  odd.menuBar = 21;
  odd.toolBar = 31;
  EXPECT_EQ(PlaceFormWindow(odd).top, 383 + 10 + 15 - 100 + 10);
  EXPECT_EQ(PlaceFormWindow(odd).left, 511 - 150);
}

TEST(FormWindowTypes, TypesMapByResizing) {
  struct Case {
    SInt32 given;
    bool resizable;
    SInt32 type, windowClass;
    bool formParent, closeBox;
  } cases[] = {
      {1, true, 1, 0, false, true},        {1, false, 1, 0, false, true},
      {5, true, 8, 4, false, true},        {5, false, 5, 0, false, true},
      {32, true, 32, 8, false, false},     {33, true, 8, 4, true, true},
      {34, false, 1, 4, true, true},       {720, true, 1990, 0, false, true},
      {1984, false, 1984, 0, false, true}, {-720, false, 1984, 0, false, true},
      {8, true, 8, 0, false, true},        {2, false, 4, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.given << " " << c.resizable);
    const FormWindowKind kind = MapFormWindowType(c.given, c.resizable);
    EXPECT_EQ(kind.type, c.type);
    EXPECT_EQ(kind.windowClass, c.windowClass);
    EXPECT_EQ(kind.formParent, c.formParent);
    EXPECT_EQ(kind.closeBox, c.closeBox);
  }
}

FormWindowInfo gForm;
bool LoadTheForm(SInt16 table, ConstStr255Param name, FormWindowInfo* info) {
  if (table != 1 || std::string(reinterpret_cast<const char*>(name + 1), name[0]) != "Entry")
    return false;
  *info = gForm;
  return true;
}

TEST_F(WindowCommandsTest, FormWindowsOpenOnlyForAFormThatLoads) {
  Put("t", language::test::MakeLongint(0));
  process_.defaultTable = 1;
  // No forms yet: nothing opens.
  EXPECT_EQ(Run("w:=OPEN FORM WINDOW(\"Entry\")"), 0);
  EXPECT_EQ(Number("w"), 0);
  EXPECT_EQ(Run("GET FORM PROPERTIES(\"Entry\";width)"), 0);
  EXPECT_EQ(ProcessWindowStackCount(), 0);

  gForm = FormWindowInfo{};
  gForm.formId = 7;
  gForm.pageWidth = 300;
  gForm.pageHeight = 200;
  gForm.windowWidth = 310;
  gForm.windowHeight = 210;
  gForm.pages = 3;
  gForm.fixedWidth = true;
  std::memcpy(gForm.title,
              "\x05"
              "Entry",
              6);
  CurrentWindowCommandHooks().loadFormWindowInfo = LoadTheForm;
  EXPECT_EQ(Run("w:=OPEN FORM WINDOW(\"Missing\")"), 0);
  EXPECT_EQ(Number("w"), 0);

  // Centred, no tool bar: top = 384 + 11 + 27 - 100 + 10.
  WindowRef w = OpenWith("OPEN FORM WINDOW(\"Entry\")");
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(Same(Content(w), Rect{332, 362, 532, 662}));
  EXPECT_EQ(Title(w), "Entry");
  EXPECT_EQ(ProcessCurrentWindow(), w);
  WindowAttributes attributes = 0;
  GetWindowAttributes(w, &attributes);
  EXPECT_NE(attributes & kWindowCloseBoxAttribute, 0u);

  // Type 32 has no close box; an asterisk in place of a position (from a
  // caller without the syntax) takes its default.
  test::CaseSlots slot;
  CommandParam star;
  star.kind = kParamOperator;
  star.operatorCode = 3;
  std::vector<CommandSlot> slots = {slot(language::test::MakeText("Entry")),
                                    slot(language::test::MakeLongint(32)), slot(star),
                                    slot(language::test::MakeLongint(100))};
  LangValue result = language::test::MakeLongint(0);
  ASSERT_EQ(test::CallRegisteredRoutine(675, slots, &result, &frame_), 0);
  w = MessageToWindow(UInt32(result.longint));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Content(w).top, 100);
  EXPECT_EQ(Content(w).left, 362);
  GetWindowAttributes(w, &attributes);
  EXPECT_EQ(attributes & kWindowCloseBoxAttribute, 0u);
  EXPECT_EQ(GetWRefCon(w), -1111);

  // A lone asterisk without an open structure still opens the window and
  // answers it.
  w = OpenWith("OPEN FORM WINDOW(\"Entry\";8;*)");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(ProcessCurrentWindow(), w);

  // The form's properties into the variables given.
  ASSERT_EQ(Run("GET FORM PROPERTIES(\"Entry\";fw;fh;fp;fx;fy;ft)"), 0);
  EXPECT_EQ(Number("fw"), 310);
  EXPECT_EQ(Number("fh"), 210);
  EXPECT_EQ(Number("fp"), 3);
  EXPECT_TRUE(Get("fx").boolean);
  EXPECT_FALSE(Get("fy").boolean);
}

// The top and left placements move the frame against the bars and the
// screen edge.
TEST_F(WindowCommandsTest, TopAndLeftPlacementsTouchTheBarsAndTheEdge) {
  process_.defaultTable = 1;
  gForm = FormWindowInfo{};
  gForm.pageWidth = 300;
  gForm.pageHeight = 200;
  CurrentWindowCommandHooks().loadFormWindowInfo = LoadTheForm;
  WindowRef w = OpenWith("OPEN FORM WINDOW(\"Entry\";8;131072;327680)");
  ASSERT_NE(w, nullptr);
  Rect frame;
  GetWindowBounds(w, kWindowStructureRgn, &frame);
  EXPECT_EQ(frame.left, 0);
  EXPECT_EQ(frame.top, GetMBarHeight());
  EXPECT_EQ(Content(w).right - Content(w).left, 300);
}

// With a structure open, the lone asterisk places the window where the
// current user's entry of the form's 'POSW' says; a form without one gets
// an empty resource.
class RememberedFormWindowTest : public WindowCommandsTest {
 protected:
  void SetUp() override {
    WindowCommandsTest::SetUp();
    SetPseudoResVolume(&volume_);
    InitPseudoResources();
    ASSERT_NE(CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5'), 0);
    process_.defaultTable = 1;
    gForm = FormWindowInfo{};
    gForm.formId = 7;
    gForm.pageWidth = 300;
    gForm.pageHeight = 200;
    CurrentWindowCommandHooks().loadFormWindowInfo = LoadTheForm;
  }
  void TearDown() override {
    while (!PseudoResManager().AllFiles().empty()) delete PseudoResManager().AllFiles().back();
    SetPseudoResVolume(nullptr);
    WindowCommandsTest::TearDown();
  }
  // The entry as a closing form window writes it for the user.
  static std::vector<UInt8> Entry(SInt16 user, Rect r) {
    Handle h = NewHandle(0);
    EXPECT_TRUE(shell::RememberWindowRect(h, user, r));
    std::vector<UInt8> e(reinterpret_cast<UInt8*>(*h),
                         reinterpret_cast<UInt8*>(*h) + GetHandleSize(h));
    DisposeHandle(h);
    return e;
  }

  MemoryPseudoResVolume volume_;
};

TEST_F(RememberedFormWindowTest, TheCurrentUsersEntryPlacesTheWindow) {
  const SInt16 me = GetCurrentUserID();
  const Rect computed{332, 362, 532, 662};
  struct Case {
    const char* name;
    std::vector<std::vector<UInt8>> entries;
    Rect expected;
  } cases[] = {
      {"mine",
       {Entry(SInt16(me + 1), {60, 60, 90, 90}), Entry(me, {100, 120, 250, 420})},
       {100, 120, 250, 420}},
      {"only another user's", {Entry(SInt16(me + 1), {100, 120, 250, 420})}, computed},
      {"mine, of no width", {Entry(me, {100, 120, 250, 120})}, computed},
      // Its title strip off the desktop: brought to the centre of the
      // 1024 x 768 screen.
      {"mine, off screen",
       {Entry(me, {3000, 3000, 3100, 3200})},
       {SInt16((768 - 100) / 2), SInt16((1024 - 200) / 2), SInt16((768 - 100) / 2 + 100),
        SInt16((1024 - 200) / 2 + 200)}},
      // The user is the entry's whole first word: users whose numbers share
      // their high byte, or their low byte, are told apart.
      {"mine among numbers sharing a byte",
       {Entry(SInt16(me ^ 0x0100), {60, 60, 90, 90}), Entry(SInt16(me ^ 0x0001), {70, 70, 95, 95}),
        Entry(me, {110, 130, 260, 430})},
       {110, 130, 260, 430}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<UInt8> bytes;
    for (const auto& e : c.entries) bytes.insert(bytes.end(), e.begin(), e.end());
    RemovePseudoResourceById('POSW', 7, true);
    AddPseudoResource(pseudorestest::NewHandleWith(bytes), 'POSW', 7);
    ASSERT_EQ(PseudoResError(), noErr);
    WindowRef w = OpenWith("OPEN FORM WINDOW(\"Entry\";8;*)");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(Same(Content(w), c.expected))
        << "user " << me << ": " << Content(w).top << "," << Content(w).left;
    // Without the asterisk the remembered place is not asked for.
    w = OpenWith("OPEN FORM WINDOW(\"Entry\";8)");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(Same(Content(w), computed));
  }
}

TEST_F(RememberedFormWindowTest, AFormWithoutEntriesGetsAnEmptyResource) {
  ASSERT_EQ(GetPseudoResource('POSW', 7, false), nullptr);
  WindowRef w = OpenWith("OPEN FORM WINDOW(\"Entry\";8;*)");
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(Same(Content(w), Rect{332, 362, 532, 662}));
  Handle added = GetPseudoResource('POSW', 7, false);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(GetHandleSize(added), 0);
}

}  // namespace language::commands::window_commands_test
