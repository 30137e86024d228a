// Breakpoints and catches in the running server: a structure generated from
// method texts, given a break list and a catch list for the Designer (user
// 1, as whom the opening runs), served by the real q7server; the method run
// with the real q7cli; what the conditions and the catch left read back with
// getvar. And the debugger window of a stopped process: in the daemon each
// stop is one question in the server's log, with what the window shows.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/DebuggerStructureForTests.h"
#include "app/MethodsServerForTests.h"
#include "app/SampleWithMethodsForTests.h"
#include "engine/structure/PseudoResources.h"
#include "language/core/LineBuilderForTests.h"
#include "language/core/MethodLookup.h"
#include "language/core/ValueOperators.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"

namespace {

using apptest::AddStructureBytes;
using apptest::CliOutcome;
using apptest::PutListCode;
using apptest::PutListLong;
using apptest::PutListWord;
using apptest::StructureMethodCodeId;
using language::test::LineBuilder;

constexpr SInt16 kTrueCommandNumber = 214;

class DebuggerServerTest : public apptest::MethodsServerFixture {
 protected:
  // q7cli as the Clerk (user 3), who may not design.
  CliOutcome CliAsClerk(std::vector<std::string> rest) { return CliAs("Clerk", std::move(rest)); }
  // The debugger window's questions in the server's log so far, one line
  // each.
  std::vector<std::string> DebuggerQuestions() {
    std::vector<std::string> lines;
    const std::string& log = Log();
    for (size_t at = log.find(kQuestion); at != std::string::npos;
         at = log.find(kQuestion, at + 1)) {
      const size_t end = log.find('\n', at);
      lines.push_back(log.substr(at, end == std::string::npos ? std::string::npos : end - at));
    }
    return lines;
  }
  // Reads the server's log until it holds `count` questions of the
  // debugger window (the log reaches the test after the run's answer);
  // false when they did not come.
  bool WaitForQuestions(size_t count) {
    size_t from = 0;
    for (size_t n = 0; n < count; ++n) {
      const size_t at = harness_->server().WaitForFrom(from, kQuestion);
      if (at == std::string::npos || harness_->server().WaitForFrom(at, "\n") == std::string::npos)
        return false;
      from = at + 1;
    }
    return true;
  }
  static constexpr const char* kQuestion = "dialog (Debugger): ";
};

TEST_F(DebuggerServerTest, BreakpointConditionsAndCatchesRunInTheServedMethod) {
  // Loop: five rounds of two lines; Hit and Hit2 count their calls and
  // answer False.
  std::map<std::string, std::string> texts = {
      {"Loop", "For($i;1;5)\n<>vA:=$i\n<>vB:=$i\nEnd for\n"}};
  for (const char* counter : {"Hit:vHits", "Hit2:vCatch"}) {
    const std::string name(counter, std::strchr(counter, ':'));
    const std::string variable = "<>" + std::string(std::strchr(counter, ':') + 1);
    texts[name] = "If (UNDEFINED(" + variable + "))\n" + variable + ":=0\nEnd if\n" + variable +
                  ":=" + variable + "+1\n$0:=False\n";
  }
  std::string out;
  ASSERT_TRUE(apptest::GenerateFromMethodTexts("q7debugger.", texts, &dir_, &out));

  // The Designer's lists: a breakpoint on Loop's second line with the
  // condition Hit, a disabled one with the same condition on its third, and
  // the expression catch Hit2 = True.
  const SInt16 ref = apptest::OpenGeneratedStructure(out);
  ASSERT_GT(ref, 0);
  const SInt16 loop = StructureMethodCodeId("Loop");
  ASSERT_NE(loop, 0);
  std::vector<UInt8> breaks = {0x01, 0x00, 0x00, 0x05};
  PutListLong(&breaks, -2);
  PutListLong(&breaks, 2);
  for (SInt16 line : {SInt16(2), SInt16(3)}) {
    PutListWord(&breaks, -1);                 // reserved
    PutListWord(&breaks, line == 3 ? 1 : 0);  // disabled
    PutListWord(&breaks, 0);                  // skip count
    PutListCode(&breaks, LineBuilder().Method("Hit").Take());
    PutListWord(&breaks, line);
    PutListWord(&breaks, 1);                                                // a line breakpoint
    for (SInt16 w : {SInt16(1), loop, SInt16(1)}) PutListWord(&breaks, w);  // project method Loop
  }
  std::vector<UInt8> catches = {0x01, 0x00, 0x00, 0x05};
  PutListLong(&catches, -3);
  PutListLong(&catches, 1);
  PutListLong(&catches, 'Expr');
  for (SInt16 w : {SInt16(-1), SInt16(0), SInt16(0)}) PutListWord(&catches, w);
  PutListLong(&catches, 0);  // no condition
  PutListCode(&catches,
              LineBuilder().Method("Hit2").Op(kOpEqual).Command(kTrueCommandNumber).Take());
  AddStructureBytes(breaks, 'brkp', 1);
  AddStructureBytes(catches, 'atbl', 1);
  ASSERT_EQ(PseudoResError(), noErr);
  apptest::CloseGeneratedStructure(ref, out);

  ServeFolder("", out);
  const CliOutcome run = Cli({"run", "Loop"});
  EXPECT_EQ(run.exit, 0) << run.err << Log();
  EXPECT_NE(run.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << run.out << Log();
  // The condition ran on its line in each round; the disabled breakpoint's
  // never.
  EXPECT_EQ(Value("<>vHits").substr(0, 2), "5\n") << Log();
  // The catch was tried before each line of Loop the interpreter walked
  // (the For line, End for's first test, then the two body lines and End
  // for in each of the five rounds: 17), never before the lines of Hit and
  // Hit2, which ran for the debugger.
  EXPECT_EQ(Value("<>vCatch"), "17\n") << Log();
  EXPECT_EQ(Value("<>vB").substr(0, 2), "5\n");
}

// The watch list the Designer's debugger window opens with, in its saved
// form: the stream header, then per row a byte 1, the item (its type, its
// payload) and the row's flags, then a byte 0. Row 1 the expression
// vCount*2 (type 10: no context table, the code), row 2 the process
// variable vCount (type 3: no element indexes, the name).
std::vector<UInt8> DesignerWatchList() {
  std::vector<UInt8> list = {0x01, 0x00, 0x00, 0x05};
  list.push_back(1);
  PutListLong(&list, 10);
  PutListWord(&list, 0);
  PutListCode(&list, LineBuilder().Var("vCount").Op(kOpMultiply).Real(2).Take());
  PutListLong(&list, 0);
  list.push_back(1);
  PutListLong(&list, 3);
  PutListLong(&list, -1);
  PutListLong(&list, -1);
  PutListWord(&list, 6);
  for (char c : std::string("vCount")) list.push_back(UInt8(c));
  PutListLong(&list, 0);
  list.push_back(0);
  return list;
}

bool Holds(const std::string& line, const std::string& part) {
  return line.find(part) != std::string::npos;
}

TEST_F(DebuggerServerTest, EveryStopAsksOneQuestionWithWhatTheWindowShows) {
  std::string out;
  ASSERT_TRUE(
      apptest::GenerateFromMethodTexts("q7debugwindow.",
                                       {{"Outer", "vCount:=21\nInner(\"a\";2)\n<>vBack:=1\n"},
                                        {"Inner", "vFirst:=$1\nvSecond:=$2\n"},
                                        {"Tracing", "TRACE\nvAfter:=7\n"}},
                                       &dir_, &out));

  SInt16 ref = apptest::OpenGeneratedStructure(out);
  ASSERT_GT(ref, 0);
  const SInt16 inner = StructureMethodCodeId("Inner");
  ASSERT_NE(inner, 0);
  const std::vector<UInt8> breaks = apptest::OneBreakpointList(inner, 2);
  AddStructureBytes(breaks, 'brkp', 1);
  AddStructureBytes(DesignerWatchList(), 'dbws', -1);
  ASSERT_EQ(PseudoResError(), noErr);
  apptest::CloseGeneratedStructure(ref, out);

  ServeFolder("", out);
  // The Designer stops on Inner's second line; nobody answers, so the
  // window's default (run) lets the method end.
  const CliOutcome outer = Cli({"run", "Outer"});
  EXPECT_EQ(outer.exit, 0) << outer.err << Log();
  EXPECT_NE(outer.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << outer.out << Log();
  EXPECT_EQ(Value("<>vBack"), "1\n") << Log();
  EXPECT_TRUE(WaitForQuestions(1)) << Log();
  std::vector<std::string> asked = DebuggerQuestions();
  ASSERT_EQ(asked.size(), 1u) << Log();
  // The method, its line and why it stopped; the chain innermost first;
  // watch list A's rows with their values.
  for (const char* part : {"Inner", "vSecond:=$2", "Breakpoint", "vCount*2 = 42", "vCount = 21"})
    EXPECT_TRUE(Holds(asked[0], part)) << part << " in " << asked[0];
  EXPECT_TRUE(Holds(asked[0], " / Inner / Outer / ")) << asked[0];
  EXPECT_TRUE(Holds(asked[0], "-> item 8")) << asked[0];

  // TRACE stops on the line after it.
  const CliOutcome tracing = Cli({"run", "Tracing"});
  EXPECT_EQ(tracing.exit, 0) << tracing.err << Log();
  EXPECT_NE(tracing.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << tracing.out;
  EXPECT_TRUE(WaitForQuestions(2)) << Log();
  asked = DebuggerQuestions();
  ASSERT_EQ(asked.size(), 2u) << Log();
  for (const char* part : {"Tracing", "TRACE command", "vAfter:=7"})
    EXPECT_TRUE(Holds(asked[1], part)) << part << " in " << asked[1];

  // The Clerk may not design: the same runs never stop.
  for (const char* method : {"Outer", "Tracing"}) {
    const CliOutcome clerk = CliAsClerk({"run", method});
    EXPECT_EQ(clerk.exit, 0) << method << ": " << clerk.err << Log();
    EXPECT_NE(clerk.out.find("\nended: yes\nerror: 0\n"), std::string::npos)
        << method << ": " << clerk.out;
  }

  // The server's quit reads its log to the end: the Clerk's runs added no
  // question. The Designer's break list went back into the structure when
  // the process ended, and stays there after the quit.
  ASSERT_TRUE(harness_->StopWithInterrupt()) << Log();
  EXPECT_EQ(DebuggerQuestions().size(), 2u) << Log();
  const std::string served = harness_->structure();
  ref = OpenPseudoResFile(platform::ColonPathFromPosix(served), true);
  ASSERT_GT(ref, 0);
  Handle kept = GetPseudoResource('brkp', 1, true);
  ASSERT_NE(kept, nullptr);
  const std::vector<UInt8> keptBytes(reinterpret_cast<UInt8*>(*kept),
                                     reinterpret_cast<UInt8*>(*kept) + GetHandleSize(kept));
  // One breakpoint, on Inner's second line.
  ASSERT_GE(keptBytes.size(), 16u);
  EXPECT_EQ(std::vector<UInt8>(keptBytes.begin() + 8, keptBytes.begin() + 12),
            (std::vector<UInt8>{0, 0, 0, 1}));
  EXPECT_EQ(std::vector<UInt8>(keptBytes.end() - 10, keptBytes.end()),
            std::vector<UInt8>(breaks.end() - 10, breaks.end()));
  ClosePseudoResFile(ref, false);
  harness_.reset();
}

}  // namespace
