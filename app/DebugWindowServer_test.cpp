// The debugger window in the running server: a breakpoint in a served
// method stops the process, which asks the Responder one "Debugger"
// question with what the window shows; the daemon's policy runs the process
// on, so the method ends as if nobody had stopped it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/MethodsServerForTests.h"
#include "app/SampleWithMethodsForTests.h"
#include "engine/structure/PseudoResources.h"
#include "language/core/MethodLookup.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"

namespace {

using apptest::CliOutcome;

void PutDebugWindowWord(std::vector<UInt8>* out, SInt16 w) {
  out->push_back(UInt8(UInt16(w) >> 8));
  out->push_back(UInt8(w));
}
void PutDebugWindowLong(std::vector<UInt8>* out, SInt32 l) {
  PutDebugWindowWord(out, SInt16(UInt32(l) >> 16));
  PutDebugWindowWord(out, SInt16(l));
}

SInt16 DebugWindowMethodCodeId(const std::string& name) {
  Handle list = GetPseudoResource('TPQ7', 0, true);
  if (!list) return 0;
  const Size count = GetHandleSize(list) / language::kMethodEntrySize;
  for (Size i = 0; i < count; ++i) {
    const UInt8* entry = reinterpret_cast<UInt8*>(*list) + i * language::kMethodEntrySize;
    if (std::string(reinterpret_cast<const char*>(entry) + 1, entry[0]) == name)
      return SInt16(platform::ReadBE16(entry + language::kMethodEntryCodeId));
  }
  return 0;
}

size_t CountOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class DebugWindowServerTest : public apptest::MethodsServerFixture {};

TEST_F(DebugWindowServerTest, AStopIsOneDebuggerQuestionInTheLogAndTheMethodRunsOn) {
  dir_ = platform::test::MakeTempFolder("q7debugwindow.");
  ASSERT_FALSE(dir_.empty());
  const std::string methods = dir_ + "/texts";
  std::filesystem::create_directories(methods);
  std::ofstream(methods + "/Stopped.txt") << "<>vBefore:=1\n<>vAfter:=2\n<>vLast:=3\n";
  const std::string out = dir_ + "/db";
  std::filesystem::create_directories(out);
  ASSERT_TRUE(apptest::GenerateFromMethodsFolder(methods, out));

  // The Designer's break list: one breakpoint on Stopped's second line.
  InitPseudoResources();
  const std::string colonPath = platform::ColonPathFromPosix(out) + ":Sample.Q7B";
  const SInt16 ref = OpenPseudoResFile(colonPath, false);
  ASSERT_GT(ref, 0);
  const SInt16 stopped = DebugWindowMethodCodeId("Stopped");
  ASSERT_NE(stopped, 0);
  std::vector<UInt8> breaks = {0x01, 0x00, 0x00, 0x05};
  PutDebugWindowLong(&breaks, -2);
  PutDebugWindowLong(&breaks, 1);
  PutDebugWindowWord(&breaks, -1);  // reserved
  PutDebugWindowWord(&breaks, 0);   // enabled
  PutDebugWindowWord(&breaks, 0);   // skip count
  PutDebugWindowLong(&breaks, 0);   // no condition
  PutDebugWindowWord(&breaks, 2);   // line
  PutDebugWindowWord(&breaks, 1);   // a line breakpoint
  for (SInt16 w : {SInt16(1), stopped, SInt16(1)}) PutDebugWindowWord(&breaks, w);
  Handle h = NewHandle(Size(breaks.size()));
  std::memcpy(*h, breaks.data(), breaks.size());
  AddPseudoResource(h, 'brkp', 1);
  ASSERT_EQ(PseudoResError(), noErr);
  ClosePseudoResFile(ref, true);
  chmod((out + "/Sample.Q7B").c_str(), 0666);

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
