/*
 * Ends processes through EndProcess on the scheduler fixture, with callbacks in place of the
 * ending steps, and checks what is left behind. The started processes run an idle body, so their
 * contexts live until a test ends them. Steps, engine hooks, queries and the global process
 * context are shared state that the tests set by hand, so SetUp resets the steps and hooks first.
 * Assertions read the context table, the requester links and the global current context after
 * EndProcess returns.
 */
#include "shell/ProcessEnding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Memory.h"
#include "shell/ApplicationSteps.h"
#include "shell/EngineHooks.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/ShellTestSupport.h"
#include "shell/TaskUser.h"

namespace shell {
namespace {

// Builds a Pascal string: the length byte, then the characters without a terminator, so "a"
// becomes the bytes 1 and 'a'. The text may have at most 255 characters. The buffer is shared, so
// a second call overwrites the first result.
const unsigned char* P(const char* s) {
  static unsigned char buf[256];
  buf[0] = UInt8(std::strlen(s));
  std::memcpy(buf + 1, s, buf[0]);
  return buf;
}

class EndProcessTest : public test::SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    ResetApplicationSteps();
    EngineCalls() = EngineHooks{};
  }
  // The body never returns, so a process cannot finish by itself before the test ends it.
  static ProcessEntryProc Idle() {
    return [] {
      ClearWaitForStart();
      for (;;) YieldProcess();
    };
  }
  // Installs one recorder per step value below kCount. The lambda copies s, because it runs long
  // after the loop has moved on, and holds the fixture pointer, so it must not be called once the
  // fixture is gone.
  void RecordEndSteps() {
    for (int s = 0; s < int(ProcessEndStep::kCount); ++s)
      SetProcessEndStep(ProcessEndStep(s), [this, s](taskuser*, SInt16 slot) {
        steps_.emplace_back(ProcessEndStep(s), slot);
      });
  }
  std::vector<std::pair<ProcessEndStep, SInt16>> steps_;
};

TEST_F(EndProcessTest, SlotZeroAnEndedSlotOrAnUnknownSlotIsLeftAlone) {
  RecordEndSteps();
  const SInt16 slot = StartProcess(Idle(), 1, 0, P("a"), 0, kDefaultProcessKind);
  // Produces a slot that has already ended. This first call fills steps_, so the list is emptied
  // before the calls that must do nothing.
  EndProcess(slot);
  steps_.clear();
  const SInt16 live = GetLiveContextCount();
  // Zero is refused by its own test in EndProcess; the other three are refused because
  // GetContextAt gives no context for them.
  for (SInt16 s : {SInt16(0), slot, SInt16(99), SInt16(-1)}) {
    SCOPED_TRACE(s);
    EndProcess(s);
    EXPECT_TRUE(steps_.empty());
    EXPECT_EQ(GetLiveContextCount(), live);
  }
}

TEST_F(EndProcessTest, EndingReleasesTheContextAndRestoresTheRunningOne) {
  RecordEndSteps();
  const SInt16 a = StartProcess(Idle(), 1, 0, P("a"), 0, kDefaultProcessKind);
  const SInt16 b = StartProcess(Idle(), 1, 0, P("b"), 0, kDefaultProcessKind);
  taskuser* const running = GetContextAt(a);
  // Makes a's context the running one while b is ended, so EndProcess takes the path that saves
  // the pointer and puts it back.
  platform::gProcessGlobals.processContext = running;
  taskuser* seenCurrent = nullptr;
  SetProcessEndStep(ProcessEndStep::kReleaseSemaphores,
                    [&](taskuser*, SInt16) { seenCurrent = CurrentProcessRecord(); });
  taskuser* const ending = GetContextAt(b);
  ending->inTransaction = 1;  // no table contexts: nothing to cancel

  EndProcess(b);
  EXPECT_EQ(seenCurrent, ending) << "the steps run with the ending context current";
  EXPECT_EQ(CurrentProcessRecord(), running) << "the running context is current again";
  EXPECT_EQ(GetContextAt(b), nullptr);
  // GetContextAt hides an ended slot, while GetContextSlot still reaches the record that stays in
  // it.
  ASSERT_NE(GetContextSlot(b), nullptr);
  EXPECT_TRUE(GetContextSlot(b)->ended);
  EXPECT_FALSE(GetContextSlot(b)->held) << "the slot can be reused";
  EXPECT_EQ(GetLiveContextCount(), 1);
  // The cancel step needs both inTransaction and table contexts. Only the flag was set, so the
  // step must be missing from the record.
  for (const auto& [step, slot] : steps_) {
    EXPECT_EQ(slot, b);
    EXPECT_NE(step, ProcessEndStep::kCancelTransaction);
  }
  platform::gProcessGlobals.processContext = nullptr;
}

TEST_F(EndProcessTest, StepsSeeTheEndingContextAsCurrentAndATransactionIsCancelled) {
  const SInt16 a = StartProcess(Idle(), 1, 0, P("a"), 0, kDefaultProcessKind);
  taskuser* ctx = GetContextAt(a);
  int tableContexts = 0;
  // EndProcess only tests this pointer and copies it to the global, so the address of a local will
  // do. The step clears it so that nothing later in the ending works on stack memory.
  ctx->tableContexts = &tableContexts;
  ctx->inTransaction = 1;
  std::vector<std::string> log;
  SetProcessEndStep(ProcessEndStep::kCancelTransaction, [&](taskuser* c, SInt16) {
    log.push_back(c == CurrentProcessRecord() ? "cancel as current" : "cancel");
    c->tableContexts = nullptr;  // the engine frees its own block
  });
  EndProcess(a);
  EXPECT_EQ(log, std::vector<std::string>{"cancel as current"});
  // The ended context must not stay behind in the global once it is released.
  EXPECT_EQ(CurrentProcessRecord(), nullptr);
}

TEST_F(EndProcessTest, UnusedSequenceNumbersGoBackWithTheProcess) {
  const SInt16 a = StartProcess(Idle(), 1, 0, P("a"), 0, kDefaultProcessKind);
  ApplicationQueries& q = CurrentApplicationQueries();
  q.unusedSequenceNumbers = [](taskuser*) {
    return std::vector<DrawnSequenceNumber>{{1, 40}, {2, 5}};
  };
  // Static so that the hook can reach it without a capture. It survives a repeated run of the
  // test, hence the clear.
  static std::vector<std::pair<SInt16, SInt32>> givenBack;
  givenBack.clear();
  EngineCalls().giveBackSequenceNumber = [](SInt16 table, SInt32 number) {
    givenBack.emplace_back(table, number);
    return true;
  };

  EndProcess(a);
  EXPECT_EQ(givenBack, (std::vector<std::pair<SInt16, SInt32>>{{1, 40}, {2, 5}}))
      << "each unused number is offered back to the engine, which decides";
}

TEST_F(EndProcessTest, WithoutTheEngineNothingIsGivenBackAndTheProcessStillEnds) {
  const SInt16 a = StartProcess(Idle(), 1, 0, P("a"), 0, kDefaultProcessKind);
  // Only the query is installed; the give-back hook is still empty from SetUp, so EndProcess walks
  // the list and skips each number.
  CurrentApplicationQueries().unusedSequenceNumbers = [](taskuser*) {
    return std::vector<DrawnSequenceNumber>{{1, 40}};
  };
  EndProcess(a);
  EXPECT_EQ(GetContextAt(a), nullptr);
}

TEST_F(EndProcessTest, ProcessesWorkingForTheEndedOneForgetTheirRequester) {
  const SInt16 a = StartProcess(Idle(), 1, 0, P("a"), 0, kDefaultProcessKind);
  const SInt16 b = StartProcess(Idle(), 1, 0, P("b"), 0, kDefaultProcessKind);
  const SInt16 c = StartProcess(Idle(), 1, 0, P("c"), 0, kDefaultProcessKind);
  const SInt16 d = StartProcess(Idle(), 1, 0, P("d"), 0, kDefaultProcessKind);
  // d works for a and is itself the requester of c. Ending a must clear the links of b and d but
  // not follow the chain to c.
  GetContextAt(b)->requesterSlot = a;
  GetContextAt(c)->requesterSlot = d;
  GetContextAt(d)->requesterSlot = a;
  EndProcess(a);
  EXPECT_EQ(GetContextAt(b)->requesterSlot, 0);
  EXPECT_EQ(GetContextAt(d)->requesterSlot, 0);
  EXPECT_EQ(GetContextAt(c)->requesterSlot, d) << "another requester is kept";
  // A new process in the reused slot is nobody's requester.
  const SInt16 again = StartProcess(Idle(), 1, 0, P("e"), 0, kDefaultProcessKind);
  // The slot number is handed out again, so a link left uncleared would now name an unrelated
  // process.
  EXPECT_EQ(again, a);
  EXPECT_EQ(GetContextAt(b)->requesterSlot, 0);
}

}  // namespace
}  // namespace shell
