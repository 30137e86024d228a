#include "debugger/ui/ACodeView.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/AStack.h"
#include "debugger/DebuggerHooks.h"
#include "debugger/LineBreaks.h"
#include "debugger/ProcessDebugger.h"
#include "debugger/breaks/BreakManager.h"
#include "debugger/breaks/DebuggerMethodsForTests.h"
#include "debugger/ui/ADropDataHandler.h"
#include "debugger/ui/AEventHandler.h"
#include "debugger/ui/AScrollerView.h"
#include "debugger/ui/AViewKinds.h"
#include "debugger/ui/AWindowDesc.h"
#include "debugger/ui/TipWindow.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "framework/core/IconCache.h"
#include "framework/core/ResListeners.h"
#include "framework/system/AppResourcesFixture.h"
#include "language/core/CommandStandIns.h"
#include "language/core/DebuggedProcessTestSupport.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/LineBuilderForTests.h"
#include "language/core/LineInterpreter.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodLookup.h"
#include "language/core/MethodResources.h"
#include "language/core/TokenizedCode.h"
#include "language/core/WatchItems.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/ResponderTestSupport.h"
#include "platform/Scrap.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextMetrics.h"
#include "platform/ui/Windows.h"
#include "shell/ApplicationGlobals.h"
#include "shell/LanguageNameIndexes.h"
#include "shell/LanguageSymbols.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ShellTestSupport.h"
#include "shell/TaskUser.h"

namespace debugger {
namespace code_view_test {

using language::MethodRunState;
using language::test::LineBuilder;
using language::test::MethodBuilder;
using platform::sim::DrawKind;
using platform::sim::DrawOperation;

const Str255 kNoTitle = {0};
constexpr SInt16 kCodeId = 701;
constexpr SInt16 kRequestCommand = 163;  // asks the user: a side effect
constexpr SInt16 kAbsoluteCommand = 99;  // a safe tip command

struct CodeViewResourcePath : AppResourcesTest {
  using AppResourcesTest::ResourceFilePath;
};

// A window description that keeps the messages its views send.
class CodeViewRecordingDesc : public AWindowDesc {
 public:
  bool DoMessage(SInt32 message, MsgWord word1, MsgWord word2) override {
    messages.push_back(message);
    return AWindowDesc::DoMessage(message, word1, word2);
  }
  std::vector<SInt32> messages;
};

Handle AssignLine(std::string_view name, double value) {
  LineBuilder b;
  b.Var(name).Assign().Real(value);
  return b.Take();
}

Handle MarkedLine(UInt8 kind) {
  LineBuilder b;
  b.Mark(kind);
  return b.Take();
}

SInt16 Marker(Handle line) { return SInt16(platform::ReadBE16(reinterpret_cast<UInt8*>(*line))); }

std::string Text(ConstStr255Param s) {
  return std::string(reinterpret_cast<const char*>(s) + 1, s[0]);
}

// A process stopped in a method of the structure, its level on the chain,
// shown in a code view of a kit window with both scrollers.
class CodeViewTest : public shell::test::SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    clock_.AdvanceTicks(1000);
    resFile_ = platform::OpenResFileAtPath(CodeViewResourcePath::ResourceFilePath(), fsRdPerm);
    ASSERT_GT(resFile_, 0);
    shell::ReadLanguageSymbols();
    shell::BuildLanguageTables();  // command names tokenize as commands
    MakeIconList();                // as the shell does at start-up
    // The commands a line may name, as start-up counts them.
    Handle names = GetResource('STR#', 8);
    ASSERT_NE(names, nullptr);
    shell::AppGlobals().mainStringCount =
        SInt16(platform::ReadBE16(reinterpret_cast<UInt8*>(*names)));
    ASSERT_NO_FATAL_FAILURE(test::OpenMethodStructure(&volume_));
    AddPseudoResource(NewHandleClear(78), 'PRQ7', 0);  // every user may design
    InitCallChainOwner();
    process_ = StartDebuggedProcessForTests();
    ASSERT_NE(process_, nullptr);
    process_->mayInteract = 1;
    CurrentDebuggerHooks().projectMethod = language::ProjectMethodAt;
    CreateBreakManager();
    InstallBreakManager();

    Rect r{40, 40, 400, 500};
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &r, &window_), noErr);
    desc_ = new CodeViewRecordingDesc;
    desc_->Attach(window_);
    SetPortWindowPort(window_);
  }
  void TearDown() override {
    delete desc_;
    DisposeWindow(window_);
    if (shown_) {
      DetachInterpreterFrame(&frame_);
      PopCodeDesc();
    }
    if (run_.code) language::DisposeMethodLines(run_.code);
    HideTipWindow(false);
    PurgeIconCache();
    RemoveBreakManager();
    DeleteBreakManager();
    CurrentLineBreakHooks() = LineBreakHooks{};
    if (process_) shell::ReleaseProcessContext(process_->slot);
    if (methods_) DisposeHandle(methods_);
    language::ResetCommandStandInsForTests();
    shell::ResetLanguageNameTables();
    shell::ResetLanguageSymbols();
    test::CloseMethodStructure();
    platform::sim::ResetInputState();
    platform::sim::ResetWindows();
    platform::sim::ResetPorts();
    platform::CloseAllResFiles();
    SchedulerFixture::TearDown();
  }

  // A project method of the structure (so that its level's descriptor
  // resolves), lines as given.
  void AddMethod(std::string_view name, SInt16 codeId, std::initializer_list<Handle> lines) {
    test::AddProjectMethod(&methods_, name, codeId, lines);
  }

  // The method stopped at `current`, its level the newest of the chain.
  void Stop(std::initializer_list<Handle> lines, SInt16 current = 1) {
    MethodBuilder code;
    for (Handle line : lines) code.Add(line);
    // The structure holds copies; the run holds these lines.
    std::vector<Handle> copies;
    for (Handle line : lines) {
      Handle copy = line;
      HandToHand(&copy);
      copies.push_back(copy);
    }
    MethodBuilder stored;
    for (Handle line : copies) stored.Add(line);
    // The builder disposes the copies.
    test::AddProjectMethod(&methods_, "Shown", kCodeId, stored);
    run_.code = code.Take();
    run_.lineCount = SInt16(lines.size());
    run_.currentLine = current;
    run_.frame = &frame_;
    run_.methodId = kCodeId;
    frame_.methodId = kCodeId;
    PushProcDesc(kCodeId, true);
    AttachInterpreterFrame(&frame_, kCodeId, &run_);
    shown_ = true;
  }

  // A code view of `lines` whole lines with scrollers, showing the run.
  ACodeView* Place(SInt16 lines, bool scrollers = true) {
    auto* view = new ACodeView(nullptr);
    const SInt16 height = SInt16(view->LineHeight() * lines);
    EXPECT_GE(
        view->Init(desc_, Rect{10, 10, SInt16(10 + height), 310}, true, kNoTitle, nullptr, -1), 0);
    if (scrollers) {
      vertical_ = static_cast<AScrollerView*>(NewScrollerView());
      EXPECT_GE(vertical_->Init(desc_, Rect{10, 310, SInt16(10 + height), 326}, true, kNoTitle,
                                nullptr, -1),
                0);
      horizontal_ = static_cast<AScrollerView*>(NewScrollerView());
      EXPECT_GE(horizontal_->Init(desc_, Rect{SInt16(10 + height), 9, SInt16(26 + height), 311},
                                  true, kNoTitle, nullptr, -1),
                0);
      view->AttachVerticalScroller(vertical_);
      view->AttachHorizontalScroller(horizontal_);
    }
    view->SetFrame(shown_ ? &run_ : nullptr);
    return view;
  }

  Point Global(Point local) {
    SetPortWindowPort(window_);
    LocalToGlobal(&local);
    return local;
  }
  // A point on line n's text, `chars` characters of the code font in.
  Point OnText(ACodeView* view, SInt16 line, SInt16 pixels) {
    const Rect text = view->TextRect();
    return Point{SInt16(text.top + view->LineHeight() * (line - view->firstLine - 1) +
                        view->LineHeight() / 2),
                 SInt16(text.left + pixels)};
  }
  Point OnMark(ACodeView* view, SInt16 line) {
    const Rect r = view->MarkRect(line);
    return Point{SInt16(r.top + 4), SInt16(r.left + 4)};
  }
  // The press at `local` (the button down there), then the path.
  void Press(Point local, std::vector<platform::sim::MouseStep> path) {
    platform::sim::SetMouse(Global(local), true);
    for (auto& step : path) step.where = Global(step.where);
    platform::sim::QueueMousePath(std::move(path));
  }
  void Click(ACodeView* view, Point local, UInt16 modifiers) {
    EventRecord event;
    event.what = mouseDown;
    event.where = Global(local);
    event.modifiers = modifiers;
    event.when = TickCount();
    desc_->ContentClick(event);
    (void)view;
  }

  static void Script(SInt16 number, LangValue result,
                     void (*action)(const language::CommandCallRecord&) = nullptr) {
    language::ScriptedCommand& c = language::CommandStandIns().commands[number];
    DisposeValue(&c.result);
    c.result = result;
    c.action = action;
  }

  SInt16 resFile_ = 0;
  MemoryPseudoResVolume volume_;
  shell::taskuser* process_ = nullptr;
  Handle methods_ = nullptr;
  WindowRef window_ = nullptr;
  CodeViewRecordingDesc* desc_ = nullptr;
  AScrollerView* vertical_ = nullptr;
  AScrollerView* horizontal_ = nullptr;
  MethodRunState run_;
  language::MethodFrame frame_;
  bool shown_ = false;
};

// --- Geometry and the margin.

// A method of three lines shows four: the fourth is the end of the method,
// whose breakpoint goes into the end-of-method marker; a second click
// takes it away.
TEST_F(CodeViewTest, AMethodOfThreeLinesShowsFourAndTheFourthTakesTheEndBreak) {
  Stop({AssignLine("vA", 1), AssignLine("vB", 2), AssignLine("vC", 3)});
  ACodeView* view = Place(8);
  EXPECT_EQ(view->lineCount, 4);
  EXPECT_EQ(view->visibleLines, 8);
  EXPECT_EQ(view->firstLine, 0);
  EXPECT_EQ(view->LineText(4), "");
  EXPECT_NE(view->LineText(2).find("vB"), std::string::npos);

  EXPECT_TRUE(view->Clicked(OnMark(view, 4), 0));
  const SInt16 id = run_.endBreak;
  ASSERT_GT(id, 0);
  ABreakDesc* brk = BreakManager()->FindBreak(id);
  ASSERT_NE(brk, nullptr);
  EXPECT_EQ(brk->Line(), 4);
  EXPECT_TRUE(brk->Persistent());
  EXPECT_EQ(BreakManager()->GetBreakIcon(id), 851);
  // The three lines keep no mark.
  for (SInt16 n = 1; n <= 3; ++n) EXPECT_EQ(Marker(language::MethodLines(run_.code)[n - 1]), 0);

  EXPECT_TRUE(view->Clicked(OnMark(view, 4), 0));
  EXPECT_EQ(run_.endBreak, 0);
  EXPECT_EQ(BreakManager()->FindBreak(id), nullptr);
  // Points right of the mark column are not margin clicks.
  EXPECT_FALSE(view->Clicked(Point{OnMark(view, 2).v, SInt16(view->bounds.left + 13)}, 0));
}

// Margin clicks by modifiers: a plain click sets a persistent breakpoint,
// Shift-Option a temporary one, Option opens the breakpoint dialog at once
// (a cancelled dialog leaves none); on a marked line Option opens the
// dialog on it and any other click removes it.
TEST_F(CodeViewTest, MarginClicksSetRemoveAndEditBreakpointsByTheirModifiers) {
  enum Answer { kNoDialog, kAccept, kCancel };
  struct Case {
    const char* what;
    bool marked;  // the line has a breakpoint before the click
    UInt16 modifiers;
    Answer dialog;
    bool expectBreak;
    SInt16 expectIcon;
  } cases[] = {
      {"plain click", false, 0, kNoDialog, true, 851},
      {"Shift-Option: temporary", false, 0x0A00, kNoDialog, true, 879},
      {"Shift alone: persistent", false, 0x0200, kNoDialog, true, 851},
      {"Option: the dialog, accepted", false, 0x0800, kAccept, true, 851},
      {"Option: the dialog, cancelled", false, 0x0800, kCancel, false, 0},
      {"Option on a mark: the dialog on it", true, 0x0800, kCancel, true, 851},
      {"plain click on a mark removes it", true, 0, kNoDialog, false, 0},
  };
  Stop({AssignLine("vA", 1), AssignLine("vB", 2), AssignLine("vC", 3)});
  ACodeView* view = Place(8);
  BreakManager()->AddView(desc_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Handle line = language::MethodLines(run_.code)[1];
    if (c.marked) {
      ASSERT_TRUE(view->Clicked(OnMark(view, 2), 0));
      ASSERT_GT(Marker(line), 0);
    }
    const SInt16 before = Marker(line);
    platform::sim::BeginResponderScript();
    // The process is stopped in the debugger, but not while the dialog runs.
    static bool stoppedDuringDialog;
    stoppedDuringDialog = true;
    const platform::Answer answer =
        c.dialog == kAccept ? platform::Answer{noErr, 1, "cBreakv6=1"} : platform::CancelAnswer();
    if (c.dialog != kNoDialog)
      platform::sim::ExpectQuestionCall(platform::QuestionKind::kModalDialog, kBreakpointDialog,
                                        [answer](const platform::Question&) {
                                          stoppedDuringDialog =
                                              shell::CurrentProcessRecord()->inDebugger != 0;
                                          return answer;
                                        });
    shell::SetProcessInDebugger(0, true);
    EXPECT_TRUE(view->Clicked(OnMark(view, 2), c.modifiers));
    if (c.dialog != kNoDialog) {
      EXPECT_FALSE(stoppedDuringDialog);
    }
    EXPECT_NE(process_->inDebugger, 0);
    shell::SetProcessInDebugger(0, false);
    EXPECT_TRUE(platform::sim::TakeUnexpectedQuestions().empty());
    EXPECT_EQ(platform::sim::PendingQuestions(), 0u);
    platform::sim::EndResponderScript();
    const SInt16 after = Marker(line);
    if (c.expectBreak) {
      ASSERT_GT(after, 0);
      if (c.marked) {
        EXPECT_EQ(after, before);
      }
      EXPECT_EQ(BreakManager()->GetBreakIcon(after), c.expectIcon);
    } else {
      EXPECT_EQ(after, 0);
    }
    EXPECT_EQ(BreakManager()->Breaks().Count(), c.expectBreak ? 1 : 0);
    // The window is registered again afterwards.
    EXPECT_TRUE(BreakManager()->HasView(desc_));
    BreakManager()->RemoveAllBreaks();
    platform::WriteBE16(reinterpret_cast<UInt8*>(*line), 0);
  }
  BreakManager()->RemoveView(desc_);
}

// Drawn double-buffered: the separator, the mark of a breakpoint's line
// from the icon cache, the arrow at the current line, the text; nothing but
// the margin and separator without a frame.
TEST_F(CodeViewTest, TheViewDrawsItsSeparatorMarksArrowAndText) {
  Stop({AssignLine("vA", 1), AssignLine("vB", 2), AssignLine("vC", 3)}, 2);
  ACodeView* view = Place(6);
  ASSERT_TRUE(view->Clicked(OnMark(view, 1), 0));
  desc_->DrawAll();
  SetPortWindowPort(window_);
  auto pixel = [](Point p) {
    RGBColor c{};
    GetCPixel(p.h, p.v, &c);
    return c;
  };
  auto centre = [](const Rect& r) {
    return Point{SInt16((r.top + r.bottom) / 2), SInt16((r.left + r.right) / 2)};
  };
  auto white = [](const RGBColor& c) {
    return c.red == 0xFFFF && c.green == 0xFFFF && c.blue == 0xFFFF;
  };
  const RGBColor mark = pixel(centre(view->MarkRect(1)));
  EXPECT_FALSE(white(mark));
  EXPECT_GT(mark.red, mark.green) << "the breakpoint's red mark";
  const RGBColor arrow = pixel(centre(view->ArrowRect(2)));
  EXPECT_GT(arrow.green, arrow.red) << "the green arrow";
  EXPECT_TRUE(white(pixel(centre(view->MarkRect(2)))));
  EXPECT_TRUE(white(pixel(centre(view->ArrowRect(1)))));
  const SInt16 separator = SInt16(view->bounds.left + kCodeSeparatorAt);
  EXPECT_FALSE(white(pixel(Point{SInt16(view->bounds.top + 3), separator})));
  bool inked = false;
  const Rect text = view->TextRect();
  for (SInt16 h = text.left; h < text.left + 30 && !inked; ++h)
    for (SInt16 v = text.top; v < text.top + view->LineHeight() && !inked; ++v)
      inked = !white(pixel(Point{v, h}));
  EXPECT_TRUE(inked) << "line 1's text";

  // Without a frame: the separator only.
  view->SetFrame(nullptr);
  desc_->DrawAll();
  SetPortWindowPort(window_);
  EXPECT_TRUE(white(pixel(centre(view->MarkRect(1)))));
  EXPECT_TRUE(white(pixel(centre(view->ArrowRect(2)))));
  EXPECT_FALSE(white(pixel(Point{SInt16(view->bounds.top + 3), separator})));
  for (SInt16 h = text.left; h < text.left + 30; ++h)
    EXPECT_TRUE(white(pixel(Point{SInt16(text.top + 5), h}))) << h;
}

// --- The arrow.

// Dragged below the last line shown, the arrow scrolls one line per drag
// step and sits on the last line shown; released, it sets the frame's
// current line. In a level that is not the newest it does not move.
TEST_F(CodeViewTest, TheArrowDragsOnlyInTheNewestLevelScrollingALinePerStep) {
  Stop({AssignLine("v1", 1), AssignLine("v2", 2), AssignLine("v3", 3), AssignLine("v4", 4),
        AssignLine("v5", 5), AssignLine("v6", 6), AssignLine("v7", 7), AssignLine("v8", 8),
        AssignLine("v9", 9), AssignLine("v10", 10)},
       2);
  ACodeView* view = Place(4);
  ASSERT_TRUE(view->isTopFrame);
  EXPECT_EQ(view->arrowLine, 2);
  EXPECT_EQ(view->firstLine, 0);
  const Rect arrow = view->ArrowRect(2);
  Click(view, Point{SInt16(arrow.top + 3), SInt16(arrow.left + 3)}, 0);
  ASSERT_TRUE(view->ArrowDragging());
  EXPECT_TRUE(desc_->tracking);
  const Point below{SInt16(view->bounds.bottom + 5), SInt16(view->bounds.left + 14)};
  for (SInt16 step = 1; step <= 3; ++step) {
    SCOPED_TRACE(step);
    desc_->MouseMoved(below);
    EXPECT_EQ(view->firstLine, step);
    EXPECT_EQ(vertical_->GetValue(), step);
    EXPECT_EQ(view->arrowLine, view->firstLine + view->visibleLines);
  }
  // Within the lines the arrow follows the line under the mouse.
  desc_->MouseMoved(Point{OnText(view, 5, 0).v, SInt16(view->bounds.left + 14)});
  EXPECT_EQ(view->arrowLine, 5);
  EXPECT_EQ(run_.currentLine, 2) << "only the release moves the frame's line";
  EventRecord up;
  up.what = mouseUp;
  up.where = Global(Point{OnText(view, 5, 0).v, SInt16(view->bounds.left + 14)});
  desc_->MouseUp(up);
  EXPECT_EQ(run_.currentLine, 5);
  EXPECT_FALSE(view->ArrowDragging());
  EXPECT_FALSE(desc_->tracking);

  // A newer level above it: the arrow stays where it is.
  PushProcDesc(kCodeId, true);
  MethodRunState inner;
  language::MethodFrame innerFrame;
  AttachInterpreterFrame(&innerFrame, kCodeId, &inner);
  view->SetFrame(&run_);
  EXPECT_FALSE(view->isTopFrame);
  const Rect shownArrow = view->ArrowRect(view->arrowLine);
  Click(view, Point{SInt16(shownArrow.top + 3), SInt16(shownArrow.left + 3)}, 0);
  EXPECT_FALSE(view->ArrowDragging());
  desc_->MouseMoved(below);
  up.where = Global(below);
  desc_->MouseUp(up);
  EXPECT_EQ(run_.currentLine, 5);
  EXPECT_EQ(view->arrowLine, 5);
  DetachInterpreterFrame(&innerFrame);
  PopCodeDesc();
}

// --- Indentation.

TEST_F(CodeViewTest, LinesAreIndentedByTheirFirstTokenKind) {
  struct Case {
    UInt8 kind;
    SInt16 running;  // before the line
    SInt16 shown;
    SInt16 after;
  } cases[] = {
      {language::kTokWhile, 0, 0, 1},      {language::kTokIf, 1, 1, 2},
      {language::kTokFor, 0, 0, 1},        {language::kTokRepeat, 2, 2, 3},
      {language::kTokEndWhile, 1, 0, 0},   {language::kTokEndIf, 2, 1, 1},
      {language::kTokEndFor, 1, 0, 0},     {language::kTokUntil, 1, 0, 0},
      {language::kTokElse, 1, 0, 1},       {language::kTokCaseBranch, 2, 1, 2},
      {language::kTokCaseOf, 0, 0, 2},     {language::kTokEndCase, 2, 0, 0},
      {language::kTokProcessVar, 3, 3, 3}, {language::kTokEndIf, 0, 0, -1},  // shown as 0
      {language::kTokElse, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind));
    SInt16 running = c.running;
    EXPECT_EQ(IndentForFirstToken(c.kind, &running), c.shown);
    EXPECT_EQ(running, c.after);
  }

  // A method: If / Case of with branches / Else / End if.
  Stop({MarkedLine(language::kTokIf), MarkedLine(language::kTokCaseOf),
        MarkedLine(language::kTokCaseBranch), AssignLine("vA", 1),
        MarkedLine(language::kTokEndCase), MarkedLine(language::kTokElse), AssignLine("vB", 2),
        MarkedLine(language::kTokEndIf)});
  ACodeView* view = Place(10);
  const SInt16 expected[] = {0, 1, 2, 3, 1, 0, 1, 0};
  for (SInt16 n = 1; n <= 8; ++n) EXPECT_EQ(view->IndentLevel(n), expected[n - 1]) << n;
  EXPECT_EQ(view->LineText(4).substr(0, 7), "      v") << "two spaces per level";
}

// --- Scrolling.

// One line down with the arrow part: the margin and the text move by one
// line height (the separator stays), and only the new bottom line is drawn.
TEST_F(CodeViewTest, AOneLineScrollMovesThePixelsAndDrawsOneLine) {
  Stop({AssignLine("v1", 1), AssignLine("v2", 2), AssignLine("v3", 3), AssignLine("v4", 4),
        AssignLine("v5", 5), AssignLine("v6", 6), AssignLine("v7", 7)});
  ACodeView* view = Place(4);
  CGrafPtr port = GetWindowPort(window_);
  desc_->DrawAll();
  struct Case {
    SInt16 part;
    SInt16 firstLine;
    SInt16 drawnLine;
  } cases[] = {{kScrollerDownArrow, 1, 5}, {kScrollerDownArrow, 2, 6}, {kScrollerUpArrow, 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drawnLine);
    platform::sim::ClearPortDrawLog(port);
    vertical_->Scroll(c.part, 0);
    EXPECT_EQ(view->firstLine, c.firstLine);
    const std::vector<DrawOperation> log = platform::sim::PortDrawLog(port);
    int scrolls = 0;
    std::vector<SInt16> baselines;
    std::string text;
    for (const DrawOperation& op : log) {
      if (op.kind == DrawKind::kScrollRect) {
        ++scrolls;
        EXPECT_EQ(op.scrollV,
                  c.part == kScrollerDownArrow ? -view->LineHeight() : view->LineHeight());
        const SInt16 separator = SInt16(view->bounds.left + kCodeSeparatorAt);
        EXPECT_TRUE(op.rect.right <= separator || op.rect.left > separator);
      }
      if (op.kind == DrawKind::kText) {
        baselines.push_back(op.pen.pnLoc.v);
        text += op.text;
      }
      EXPECT_NE(op.kind, DrawKind::kBits) << "no full redraw";
    }
    EXPECT_EQ(scrolls, 2);
    ASSERT_FALSE(baselines.empty());
    for (SInt16 v : baselines) EXPECT_EQ(v, baselines.front());
    EXPECT_NE(text.find("v" + std::to_string(c.drawnLine)), std::string::npos) << text;
  }
  // The wheel scrolls by lines vertically and pixels horizontally; pages go
  // by the lines shown.
  view->WheelMoved(-2, 0);
  EXPECT_EQ(view->firstLine, 3);
  view->WheelMoved(-40, kHorizontalWheelModifier);
  EXPECT_EQ(view->horizontalOffset, 40);
  vertical_->Scroll(kScrollerPageUp, 0);
  EXPECT_EQ(view->firstLine, 0);
  vertical_->Scroll(kScrollerPageDown, 0);
  EXPECT_EQ(view->firstLine, 4);  // 8 lines, 4 shown
  EXPECT_EQ(vertical_->GetValue(), 4);
}

// --- Tips.

// A selected expression that calls a command with side effects is never
// evaluated for a tip; a safe one shows its label and value.
TEST_F(CodeViewTest, NoHoverTipForASelectionThatCallsACommandWithSideEffects) {
  static int requests;
  requests = 0;
  Script(kRequestCommand, language::test::MakeText("yes"),
         [](const language::CommandCallRecord&) { ++requests; });
  Script(kAbsoluteCommand, language::test::MakeReal(3));
  LineBuilder unsafe;
  unsafe.Var("vA").Assign().Command(kRequestCommand).Open().Text("Sure?").Close();
  LineBuilder safe;
  safe.Var("vB").Assign().Command(kAbsoluteCommand).Open().Real(-3).Close();
  Stop({unsafe.Take(), safe.Take()});
  ACodeView* view = Place(4);
  struct Case {
    SInt16 line;
    bool tip;
  } cases[] = {{1, false}, {2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The call after the assignment selected in the line editor.
    view->DropLineEditor();
    view->lineEditor = view->BuildLineEditor(c.line);
    ASSERT_NE(view->lineEditor, nullptr);
    view->editedLine = c.line;
    const std::string text = view->LineText(c.line);
    const size_t from = text.find(c.line == 1 ? "REQUEST" : "ABSOLUTE");
    ASSERT_NE(from, std::string::npos) << text;
    TESetSelect(SInt32(from), SInt32(text.size()), view->lineEditor);
    TEActivate(view->lineEditor);
    const Rect selection = view->SelectionRect();
    const Point inside{SInt16((selection.top + selection.bottom) / 2), SInt16(selection.left + 2)};
    view->ShowHoverTip(inside);
    EXPECT_EQ(GetTipWindow() != nullptr, c.tip) << Text(TipWindow().text);
    if (c.tip) {
      const std::string tip = Text(TipWindow().text);
      EXPECT_NE(tip.find("\xCA=\xCA"), std::string::npos) << tip;
      EXPECT_EQ(tip.substr(tip.size() - 1), "3") << tip;
    }
    HideTipWindow(false);
  }
  EXPECT_EQ(requests, 0);
}

// Resting on a name shows its value; resting on a call with side effects
// (the command and its arguments make one expression) shows nothing and
// calls nothing.
TEST_F(CodeViewTest, ARestingMouseShowsTheTokensValueButNeverRunsACall) {
  static int requests;
  requests = 0;
  Script(kRequestCommand, language::test::MakeText("yes"),
         [](const language::CommandCallRecord&) { ++requests; });
  language::test::PutVariable("vAlpha", language::test::MakeReal(5));
  LineBuilder call;
  call.Var("vB").Assign().Command(kRequestCommand).Open().Text("Sure?").Close();
  Stop({AssignLine("vAlpha", 1), call.Take()});
  ACodeView* view = Place(4);
  struct Case {
    SInt16 line;
    const char* token;
    bool tip;
  } cases[] = {{1, "vAlpha", true}, {2, "REQUEST", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    const std::string text = view->LineText(c.line);
    const size_t at = text.find(c.token);
    ASSERT_NE(at, std::string::npos) << text;
    const SInt16 width =
        SInt16(platform::TextWidthFor(view->textFont, view->textSize, normal,
                                      reinterpret_cast<const UInt8*>(text.data()), SInt32(at)));
    const Point on = OnText(view, c.line, SInt16(width + 2));
    platform::sim::SetMouse(Global(on), false);
    view->AdjustCursor(on);  // the mouse has just come
    EXPECT_EQ(GetTipWindow(), nullptr);
    clock_.AdvanceTicks(kTipRestingTicks + 1);
    view->AdjustCursor(on);
    EXPECT_EQ(GetTipWindow() != nullptr, c.tip);
    if (c.tip) {
      EXPECT_EQ(Text(TipWindow().text),
                "vAlpha\xCA=\xCA"
                "5");
    }
    HideTipWindow(false);
  }
  EXPECT_EQ(requests, 0);
}

// --- Text clicks.

// A press held on a token past 29 ticks selects the token and drags its
// text; a press that moves two pixels first becomes a text selection of
// the line, and no drag.
TEST_F(CodeViewTest, AHeldTokenDragsItsTextAndAMovedPressSelectsText) {
  Stop({AssignLine("vAlpha", 1), AssignLine("vBeta", 2)});
  ACodeView* view = Place(4);
  const Point press = OnText(view, 1, 3);  // on "vAlpha"
  struct Case {
    const char* what;
    std::vector<platform::sim::MouseStep> path;
    bool drags;
    std::string selected;  // empty: any text other than the token's
  } cases[] = {
      {"held 30 ticks",
       {{press, true, 10}, {press, true, 10}, {press, true, 10}, {press, true, 1}},
       true,
       "vAlpha"},
      {"released at once", {{press, false, 1}}, false, "vAlpha"},
      {"moved two pixels, then on",
       {{Point{press.v, SInt16(press.h + 2)}, true, 1},
        {Point{press.v, SInt16(press.h + 60)}, true, 1},
        {Point{press.v, SInt16(press.h + 60)}, false, 1}},
       false,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view->DropLineEditor();
    Press(press, c.path);
    Click(view, press, 0);
    const bool dragging = desc_->handler->drag != nullptr;
    EXPECT_EQ(dragging, c.drags);
    ASSERT_NE(view->lineEditor, nullptr);
    EXPECT_EQ(view->editedLine, 1);
    const std::string selected = view->SelectedText();
    if (!c.selected.empty()) {
      EXPECT_EQ(selected, c.selected);
    } else {
      EXPECT_FALSE(selected.empty());
      EXPECT_NE(selected, "vAlpha");
    }
    if (dragging) {
      EXPECT_EQ(desc_->handler->dragSource, view);
      EXPECT_TRUE(desc_->handler->drag->HasFlavor('text'));
      Ptr data = nullptr;
      SInt32 size = 0;
      ASSERT_TRUE(view->GetDragData('text', &data, &size));
      EXPECT_EQ(std::string(data, size_t(size)), "vAlpha");
      view->DisposeDragData('text', data);
      desc_->handler->EndViewDrag(press);
    }
    platform::sim::ResetInputState();
  }
  // Copy puts the selection on the clipboard.
  EXPECT_TRUE(view->DoMessage(kCopyMessage));
  ScrapRef scrap = nullptr;
  ASSERT_EQ(GetCurrentScrap(&scrap), noErr);
  Size size = 0;
  ASSERT_EQ(GetScrapFlavorSize(scrap, 'TEXT', &size), noErr);
  EXPECT_EQ(size, Size(view->SelectedText().size()));
  // A Command-click in the selection asks the window for a watch.
  const Point inSelection = OnText(view, 1, 8);
  Press(inSelection, {{inSelection, false, 1}});
  Click(view, inSelection, 0x100);
  EXPECT_EQ(desc_->messages.back(), kAddSelectionAsWatchCommand);
}

// --- Rewriting a line.

// Message 101 rewrites the edited line only after 100, and 100 arms only in
// the newest level; 102 disarms.
TEST_F(CodeViewTest, AMessageSequenceRewritesTheLineOnlyWhenArmedInTheNewestLevel) {
  struct Case {
    const char* what;
    bool topFrame;
    std::vector<SInt32> messages;
    bool rewritten;
  } cases[] = {
      {"101 alone", true, {101}, false},
      {"100 then 101", true, {100, 101}, true},
      {"100, 102, 101", true, {100, 102, 101}, false},
      {"100 in an older level, then 101", false, {100, 101}, false},
      {"101 twice after one 100", true, {100, 101, 101}, true},
  };
  Stop({AssignLine("vA", 1), AssignLine("vB", 2)});
  ACodeView* view = Place(4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view->isTopFrame = c.topFrame;
    view->editArmed = false;
    Handle before = language::MethodLines(run_.code)[1];
    const std::string text = view->LineText(2);
    view->lineEditor = view->BuildLineEditor(2);
    view->editedLine = 2;
    TESetText("vB:=7", 5, view->lineEditor);
    for (SInt32 m : c.messages) EXPECT_FALSE(view->DoMessage(m));
    EXPECT_FALSE(view->editArmed);
    if (c.rewritten) {
      EXPECT_NE(view->LineText(2), text);
      EXPECT_NE(view->LineText(2).find('7'), std::string::npos);
      // Put the old text back for the next case.
      view->lineEditor = view->BuildLineEditor(2);
      view->editedLine = 2;
      TESetText("vB:=2", 5, view->lineEditor);
      view->CommitLineEdit();
    } else {
      EXPECT_EQ(language::MethodLines(run_.code)[1], before);
      EXPECT_EQ(view->LineText(2), text);
    }
    view->DropLineEditor();
  }
}

// A text that cannot become one line of code leaves the line as it was:
// one holding a line break, and one whose tokens find no memory.
TEST_F(CodeViewTest, ATextThatDoesNotTokenizeLeavesTheLine) {
  Stop({AssignLine("vA", 1), AssignLine("vB", 2)});
  ACodeView* view = Place(4);
  SInt16 marked = 0;
  ASSERT_TRUE(view->Clicked(OnMark(view, 2), 0));
  marked = Marker(language::MethodLines(run_.code)[1]);
  ASSERT_GT(marked, 0);
  struct Case {
    const char* what;
    std::string text;
    bool failMemory;
  } cases[] = {{"two lines", "vB:=3\rvC:=4", false}, {"no memory", "vB:=3", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Handle before = language::MethodLines(run_.code)[1];
    const std::string text = view->LineText(2);
    view->lineEditor = view->BuildLineEditor(2);
    view->editedLine = 2;
    TESetText(c.text.data(), SInt32(c.text.size()), view->lineEditor);
    view->isTopFrame = true;
    view->DoMessage(kArmLineEditMessage);
    if (c.failMemory) platform::sim::FailAllocationAfter(1);
    view->DoMessage(kCommitLineEditMessage);
    platform::sim::FailAllocationAfter(0);
    EXPECT_EQ(language::MethodLines(run_.code)[1], before);
    EXPECT_EQ(view->LineText(2), text);
    EXPECT_EQ(view->lineEditor, nullptr);
  }
  // A line that is rewritten keeps its breakpoint.
  view->lineEditor = view->BuildLineEditor(2);
  view->editedLine = 2;
  TESetText("vB:=3", 5, view->lineEditor);
  view->CommitLineEdit();
  EXPECT_EQ(Marker(language::MethodLines(run_.code)[1]), marked);
  EXPECT_NE(view->LineText(2).find('3'), std::string::npos);
  // A line calling a command.
  view->lineEditor = view->BuildLineEditor(2);
  view->editedLine = 2;
  const std::string call = "vB:=ABSOLUTE VALUE(-3)";
  TESetText(call.data(), SInt32(call.size()), view->lineEditor);
  view->CommitLineEdit();
  EXPECT_NE(view->LineText(2).find("ABSOLUTE VALUE"), std::string::npos) << view->LineText(2);
}

// The interpreter, stopped before line 2, runs the line the code view
// rewrote there.
TEST_F(CodeViewTest, ACommittedLineIsRunByTheInterpreter) {
  AddMethod("Rewritten", 702, {AssignLine("vA", 1), AssignLine("vA", 2), AssignLine("vB", 0)});
  // vB:=vA as the third line.
  static ACodeView* gView;
  static int gStops;
  gStops = 0;
  gView = Place(4);
  BreakManager()->AddBreak(AProcDesc(702, true), 2, true);
  CurrentLineBreakHooks().stopAtLine = [](SInt16 line, MethodRunState* run) {
    ++gStops;
    EXPECT_EQ(line, 2);
    gView->SetFrame(run);
    EXPECT_TRUE(gView->isTopFrame);
    EXPECT_EQ(gView->arrowLine, 2);
    gView->lineEditor = gView->BuildLineEditor(2);
    gView->editedLine = 2;
    TESetText("vA:=vA+41", 9, gView->lineEditor);
    gView->DoMessage(kArmLineEditMessage);
    gView->DoMessage(kCommitLineEditMessage);
    shell::CurrentProcessRecord()->tracePending = 0;
  };
  SInt16 count = 0;
  Handle code = language::LoadMethodResource(702, &count, nullptr);
  ASSERT_NE(code, nullptr);
  language::MethodFrame frame;
  frame.parameters = NewHandleClear(Size(sizeof(LangValue)));
  new (*frame.parameters) LangValue;
  frame.methodId = 702;
  language::MethodFrame* caller = language::CurrentMethodFrame();
  language::CurrentMethodFrame() = &frame;
  PushProcDesc(702, true);
  language::RunInterpretedMethod(&frame, 702, code, count);
  PopCodeDesc();
  language::CurrentMethodFrame() = caller;
  gView->SetFrame(nullptr);
  DisposeValue(reinterpret_cast<LangValue*>(*frame.parameters));
  DisposeHandle(frame.parameters);
  language::DisposeMethodLines(code);
  EXPECT_EQ(gStops, 1);
  EXPECT_EQ(shell::LanguageErrorCode(), 0);
  LangValue a = language::test::GetVariable("vA");
  EXPECT_EQ(a.real, 42.0);
  DisposeValue(&a);
}

// --- Cursor and size.

TEST_F(CodeViewTest, TheCursorFollowsTheMarginTheSeparatorAndTheText) {
  Stop({AssignLine("vA", 1)});
  ACodeView* view = Place(4);
  Handle crsr = GetResource('crsr', kBreakMarginCursor);
  ASSERT_NE(crsr, nullptr);
  ASSERT_NE(GetResource('cicn', kCodeArrowIcon), nullptr);
  EXPECT_TRUE(view->AdjustCursor(OnMark(view, 1)));
  EXPECT_FALSE(platform::sim::CursorIsArrow());
  EXPECT_EQ(platform::sim::CurrentCursor().data[2],
            platform::ReadBE16(reinterpret_cast<UInt8*>(*crsr) + 20 + 4));
  view->AdjustCursor(Point{OnMark(view, 1).v, SInt16(view->bounds.left + 18)});
  EXPECT_TRUE(platform::sim::CursorIsArrow());
  view->AdjustCursor(OnText(view, 1, 2));
  EXPECT_FALSE(platform::sim::CursorIsArrow());
  Cursor ibeam{};
  ASSERT_TRUE(CursorFromHandle(GetCursor(1), &ibeam));
  EXPECT_EQ(std::memcmp(platform::sim::CurrentCursor().data, ibeam.data, sizeof ibeam.data), 0);

  EXPECT_TRUE(view->CanDraw());
  view->SetBounds(Rect{10, 10, 29, 310}, false);
  EXPECT_FALSE(view->CanDraw());
  EXPECT_EQ(view->visibleLines, 19 / view->LineHeight());
}

}  // namespace code_view_test
}  // namespace debugger
