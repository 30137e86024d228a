/*
 * Checks that a switch installs the target process's context, variable table, locals and frame,
 * and that the end of the scope restores what was there. Parked processes with fake tables serve
 * as targets, and snapshots of the globals are compared before, inside and after each switch.
 * Further tests run inside a live process, where its own context and the globals can hold
 * different tables.
 */
#include "debugger/ATaskSwitcher.h"

#include <gtest/gtest.h>

#include "platform/ProcessGlobals.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/ProcessTable.h"
#include "shell/Scheduler.h"
#include "shell/ShellTestSupport.h"
#include "shell/TaskUser.h"

namespace debugger {
namespace {

// Stand-ins for the tables and frames: the switcher only moves pointers.
char gSwitchTables[3];
// In all three arrays, element i belongs to the process made by Parked(i), so an address tells
// which process a global came from.
char gSwitchLocals[3];
char gSwitchFrames[3];

class TaskSwitcherTest : public shell::test::SchedulerFixture {
 protected:
  void TearDown() override {
    for (SInt16 slot = 1; slot <= shell::GetContextCount(); ++slot)
      if (shell::taskuser* ctx = shell::GetContextAt(slot)) {
        ctx->variables = nullptr;  // not real tables: nothing to release
        // Read before the context is released, since the entry is destroyed by this number
        // afterwards.
        const SInt16 n = ctx->processNumber;
        shell::ReleaseProcessContext(slot);
        shell::DestroyOtherProcessEntry(n);
      }
    SchedulerFixture::TearDown();
  }
  static const unsigned char* Name() { return reinterpret_cast<const unsigned char*>("\x01p"); }
  // A parked process with its own table, local table and method frame.
  SInt16 Parked(int i) {
    const SInt16 slot = shell::StartProcess(
        [] {
          shell::ClearWaitForStart();
          // Never returns, so the process stays available as a target until it is destroyed from
          // outside.
          for (;;) shell::YieldProcess();
        },
        1, 0, Name(), 0, shell::kDefaultProcessKind);
    EXPECT_GT(slot, 0);
    shell::taskuser* ctx = shell::GetContextAt(slot);
    ctx->variables = &gSwitchTables[i];
    shell::ProcessEntry* e = shell::GetProcessEntry(ctx->processNumber);
    // The switcher takes a parked process's locals and frame from its entry, so they are planted
    // there and not in the globals.
    e->savedGlobals.variableTable = &gSwitchLocals[i];
    e->savedGlobals.currentMethodFrame = &gSwitchFrames[i];
    return slot;
  }
};

// The default comparison covers all five values, so a single equality check shows that each of
// them was put back.
struct Snapshot {
  void* context;
  void* processVariables;
  void* locals;
  void* frame;
  UInt8 noSliceYield;
  bool operator==(const Snapshot&) const = default;
};
Snapshot Now() {
  const platform::ProcessGlobals& g = platform::gProcessGlobals;
  return {g.processContext, g.processVariables, g.variableTable, g.currentMethodFrame,
          shell::Scheduler().noSliceYield};
}

TEST_F(TaskSwitcherTest, SwitchesToALiveProcessAndBackOnlyThen) {
  const SInt16 a = Parked(0);
  const SInt16 ended = Parked(1);
  const SInt16 tableless = Parked(2);
  // This process stays alive and only loses its table, which separates this case from the ended
  // one.
  shell::GetContextAt(tableless)->variables = nullptr;
  {
    shell::taskuser* gone = shell::GetContextAt(ended);
    // Cleared before the release for the same reason as in TearDown: the pointer is not a real
    // table.
    gone->variables = nullptr;
    const SInt16 n = gone->processNumber;
    shell::ReleaseProcessContext(ended);
    shell::DestroyOtherProcessEntry(n);
  }
  struct Case {
    const char* what;
    SInt16 number;
    bool active;
  };
  // Only the first case may switch. The others fail in two ways: no context for the number, or a
  // context without a variable table.
  const Case cases[] = {
      {"a live process with its table", a, true},
      {"an ended process", ended, false},
      {"a process without a variable table", tableless, false},
      {"no process of that number", 40, false},
      {"number 0", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Snapshot before = Now();
    {
      const ATaskSwitcher sw(c.number);
      EXPECT_EQ(sw.IsActive(), c.active);
      const Snapshot inside = Now();
      if (c.active) {
        EXPECT_EQ(inside.context, shell::GetContextAt(a));
        EXPECT_EQ(inside.processVariables, &gSwitchTables[0]);
        EXPECT_EQ(inside.locals, &gSwitchLocals[0]);
        EXPECT_EQ(inside.frame, &gSwitchFrames[0]);
        EXPECT_EQ(inside.noSliceYield, 1);
        // The current record follows the swapped context, so code run in the scope sees the target
        // as its own process.
        EXPECT_EQ(shell::CurrentProcessRecord(), shell::GetContextAt(a));
        EXPECT_EQ(TaskSwitchNesting(), 1);
      } else {
        EXPECT_TRUE(inside == before) << "an inactive switch changes nothing";
        EXPECT_EQ(TaskSwitchNesting(), 0);
      }
    }
    EXPECT_TRUE(Now() == before);
    EXPECT_EQ(TaskSwitchNesting(), 0);
  }
}

TEST_F(TaskSwitcherTest, NestedSwitchesUndoInReverse) {
  const SInt16 a = Parked(0);
  const SInt16 b = Parked(1);
  const Snapshot outside = Now();
  {
    const ATaskSwitcher first(a);
    // Taken with the first switch in force: this, and not the outside state, is what the end of
    // the second must restore.
    const Snapshot inA = Now();
    {
      const ATaskSwitcher second(b);
      EXPECT_EQ(Now().context, shell::GetContextAt(b));
      EXPECT_EQ(Now().processVariables, &gSwitchTables[1]);
      EXPECT_EQ(TaskSwitchNesting(), 2);
      {
        // b is already current, so this switcher saves nothing and leaves the count at 2; its end
        // must not disturb the second switch.
        const ATaskSwitcher same(b);
        EXPECT_TRUE(same.IsActive());
        EXPECT_FALSE(same.Switched()) << "the process already current";
        EXPECT_EQ(TaskSwitchNesting(), 2);
      }
      EXPECT_EQ(Now().context, shell::GetContextAt(b));
    }
    EXPECT_TRUE(Now() == inA) << "the inner switch put the first one's process back";
    // The second switcher found 1 and put 1 back; only the end of the first, which found 0, allows
    // yielding again.
    EXPECT_EQ(Now().noSliceYield, 1) << "still inside a switch";
  }
  EXPECT_TRUE(Now() == outside);
  EXPECT_EQ(Now().noSliceYield, 0);
}

// From inside a process: the running process's own table and context come
// back, and its context never keeps the target's table.
TEST_F(TaskSwitcherTest, ARunningProcessGetsItsOwnTablesBack) {
  const SInt16 a = Parked(0);
  // Static because the lambda below captures nothing; the results are kept here and checked once
  // the process has run to its end.
  static SInt16 target;
  static void* seen[3];
  static void* after[2];
  static char ownTable;
  target = a;
  ASSERT_TRUE(RunToEnd(Name(), [] {
    shell::taskuser* self = shell::CurrentProcessRecord();
    self->variables = &ownTable;
    platform::gProcessGlobals.processVariables = &ownTable;
    {
      const ATaskSwitcher sw(target);
      seen[0] = platform::gProcessGlobals.processVariables;
      // Inside the switch the current record is the target, so the swap writes to the target's
      // context and this one is left alone.
      seen[1] = self->variables;
      seen[2] = shell::CurrentProcessRecord();
      {
        // The current record is the target here, so self differs from it and a real swap happens:
        // ownTable goes into the target's context and the globals until the inner scope ends.
        const ProcessVariableSwap own(self);  // the requests' lend, nested
        EXPECT_EQ(platform::gProcessGlobals.processVariables, &ownTable);
      }
    }
    after[0] = platform::gProcessGlobals.processVariables;
    after[1] = self->variables;
    // Cleared before the process ends, because a char is no table that could be released.
    self->variables = nullptr;
    platform::gProcessGlobals.processVariables = nullptr;
  }));
  EXPECT_EQ(seen[0], &gSwitchTables[0]);
  EXPECT_EQ(seen[1], &ownTable) << "the running process's context keeps its table";
  EXPECT_EQ(seen[2], shell::GetContextAt(a));
  EXPECT_EQ(after[0], &ownTable);
  EXPECT_EQ(after[1], &ownTable);
}

// A process lent to itself keeps the table its code sees, also one that is
// not its context's (a form dialog's own variables): a web session reading
// the variables of the dialog it shows reads the dialog's.
TEST_F(TaskSwitcherTest, AProcessLentToItselfKeepsTheTableItsCodeSees) {
  static void* seen[2];
  static void* after[2];
  static char ownTable;
  static char dialogTable;
  ASSERT_TRUE(RunToEnd(Name(), [] {
    shell::taskuser* self = shell::CurrentProcessRecord();
    self->variables = &ownTable;
    // The globals get another table than the context, so the checks can tell which of the two was
    // touched.
    platform::gProcessGlobals.processVariables = &dialogTable;
    {
      // self is the current record and no switch is in force, so the swap returns early. Without
      // that exit the globals would show ownTable here and the dialog's table would be hidden for
      // the scope.
      const ProcessVariableSwap own(self);
      seen[0] = platform::gProcessGlobals.processVariables;
      seen[1] = self->variables;
    }
    after[0] = platform::gProcessGlobals.processVariables;
    after[1] = self->variables;
    self->variables = nullptr;
    platform::gProcessGlobals.processVariables = nullptr;
  }));
  EXPECT_EQ(seen[0], &dialogTable);
  EXPECT_EQ(seen[1], &ownTable);
  EXPECT_EQ(after[0], &dialogTable);
  EXPECT_EQ(after[1], &ownTable);
}

}  // namespace
}  // namespace debugger
