// The debugger window in the running server: a breakpoint in a served
// method stops the process, which asks the Responder one "Debugger"
// question with what the window shows; the daemon's policy runs the process
// on, so the method ends as if nobody had stopped it.
#include <gtest/gtest.h>

#include <string>

#include "app/DebuggerStructureForTests.h"
#include "app/MethodsServerForTests.h"
#include "engine/structure/PseudoResources.h"

namespace {

using apptest::CliOutcome;

size_t CountOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class DebugWindowServerTest : public apptest::MethodsServerFixture {};

TEST_F(DebugWindowServerTest, AStopIsOneDebuggerQuestionInTheLogAndTheMethodRunsOn) {
  std::string out;
  ASSERT_TRUE(apptest::GenerateFromMethodTexts(
      "q7debugwindow.", {{"Stopped", "<>vBefore:=1\n<>vAfter:=2\n<>vLast:=3\n"}}, &dir_, &out));

  // The Designer's break list: one breakpoint on Stopped's second line.
  const SInt16 ref = apptest::OpenGeneratedStructure(out);
  ASSERT_GT(ref, 0);
  const SInt16 stopped = apptest::StructureMethodCodeId("Stopped");
  ASSERT_NE(stopped, 0);
  apptest::AddStructureBytes(apptest::OneBreakpointList(stopped, 2), 'brkp', 1);
  ASSERT_EQ(PseudoResError(), noErr);
  apptest::CloseGeneratedStructure(ref, out);

  ServeFolder("", out);
  const CliOutcome run = Cli({"run", "Stopped"});
  EXPECT_EQ(run.exit, 0) << run.err << Log();
  EXPECT_NE(run.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << run.out << Log();
  // The lines after the stop ran.
  EXPECT_EQ(Value("<>vAfter").substr(0, 2), "2\n") << Log();
  EXPECT_EQ(Value("<>vLast").substr(0, 2), "3\n") << Log();

  EXPECT_TRUE(harness_->server().WaitFor("(Debugger): ")) << Log();
  const std::string log = Log();
  EXPECT_EQ(CountOf(log, "(Debugger): "), 1u) << log;
  const size_t at = log.find("(Debugger): ");
  ASSERT_NE(at, std::string::npos) << log;
  const std::string question = log.substr(at, log.find('\n', at) - at);
  // The title, the method, the reason, the line stopped at, the chain.
  for (const char* text : {"Debugger", "Stopped", "Breakpoint", "vAfter"})
    EXPECT_NE(question.find(text), std::string::npos) << text << " in " << question;
  EXPECT_EQ(question.find("vLast"), std::string::npos) << question;
}

}  // namespace
