#include "chart/area/ChartCommands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "chart/area/ChartAreaTestSupport.h"
#include "chart/area/ChartAreas.h"
#include "chart/base/ChartCallHost.h"
#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartEntryPoint.h"
#include "chart/base/ChartHandles.h"
#include "chart/editor/ChartAreaState.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartUndoEdits.h"
#include "framework/system/FrameworkGlobals.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "plugins/host/HostEntryPoint.h"

namespace chart_commands_test {
namespace {

std::string FromP(ConstStr255Param p) {
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}
void ToP(const std::string& s, Str255 p) {
  p[0] = UInt8(s.size() > 255 ? 255 : s.size());
  std::memcpy(p + 1, s.data(), p[0]);
}

// What the host stand-ins answer and what they were asked.
struct HostState {
  SInt32 process = 5;                           // selector 91: the calling process
  SInt32 freeStack = 1 << 20;                   // selector 255
  SInt16 formNumber = 1;                        // selector 80
  std::string methodName;                       // 117 finds this one as method 7
  std::string eventMethodName = "OnAreaEvent";  // and this one as method 8
  std::vector<std::string> methodsAsked;
  struct MethodCall {
    SInt32 method, count, area, code;
    std::string text;
    UInt8 textType;
  };
  std::vector<MethodCall> calls;                  // 118
  SInt16 callError = 0;                           // what 118 answers
  std::vector<std::string> statements;            // 30
  std::function<void(SInt32 method)> duringCall;  // run inside 118
};
HostState* gHost = nullptr;

// The module started over the real host entry point and the application's
// resources (the areas' fixture), with the dispatcher in the entry table;
// the host's process, stack, form and method services stand in for a
// running server's.
class ChartCommandsTest : public chart::area_test::ChartAreaTest {
 protected:
  void SetUp() override {
    ChartAreaTest::SetUp();
    if (HasFatalFailure()) return;
    gHost = &host_;
    plugins::SetHostSelector(91, [](HostParamBlock* b) {
      b->longs[0] = gHost->process;
      b->error = gHost->process != 0 ? 0 : -1;
    });
    plugins::SetHostSelector(255, [](HostParamBlock* b) {
      b->longs[1] = gHost->freeStack;
      if (b->longs[1] < b->longs[0]) b->error = -9996;
    });
    plugins::SetHostSelector(80, [](HostParamBlock* b) { b->longs[0] = gHost->formNumber; });
    plugins::SetHostSelector(117, [](HostParamBlock* b) {
      const std::string name(reinterpret_cast<const char*>(b->text + 1), b->text[0]);
      gHost->methodsAsked.push_back(name);
      b->longs[0] = name == gHost->methodName ? 7 : name == gHost->eventMethodName ? 8 : 0;
    });
    plugins::SetHostSelector(118, [](HostParamBlock* b) {
      Handle params = static_cast<Handle>(b->handleOrPtr);
      HostState::MethodCall call{b->longs[0], b->longs[1], 0, 0, "", 0};
      if (params != nullptr && b->longs[1] >= 2) {
        call.area = ChartMethodParamValue(1, &params)->longint;
        call.code = ChartMethodParamValue(2, &params)->longint;
      }
      if (params != nullptr && b->longs[1] == 3) {
        call.text = FromP(ChartMethodParamValue(3, &params)->string);
        call.textType = ChartMethodParamValue(3, &params)->type;
      }
      gHost->calls.push_back(call);
      if (gHost->duringCall) gHost->duringCall(call.method);
      b->error = gHost->callError;
    });
    plugins::SetHostSelector(30, [](HostParamBlock* b) {
      const Handle text = static_cast<Handle>(b->handleOrPtr);
      gHost->statements.emplace_back(static_cast<const char*>(*text), size_t(GetHandleSize(text)));
    });
    ChartSelectors().runCommand = &ChartRunCommand;
  }
  void TearDown() override {
    ChartAreaTest::TearDown();
    gHost = nullptr;
    ResetChartAreasForTests();
    ResetChartCommandsForTests();
  }

 public:
  // A command through the entry point, as the host calls it.
  SInt32 Command(SInt32 command, std::vector<void*> arguments, SInt32 result = 77) {
    arguments.push_back(nullptr);
    ChartEntryPoint(command, arguments.data(), &cell_, &result);
    return result;
  }
  // Command 13 for the host's current process: the code and its text.
  std::pair<SInt32, std::string> LastError() {
    Str255 text;
    ToP("untouched", text);
    const SInt32 code = Command(13, {text});
    return {code, FromP(text)};
  }
  // A hidden area of the chain and its reference.
  SInt32 NewArea() {
    ChartAreaHandle area = nullptr;
    EXPECT_EQ(ChartNewHiddenArea(&area), noErr);
    return ChartAreaReference(area);
  }

 protected:
  HostState host_;
};

// Every number of the list has its routine's name and kind; the module
// routines are the fourteen the list names, and numbers outside it are
// none.
TEST_F(ChartCommandsTest, TheCommandListGivesEachNumberItsNameAndKind) {
  const std::set<SInt32> module = {6, 10, 11, 13, 14, 16, 78, 79, 80, 81, 82, 83, 84, 85};
  std::set<std::string> names;
  for (SInt32 n = 0; n <= 600; ++n) {
    SCOPED_TRACE(n);
    const bool listed = (n >= 2 && n <= 121) || n == 500;
    const ChartCommandKind kind = ChartCommandKindOf(n);
    if (!listed) {
      EXPECT_EQ(kind, ChartCommandKind::kNone);
      EXPECT_EQ(ChartCommandName(n), nullptr);
      continue;
    }
    EXPECT_EQ(kind, module.count(n) ? ChartCommandKind::kModule : ChartCommandKind::kArea);
    ASSERT_NE(ChartCommandName(n), nullptr);
    EXPECT_EQ(std::string(ChartCommandName(n)).rfind("ChartCmd", 0), 0u);
    EXPECT_TRUE(names.insert(ChartCommandName(n)).second) << ChartCommandName(n);
    const ChartCommandRoutines routines = ChartFindCommandRoutine(n);
    EXPECT_FALSE(routines.area != nullptr && routines.module != nullptr);
  }
  for (const auto& [n, name] :
       std::vector<std::pair<SInt32, std::string>>{{2, "ChartCmdOpenDocument"},
                                                   {13, "ChartCmdGetLastError"},
                                                   {14, "ChartCmdSetErrorMethod"},
                                                   {19, "ChartCmdDoMenuItem"},
                                                   {65, "ChartCmdGetObjectType"},
                                                   {85, "ChartCmdGetFontNumber"},
                                                   {121, "ChartCmdGetDocumentAccess"},
                                                   {500, "ChartCmdCreateChartDialog"}})
    EXPECT_EQ(ChartCommandName(n), name) << n;
  EXPECT_EQ(ChartFindCommandRoutine(13).module, &ChartCmdGetLastError);
  EXPECT_EQ(ChartFindCommandRoutine(14).module, &ChartCmdSetErrorMethod);
}

// An area command given a reference no open area has answers 1 before its
// routine is looked for, whatever the command: its arguments and result
// stay as they came.
TEST_F(ChartCommandsTest, AnAreaCommandForAClosedAreaAnswersOneAndTouchesNothing) {
  const SInt32 open = NewArea();
  const SInt32 closed = NewArea();
  // The host disposes the private window it registered (the fixture's
  // rule for the areas still open).
  const ChartAreaHandle closing = ChartAreaFromReference(closed);
  DisposeWindow((*closing)->privateWindow);
  (*closing)->privateWindow = nullptr;
  ChartCloseArea(closing);
  ASSERT_EQ(ChartAreaFromReference(closed), nullptr);
  for (SInt32 reference : {closed, SInt32(0), SInt32(123456), SInt32(-2)}) {
    for (SInt32 n = 2; n <= 500; ++n) {
      if (ChartCommandKindOf(n) != ChartCommandKind::kArea) continue;
      SCOPED_TRACE(testing::Message() << "reference " << reference << " command " << n);
      SInt32 area = reference;
      double real = 1.5;
      Str255 text;
      ToP("kept", text);
      EXPECT_EQ(Command(n, {&area, &real, text}), 77);
      EXPECT_EQ(area, reference);
      EXPECT_EQ(real, 1.5);
      EXPECT_EQ(FromP(text), "kept");
      EXPECT_EQ(gChartGlobals->lastError, 1);
      if (n % 50 == 0) {
        EXPECT_EQ(LastError(),
                  std::make_pair(SInt32(1), std::string("The chart area is not open.")));
      }
    }
  }
  // The open one, and the default area, are served (no routine yet: 0).
  for (SInt32 reference : {open, SInt32(-1)}) {
    SInt32 area = reference;
    EXPECT_EQ(Command(30, {&area}), 77);
    EXPECT_EQ(gChartGlobals->lastError, 0) << reference;
  }
}

// -1 names the default area, which the first command makes: a hidden
// command area of the chain; later commands find the same one.
TEST_F(ChartCommandsTest, TheDefaultAreaIsMadeByTheFirstCommand) {
  ASSERT_EQ(gChartGlobals->defaultArea, nullptr);
  SInt32 area = -1;
  Command(94, {&area});
  const ChartAreaHandle made = gChartGlobals->defaultArea;
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(ChartAreaIsOpen(made));
  EXPECT_EQ((*made)->mode, kChartAreaHidden);
  EXPECT_EQ((*made)->commandArea, 1);
  EXPECT_EQ(gChartGlobals->lastError, 0);
  // A module command makes it too; it stays the one.
  Str255 name = {0};
  Command(14, {name});
  EXPECT_EQ(gChartGlobals->defaultArea, made);
  EXPECT_EQ(ChartResolveAreaReference(-1), made);
}

// Numbers that are no command, and commands whose routine is not built
// yet, do nothing and leave the last error at 0.
TEST_F(ChartCommandsTest, ANumberWithoutARoutineDoesNothingAndClearsTheLastError) {
  // (Selector 1 is the area event: command 1 is no command of the list.)
  EXPECT_EQ(ChartDispatchCommand(nullptr, 1, nullptr, nullptr), 0);
  for (SInt32 n : {30, 65, 78, 122, 499, 501, 32767}) {
    SCOPED_TRACE(n);
    SInt32 fail = 987654;
    Command(30, {&fail});
    ASSERT_EQ(gChartGlobals->lastError, 1);
    SInt32 area = -1;
    EXPECT_EQ(Command(n, {&area}), 77);
    EXPECT_EQ(area, -1);
    EXPECT_EQ(gChartGlobals->lastError, 0);
    EXPECT_EQ(LastError().first, 0);
  }
}

// Each process reads its own last failure; a process whose last command
// succeeded has no entry and reads the module's last error, which may be
// another process's.
TEST_F(ChartCommandsTest, EachProcessReadsItsOwnLastError) {
  SInt32 closed = 424242;
  SInt32 fine = -1;
  auto As = [&](SInt32 process) { host_.process = process; };
  auto Entries = [&] { return SInt32(GetHandleSize(gChartGlobals->lastErrors) - 4) / 6; };

  As(5);
  Command(30, {&closed});  // process 5 fails
  As(6);
  Command(30, {&fine});  // process 6 succeeds: the module's last error is 0
  EXPECT_EQ(LastError().first, 0);
  As(5);
  EXPECT_EQ(LastError(), std::make_pair(SInt32(1), std::string("The chart area is not open.")));
  EXPECT_EQ(Entries(), 1);
  // Command 13 does not clear anything.
  EXPECT_EQ(LastError().first, 1);

  As(6);
  Command(30, {&closed});  // both failed now
  EXPECT_EQ(Entries(), 2);
  As(7);
  EXPECT_EQ(LastError().first, 1) << "no entry: the module's last error";
  As(5);
  Command(30, {&fine});  // process 5's entry goes, process 6's moves down
  EXPECT_EQ(Entries(), 1);
  SInt32 count = -1;
  std::memcpy(&count, *gChartGlobals->lastErrors, 4);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(LastError().first, 0);
  As(6);
  EXPECT_EQ(LastError().first, 1);
  // Without a process number from the host only the module's error counts.
  As(0);
  Command(30, {&closed});
  EXPECT_EQ(Entries(), 1);
  EXPECT_EQ(LastError().first, 1);
}

// The commands that build charts and documents need 18,000 bytes of stack:
// with less, 4, 26, 27 and 28 fail with -9996 (no text), 500 answers -9996
// as its result; other commands do not ask.
TEST_F(ChartCommandsTest, TheChartBuildingCommandsCheckTheStackFirst) {
  struct Case {
    SInt32 command;
    SInt32 freeStack;
    SInt16 error;
    SInt32 result;
  };
  const Case cases[] = {
      {4, 4000, -9996, 77},  {26, 4000, -9996, 77}, {27, 17999, -9996, 77},
      {28, 4000, -9996, 77}, {500, 4000, 0, -9996}, {30, 4000, 0, 77},
      {4, 18000, 0, 77},     {500, 100000, 0, 77},  {4, 100000, 0, 77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.command << " with " << c.freeStack);
    host_.freeStack = c.freeStack;
    SInt32 area = -1;
    EXPECT_EQ(Command(c.command, {&area}), c.result);
    EXPECT_EQ(gChartGlobals->lastError, c.error);
    host_.freeStack = 1 << 20;
    const auto [code, text] = LastError();
    EXPECT_EQ(code, c.error);
    EXPECT_EQ(text, "");
  }
  // A closed area is found out before the stack is asked about.
  host_.freeStack = 10;
  SInt32 closed = 99999;
  Command(4, {&closed});
  EXPECT_EQ(gChartGlobals->lastError, 1);
}

// A failing command calls the error method with the current area's
// reference, the code and the code's text; the name is kept to 31
// characters, a name no method has calls nothing, and what the method's
// call answers leaves the last error alone.
TEST_F(ChartCommandsTest, TheErrorMethodHearsOfEveryFailure) {
  const std::string longName = "ChartErrorsAreReportedToThisMethodHere";  // 38 characters
  host_.methodName = longName.substr(0, 31);
  Str255 name;
  ToP(longName, name);
  Command(14, {name});
  EXPECT_EQ(FromP(gChartGlobals->errorMethod), longName.substr(0, 31));
  ASSERT_TRUE(host_.methodsAsked.empty()) << "setting the method calls nothing";

  SInt32 closed = 31337;
  Command(30, {&closed});
  ASSERT_EQ(host_.calls.size(), 1u);
  EXPECT_EQ(host_.methodsAsked, std::vector<std::string>{longName.substr(0, 31)});
  EXPECT_EQ(host_.calls[0].method, 7);
  EXPECT_EQ(host_.calls[0].count, 3);
  EXPECT_EQ(host_.calls[0].area, 0) << "no area was made current";
  EXPECT_EQ(host_.calls[0].code, 1);
  EXPECT_EQ(host_.calls[0].text, "The chart area is not open.");
  EXPECT_EQ(host_.calls[0].textType, 24);

  // A stack failure on the default area: that area's reference, no text.
  host_.freeStack = 100;
  SInt32 area = -1;
  Command(26, {&area});
  host_.freeStack = 1 << 20;
  ASSERT_EQ(host_.calls.size(), 2u);
  EXPECT_EQ(host_.calls[1].area, ChartAreaReference(gChartGlobals->defaultArea));
  EXPECT_EQ(host_.calls[1].code, -9996);
  EXPECT_EQ(host_.calls[1].text, "");

  // A method call that fails changes nothing of the last error.
  host_.callError = -9941;
  Command(30, {&closed});
  EXPECT_EQ(host_.calls.size(), 3u);
  EXPECT_EQ(LastError().first, 1);
  // Success calls nothing.
  Command(30, {&area});
  EXPECT_EQ(host_.calls.size(), 3u);

  // A name no method has: asked for, never called.
  host_.methodName = "Other";
  Command(30, {&closed});
  EXPECT_EQ(host_.calls.size(), 3u);
  EXPECT_EQ(host_.methodsAsked.size(), 4u);
  // An empty name switches the method off: the host is not even asked.
  Str255 none = {0};
  Command(14, {none});
  Command(30, {&closed});
  EXPECT_EQ(host_.methodsAsked.size(), 4u);
}

// A host older than 1104 runs the error method as a statement text, made
// only from a plain method name.
TEST_F(ChartCommandsTest, AnOlderHostGetsTheErrorMethodAsAStatement) {
  gChartGlobals->hostVersion = 1000;
  Str255 name;
  ToP("OnChartError", name);
  Command(14, {name});
  SInt32 closed = 5;
  Command(30, {&closed});
  EXPECT_TRUE(host_.calls.empty());
  EXPECT_EQ(host_.statements,
            std::vector<std::string>{"OnChartError(0;1;\"The chart area is not open.\")"});
  // A name that is more than a name never reaches the statement.
  ToP("Quit;OnChartError", name);
  Command(14, {name});
  Command(30, {&closed});
  EXPECT_EQ(host_.statements.size(), 1u);
}

// A command run by the area event method while the area's event is being
// handled works on its own area (its error method hears that area), and
// when it returns the event's area is current again.
TEST_F(ChartCommandsTest, ACommandFromTheAreaEventMethodGivesTheEventItsAreaBack) {
  const SInt32 other = NewArea();
  SInt32 defaults = -1;
  Command(94, {&defaults});
  ASSERT_NE(gChartGlobals->defaultArea, nullptr);
  // New areas take the default area's mask: the init event calls the method.
  (*gChartGlobals->defaultArea)->eventMask = 1;
  ToP("OnAreaEvent", gChartGlobals->eventMethod);
  host_.methodName = "OnChartError";
  Str255 name;
  ToP("OnChartError", name);
  Command(14, {name});

  SInt32 errorArea = 0;
  SInt32 currentAfter = -1;
  SInt16 depthInside = 0;
  host_.duringCall = [&](SInt32 method) {
    if (method == 7) {
      errorArea = ChartAreaReference(gChartGlobals->currentArea);
      return;
    }
    // The event method: a command on the other area that fails its stack
    // check, so its error method runs inside it.
    depthInside = gChartGlobals->depth;
    host_.freeStack = 100;
    SInt32 area = other;
    Command(26, {&area});
    host_.freeStack = 1 << 20;
    currentAfter = ChartAreaReference(gChartGlobals->currentArea);
  };
  const SInt32 form = Open(Rect{10, 10, 170, 230});
  ASSERT_NE(form, 0);
  ASSERT_EQ(host_.calls.size(), 2u);
  EXPECT_EQ(host_.calls[0].method, 8);
  EXPECT_EQ(host_.calls[0].area, form);
  EXPECT_EQ(depthInside, 1);
  EXPECT_EQ(errorArea, other) << "the nested command's own area";
  EXPECT_EQ(currentAfter, form) << "the event's area is current again";
  EXPECT_EQ(gChartGlobals->currentArea, ChartAreaFromReference(form));
  EXPECT_EQ(gChartGlobals->depth, 0);
  EXPECT_EQ(LastError().first, -9996);
}

// What an area routine saw while it ran.
struct Seen {
  int calls = 0;
  ChartAreaHandle area = nullptr;
  ChartAreaHandle current = nullptr;
  GrafPtr port = nullptr;
  UInt8 inCommand = 0, collectInvals = 0, undoKind = 0;
  SInt32 argument = 0;
  bool closeOwnArea = false;
};
Seen* gSeen = nullptr;

SInt16 RecordingRoutine(ChartAreaHandle area, SInt32* result, void** arguments) {
  Seen& seen = *gSeen;
  ++seen.calls;
  seen.area = area;
  seen.current = gChartGlobals->currentArea;
  GetPort(&seen.port);
  seen.inCommand = (*area)->inCommand;
  seen.collectInvals = (*area)->collectInvals;
  seen.undoKind = (*area)->undo.kind;
  seen.argument = ChartArgLong(arguments, 1);
  *result = 1234;
  if (seen.closeOwnArea) {
    DisposeWindow((*area)->privateWindow);
    (*area)->privateWindow = nullptr;
    ChartCloseArea(area);
  }
  return 45;
}

// An area routine runs on its resolved area, made current, with the area's
// port (a private one for an area another process drew), the clip put back
// afterwards, invalidations collected and the undo record gone (but for
// command 19); its answer is the last error and its result comes back.
TEST_F(ChartCommandsTest, AnAreaRoutineRunsOnItsAreaWithItsPortAndNoUndo) {
  Seen seen;
  gSeen = &seen;
  for (SInt32 n : {19, 20, 58}) ChartSetCommandRoutineForTests(n, {&RecordingRoutine, nullptr});
  const SInt32 form = Open(Rect{10, 10, 170, 230});
  ASSERT_NE(form, 0);
  const ChartAreaHandle area = ChartAreaFromReference(form);
  GrafPtr callers = nullptr;
  GetPort(&callers);

  struct Case {
    SInt32 command;
    UInt16 ownerProcess;  // the host's form number is 1
    bool privatePort;
    bool undoKept;
  };
  for (const Case& c :
       {Case{19, 1, false, true}, Case{20, 1, false, false}, Case{58, 2, true, false}}) {
    SCOPED_TRACE(c.command);
    (*area)->ownerProcess = c.ownerProcess;
    BeginUndo(*area, 4);
    ASSERT_NE((*area)->undo.kind, 0);
    seen = Seen{};
    SInt32 reference = form;
    SInt32 argument = 99;
    EXPECT_EQ(Command(c.command, {&reference, &argument}), 1234);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.area, area);
    EXPECT_EQ(seen.current, area);
    EXPECT_EQ(seen.argument, 99);
    EXPECT_EQ(seen.inCommand, 1);
    EXPECT_EQ(seen.collectInvals, 1);
    EXPECT_EQ(seen.undoKind != 0, c.undoKept);
    if (c.privatePort) {
      ASSERT_NE((*area)->privateWindow, nullptr);
      EXPECT_EQ(seen.port, GrafPtr(GetWindowPort((*area)->privateWindow)));
      EXPECT_EQ((*area)->closeWindowOnUpdate, 1) << "the next update gives it up";
    } else {
      EXPECT_EQ((*area)->privateWindow, nullptr);
      EXPECT_EQ(seen.port, GrafPtr(GetWindowPort(window_)));
    }
    EXPECT_EQ((*area)->inCommand, 0);
    EXPECT_EQ((*area)->collectInvals, 0);
    GrafPtr after = nullptr;
    GetPort(&after);
    EXPECT_EQ(after, callers);
    EXPECT_EQ(LastError().first, 45);
  }

  // The default area draws into its own private window.
  seen = Seen{};
  SInt32 defaults = -1;
  Command(20, {&defaults, &defaults});
  EXPECT_EQ(seen.area, gChartGlobals->defaultArea);
  EXPECT_EQ(seen.port, GrafPtr(GetWindowPort((*gChartGlobals->defaultArea)->privateWindow)));

  // A routine that closes its own area: nothing of the area is touched
  // after it, and no area is current.
  seen = Seen{};
  seen.closeOwnArea = true;
  SInt32 reference = form;
  Command(20, {&reference, &reference});
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(ChartAreaFromReference(form), nullptr);
  EXPECT_EQ(gChartGlobals->currentArea, nullptr);
  ResetChartCommandsForTests();
  gSeen = nullptr;
}

// Object references: positive numbers, the selection, every object, and
// the invalid ones; the kind a command needs.
TEST_F(ChartCommandsTest, ObjectReferencesResolveOrAnswerTheirCodes) {
  SInt32 area = -1;
  Command(94, {&area});
  ChartArea* a = *gChartGlobals->defaultArea;
  Handle none = nullptr;
  EXPECT_EQ(ChartResolveObject(a, 0, -1, &none), kChartErrNoObjects);
  bool temporary = true;
  EXPECT_EQ(ChartResolveObjectList(a, false, -1, &none, &temporary), kChartErrNoObjects);

  Handle line = nullptr, rect = nullptr, inner = nullptr, group = nullptr, members = nullptr;
  ASSERT_EQ(NewChartObject(a, kChartLineObject, &line), noErr);
  ASSERT_EQ(NewChartObject(a, kChartRectObject, &rect), noErr);
  ASSERT_EQ(NewChartObject(a, kChartRectObject, &inner), noErr);
  SetObjectId(a, 3, line);
  SetObjectId(a, 8, rect);
  SetObjectId(a, 20, inner);
  ASSERT_EQ(NewObjectArray(a, 0, &members), noErr);
  ASSERT_EQ(AppendObjectToArray(a, inner, members), noErr);
  ASSERT_EQ(NewGroupObject(a, members, &group), noErr);
  SetObjectId(a, 30, group);
  for (Handle h : {line, rect}) ASSERT_EQ(AppendObjectToArray(a, h, a->objects), noErr);
  // The selection: its first object, and its list.
  Handle first = nullptr;
  EXPECT_EQ(ChartResolveObject(a, 0, 0, &first), kChartErrNothingSelected);
  SelectAll(a);
  EXPECT_EQ(ChartResolveObject(a, 0, 0, &first), noErr);
  EXPECT_EQ(first, line);
  Handle selected = nullptr;
  ASSERT_EQ(ChartResolveObjectList(a, false, 0, &selected, &temporary), noErr);
  EXPECT_FALSE(temporary);
  EXPECT_EQ(ObjectArrayCount(selected), 2);
  DeselectAll(a);
  ASSERT_EQ(AppendObjectToArray(a, group, a->objects), noErr);

  struct Case {
    SInt32 reference;
    UInt8 kind;
    SInt16 error;
    Handle object;
  };
  const Case cases[] = {
      {3, 0, 0, line},
      {8, kChartRectObject, 0, rect},
      {8, kChartLineObject, kChartErrWrongObjectKind, nullptr},
      {20, 0, kChartErrNoSuchObject, nullptr},  // inside a group: not top level
      {99, 0, kChartErrNoSuchObject, nullptr},
      {0, 0, kChartErrNothingSelected, nullptr},  // deselected again
      {-1, 0, 0, line},
      {-2, 0, kChartErrBadObjectRef, nullptr},
      {-3, 0, kChartErrBadObjectRef, nullptr},
      {-32000, 0, kChartErrBadObjectRef, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.reference << " kind " << int(c.kind));
    Handle found = reinterpret_cast<Handle>(1);
    EXPECT_EQ(ChartResolveObject(a, c.kind, c.reference, &found), c.error);
    EXPECT_EQ(found, c.object);
  }

  // Lists: a positive number gives a temporary one-object list; groups
  // are searched only when asked.
  Handle list = nullptr;
  ASSERT_EQ(ChartResolveObjectList(a, true, 20, &list, &temporary), noErr);
  EXPECT_TRUE(temporary);
  EXPECT_EQ(ObjectArrayCount(list), 1);
  EXPECT_EQ(ObjectArrayAt(list, 0), inner);
  ChartDisposeHandle(&list);  // the block only: the object is the group's
  EXPECT_EQ(ChartResolveObjectList(a, false, 20, &list, &temporary), kChartErrNoSuchObject);
  EXPECT_EQ(ChartResolveObjectList(a, false, 0, &list, &temporary), kChartErrNothingSelected);
  EXPECT_EQ(ChartResolveObjectList(a, false, -2, &list, &temporary), kChartErrBadObjectRef);
  ASSERT_EQ(ChartResolveObjectList(a, false, -1, &list, &temporary), noErr);
  EXPECT_FALSE(temporary);
  EXPECT_EQ(list, a->objects);
}

// The argument storage as the host lays it out, and the undefined
// rectangle.
TEST_F(ChartCommandsTest, ArgumentsAreReadAndWrittenInTheirStorage) {
  SInt32 area = -1;
  SInt16 small = -4;
  double reals[4] = {1, 2, 3, 4};
  Str255 text;
  ToP("in", text);
  void* arguments[] = {&area, &small, &reals[0], text, &reals[1], &reals[2], &reals[3]};
  EXPECT_EQ(ChartArgLong(arguments, 0), -1);
  EXPECT_EQ(ChartArgInt(arguments, 1), -4);
  EXPECT_EQ(ChartArgReal(arguments, 2), 1.0);
  EXPECT_EQ(FromP(ChartArgString(arguments, 3)), "in");
  ChartSetArgInt(arguments, 1, SInt16(kChartUndefined));
  EXPECT_EQ(UInt16(small), 0x8300);
  ChartSetArgString(arguments, 3, reinterpret_cast<ConstStr255Param>("\x03out"));
  EXPECT_EQ(FromP(text), "out");
  // Points from the grid origin, upwards positive; nil is undefined.
  small = 7;
  void* rect[] = {&small, &reals[0], &reals[1], &reals[2], &reals[3]};
  Command(94, {&area});
  ChartArea* a = *gChartGlobals->defaultArea;
  const SInt32 x = ChartGridOriginX(a);
  const SInt32 y = ChartGridOriginY(a);
  const ChartDocRect box{y - 3 * 1024, x + 2 * 1024, y - 3 * 1024 - 512, x + 10 * 1024};
  ChartStoreRectAsReals(a, &box, 1, rect);
  EXPECT_EQ(reals[0], 2.0);
  EXPECT_EQ(reals[1], 3.0);
  EXPECT_EQ(reals[2], 10.0);
  EXPECT_EQ(reals[3], 3.5);
  EXPECT_EQ(small, 7) << "nothing before the first index";
  ChartStoreRectAsReals(a, nullptr, 1, rect);
  for (double r : reals) EXPECT_EQ(r, -32000.0);
}

}  // namespace
}  // namespace chart_commands_test
