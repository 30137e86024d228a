/*
 * Checks the host's process services the way a plug-in reaches them: a parameter block goes
 * through HostEntryPoint and the answer is read from the copy that comes back. Calls whose answer
 * depends on the asking process run inside processes started on the test scheduler. Their steps
 * pass the turn to each other through local flags, while the test body drives them with Walk and
 * the test clock. The print job's owner, the session life and the freeze are global state of the
 * services, so TearDown first removes the processes and then runs the resets.
 */
#include "plugins/host/ProcessServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/system/PrintRecords.h"
#include "plugins/host/ApplicationServices.h"
#include "plugins/host/HostEntryPoint.h"
#include "reports/printing/PrintJob.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/ProcessTable.h"
#include "shell/ShellTestSupport.h"
#include "shell/TaskUser.h"

namespace plugins {
namespace {

// The block is taken by value: the caller's own block keeps its input and can be served again, and
// the answer is found only in the returned copy.
HostParamBlock Serve(SInt32 selector, HostParamBlock b = HostParamBlock{}) {
  HostEntryPoint(selector, &b);
  return b;
}

// Clears the whole field and copies at most one byte less than it holds, so a zero byte ends the
// name however long it is.
void SetProcessName(HostParamBlock* b, const std::string& name) {
  std::memset(b->text2, 0, sizeof b->text2);
  std::memcpy(b->text2, name.data(), std::min(name.size(), sizeof b->text2 - 1));
}

class ProcessServicesTest : public shell::test::SchedulerFixture {
 protected:
  void TearDown() override {
    for (SInt16 slot = 1; slot <= shell::GetContextCount(); ++slot)
      if (shell::taskuser* context = shell::GetContextAt(slot)) {
        // Read before the context is released, because the number is still needed to destroy the
        // process entry afterwards.
        const SInt16 n = context->processNumber;
        shell::ReleaseProcessContext(slot);
        if (n > 0 && shell::IsProcessAlive(n)) shell::DestroyOtherProcessEntry(n);
      }
    ResetApplicationServicesForTests();
    ResetHostSelectorsForTests();
    SchedulerFixture::TearDown();
  }
  // A process of the given kind that counts its slices in *runs and runs
  // `step` at each one.
  SInt16 StartOfKind(SInt32 kind, int* runs, std::function<void()> step = nullptr) {
    // The body copies `runs` and `step`, but the pointer and whatever `step` captured by reference
    // belong to the test, which must not return while the process can still run. The name is a
    // Pascal string: length byte 1, then 'p'.
    const SInt16 slot = shell::StartProcess(
        [runs, step] {
          shell::ClearWaitForStart();
          for (;;) {
            // Counted before the step runs, so a step that tests for a count of 1 acts in the
            // first slice only.
            ++*runs;
            if (step) step();
            shell::YieldProcess();
          }
        },
        1, 0, reinterpret_cast<const unsigned char*>("\x01p"), 0, kind);
    EXPECT_GT(slot, 0);
    // StartProcess answers a context slot, while the tests need the process number, which is read
    // from that slot's context.
    return slot > 0 ? shell::GetContextAt(slot)->processNumber : 0;
  }
};

int gFirstCalls = 0, gSecondCalls = 0;
void FirstProcedure() { ++gFirstCalls; }
void SecondProcedure() { ++gSecondCalls; }

TEST_F(ProcessServicesTest, EachStartedProcessCallsItsOwnProcedure) {
  gFirstCalls = gSecondCalls = 0;
  HostParamBlock first;
  first.longs[0] = kHostMachineCodeTag;
  first.handleOrPtr = reinterpret_cast<void*>(&FirstProcedure);
  SetProcessName(&first, "first");
  HostParamBlock second = first;
  second.handleOrPtr = reinterpret_cast<void*>(&SecondProcedure);
  SetProcessName(&second, std::string(40, 'n'));
  // Both starts pass through one waiting slot. If the first process has not yet taken its
  // procedure, the second call finds the slot locked and yields until it has; otherwise the second
  // procedure would overwrite the first.
  first = Serve(158, first);
  second = Serve(158, second);
  ASSERT_GT(first.longs[0], 0);
  ASSERT_GT(second.longs[0], 0);
  EXPECT_NE(first.longs[0], second.longs[0]);
  Walk(3);
  EXPECT_EQ(gFirstCalls, 1);
  EXPECT_EQ(gSecondCalls, 1);
  EXPECT_LT(shell::GetProcessState(SInt16(first.longs[0])), 0) << "ended with its procedure";
}

TEST_F(ProcessServicesTest, StartsTheHostKindWithItsNameCut) {
  HostParamBlock b;
  b.longs[0] = kHostMachineCodeTag;
  // The procedure never returns, so the process is still there when 94 asks for its name. The plus
  // sign turns the lambda into a plain function pointer, which the cast to void* needs.
  b.handleOrPtr = reinterpret_cast<void*>(+[] {
    for (;;) shell::YieldProcess();
  });
  SetProcessName(&b, std::string(40, 'n'));
  b = Serve(158, b);
  const SInt16 n = SInt16(b.longs[0]);
  ASSERT_GT(n, 0);
  EXPECT_EQ(shell::GetProcessKind(n), shell::kHostCreatedKind);
  EXPECT_EQ(shell::GetProcessContext(n)->showProgress, 0);
  HostParamBlock info;
  info.longs[0] = n;
  info.longs[3] = -1;
  info = Serve(94, info);
  const std::string name(reinterpret_cast<const char*>(info.text2));
  EXPECT_FALSE(name.empty());
  // Start cuts the 40 letters to at most 31, so the length is checked as a bound and the content
  // against as many 'n's as came back.
  EXPECT_LE(name.size(), 31u);
  EXPECT_EQ(name, std::string(name.size(), 'n'));
}

TEST_F(ProcessServicesTest, OnlyMachineCodeStartsAProcess) {
  struct Case {
    SInt32 selector;
    SInt32 tag;
    bool procedure;
  };
  const Case cases[] = {
      {158, 0, true},                     // a code fragment's descriptor: no stub is made
      {158, kHostMachineCodeTag, false},  // no procedure
      {85, kHostMachineCodeTag, true},    // a callback record has no tag
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    const SInt16 before = shell::GetProcessCount();
    HostParamBlock b;
    b.longs[0] = c.tag;
    b.handleOrPtr = c.procedure ? reinterpret_cast<void*>(&FirstProcedure) : nullptr;
    EXPECT_EQ(Serve(c.selector, b).longs[0], 0);
    // A refusal returns before the start slot is locked or a process is created, so the count
    // stays the same.
    EXPECT_EQ(shell::GetProcessCount(), before);
  }
}

TEST_F(ProcessServicesTest, ProcessInformationAndTheTicksWord) {
  int runs = 0;
  const SInt16 n = StartCounting(&runs);
  shell::ProcessEntry* e = shell::GetProcessEntry(n);
  // Set by hand so that the total answered in value3 is known.
  e->ticksUsed = 50;
  struct Case {
    SInt32 word, since, wordAfter, sinceAfter;
  };
  // The word given in value4 chooses what happens to the ticks since the last reading: -1 leaves
  // both alone, -2 answers the 7 and keeps it, and 3 answers the 9 and sets the count back to 0.
  const Case cases[] = {{-1, 7, -1, 7}, {-2, 7, 7, 7}, {3, 9, 9, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    e->ticksSinceReading = c.since;
    HostParamBlock b;
    b.longs[0] = n;
    b.longs[3] = c.word;
    b = Serve(94, b);
    EXPECT_EQ(b.longs[1], shell::GetProcessState(n));
    EXPECT_EQ(b.longs[2], 50);
    EXPECT_EQ(b.longs[3], c.wordAfter);
    EXPECT_EQ(e->ticksSinceReading, c.sinceAfter);
  }
  // Numbers outside 1 to the process count make 94 return at once. The block is filled with marks
  // first, to show that nothing in it was written.
  for (SInt32 bad : {0, -1, SInt32(shell::GetProcessCount()) + 1}) {
    SCOPED_TRACE(bad);
    HostParamBlock b;
    b.longs[0] = bad;
    b.longs[1] = b.longs[2] = b.longs[3] = -5;
    b.text2[0] = 'x';
    b = Serve(94, b);
    EXPECT_EQ(b.longs[1], -5);
    EXPECT_EQ(b.longs[2], -5);
    EXPECT_EQ(b.longs[3], -5);
    EXPECT_EQ(b.text2[0], 'x');
  }
}

TEST_F(ProcessServicesTest, SessionLife) {
  // Value1 is the new life in seconds, or -1 to ask only; value2 is the expected answer, where 0
  // means unlimited. Setting 10 stores 600 ticks, which the next call answers as 600 / 60 = 10.
  // From 2147483646 / 60 = 35791394 seconds upward the life becomes unlimited, so the product
  // cannot overflow; 0 and -7 also give unlimited.
  struct Step {
    SInt32 value1, value2;
  };
  // Each answer is the life before the call sets it.
  const Step steps[] = {
      {-1, 0}, {10, 0},       {-1, 10}, {0, 10},
      {-1, 0}, {90000000, 0}, {-1, 0},  // too long to count in ticks: unlimited
      {-7, 0}, {-1, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.value1);
    HostParamBlock b;
    b.longs[0] = s.value1;
    EXPECT_EQ(Serve(177, b).longs[1], s.value2);
  }
  HostParamBlock b;
  b.longs[0] = 20;
  Serve(177, b);
  // 20 seconds at 60 ticks each.
  EXPECT_EQ(WebSessionLifeTicks(), 1200);
}

// Two processes take the print job in turn: the first gets it at once and
// keeps it when it asks again; the second is told the owner, cannot give
// back a job it does not hold, and with 104 waits until the owner gives the
// job back (105).
TEST_F(ProcessServicesTest, PrintJobOwnership) {
  SInt32 answers[4] = {-5, -5, -5, -5};
  int step = 0;
  bool release = false;
  int runsA = 0, runsB = 0;
  const SInt16 a = StartOfKind(shell::kLanguageProcessKind, &runsA, [&] {
    if (step == 0) {
      answers[0] = Serve(120).longs[0];
      answers[1] = Serve(120).longs[0];
      step = 1;
    }
    // Repeated at every slice once `release` is set. After the other process has taken the job
    // this does nothing, since 105 ignores a caller that is not the owner.
    if (release) Serve(105);  // the owner gives the job back
  });
  Walk(2);
  ASSERT_EQ(step, 1);
  EXPECT_EQ(answers[0], 0) << "taken now";
  EXPECT_EQ(answers[1], a) << "the owner asking again";
  EXPECT_EQ(PrintJobOwner(), a);

  bool took = false;
  const SInt16 b = StartOfKind(shell::kLanguageProcessKind, &runsB, [&] {
    if (step == 1) {
      // Moved on before the calls below, because 104 yields inside this step while the job is
      // held.
      step = 2;
      Serve(105);  // not the owner: the job stays with it
      answers[2] = Serve(120).longs[0];
      answers[3] = Serve(104).longs[0];
      took = true;
    }
  });
  // Each round advances the clock by the 300 ticks that 104 sleeps between two looks at the owner,
  // so the waiting process gets to look again.
  for (int i = 0; i < 5; ++i) {
    clock_.AdvanceTicks(300);
    Walk();
  }
  EXPECT_EQ(answers[2], a) << "busy: the owner";
  EXPECT_FALSE(took) << "104 waits while the owner holds the job";
  release = true;
  // The limit makes a job that is never handed over fail the test instead of hanging it.
  for (int i = 0; i < 20 && !took; ++i) {
    clock_.AdvanceTicks(300);
    Walk();
  }
  EXPECT_TRUE(took);
  // 104 notes the owner on entry, before it waits, so it answers the first process although the
  // job has changed hands by the time it returns.
  EXPECT_EQ(answers[3], a) << "the owner before";
  EXPECT_EQ(PrintJobOwner(), b);
}

// A global, because the session hooks are plain function pointers and a lambda with captures does
// not convert to one.
int gRetained = 0;

// 558 and 556 share the printing session only with a new owner.
TEST_F(ProcessServicesTest, SharingThePrintSession) {
  gRetained = 0;
  PrintSessionHooks().retain = [] { ++gRetained; };
  struct Row {
    SInt32 selector;
    SInt32 value1, value2;
    int retained;
  };
  std::vector<Row> rows;
  bool secondGo = false;
  int runsA = 0, runsB = 0;
  const auto record = [&rows](SInt32 selector) {
    const HostParamBlock b = Serve(selector);
    rows.push_back({selector, b.longs[0], b.longs[1], gRetained});
  };
  SInt16 a = 0;
  a = StartOfKind(shell::kLanguageProcessKind, &runsA, [&] {
    if (rows.empty()) {
      record(558);  // taken now: shared
      record(558);  // the caller owns it: busy for 558
      record(556);  // already the caller's: not shared again
      // Frees the job directly, without the 557 that would also release the session, so the other
      // process finds it free.
      SetPrintJobOwner(0);
      secondGo = true;
    }
  });
  StartOfKind(shell::kLanguageProcessKind, &runsB, [&] {
    if (secondGo && rows.size() == 3) {
      record(556);  // free: taken and shared
    }
  });
  Walk(3);
  ASSERT_EQ(rows.size(), 4u);
  // Value1 is the owner before the call and value2 tells whether the session was shared. The
  // retain count moves only in the first and last rows, where the job was free: 1, then 2.
  const Row expected[] = {{558, 0, 1, 1}, {558, a, 0, 1}, {556, a, 0, 1}, {556, 0, 1, 2}};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].selector, expected[i].selector);
    EXPECT_EQ(rows[i].value1, expected[i].value1);
    EXPECT_EQ(rows[i].value2, expected[i].value2);
    EXPECT_EQ(rows[i].retained, expected[i].retained);
  }
}

int gReleased = 0;

// 557 gives back the session 556 shared, and the job with it, only from the
// process that holds the job.
TEST_F(ProcessServicesTest, GivingTheSharedPrintSessionBack) {
  gRetained = gReleased = 0;
  PrintSessionHooks() = {[] { ++gRetained; }, [] { ++gReleased; }};
  struct Step {
    SInt16 owner;
    int retained, released;
  };
  std::vector<Step> steps;
  const auto note = [&steps] { steps.push_back({PrintJobOwner(), gRetained, gReleased}); };
  // Passes the turn: the holder moves it from 0 to 1, the other process from 1 to 2, and the
  // holder from 2 to 3.
  int stage = 0;
  int runsA = 0, runsB = 0;
  const SInt16 a = StartOfKind(shell::kLanguageProcessKind, &runsA, [&] {
    if (stage == 0) {
      (void)Serve(556);  // taken and shared
      note();
      stage = 1;
    } else if (stage == 2) {
      (void)Serve(557);  // the holder gives both back
      note();
      (void)Serve(557);  // nothing held any more
      note();
      stage = 3;
    }
  });
  StartOfKind(shell::kLanguageProcessKind, &runsB, [&] {
    if (stage == 1) {
      (void)Serve(557);  // not the holder: nothing changes
      note();
      stage = 2;
    }
  });
  Walk(4);
  // A failing ASSERT leaves the test at once, so the hooks and the owner are cleared before the
  // first one.
  PrintSessionHooks() = {};
  SetPrintJobOwner(0);
  ASSERT_EQ(steps.size(), 4u);
  // The second row shows the other process's 557 changing nothing. The last shows a repeated 557
  // releasing nothing, because the job then has no owner and the caller is a process.
  const Step expected[] = {{a, 1, 0}, {a, 1, 0}, {0, 1, 1}, {0, 1, 1}};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(steps[i].owner, expected[i].owner);
    EXPECT_EQ(steps[i].retained, expected[i].retained);
    EXPECT_EQ(steps[i].released, expected[i].released);
  }
}

// The plug-ins' print job is the program's: a plug-in holding it keeps a
// process that prints waiting, and one that prints makes 120 answer busy.
TEST_F(ProcessServicesTest, APluginsPrintJobIsTheProgramsPrintJob) {
  reports::ResetPrintJob();
  bool release = false, claimedByB = false;
  SInt16 errB = -1;
  int runsA = 0, runsB = 0, runsC = 0;
  const SInt16 a = StartOfKind(shell::kLanguageProcessKind, &runsA, [&] {
    if (runsA == 1) {
      EXPECT_EQ(Serve(120).longs[0], 0);
    }
    if (release && PrintJobOwner() == shell::GetCurrentProcessNumber()) Serve(105);
  });
  Walk(2);
  ASSERT_EQ(PrintJobOwner(), a);
  const SInt16 b = StartOfKind(shell::kLanguageProcessKind, &runsB, [&] {
    if (runsB != 1) return;
    errB = reports::BeginPrintJob();
    claimedByB = true;
  });
  for (int i = 0; i < 5; ++i) {
    clock_.AdvanceTicks(301);
    Walk();
  }
  EXPECT_FALSE(claimedByB) << "BeginPrintJob waits for the plug-in's job";
  release = true;
  for (int i = 0; i < 20 && !claimedByB; ++i) {
    clock_.AdvanceTicks(301);
    Walk();
  }
  ASSERT_TRUE(claimedByB);
  EXPECT_EQ(errB, noErr);
  // A printing process is stored as a negative number. LiveOwner takes the absolute value, which
  // is why 120 answers b below and not -b.
  EXPECT_EQ(PrintJobOwner(), -b) << "claimed by the printing process";
  SInt32 busy = -5;
  StartOfKind(shell::kLanguageProcessKind, &runsC, [&] {
    if (runsC == 1) busy = Serve(120).longs[0];
  });
  Walk(2);
  EXPECT_EQ(busy, b) << "120 names the printing process";
  // B gives the job back as a printing loop does.
  shell::taskuser* context = nullptr;
  for (SInt16 slot = 1; slot <= shell::GetContextCount(); ++slot)
    if (shell::taskuser* c = shell::GetContextAt(slot); c && c->processNumber == b) context = c;
  ASSERT_NE(context, nullptr);
  reports::EndProcessPrintJob(context);
  EXPECT_EQ(PrintJobOwner(), 0);
  EXPECT_EQ(PrintingSession().users, 0) << "the one reference BeginPrintJob took";
  ResetPrintingSessionForTests();
}

TEST_F(ProcessServicesTest, AnEndedOwnerNoLongerHoldsThePrintJob) {
  int runs = 0;
  const SInt16 gone = StartCounting(&runs);
  // Also records the process's serial. Once the entry is destroyed, LiveOwner finds the owner no
  // longer alive and clears it, so 104 takes the job without waiting.
  SetPrintJobOwner(gone);
  shell::DestroyOtherProcessEntry(gone);
  int mine = 0;
  SInt32 answer = -5;
  const SInt16 self = StartOfKind(shell::kLanguageProcessKind, &mine, [&] {
    if (answer == -5) answer = Serve(104).longs[0];
  });
  Walk(2);
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(PrintJobOwner(), self);
}

// The freeze pauses the running processes of the user kinds, marking them;
// the thaw resumes exactly those. One paused before stays paused, and one
// of another kind runs through.
TEST_F(ProcessServicesTest, FreezeAndThawPauseAndResumeTheSameProcesses) {
  int user = 0, pausedBefore = 0, client = 0, other = 0;
  const SInt16 userProcess = StartOfKind(shell::kLanguageProcessKind, &user);
  const SInt16 pausedProcess = StartOfKind(shell::kLanguageProcessKind, &pausedBefore);
  const SInt16 clientProcess = StartOfKind(shell::kClientRequestKind, &client);
  StartOfKind(shell::kHostCreatedKind, &other);
  // Paused before the freeze, so 443 skips it and does not put it on the list that 444 resumes.
  shell::SuspendProcess(pausedProcess);
  ASSERT_EQ(shell::GetProcessState(pausedProcess), shell::kProcessPaused);
  shell::SetFrontProcessNumber(userProcess);
  Walk(2);

  HostParamBlock freeze;
  freeze.error = -5;
  EXPECT_EQ(Serve(443, freeze).error, 0);
  EXPECT_EQ(Serve(149).longs[0], 1) << "frozen";
  EXPECT_EQ(shell::GetFrontProcessNumber(), 0);
  // Taken after 443 has returned, so slices run while the freeze was being set up do not count.
  const int counts[] = {user, pausedBefore, client, other};
  Walk(3);
  EXPECT_EQ(user, counts[0]);
  EXPECT_EQ(pausedBefore, counts[1]);
  EXPECT_EQ(client, counts[2]);
  EXPECT_GT(other, counts[3]) << "not a user kind: keeps running";

  // The second call returns before it notes the front process. Otherwise it would note the 0 set
  // by the first freeze, and the thaw could not restore userProcess.
  EXPECT_EQ(Serve(443, freeze).error, 0) << "already frozen: at once";
  Serve(444);
  EXPECT_EQ(Serve(149).longs[0], 0);
  EXPECT_EQ(shell::GetFrontProcessNumber(), userProcess);
  Walk(3);
  EXPECT_GT(user, counts[0]);
  EXPECT_GT(client, counts[2]);
  EXPECT_EQ(pausedBefore, counts[1]) << "paused before the freeze: stays paused";
  EXPECT_EQ(shell::GetProcessState(pausedProcess), shell::kProcessPaused);
  EXPECT_NE(shell::GetProcessState(clientProcess), shell::kProcessPaused);
}

TEST_F(ProcessServicesTest, ThawWithoutFreezeAndAReusedNumberResumeNothing) {
  int runs = 0, later = 0;
  const SInt16 first = StartOfKind(shell::kLanguageProcessKind, &runs);
  Serve(443);
  ASSERT_EQ(shell::GetProcessState(first), shell::kProcessPaused);
  // The frozen process goes; a new one takes its number, paused by others.
  shell::ReleaseProcessContext(shell::GetProcessContext(first)->slot);
  shell::DestroyOtherProcessEntry(first);
  const SInt16 again = StartCounting(&later);
  ASSERT_EQ(again, first);
  // Paused here so that a wrong resume by the thaw would show. The number matches the freeze's
  // list but the serial does not, so 444 passes it over.
  shell::SuspendProcess(again);
  Serve(444);
  EXPECT_EQ(shell::GetProcessState(again), shell::kProcessPaused);
  Serve(444);
  EXPECT_EQ(shell::GetProcessState(again), shell::kProcessPaused) << "nothing frozen";
}

}  // namespace
}  // namespace plugins
