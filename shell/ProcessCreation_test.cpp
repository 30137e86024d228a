#include "shell/ProcessCreation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/core/IRefCountable.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/PStrings.h"
#include "framework/system/TextSettings.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Script.h"
#include "shell/ApplicationSteps.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ShellServices.h"
#include "shell/ShellTestSupport.h"
#include "shell/TaskUser.h"

namespace shell {
namespace {

class ProcessCreationTest : public test::SchedulerFixture {
 protected:
  void TearDown() override {
    SchedulerFixture::TearDown();
    platform::sim::ResetMemoryHooks();
    platform::sim::SetDoubleByteScript(false);
    TextSettings().doubleByteScriptActive = 0;
  }
  static std::string Name(const unsigned char* p) { return std::string((const char*)p + 1, p[0]); }
  static const unsigned char* P(const char* s) {
    static unsigned char buf[256];
    buf[0] = UInt8(std::strlen(s));
    std::memcpy(buf + 1, s, buf[0]);
    return buf;
  }
  // A process that clears its wait-for-start flag at once and then idles.
  static ProcessEntryProc Idle() {
    return [] {
      ClearWaitForStart();
      for (;;) YieldProcess();
    };
  }
  // Ends the process of a slot as the end of a process will: context and entry.
  static void End(SInt16 slot) {
    const SInt16 n = GetContextAt(slot)->processNumber;
    ReleaseProcessContext(slot);
    DestroyOtherProcessEntry(n);
  }
};

TEST_F(ProcessCreationTest, SlotsStartAtOneAndTheLowestEndedSlotIsReused) {
  EXPECT_EQ(StartProcess(Idle(), 1, 0, P("a"), 0, kDefaultProcessKind), 1);
  EXPECT_EQ(StartProcess(Idle(), 1, 0, P("b"), 0, kDefaultProcessKind), 2);
  EXPECT_EQ(StartProcess(Idle(), 1, 0, P("c"), 0, kDefaultProcessKind), 3);
  EXPECT_EQ(GetLiveContextCount(), 3);
  End(2);
  End(1);
  EXPECT_EQ(GetLiveContextCount(), 1);
  EXPECT_EQ(Name(GetContextSlot(2)->name), "b") << "an ended slot keeps its name";
  EXPECT_EQ(GetContextAt(2), nullptr);
  EXPECT_EQ(StartProcess(Idle(), 1, 0, P("d"), 0, kDefaultProcessKind), 1);
  taskuser* d = GetContextAt(1);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->slot, 1);
  EXPECT_EQ(d->processNumber, 1);
  EXPECT_EQ(Name(d->name), "d");
  EXPECT_EQ(GetContextCount(), 3);
}

TEST_F(ProcessCreationTest, ANewContextStartsWithItsDefaults) {
  struct Token : IRefCountable {};
  auto* token = new Token;
  taskuser* seen = nullptr;
  SInt16 child = 0;
  StartProcess(
      [&] {
        CurrentProcessRecord()->securityToken = token;  // the creator's token
        token->Retain();
        ClearWaitForStart();
        child = StartProcess(
            [&] {
              seen = CurrentProcessRecord();
              ClearWaitForStart();
              for (;;) YieldProcess();
            },
            1, 0, P("child"), 0, 4);
        for (;;) YieldProcess();
      },
      1, 0, P("creator"), 0, kDefaultProcessKind);
  Walk(2);
  ASSERT_EQ(child, 2);
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(seen, GetContextAt(2));
  EXPECT_EQ(seen->kind, 4);
  EXPECT_EQ(seen->securityToken, token);
  EXPECT_EQ(token->GetRefCount(), 3) << "ours, the creator's and the child's";
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(seen->inputMap[i], i);
    ASSERT_EQ(seen->outputMap[i], i);
  }
  EXPECT_EQ(seen->decimalSeparator, '.');
  EXPECT_EQ(seen->thousandsSeparator, ',');
  EXPECT_EQ(seen->requestState, -3);
  EXPECT_EQ(seen->savedConnectionWord, -4445);
  EXPECT_EQ(seen->recordSavingValue, -1);
  EXPECT_EQ(seen->printMargins[3], -1);
  EXPECT_GT(seen->creationSerial, GetContextAt(1)->creationSerial);
  token->Release();  // the contexts release theirs when they are freed
}

// The form flags belong to the process that sets them: a process started
// by one that set them, and one running beside it, read them clear, and so
// does the main fiber.
TEST_F(ProcessCreationTest, FormFlagsAreEachProcesssOwn) {
  struct Seen {
    bool applicationForms = false, keepReferences = false, numberPictures = false;
  };
  auto read = [] {
    return Seen{ProcessUsesApplicationForms(), ProcessKeepsUnresolvedReferences(),
                ProcessNumbersPictures()};
  };
  Seen setter, child, beside;
  StartProcess(
      [&] {
        taskuser* self = CurrentProcessRecord();
        self->useApplicationForms = 1;
        self->keepUnresolvedReferences = 1;
        self->numberPictures = 1;
        ClearWaitForStart();
        StartProcess(
            [&] {
              child = read();
              ClearWaitForStart();
              for (;;) YieldProcess();
            },
            1, 0, P("child"), 0, kDefaultProcessKind);
        YieldProcess();
        setter = read();
        for (;;) YieldProcess();
      },
      1, 0, P("setter"), 0, kDefaultProcessKind);
  StartProcess(
      [&] {
        ClearWaitForStart();
        YieldProcess();
        beside = read();
        for (;;) YieldProcess();
      },
      1, 0, P("beside"), 0, kDefaultProcessKind);
  Walk(4);
  const struct {
    const char* who;
    Seen seen;
    bool want;
  } cases[] = {
      {"the process that set them", setter, true},
      {"the process it started", child, false},
      {"a process beside it", beside, false},
      {"the main fiber", read(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.who);
    EXPECT_EQ(c.seen.applicationForms, c.want);
    EXPECT_EQ(c.seen.keepReferences, c.want);
    EXPECT_EQ(c.seen.numberPictures, c.want);
  }
}

TEST_F(ProcessCreationTest, NamesAreCutTo30CharactersNeverInsideADoubleByteCharacter) {
  const std::string long40(40, 'x');
  StartProcess(Idle(), 1, 0, P(long40.c_str()), 0, kDefaultProcessKind);
  EXPECT_EQ(Name(GetContextAt(1)->name), std::string(30, 'x'));

  platform::sim::SetDoubleByteScript(true);
  TextSettings().doubleByteScriptActive = 1;
  std::string sjis(29, 'y');
  sjis += "\x82\xa0zz";  // a two-byte character at positions 30 and 31
  StartProcess(Idle(), 1, 0, P(sjis.c_str()), 0, kDefaultProcessKind);
  EXPECT_EQ(Name(GetContextAt(2)->name), std::string(29, 'y'));
}

TEST_F(ProcessCreationTest, ANegativeSliceDoesNotWaitForTheNewProcessStartUp) {
  struct Case {
    SInt32 slice;
    int slicesBeforeReturn;
  };
  for (const Case& c : {Case{1, 3}, Case{-1, 0}}) {
    SCOPED_TRACE(c.slice);
    InitScheduler();
    ResetProcessContextTable();
    int childSlices = -1;
    int seenByCreator = -2;
    StartProcess(
        [&] {
          ClearWaitForStart();
          StartProcess(
              [&] {
                for (childSlices = 0; childSlices < 3; ++childSlices) YieldProcess();
                ClearWaitForStart();
                for (;;) YieldProcess();
              },
              c.slice, 0, P("child"), 0, kDefaultProcessKind);
          seenByCreator = childSlices;
          for (;;) YieldProcess();
        },
        1, 0, P("creator"), 0, kDefaultProcessKind);
    Walk(5);
    EXPECT_EQ(seenByCreator, c.slicesBeforeReturn);
  }
}

TEST_F(ProcessCreationTest, FindByNameTakesTheHighestLiveSlot) {
  StartProcess(Idle(), 1, 0, P("Worker"), 0, kDefaultProcessKind);
  StartProcess(Idle(), 1, 0, P("other"), 0, kDefaultProcessKind);
  StartProcess(Idle(), 1, 0, P("worker"), 0, kDefaultProcessKind);
  EXPECT_EQ(FindProcessByName(P("WORKER")), 3);
  End(3);
  EXPECT_EQ(FindProcessByName(P("worker")), 1);
  EXPECT_EQ(FindProcessByName(P("nobody")), 0);
  SetProcessKind(1, -5);
  EXPECT_EQ(GetContextAt(1)->kind, -5);
  SetProcessKind(3, -5);  // ended: nothing
  SetProcessKind(0, -5);
}

TEST_F(ProcessCreationTest, StackSizeOfAKindWithoutResource) {
  EXPECT_EQ(GetProcessStackSize(9), kDefaultProcessStack);
}

TEST_F(ProcessCreationTest, TheFiberGetsOneAndAHalfTimesTheKindsStack) {
  const SInt16 slot = StartProcess(Idle(), 1, 524288, P("big"), 0, kDefaultProcessKind);
  const ProcessEntry* e = GetProcessEntry(GetContextAt(slot)->processNumber);
  EXPECT_EQ(e->stackSize, 786432 + kProcessStackExtra);
}

TEST_F(ProcessCreationTest, ShortMemoryCreatesNothingAndLeavesTheCreatorAsItWas) {
  platform::sim::SetMemoryBudget(platform::sim::LiveBlockBytes() + 50000);
  int marker = 0;
  platform::gProcessGlobals.processContext = &marker;
  EXPECT_EQ(StartProcess(Idle(), 1, 0, P("x"), 0, kDefaultProcessKind), 0);
  EXPECT_EQ(LastFileError(), memFullErr);
  EXPECT_EQ(platform::gProcessGlobals.processContext, &marker);
  EXPECT_EQ(GetLiveContextCount(), 0);
  EXPECT_EQ(GetProcessCount(), 0);
  platform::gProcessGlobals.processContext = nullptr;
  platform::sim::ResetMemoryHooks();
  EXPECT_EQ(StartProcess(Idle(), 1, 0, P("x"), 0, kDefaultProcessKind), 1);
}

TEST_F(ProcessCreationTest, AContextWithoutAFiberBelongsToTheRunningProcess) {
  const SInt16 slot = StartProcess(nullptr, 1, 0, P("record"), 0, kDefaultProcessKind, true);
  EXPECT_EQ(slot, 1);
  EXPECT_EQ(GetContextAt(slot)->processNumber, 0);
  EXPECT_EQ(GetProcessCount(), 0);
}

// A context without a fiber becomes the running process's own, root frame
// included; when that context goes, no process may keep its frame as current.
TEST_F(ProcessCreationTest, TheFrameOfAContextWithoutAFiberGoesWithIt) {
  ShellServices& s = CurrentShellServices();
  const ShellServices saved = s;
  s.setCurrentMethodFrame = [](Handle frame) {
    platform::gProcessGlobals.currentMethodFrame = frame ? *frame : nullptr;
  };
  int creatorsFrame = 0;
  platform::gProcessGlobals.currentMethodFrame = &creatorsFrame;
  const SInt16 slot = StartProcess(nullptr, 1, 0, P("record"), 0, kDefaultProcessKind, true);
  ASSERT_EQ(slot, 1);
  ASSERT_NE(GetContextAt(slot)->rootMethodFrame, nullptr);
  EXPECT_EQ(platform::gProcessGlobals.currentMethodFrame, *GetContextAt(slot)->rootMethodFrame);
  ReleaseProcessContext(slot);
  EXPECT_EQ(platform::gProcessGlobals.currentMethodFrame, nullptr);

  // A context released while another process is current: the frame stays.
  platform::gProcessGlobals.currentMethodFrame = &creatorsFrame;
  const SInt16 idle = StartProcess(Idle(), 1, 0, P("idle"), 0, kDefaultProcessKind);
  ASSERT_GE(idle, 1);
  platform::gProcessGlobals.currentMethodFrame = &creatorsFrame;
  End(idle);
  EXPECT_EQ(platform::gProcessGlobals.currentMethodFrame, &creatorsFrame);
  platform::gProcessGlobals.currentMethodFrame = nullptr;
  s = saved;
}

// An entry that returns ends its process: the context is ended (its slot
// free for the next process), the entry's fiber and stack are released, and
// the scheduler holds no saved context of it afterwards. Returning in the
// first run, after some slices, with the creator waiting or not, and by an
// escaping exception all take the same path.
TEST_F(ProcessCreationTest, AnEntryThatReturnsEndsItsProcessAndContext) {
  struct Case {
    const char* name;
    SInt32 slice;      // negative: the creator does not wait
    int slicesBefore;  // yields before the entry returns
    bool throws;
  } cases[] = {
      {"in its first run", -1, 0, false},
      {"after some slices", -1, 3, false},
      {"with its creator waiting", 1, 2, false},
      {"by an exception", -1, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InitScheduler();
    ResetProcessContextTable();
    const SInt16 idle = StartProcess(Idle(), 1, 0, P("idle"), 0, kDefaultProcessKind);
    int ran = 0;
    bool endedSeenInside = false;
    const SInt16 slot = StartProcess(
        [&] {
          for (int i = 0; i < c.slicesBefore; ++i) {
            ++ran;
            YieldProcess();
          }
          ClearWaitForStart();
          endedSeenInside = CurrentProcessRecord() && !CurrentProcessRecord()->ended;
          if (c.throws) throw std::runtime_error("escaped");
        },
        c.slice, 0, P("returns"), 0, kDefaultProcessKind);
    ASSERT_EQ(slot, 2);
    Walk(c.slicesBefore + 2);
    EXPECT_EQ(ran, c.slicesBefore);
    EXPECT_TRUE(endedSeenInside);
    EXPECT_EQ(GetContextAt(slot), nullptr) << "the context outlived its entry";
    ASSERT_NE(GetContextSlot(slot), nullptr);
    EXPECT_TRUE(GetContextSlot(slot)->ended);
    EXPECT_EQ(GetLiveContextCount(), 1);
    for (SInt16 n = 1; n <= GetProcessCount(); ++n) {
      const ProcessEntry* e = GetProcessEntry(n);
      if (n == GetContextAt(idle)->processNumber) continue;
      EXPECT_FALSE(e->alive);
      EXPECT_EQ(e->fiber, nullptr) << "the fiber of the ended process was kept";
      EXPECT_EQ(e->savedGlobals.processContext, nullptr);
    }
    // The scheduler goes on with the others, and the slot is taken again.
    Walk(3);
    EXPECT_EQ(StartProcess(Idle(), 1, 0, P("next"), 0, kDefaultProcessKind), slot);
    EXPECT_EQ(GetLiveContextCount(), 2);
  }
}

// A pooled process takes its next client with a context of its own: the
// first client's context ends as a process's end ends it (the plug-ins' end
// message, the end steps, its variables, its user), the new one is made as
// StartProcess makes one, in the same slot and process with the name and
// kind kept and the token of the one given, and the fiber's end ends it.
TEST_F(ProcessCreationTest, ARenewedContextEndsTheFirstAndEndsWithTheFiber) {
  static std::vector<std::string> events;
  static int tables;
  events.clear();
  tables = 0;
  ShellServices& services = CurrentShellServices();
  services.sendPluginMessage = [](SInt32 m) { events.push_back("plug-ins " + std::to_string(m)); };
  services.newVariableTable = []() -> void* { return new int(++tables); };
  services.releaseVariableTable = [](void* v) {
    events.push_back("variables " + std::to_string(*static_cast<int*>(v)) + " released");
    delete static_cast<int*>(v);
  };
  SetProcessEndStep(ProcessEndStep::kReleaseSemaphores, [](taskuser*, SInt16 slot) {
    events.push_back("semaphores of " + std::to_string(slot) + " released");
  });
  struct Token : IRefCountable {};
  auto* listenerToken = new Token;
  auto* clientToken = new Token;
  const SInt16 listener = StartProcess(Idle(), 1, 0, P("listener"), 0, kWebProcessKind);
  ASSERT_EQ(listener, 1);
  GetContextAt(listener)->securityToken = listenerToken;
  listenerToken->Retain();

  struct Seen {
    SInt16 number = 0, slot = 0, defaultTable = -1;
    UInt32 serialBefore = 0, serial = 0;
    std::string name;
    SInt32 kind = 0;
    IRefCountable* token = nullptr;
    int variables = 0;
    bool current = false;
  } seen;
  const SInt16 slot = StartProcess(
      [&] {
        taskuser* first = CurrentProcessRecord();
        first->securityToken = clientToken;  // the first client's user
        clientToken->Retain();
        first->defaultTable = 5;
        seen.serialBefore = first->creationSerial;
        ClearWaitForStart();
        YieldProcess();
        events.clear();
        taskuser* next = RenewRunningProcessContext(GetContextAt(listener));
        if (next == nullptr) {
          ADD_FAILURE() << "not renewed";
          return;
        }
        seen = {GetCurrentProcessNumber() == next->processNumber ? next->processNumber : SInt16(0),
                next->slot,
                next->defaultTable,
                seen.serialBefore,
                next->creationSerial,
                Name(next->name),
                next->kind,
                next->securityToken,
                *static_cast<int*>(next->variables),
                CurrentProcessRecord() == next};
        YieldProcess();
      },
      1, 0, P("Web process"), 0, kWebProcessKind);
  ASSERT_EQ(slot, 2);
  Walk(1);
  ASSERT_NE(GetContextAt(slot), nullptr) << "the renewed context ended before its fiber";
  EXPECT_EQ(seen.slot, slot);
  EXPECT_NE(seen.number, 0) << "the context is not the running process's";
  EXPECT_GT(seen.serial, seen.serialBefore);
  EXPECT_EQ(seen.name, "Web process");
  EXPECT_EQ(seen.kind, kWebProcessKind);
  EXPECT_EQ(seen.defaultTable, 0);
  EXPECT_EQ(seen.token, listenerToken);
  EXPECT_EQ(seen.variables, 3) << "the listener's, the first client's, the next one's";
  EXPECT_TRUE(seen.current);
  EXPECT_EQ(events, (std::vector<std::string>{"plug-ins -4", "semaphores of 2 released",
                                              "variables 2 released", "plug-ins -3"}));
  EXPECT_EQ(clientToken->GetRefCount(), 1) << "the first client's user outlived its context";
  EXPECT_EQ(GetLiveContextCount(), 2);

  Walk(3);
  EXPECT_EQ(GetContextAt(slot), nullptr) << "the fiber's end left the renewed context";
  EXPECT_EQ(GetLiveContextCount(), 1);
  EXPECT_EQ(listenerToken->GetRefCount(), 2) << "ours and the listener's";
  // Nothing to renew on the main fiber.
  EXPECT_EQ(RenewRunningProcessContext(nullptr), nullptr);
  EXPECT_EQ(GetLiveContextCount(), 1);
  End(listener);
  clientToken->Release();
  listenerToken->Release();
}

// A process whose stack runs into its guard page: the log names it by the
// number its context has (a context on the main fiber takes slot 1 without
// a process entry, so the entry's own number is one less), the steps its
// dropped frames left run newest first, and its context ends; the steps of
// frames that returned do not run.
TEST_F(ProcessCreationTest, AnOverflowedProcessIsNamedByItsContextAndItsStepsRun) {
  std::vector<std::string> log;
  platform::SetLogSink(
      [&log](platform::LogLevel, std::string_view text) { log.emplace_back(text); });
  static std::vector<std::string> steps;
  steps.clear();
  const SInt16 main = StartProcess(nullptr, 1, 0, P("main"), 0, kDefaultProcessKind, true);
  ASSERT_EQ(main, 1);
  const SInt16 slot = StartProcess(
      [] {
        PushStackOverflowStep([] { steps.push_back("returned"); });
        PopStackOverflowStep();
        PushStackOverflowStep([] { steps.push_back("older"); });
        PushStackOverflowStep([] { steps.push_back("newer"); });
        test::RunOutOfStack(0);
      },
      1, 0, P("deep"), 0, kDefaultProcessKind);
  platform::SetLogSink(nullptr);
  ASSERT_EQ(slot, 2);
  EXPECT_EQ(steps, (std::vector<std::string>{"newer", "older"}));
  EXPECT_EQ(log, (std::vector<std::string>{"process 2 ended: its stack overflowed"}));
  const taskuser* ended = GetContextAt(slot);
  EXPECT_TRUE(ended == nullptr || ended->ended) << "the context ended with the process";
  ReleaseProcessContext(main);
}

}  // namespace
}  // namespace shell
