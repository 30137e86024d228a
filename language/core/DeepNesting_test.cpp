// Deep nesting inside one line, tokenized from its text and run on a process
// stack of the size a client's procedure gets: each recursive path of the
// evaluator stops with -9996 before the guard page, and the tokenizers read
// any depth without recursing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "language/core/CommandDispatcher.h"
#include "language/core/Expressions.h"
#include "language/core/FormulaTokenizer.h"
#include "language/core/LangValue.h"
#include "language/core/LanguagePackTestSupport.h"
#include "language/core/MethodCalls.h"
#include "language/core/ResetForTests.h"
#include "language/core/RuntimeErrors.h"
#include "language/core/Statements.h"
#include "language/core/VariableAccess.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessCreation.h"
#include "shell/ShellServices.h"
#include "shell/ShellTestSupport.h"

namespace language {
namespace {

// What the process running the line saw; program-wide, as the process's
// entry cannot capture.
struct LineRun {
  std::string text;
  bool done = false;
  SInt16 error = 0;
  LangValue x;
};
LineRun* gRun = nullptr;

std::string Repeat(const std::string& piece, int times) {
  std::string s;
  s.reserve(piece.size() * size_t(times));
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

class DeepNestingTest : public shell::test::SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    const char* resources = std::getenv("Q7_RESOURCE_FILE");
    ASSERT_NE(resources, nullptr);
    const SInt16 file = platform::OpenResFileAtPath(resources, fsRdPerm);
    ASSERT_GT(file, 0);
    test::StartLanguageFromPack(file);
    auto& s = shell::CurrentShellServices();
    s.newVariableTable = NewProcessVariableTable;
    s.releaseVariableTable = ReleaseProcessVariableTable;
    CommandDispatchSeams().yieldIfSliceExpired = [] {};
    platform::SetLogSink(
        [this](platform::LogLevel, std::string_view text) { log_.emplace_back(text); });
  }
  void TearDown() override {
    platform::SetLogSink(nullptr);
    language::ResetForTests();
    SchedulerFixture::TearDown();
    platform::CloseAllResFiles();
  }

  // Tokenizes and runs the line in a new process with the stack a stored
  // procedure gets; answers what it left in x.
  LineRun Run(const std::string& text) {
    LineRun run;
    run.text = text;
    gRun = &run;
    const SInt16 slot = shell::StartProcess(
        [] {
          shell::CurrentProcessRecord()->mayInteract = 0;
          // A line's text is at most 32,767 bytes; a longer one is cut.
          Handle source = nullptr;
          const SInt16 length = SInt16(std::min<size_t>(gRun->text.size(), 32767));
          IgnoreError(PtrToHand(gRun->text.data(), &source, length), "no text runs nothing");
          Handle code = NewTokenizedLine();
          if (source != nullptr) TokenizeMethodText(nullptr, code, source, length, true);
          DisposeHandle(source);
          LangValue ignored;
          ExecuteCode(nullptr, nullptr, code, true, &ignored, 0, 0, nullptr, 0, nullptr, nullptr);
          DisposeHandle(code);
          gRun->error = shell::LanguageErrorCode();
          LangValue shared;
          GetVariableByName(kProcessScope, reinterpret_cast<ConstStr255Param>("\x01x"), &shared, 0);
          gRun->x = shared;
          gRun->done = true;
        },
        1, kProcedureStack,
        reinterpret_cast<const UInt8*>("\x04"
                                       "deep"),
        0, shell::kDefaultProcessKind);
    EXPECT_GT(slot, 0);
    for (int i = 0; i < 10 && !run.done; ++i) Walk();
    gRun = nullptr;
    return run;
  }

  // The stack of the procedures of the server's clients ('QSTK' 3).
  static constexpr SInt32 kProcedureStack = 1048576;
  std::vector<std::string> log_;
};

TEST_F(DeepNestingTest, EveryRecursivePathStopsWithTheStackErrorBeforeTheGuardPage) {
  LenientLanguageFlag() = 1;
  struct Path {
    const char* what;
    std::function<std::string(int)> line;
    bool recurses;
    SInt16 shallowError;  // what the line raises when the nesting fits
  };
  // a{a{...{1}...}} reads the variables a1, then a (undefined: error 46).
  const std::vector<Path> paths = {
      {"parentheses", [](int n) { return "x:=" + Repeat("(", n) + "1" + Repeat(")", n); }, true, 0},
      {"element indexes", [](int n) { return "x:=0+" + Repeat("a{", n) + "1" + Repeat("}", n); },
       true, kErrElementIndexNotNumber},
      {"unary minus", [](int n) { return "x:=" + Repeat("-", n) + "1"; }, false, 0},
  };
  // A later error finds the stack's pending and shows it as 10996.
  const auto stackError = [](SInt16 code) {
    return code == kStackOverflowCode || code == DisplayedErrorCode(kStackOverflowCode);
  };
  for (const Path& path : paths) {
    for (const int depth : {10, 500, 1000, 10000, 100000}) {
      SCOPED_TRACE(std::string(path.what) + " " + std::to_string(depth));
      log_.clear();
      const LineRun run = Run(path.line(depth));
      ASSERT_TRUE(run.done) << "the process ended before the line did";
      for (const std::string& line : log_)
        EXPECT_EQ(line.find("stack overflowed"), std::string::npos) << line;
      if (depth == 10 || !path.recurses) {
        EXPECT_EQ(run.error, path.shallowError);
      } else if (depth >= 10000) {
        // Cut to what one line holds, still deeper than any stack.
        EXPECT_TRUE(stackError(run.error)) << run.error;
      } else {
        EXPECT_TRUE(run.error == path.shallowError || stackError(run.error)) << run.error;
      }
      if (run.error == 0 && depth <= 1000) {
        EXPECT_EQ(run.x.type, kRealType);
        EXPECT_EQ(std::abs(run.x.real), 1);
      }
    }
  }
}

}  // namespace
}  // namespace language
