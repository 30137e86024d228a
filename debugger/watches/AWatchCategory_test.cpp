/*
 * Checks what the category rows of the watch lists show and when they rebuild, using engine state
 * set up just before. A test typically makes a node by kind, adds it to a row view, expands it,
 * and compares the child labels or the answer of Refresh. Where the children depend on a running
 * method, the test first pushes a method description and attaches the fixture's frame, then pops
 * the description at the end. The last two tests leave the categories aside and read single
 * information items, whose values come from process globals, simulated memory figures and a manual
 * clock.
 */
#include "debugger/watches/AWatchCategory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "debugger/ProcessDebugger.h"
#include "debugger/breaks/BreakManager.h"
#include "debugger/watches/WatchInfoItems.h"
#include "debugger/watches/WatchTestFixture.h"
#include "engine/data/records/TableState.h"
#include "engine/index/sets/NamedSet.h"
#include "language/core/LineBuilderForTests.h"
#include "language/core/LineInterpreter.h"
#include "language/core/MethodResources.h"
#include "platform/Clock.h"
#include "platform/SystemInfo.h"
#include "shell/Semaphores.h"

namespace debugger {
namespace {

using language::AWatch;
using language::MethodFrame;
using test::PStr;
using test::Rows;
using Labels = std::vector<std::string>;

class WatchCategoryTest : public test::WatchFixture {
 protected:
  // A top-level row of the category of that kind, expanded.
  SInt32 Expanded(Rows& rows, SInt32 kind) {
    // The node is only a template: it dies when this helper returns, while the row lives on with
    // its own copy. Later calls must therefore go through rows.Item(row), not this pointer.
    std::unique_ptr<AWatch> node(NewWatchOfType(language::kWatchCategory, kind));
    const SInt32 row = rows.Add(node.get());
    rows.SetExpanded(row, true);
    return row;
  }
};

TEST_F(WatchCategoryTest, EachKindListsWhatItNames) {
  Put("vCount", language::test::MakeLongint(1));
  Put("vName", language::test::MakeText("n"));
  Put("gShared", language::test::MakeLongint(2), kInterprocessScope);
  LangValue one = language::test::MakeLongint(1);
  ASSERT_TRUE(locals_->SetValue(PStr("i"), &one, nullptr, nullptr));
  shell::CreateSemaphoreList();
  ASSERT_NE(shell::NewSemaphore(PStr("lock"), 1), nullptr);
  ASSERT_NE(FindOrCreateNamedSet(PStr("\xD7Temp.12")), nullptr);   // hidden
  ASSERT_NE(FindOrCreateNamedSet(PStr("\xD7Keep.abc")), nullptr);  // listed
  ASSERT_NE(FindOrCreateNamedSet(PStr("Own")), nullptr);
  // The parameters node lists $0 as well as the numbered ones, so a count of 2 gives three rows:
  // $0, $1 and $2.
  frame_.parameterCount = 2;
  debugger::PushProcDescByName(PStr("M"));
  debugger::AttachInterpreterFrame(&frame_, 1);

  struct Case {
    SInt32 kind;
    const char* label;
    Labels children;
  } cases[] = {
      {kWatchKindVariables,
       "Variables",
       {"Interprocess", "Process", "Locals", "Parameters", "Self"}},
      {kWatchKindInterprocess, "Interprocess", {"\xD7gShared"}},
      {kWatchKindProcessVariables, "Process", {"vCount", "vName"}},
      {kWatchKindLocals, "Locals", {"$i"}},
      {kWatchKindParameters, "Parameters", {"$0", "$1", "$2"}},
      {kWatchKindTables, "Tables", {"[People]", "[Items]"}},
      {kWatchKindSemaphores, "Semaphores", {"lock"}},
      {kWatchKindSets, "Sets", {"\xD7Keep.abc", "Own"}},
      {kWatchKindConstants, "Constants", {"File kinds", "Directions"}},
      {kWatchKindInformation,
       "Information",
       {"Default table", "Cycle", "Transaction", "Stack", "Lowest stack", "Memory", "Wired",
        "Automatic one", "Automatic many", "Destination", "Limit", "Trigger level"}},
  };
  // A fresh view per kind keeps the expanded rows of one case out of the next. The failure text
  // carries the kind, since the loop goes on after a failed expectation.
  for (const Case& c : cases) {
    Rows rows(&frame_);
    const SInt32 row = Expanded(rows, c.kind);
    EXPECT_EQ(rows.Label(row), c.label) << c.kind;
    EXPECT_TRUE(rows.Record(row).hasLabel);
    // Both flags must be set; the mask ignores whatever other flags the row carries.
    EXPECT_EQ(
        rows.Record(row).flags & (language::kWatchRowHasChildren | language::kWatchRowCategory),
        language::kWatchRowHasChildren | language::kWatchRowCategory);
    EXPECT_EQ(rows.ChildLabels(row), c.children) << c.kind;
  }
  // A constant group expands into its constants, named before the colon.
  Rows rows(&frame_);
  const SInt32 constants = Expanded(rows, kWatchKindConstants);
  const SInt32 directions = rows.ChildRows(constants)[1];
  rows.SetExpanded(directions, true);
  EXPECT_EQ(rows.ChildLabels(directions), (Labels{"North", "South"}));
  EXPECT_EQ(rows.Value(rows.FirstChild(directions)), "0");

  std::unique_ptr<AWatch> other(NewWatchOfType(language::kWatchCategory, 99));
  EXPECT_EQ(other, nullptr);
  struct Unknown : AWatchCategory {
    Unknown() : AWatchCategory(40) {}
    AWatch* NewInstance() const override { return new Unknown; }
  } unknown;
  Str255 text;
  unknown.GetLabel(text, 256, nullptr, 0);
  EXPECT_EQ(language::test::Str(text), "??");
  rows.Clear();
  debugger::PopCodeDesc();
}

// Locals, Parameters and Self need a frame. A view built without one gets only the two nodes whose
// tables exist apart from any method call.
TEST_F(WatchCategoryTest, WithoutAFrameTheVariablesNodeHasTheTwoTables) {
  Rows rows;
  const SInt32 row = Expanded(rows, kWatchKindVariables);
  EXPECT_EQ(rows.ChildLabels(row), (Labels{"Interprocess", "Process"}));
  // Collapsing keeps the fixed children, collapsed.
  const SInt32 process = rows.ChildRows(row)[1];
  rows.SetExpanded(process, true);
  rows.SetExpanded(row, false);
  EXPECT_EQ(rows.ChildRows(row).size(), 2u);
  EXPECT_FALSE(rows.IsExpanded(process));
}

// The table holds the answer of an expanded node whose content did not change. The base class
// answers the opposite of "rebuilt", hence true; the counted lists, constants and line objects
// answer false whether or not they rebuilt, because the list does not walk into them.
TEST_F(WatchCategoryTest, RefreshesRebuildWhatChangedAndSayWhetherToWalkOn) {
  Put("vCount", language::test::MakeLongint(1));
  frame_.parameterCount = 1;
  debugger::PushProcDescByName(PStr("M"));
  debugger::AttachInterpreterFrame(&frame_, 1);
  Rows rows(&frame_);
  struct Case {
    SInt32 kind;
    bool unchanged;  // the answer with nothing changed
  } cases[] = {
      {kWatchKindVariables, true},        {kWatchKindInterprocess, true},
      {kWatchKindProcessVariables, true}, {kWatchKindLocals, true},
      {kWatchKindParameters, true},       {kWatchKindTables, true},
      {kWatchKindSemaphores, false},      {kWatchKindSets, false},
      {kWatchKindProcesses, false},       {kWatchKindNamedSelections, false},
      {kWatchKindInformation, true},      {kWatchKindConstants, false},
      {kWatchKindLineObjects, false},
  };
  for (const Case& c : cases) {
    const SInt32 row = Expanded(rows, c.kind);
    EXPECT_EQ(rows.Item(row)->Refresh(&rows, row, false), c.unchanged) << c.kind;
    rows.SetExpanded(row, false);
    EXPECT_FALSE(rows.Item(row)->Refresh(&rows, row, false)) << c.kind;  // collapsed
  }
  // A variable made while the process node is open shows at the next
  // refresh, which rebuilds and does not walk into the new rows.
  const SInt32 process = Expanded(rows, kWatchKindProcessVariables);
  // The node compares counts, not values. Setting vCount to 5 leaves the count at 1, so the row
  // stays and reads the live value. Adding vAdded makes the count 2, so the children are rebuilt
  // and the answer turns false. vAdded is listed first although it was made last.
  const SInt32 before = rows.FirstChild(process);
  Put("vCount", language::test::MakeLongint(5));  // a value change rebuilds nothing
  EXPECT_TRUE(rows.Item(process)->Refresh(&rows, process, false));
  EXPECT_EQ(rows.FirstChild(process), before);
  EXPECT_EQ(rows.Value(before), "5");
  Put("vAdded", language::test::MakeLongint(2));
  EXPECT_FALSE(rows.Item(process)->Refresh(&rows, process, false));
  EXPECT_EQ(rows.ChildLabels(process), (Labels{"vAdded", "vCount"}));
  // The parameters node rebuilds when asked to.
  const SInt32 parameters = Expanded(rows, kWatchKindParameters);
  // The frame has not changed here, so it is the rebuild argument alone that forces the new rows
  // and the false answer.
  EXPECT_FALSE(rows.Item(parameters)->Refresh(&rows, parameters, true));
  rows.Clear();
  debugger::PopCodeDesc();
}

// The part after the dot must be exactly how the number would be written. "07" and "-0" fail
// because 7 and 0 are written "7" and "0", and a lone "-" has no digits. In "a.b.5" the last dot
// counts. No prefix is needed for a name to be hidden.
TEST_F(WatchCategoryTest, SharedNamesEndingInANumberAreLeftOut) {
  struct Case {
    const char* name;
    bool hidden;
  } cases[] = {
      {"Temp.12", true},  {"Temp.-3", true}, {"Temp.0", true},   {"Temp.abc", false},
      {"Temp.07", false}, {"Temp.", false},  {"Temp", false},    {"a.b.5", true},
      {"Temp.1x", false}, {"Temp.-", false}, {"Temp.-0", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsHiddenSharedName(PStr(c.name)), c.hidden) << c.name;
}

TEST_F(WatchCategoryTest, LineObjectsAreTheNamesOfTheCurrentAndPreviousLines) {
  language::test::MethodBuilder method;
  language::test::LineBuilder first;
  // vA appears twice on this line but is expected once, at its first position.
  first.Var("vA").Assign().Var("vB").Op(1).Var("vA");
  method.Add(first);
  language::test::LineBuilder second;
  second.Local("i").Assign().Param(1);
  method.Add(second);
  Handle code = method.Take();
  language::MethodRunState run;
  run.code = code;
  run.lineCount = 2;
  debugger::PushProcDescByName(PStr("M"));
  debugger::AttachInterpreterFrame(&frame_, 1, &run);
  struct Case {
    SInt16 line;
    Labels objects;
  } cases[] = {
      {1, {"vA", "vB"}},
      {2, {"vA", "vB", "$i", "$1"}},
      {3, {"$i", "$1"}},
  };
  for (const Case& c : cases) {
    // The attached run state is changed in place, so a newly expanded node sees the new line
    // without attaching again.
    run.currentLine = c.line;
    Rows rows(&frame_);
    const SInt32 row = Expanded(rows, kWatchKindLineObjects);
    EXPECT_EQ(rows.ChildLabels(row), c.objects) << c.line;
  }
  debugger::PopCodeDesc();
  // The run state refers to these lines, so they are disposed only after the description is
  // popped.
  language::DisposeMethodLines(code);
}

TEST_F(WatchCategoryTest, InformationItemsShowTheRunningProcess) {
  // The cast comes before the shift because 8 << 30 does not fit in 32 bits. The result is
  // 8,589,934,592 bytes, shown divided by 1024 as 8,388,608 KB; likewise 20480 bytes show as 20
  // KB.
  platform::sim::SetPhysicalMemoryBytes(UInt64(8) << 30);
  platform::sim::SetLockedMemoryBytes(20480);
  process_.inTransaction = 1;
  GetEngineProcessGlobals().queryLimit = 25;
  GetEngineProcessGlobals().queryDestination = 1;
  // A Pascal string: the length byte 4 and four characters, 5 bytes in all, without the literal's
  // closing zero.
  std::memcpy(GetEngineProcessGlobals().queryDestinationName, "\x04kept", 5);
  frame_.formEvent = 2;
  struct Case {
    AWatch* item;
    const char* label;
    const char* value;
  } cases[] = {
      {new AWatchDebug(0), "Memory", "8,388,608 KB"},
      {new AWatchDebug(1), "Wired", "20 KB"},
      {new AWatchDebug(2), "Memory", "N/A"},
      {new AWatchInTransaction, "Transaction", "Yes"},
      {new AWatchSearchLimit, "Limit", "25"},
      {new AWatchExecutionCycle, "Cycle", "On click"},
      {new AWatchSearchDestination, "Destination", "Set kept"},
      {new AWatchAutoAller, "Automatic one", "No"},
  };
  for (const Case& c : cases) {
    // Takes over the item allocated in the table, so it is freed at the end of its pass.
    std::unique_ptr<AWatch> item(c.item);
    Str255 text;
    item->GetLabel(text, 256, &frame_, 0);
    EXPECT_EQ(language::test::Str(text), c.label);
    item->GetValueText(text, 256, &frame_, 0);
    EXPECT_EQ(language::test::Str(text), c.value) << c.label;
  }
  // The destination's row leads to the set.
  Rows rows(&frame_);
  AWatchSearchDestination destination;
  const SInt32 row = rows.Add(&destination);
  EXPECT_NE(rows.Record(row).flags & language::kWatchRowHasChildren, 0u);
  rows.SetExpanded(row, true);
  EXPECT_EQ(rows.ChildLabels(row), (Labels{"kept"}));
  // With the destination reset, a refresh must drop both the has-children flag and the child row
  // already shown.
  GetEngineProcessGlobals().queryDestination = 0;
  rows.Refresh(row);
  EXPECT_EQ(rows.Record(row).flags & language::kWatchRowHasChildren, 0u);
  EXPECT_TRUE(rows.ChildLabels(row).empty());
  rows.Clear();
}

TEST_F(WatchCategoryTest, TheMemoryLoadFollowsTheLastFullMinute) {
  platform::ManualClock clock;
  // The manual clock is installed before the break manager is created and removed after it is
  // deleted, because the clock is a local that ends with this test.
  platform::SetClock(&clock);
  CreateBreakManager();
  AWatchMemoryLoad load;
  auto shown = [&load] {
    Str255 text;
    load.GetValueText(text, 256, nullptr, 0);
    return language::test::Str(text);
  };
  EXPECT_EQ(shown(), "Low");
  clock.AdvanceTicks(10);
  // The 21 events fall at ticks 10 to 1210, and the loop ends at 1270. A minute is 3600 ticks, at
  // 60 a second, so the count is still open and the load stays "Low".
  for (int n = 0; n < 21; ++n) {
    BreakManager()->CountLowMemoryEvent();
    clock.AdvanceTicks(60);
  }
  EXPECT_EQ(shown(), "Low");  // the minute is not over
  // Adds 2340 ticks to reach 3610, just past the first minute, whose 21 events now decide the
  // load. At 6610 the second minute is still running and the answer holds; at 7310 that minute has
  // ended without events, so the load falls back to "Low".
  clock.AdvanceTicks(3600 - 21 * 60);
  EXPECT_EQ(shown(), "Very high");
  clock.AdvanceTicks(3000);
  EXPECT_EQ(shown(), "Very high");  // for the following minute
  clock.AdvanceTicks(700);
  EXPECT_EQ(shown(), "Low");
  DeleteBreakManager();
  platform::SetClock(nullptr);
}

}  // namespace
}  // namespace debugger
