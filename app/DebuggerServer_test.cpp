// Breakpoints and catches in the running server: a structure generated from
// method texts, given a break list and a catch list for the Designer (user
// 1, as whom the opening runs), served by the real q7server; the method run
// with the real q7cli; what the conditions and the catch left read back with
// getvar.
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
#include "language/core/LineBuilderForTests.h"
#include "language/core/MethodLookup.h"
#include "language/core/ValueOperators.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"

namespace {

using apptest::CliOutcome;
using language::test::LineBuilder;

constexpr SInt16 kTrueCommandNumber = 214;

void PutWord(std::vector<UInt8>* out, SInt16 w) {
  out->push_back(UInt8(UInt16(w) >> 8));
  out->push_back(UInt8(w));
}
void PutLong(std::vector<UInt8>* out, SInt32 l) {
  PutWord(out, SInt16(UInt32(l) >> 16));
  PutWord(out, SInt16(l));
}
void PutCode(std::vector<UInt8>* out, Handle code) {
  const SInt32 size = SInt32(GetHandleSize(code));
  PutLong(out, size);
  out->insert(out->end(), reinterpret_cast<UInt8*>(*code), reinterpret_cast<UInt8*>(*code) + size);
  DisposeHandle(code);
}
void AddBytes(const std::vector<UInt8>& bytes, ResType type, SInt16 id) {
  Handle h = NewHandle(Size(bytes.size()));
  std::memcpy(*h, bytes.data(), bytes.size());
  AddPseudoResource(h, type, id);
}

// The code id of the project method `name` in the structure's 'TPQ7' 0.
SInt16 MethodCodeId(const std::string& name) {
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

class DebuggerServerTest : public apptest::MethodsServerFixture {};

TEST_F(DebuggerServerTest, BreakpointConditionsAndCatchesRunInTheServedMethod) {
  dir_ = platform::test::MakeTempFolder("q7debugger.");
  ASSERT_FALSE(dir_.empty());
  const std::string methods = dir_ + "/texts";
  std::filesystem::create_directories(methods);
  // Loop: five rounds of two lines; Hit and Hit2 count their calls and
  // answer False.
  std::ofstream(methods + "/Loop.txt") << "For($i;1;5)\n<>vA:=$i\n<>vB:=$i\nEnd for\n";
  for (const char* counter : {"Hit:vHits", "Hit2:vCatch"}) {
    const std::string name(counter, std::strchr(counter, ':'));
    const std::string variable = "<>" + std::string(std::strchr(counter, ':') + 1);
    std::ofstream(methods + "/" + name + ".txt")
        << "If (UNDEFINED(" << variable << "))\n"
        << variable << ":=0\nEnd if\n"
        << variable << ":=" << variable << "+1\n$0:=False\n";
  }
  const std::string out = dir_ + "/db";
  std::filesystem::create_directories(out);
  ASSERT_TRUE(apptest::GenerateFromMethodsFolder(methods, out));

  // The Designer's lists: a breakpoint on Loop's second line with the
  // condition Hit, a disabled one with the same condition on its third, and
  // the expression catch Hit2 = True.
  InitPseudoResources();
  const std::string colonPath = platform::ColonPathFromPosix(out) + ":Sample.Q7B";
  const SInt16 ref = OpenPseudoResFile(colonPath, false);
  ASSERT_GT(ref, 0);
  const SInt16 loop = MethodCodeId("Loop");
  ASSERT_NE(loop, 0);
  std::vector<UInt8> breaks = {0x01, 0x00, 0x00, 0x05};
  PutLong(&breaks, -2);
  PutLong(&breaks, 2);
  for (SInt16 line : {SInt16(2), SInt16(3)}) {
    PutWord(&breaks, -1);                 // reserved
    PutWord(&breaks, line == 3 ? 1 : 0);  // disabled
    PutWord(&breaks, 0);                  // skip count
    PutCode(&breaks, LineBuilder().Method("Hit").Take());
    PutWord(&breaks, line);
    PutWord(&breaks, 1);                                                // a line breakpoint
    for (SInt16 w : {SInt16(1), loop, SInt16(1)}) PutWord(&breaks, w);  // project method Loop
  }
  std::vector<UInt8> catches = {0x01, 0x00, 0x00, 0x05};
  PutLong(&catches, -3);
  PutLong(&catches, 1);
  PutLong(&catches, 'Expr');
  for (SInt16 w : {SInt16(-1), SInt16(0), SInt16(0)}) PutWord(&catches, w);
  PutLong(&catches, 0);  // no condition
  PutCode(&catches, LineBuilder().Method("Hit2").Op(kOpEqual).Command(kTrueCommandNumber).Take());
  AddBytes(breaks, 'brkp', 1);
  AddBytes(catches, 'atbl', 1);
  ASSERT_EQ(PseudoResError(), noErr);
  ClosePseudoResFile(ref, true);
  chmod((out + "/Sample.Q7B").c_str(), 0666);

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

}  // namespace
