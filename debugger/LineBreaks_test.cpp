/*
 * Checks the line mark rules and the forwarding to the hooks, with and without hooks installed.
 * The fixture makes a process context whose trace flag can be read back, and the recording hooks
 * write what they are asked into gCalls, which the tests compare with the expected calls.
 */
#include "debugger/LineBreaks.h"

#include <gtest/gtest.h>

#include <vector>

#include "debugger/ProcessDebugger.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessCreation.h"
#include "shell/ShellTestSupport.h"
#include "shell/TaskUser.h"

namespace debugger {
namespace {

// A made-up address: the run state is only passed through to the hooks, and the recording hooks
// ignore it, so nothing here may dereference it.
language::MethodRunState* const kRun = reinterpret_cast<language::MethodRunState*>(0x10);

struct Calls {
  int catches = 0;
  std::vector<SInt16> breaks;
  std::vector<SInt16> stops;
  std::vector<SInt16> released;
};
// Global because the hooks are plain function pointers, so the lambdas assigned to them cannot
// capture a fixture member.
Calls gCalls;

// The running code is a process context of the main fiber.
class LineBreaksTest : public shell::test::SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    gCalls = Calls{};
    const SInt16 slot = shell::StartProcess(nullptr, 1, 0, reinterpret_cast<const UInt8*>("\x01p"),
                                            0, shell::kDefaultProcessKind, true);
    ASSERT_GT(slot, 0);
    process_ = shell::GetContextAt(slot);
  }
  void TearDown() override {
    // The context is released while the fixture's scheduler is still up, before the hooks and the
    // scheduler are taken down.
    if (process_) shell::ReleaseProcessContext(process_->slot);
    ResetForTests();
    SchedulerFixture::TearDown();
  }
  static void InstallRecordingHooks(bool breakpointExists) {
    LineBreakHooks& h = CurrentLineBreakHooks();
    h.checkCatches = [](language::MethodRunState*) { ++gCalls.catches; };
    // The unary plus turns each lambda into a function pointer, giving both branches of the
    // conditional the same type. Both record the id and differ only in their answer.
    h.checkBreak = breakpointExists ? +[](language::MethodRunState*, SInt16 id) {
      gCalls.breaks.push_back(id);
      return true;
    }
                                    : +[](language::MethodRunState*, SInt16 id) {
                                        gCalls.breaks.push_back(id);
                                        return false;
                                      };
    h.stopAtLine = [](SInt16 line, language::MethodRunState*) { gCalls.stops.push_back(line); };
    h.removeTemporaryBreak = [](SInt16 id) { gCalls.released.push_back(id); };
  }
  shell::taskuser* process_ = nullptr;
};

TEST_F(LineBreaksTest, TheLineMarkDecidesWhetherItStays) {
  struct Row {
    const char* name;
    bool hooks;
    bool breakpointExists;
    SInt16 word;
    bool keeps;
    UInt8 traceAfter;
    std::vector<SInt16> breaksAsked;
  };
  const Row rows[] = {
      {"no mark", false, false, 0, true, 0, {}},
      {"step-out mark", false, false, kStepOutMark, false, 1, {}},
      {"other negative mark", false, false, -4, true, 0, {}},
      // Without a break manager no breakpoint exists: a number is stale.
      {"breakpoint, no manager", false, false, 7, false, 0, {}},
      {"breakpoint the manager knows", true, true, 7, true, 0, {7}},
      {"breakpoint the manager lost", true, false, 9, false, 0, {9}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Empties the hooks left by the row before, so a row without hooks really runs without them
    // whatever its position in the table.
    ResetForTests();
    gCalls = Calls{};
    process_->tracePending = 0;
    if (row.hooks) InstallRecordingHooks(row.breakpointExists);
    EXPECT_EQ(CheckLineBreak(kRun, row.word), row.keeps);
    EXPECT_EQ(process_->tracePending, row.traceAfter);
    EXPECT_EQ(gCalls.breaks, row.breaksAsked);
    // The catch hook is expected once per check, whatever the mark and the breakpoint's answer.
    EXPECT_EQ(gCalls.catches, row.hooks ? 1 : 0);
  }
}

TEST_F(LineBreaksTest, StopsAndEndBreaksReachTheDebuggerOnlyWhenTheyMean) {
  StopInDebugger(3, false, kRun);  // no window: nothing, and back at once
  EXPECT_EQ(FindMethodEndBreak(kRun, 5), 0);
  // From here on calls are recorded; the stop and the search above ran with empty hooks.
  InstallRecordingHooks(true);
  StopInDebugger(3, true, kRun);  // flow code never stops
  StopInDebugger(4, false, kRun);
  EXPECT_EQ(gCalls.stops, std::vector<SInt16>{4});
  ReleaseMethodEndBreak(0);
  ReleaseMethodEndBreak(12);
  // Id 0 means no breakpoint and never reaches the hook; 12 does.
  EXPECT_EQ(gCalls.released, std::vector<SInt16>{12});
}

}  // namespace
}  // namespace debugger
