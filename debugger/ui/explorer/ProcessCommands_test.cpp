// The explorer's process rules: the commands each kind of process takes, the
// state labels and colours, and which processes are listed, over a real
// process table on the virtual clock.
#include "debugger/ui/explorer/ProcessCommands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VUniString.h"
#include "platform/Resources.h"
#include "shell/ShellTestSupport.h"

namespace explorer {
namespace {

// Checks the process rules at two levels. The first test feeds hand-made facts to
// ProcessCommandAllowed and needs no process table. The others use a fixture that starts real
// processes and initialises the framework with a resource file, since the state labels are loaded
// from it. The fixture saves the explorer's hooks and puts them back, so a test may install its
// own.
TEST(ProcessCommandsTest, EachCommandIsEnabledForTheProcessesItSuits) {
  // A user process 5, controllable, not in front; then variations.
  ProcessCommandFacts user;
  user.number = 5;
  user.running = 9;
  user.front = 1;
  user.slotFree = false;
  user.controllable = true;
  struct Case {
    const char* what;
    ProcessCommandFacts facts;
    // pause, resume, trace, hide, show, bring to front, abort
    bool enabled[7];
  };
  // Each variation starts from a fresh copy of the user process, so a row differs from the first
  // one by a single fact.
  auto with = [&](auto change) {
    ProcessCommandFacts f = user;
    change(f);
    return f;
  };
  const Case cases[] = {
      {"a user process", user, {1, 1, 1, 1, 1, 1, 1}},
      {"the front process", with([](auto& f) { f.front = 5; }), {0, 0, 0, 1, 1, 1, 1}},
      {"not controllable", with([](auto& f) { f.controllable = false; }), {0, 0, 1, 1, 1, 1, 0}},
      {"a system process", with([](auto& f) { f.system = true; }), {0, 0, 0, 1, 1, 1, 0}},
      {"process 1, in front", with([](auto& f) { f.number = 1; }), {0, 0, 0, 0, 1, 1, 0}},
      {"the reserved process", with([](auto& f) { f.reserved = 5; }), {0, 0, 0, 0, 0, 1, 0}},
      {"native code runs", with([](auto& f) { f.nativeCode = true; }), {1, 1, 0, 1, 1, 1, 1}},
      {"the running process", with([](auto& f) { f.running = 5; }), {0, 0, 0, 0, 0, 0, 0}},
      {"a free slot", with([](auto& f) { f.slotFree = true; }), {0, 0, 0, 0, 0, 0, 0}},
      {"number 0", with([](auto& f) { f.number = 0; }), {0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The flags are indexed by the distance from pause: trace is 29, so it reads enabled[29 - 27],
    // the third flag.
    for (SInt32 command = kProcessCommandPause; command <= kProcessCommandAbort; ++command)
      EXPECT_EQ(ProcessCommandAllowed(c.facts, command), c.enabled[command - kProcessCommandPause])
          << command;
    // 26 and 34 lie just outside the command range and must be refused even for a process that
    // takes every command.
    EXPECT_FALSE(ProcessCommandAllowed(c.facts, 26));
    EXPECT_FALSE(ProcessCommandAllowed(c.facts, 34));
  }
}

class ProcessTableTest : public shell::test::SchedulerFixture {
 protected:
  // The order matters: the host is reset before its handler is installed, and the handler must be
  // there when InitFramework runs, so that the framework can be given the resource file. The
  // environment variable has to name that file, or each test of this fixture fails here.
  void SetUp() override {
    SchedulerFixture::SetUp();
    const char* resources = std::getenv("Q7_RESOURCE_FILE");
    ASSERT_NE(resources, nullptr);
    appResFile_ = platform::OpenResFileAtPath(resources, fsRdPerm);
    ASSERT_GT(appResFile_, 0);
    FakeHost::Instance().Reset();
    const SInt16 ref = appResFile_;
    FakeHost::Instance().handlers[kHostSelEnvironment] = [ref](HostParamBlock* block) {
      block->answer = ref;
    };
    ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
    savedHooks_ = CurrentRuntimeExplorerHooks();
  }
  // Runs even when SetUp stopped at a failed assertion, hence the check of appResFile_ before
  // closing. The framework is reset while the file it was given is still open.
  void TearDown() override {
    CurrentRuntimeExplorerHooks() = savedHooks_;
    framework::ResetForTests();
    if (appResFile_ > 0) CloseResFile(appResFile_);
    SchedulerFixture::TearDown();
  }
  // n processes that yield forever.
  void StartProcesses(int n) {
    // A fatal assertion leaves only this helper, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    for (int i = 0; i < n; ++i) ASSERT_GT(StartCounting(&runs_), 0);
    Walk();
  }
  static std::string Label(SInt16 state, SInt16 number, SInt16* colour, bool withText = true) {
    VStr<255> text;
    GetProcessStateLabel(text, state, number, colour, withText);
    char bytes[256] = {};
    text.ToCString(bytes, sizeof bytes, kCharSetMacRoman);
    return bytes;
  }

  // Stays -1 until the file is opened, so that TearDown has nothing to close after an early
  // failure.
  SInt16 appResFile_ = -1;
  int runs_ = 0;
  RuntimeExplorerHooks savedHooks_;
};

TEST_F(ProcessTableTest, StatesHaveTheirLabelsAndColours) {
  // Three processes make 4 the first number beyond the table, which the row {0, 4} relies on.
  ASSERT_NO_FATAL_FAILURE(StartProcesses(3));
  struct Case {
    SInt16 state, number;
    const char* text;
    SInt16 colour;  // -1: left as it was
  } cases[] = {
      {0, 1, "Executing", 11},
      {1, 2, "Delayed", 12},
      {2, 1, "Waiting for an event", 13},
      {3, 1, "Waiting on a counter", 14},
      {4, 1, "Waiting on a flag", 15},
      {5, 3, "Paused", 16},
      {6, 1, "Hidden", 18},
      {0, 0, "Executing", 11},
      {7, 2, "Not created yet", 10},
      {-1, 2, "Not created yet", 10},
      {-100, 1, "", -1},
      {0, 4, "", -1},
      {7, 0, "", -1},  // not the explorer's process name, item 8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " of " << c.number);
    // No label gives colour -1, so finding it afterwards proves that the function did not write to
    // it.
    SInt16 colour = -1;
    EXPECT_EQ(Label(c.state, c.number, &colour), c.text);
    EXPECT_EQ(colour, c.colour);
  }
  SInt16 colour = -1;
  // State 3 has a name, so the empty text here comes from withText being false, while the colour
  // is still set.
  EXPECT_EQ(Label(3, 1, &colour, false), "") << "the colour only";
  EXPECT_EQ(colour, 14);

  // An ended process: the ended text and colour 0.
  shell::DestroyProcessEntry(2);
  ASSERT_EQ(shell::GetProcessState(2), shell::kProcessEnded);
  colour = -1;
  // The same state and number gave "Not created yet" in the table above; only the process's entry
  // has changed.
  EXPECT_EQ(Label(-1, 2, &colour), "Ended");
  EXPECT_EQ(colour, 0);
}

TEST_F(ProcessTableTest, TheListSkipsTheCoreProcessesButNotTheClientListener) {
  ASSERT_NO_FATAL_FAILURE(StartProcesses(6));
  // With no web listener the index must be above 2: process 4 has index 3 and is the first to
  // pass.
  EXPECT_EQ(ListExplorerProcesses(), (std::vector<SInt16>{4, 5, 6}));
  // Static because the hook is a plain function pointer: the lambda may not capture, yet it must
  // see later changes to the value.
  static SInt16 client = 0;
  CurrentRuntimeExplorerHooks().clientListenerProcess = [] { return client; };
  // Process 4 is alive, so the bound rises to 3 and 4 itself, with index 3, drops out.
  shell::Scheduler().webListener.process = 4;
  EXPECT_EQ(ListExplorerProcesses(), (std::vector<SInt16>{5, 6})) << "the web listener runs";
  // Process 2 is below the bound and is listed only because it is the client listener; it keeps
  // its place in table order.
  client = 2;
  EXPECT_EQ(ListExplorerProcesses(), (std::vector<SInt16>{2, 5, 6}));
  shell::DestroyProcessEntry(5);
  EXPECT_EQ(ListExplorerProcesses(), (std::vector<SInt16>{2, 6})) << "ended processes are left out";
  // The static client outlives the test, so it is cleared by hand along with the listener's
  // number.
  shell::Scheduler().webListener.process = 0;
  client = 0;
}

TEST_F(ProcessTableTest, CommandsFollowTheTable) {
  ASSERT_NO_FATAL_FAILURE(StartProcesses(4));
  // Process 2 is a system process; 4 is a user process that is not in
  // front (StartCounting makes entries without a context: no start flag).
  EXPECT_FALSE(IsProcessCommandEnabled(2, kProcessCommandTrace));
  // Trace does not ask for the start flag, so it is allowed where pause, on the next line, is
  // refused.
  EXPECT_TRUE(IsProcessCommandEnabled(4, kProcessCommandTrace));
  EXPECT_FALSE(IsProcessCommandEnabled(4, kProcessCommandPause)) << "not controllable";
  EXPECT_TRUE(IsProcessCommandEnabled(4, kProcessCommandBringToFront));
  // Bring to front has no condition of its own, so this refusal can come only from the checks made
  // for every command.
  EXPECT_FALSE(IsProcessCommandEnabled(9, kProcessCommandBringToFront)) << "no such process";
}

}  // namespace
}  // namespace explorer

namespace explorer {
namespace {

TEST_F(ProcessTableTest, TheStateIconsAndPageIconsAreAmongTheApplicationsResources) {
  // The first four are the numbers the dialog gives its tabs, 519 + i for pages 1 to 4.
  for (SInt16 id : {520, 521, 522, 523, 540, 541, 542, 543, 544, 545, 546, 547, 140, 141}) {
    SInt16 saved = CurResFile();
    // Get1Resource searches only the current resource file, so the application's file is made
    // current for the call and the previous one restored before the check.
    UseResFile(appResFile_);
    Handle icon = Get1Resource('cicn', id);
    UseResFile(saved);
    EXPECT_NE(icon, nullptr) << id;
  }
}

}  // namespace
}  // namespace explorer
