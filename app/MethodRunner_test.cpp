// Running methods from native code: the parameter array, the runner's
// choice of method and its call-chain entry, and the string-list reader.
#include "app/MethodRunner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/DatabaseMethodServices.h"
#include "app/MethodStructureForTests.h"
#include "debugger/ACodeDesc.h"
#include "debugger/ProcessDebugger.h"
#include "engine/structure/PseudoResources.h"
#include "language/core/LangValue.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodFrame.h"
#include "language/core/MethodLookup.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/Script.h"
#include "shell/ApplicationTestFiles.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/ProcessEnding.h"
#include "shell/ShellTestSupport.h"
#include "shell/TaskUser.h"

namespace app {
namespace {

// Covers the array without any method run: the slots' initial state, how each type reads as a
// longint, and what is released when a slot is overwritten or the array goes away.
TEST(ChampVarArrayTest, SlotsStartUndefinedAndReadAsLongints) {
  _q7ChampVarArray none(0);
  EXPECT_EQ(none.Slots(), nullptr);
  EXPECT_EQ(none.GetSlotLong(0), 0);

  _q7ChampVarArray array(3);
  ASSERT_NE(array.Slots(), nullptr);
  for (SInt16 i = 0; i < 3; ++i) {
    const LangValue& v = reinterpret_cast<const LangValue*>(*array.Slots())[i];
    EXPECT_EQ(v.type, kUndefinedType);
    EXPECT_EQ(v.flag, 0);
  }
  struct Case {
    const char* name;
    UInt8 type;
    double real;
    SInt32 longint;
    SInt32 read;
  };
  const Case cases[] = {
      {"a longint", kLongintType, 0, -17, -17},
      {"2.5 to even", kRealType, 2.5, 0, 2},
      {"3.5 to even", kRealType, 3.5, 0, 4},
      {"-2.5 to even", kRealType, -2.5, 0, -2},
      {"2.6 to nearest", kRealType, 2.6, 0, 3},
      {"past the longint range", kRealType, 1e20, 0, 2147483647},
      {"below it", kRealType, -1e20, 0, -2147483647 - 1},
      {"an integer is no longint", kIntegerType, 0, 5, 0},
      {"undefined", kUndefinedType, 4.0, 5, 0},
  };
  // Each case reuses slot 1 by writing its fields directly. That loses no storage, since none of
  // the types in the table is given a handle.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LangValue& v = reinterpret_cast<LangValue*>(*array.Slots())[1];
    v.type = c.type;
    v.real = c.real;
    v.longint = c.longint;
    EXPECT_EQ(array.GetSlotLong(1), c.read);
  }
  // A text slot's handle goes when the slot becomes a longint.
  LangValue& text = reinterpret_cast<LangValue*>(*array.Slots())[2];
  // Gives the slot a handle of its own, which SetSlotLong has to dispose before it stores 99. The
  // null handle checked below shows that it did.
  text.type = kTextType;
  text.handle = NewHandle(8);
  array.SetSlotLong(2, 99);
  EXPECT_EQ(array.GetSlotLong(2), 99);
  EXPECT_EQ(text.handle, nullptr);
  // Outside the array nothing is written or read.
  array.SetSlotLong(3, 5);
  array.SetSlotLong(-1, 5);
  EXPECT_EQ(array.GetSlotLong(3), 0);
  array.SetSlotType(0, kRealType);
  EXPECT_EQ(reinterpret_cast<const LangValue*>(*array.Slots())[0].type, kRealType);
  // The kept handles are the array's to dispose (the leak check sees it).
  array.keptHandles[0] = NewHandle(4);
}

// What a method body saw of its run.
struct RunnerRun {
  SInt16 methodId = 0;
  // Stays 0 when there is no call chain or its last entry has no descriptor.
  SInt32 descriptorKind = 0;
  SInt16 parameterCount = 0;
  // The longint in slot 1, that is $1; 0 when the method got no parameters.
  SInt32 firstParameter = 0;
};
// The recorder is a plain function and cannot reach the fixture's members, so it writes through
// this pointer, which SetUp sets and TearDown clears.
std::vector<RunnerRun>* gRunnerRuns = nullptr;
// When nonzero, the recorder leaves this as the language error code, as a failing method would.
SInt16 gRunnerRaise = 0;

// Called in place of the interpreter, through the seam that SetUp fills. It notes what Run handed
// over, writes a result into slot 0 and raises an error if the case asks for one.
void RecordRunnerRun(language::MethodFrame* frame, SInt16 methodId, Handle, SInt16) {
  RunnerRun run;
  run.methodId = methodId;
  debugger::AStackEntry top;
  // Read during the run, because Run pops its descriptor before it returns; the last entry is the
  // one it pushed.
  debugger::AStack* chain = debugger::RunningCallChain();
  if (chain && chain->GetEntry(chain->Count() - 1, &top) && top.descriptor)
    run.descriptorKind = top.descriptor->Kind();
  run.parameterCount = frame->parameterCount;
  if (frame->parameters != nullptr) {
    LangValue* values = reinterpret_cast<LangValue*>(*frame->parameters);
    // With a parameter count of 0 the array may hold just the result slot, so slot 1 must not be
    // touched.
    if (frame->parameterCount >= 1) run.firstParameter = values[1].longint;
    // The method's result: a real that the caller reads rounded.
    values[0].type = kRealType;
    // A tie shows the rounding rule: to even gives 2, while rounding half up would give 3.
    values[0].real = 2.5;
  }
  // Has to be set inside the run, since Run clears the code just before the call.
  if (gRunnerRaise != 0) shell::LanguageErrorCode() = gRunnerRaise;
  gRunnerRuns->push_back(run);
}

// Gives each test a scheduler, an open structure to store methods in and the recording runner. The
// structure opens after the scheduler is set up and closes before it is torn down.
class MethodRunnerTest : public shell::test::SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    gRunnerRuns = &runs_;
    gRunnerRaise = 0;
    structure_.Open();
    language::MethodCallSeams().interpretedRunner = RecordRunnerRun;
  }
  void TearDown() override {
    // The list's table points at methods_, so the list is reset before that handle is disposed.
    language::ProjectMethodList() = language::ProjectMethodListState{};
    if (methods_ != nullptr) DisposeHandle(methods_);
    structure_.Close();
    gRunnerRuns = nullptr;
    SchedulerFixture::TearDown();
  }
  // The database method table: entry k - 1 names database method k.
  static void StoreDatabaseMethods(SInt16 kind, SInt16 id) {
    RemovePseudoResourceById('DBPR', 0, true);
    // Ten ids of two bytes, one for each kind from 1 to 10.
    Handle table = NewHandle(20);
    // Bytes of 0xFF make each entry read as -1, which SetMethod turns into a methodId of 0.
    std::memset(*table, 0xFF, 20);
    // Kind 7 goes to byte offset 12, in big-endian order.
    platform::WriteBE16(reinterpret_cast<UInt8*>(*table) + 2 * (kind - 1), UInt16(id));
    AddPseudoResource(table, 'DBPR', 0);
  }
  // Project methods 1 and 2, whose code ids are given.
  void StoreProjectMethods(SInt16 first, SInt16 second) {
    methods_ = NewHandleClear(2 * language::kMethodEntrySize);
    UInt8* bytes = reinterpret_cast<UInt8*>(*methods_);
    const SInt16 ids[] = {first, second};
    for (int i = 0; i < 2; ++i) {
      UInt8* entry = bytes + i * language::kMethodEntrySize;
      // The name is a length byte of 1 and one letter: "A" for method 1, "B" for method 2.
      entry[0] = 1;
      entry[1] = UInt8('A' + i);
      platform::WriteBE16(entry + language::kMethodEntryCodeId, UInt16(ids[i]));
    }
    language::ProjectMethodList().table = methods_;
    language::ProjectMethodList().count = 2;
  }
  // Runs the body in a process of its own, as the backup module does.
  void InProcess(std::function<void()> body) {
    // A length-prefixed string: the octal escape is the length of "backup", 6.
    static const unsigned char kName[] = "\006backup";
    // Callers check runs_ as soon as this returns, and their lambdas may refer to locals, so the
    // body must have finished by then.
    ASSERT_TRUE(RunToEnd(kName, std::move(body)));
  }

  std::vector<RunnerRun> runs_;
  Handle methods_ = nullptr;
  apptest::MethodStructureForTests structure_;
};

TEST_F(MethodRunnerTest, TheRunnerPicksTheMethodAndRunsItInItsOwnChainEntry) {
  // Three separate methods, so that the recorded id tells which one was run.
  const SInt16 backupMethod = language::test::StoreOneLineMethod();
  const SInt16 projectA = language::test::StoreOneLineMethod();
  const SInt16 projectB = language::test::StoreOneLineMethod();
  StoreDatabaseMethods(7, backupMethod);
  StoreProjectMethods(projectA, projectB);

  struct Case {
    const char* name;
    SInt16 kind;
    bool chosen;  // SetMethod's answer
    SInt16 raise;
    bool ran;
    SInt16 methodId;
    SInt32 descriptorKind;
    bool answer;
  };
  // Kind 12 is past the database kinds and past the two project methods, so no code is found and
  // the recorder is not called; the error code stays 0 and Run still answers true. An error of 21
  // turns the answer false although the method ran.
  const Case cases[] = {
      {"a database method", 7, true, 0, true, backupMethod, debugger::kDBProcDescKind, true},
      {"a project method the list lacks", 12, false, 0, false, 0, 0, true},
      {"a language error", 7, true, 21, true, backupMethod, debugger::kDBProcDescKind, false},
      {"kind 0 runs nothing", 0, false, 0, false, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    runs_.clear();
    gRunnerRaise = c.raise;
    InProcess([&] {
      // Slot 0 for the result and slot 1 for $1, so the method sees one parameter.
      _q7ChampVarArray params(2);
      params.SetSlotLong(1, 41);
      _q7MethodRunner runner;
      EXPECT_EQ(runner.SetMethod(c.kind), c.chosen);
      const debugger::AStack* chain = debugger::RunningCallChain();
      // Taken before the run so that an unbalanced push or pop shows up as a different depth
      // afterwards.
      const SInt32 depth = chain ? chain->Count() : 0;
      EXPECT_EQ(runner.Run(&params), c.answer);
      EXPECT_EQ(chain ? chain->Count() : 0, depth) << "the descriptor is popped";
      if (c.ran) {
        EXPECT_EQ(params.GetSlotLong(0), 2) << "$0 read rounded";
      }
      // The error case leaves 21 behind, and Run does not clear the code for kind 0, so it is
      // reset before the body ends.
      shell::LanguageErrorCode() = 0;
    });
    // An assertion, since the checks below index runs_[0].
    ASSERT_EQ(runs_.size(), c.ran ? 1u : 0u);
    if (c.ran) {
      EXPECT_EQ(runs_[0].methodId, c.methodId);
      EXPECT_EQ(runs_[0].descriptorKind, c.descriptorKind);
      EXPECT_EQ(runs_[0].parameterCount, 1);
      EXPECT_EQ(runs_[0].firstParameter, 41);
    }
  }

  // Project method 2 by number: its code id from the method list.
  runs_.clear();
  InProcess([] {
    _q7ChampVarArray params(1);
    _q7MethodRunner runner;
    // Entry 1 of the database table is -1, so methodId stays 0 and Run looks number 2 up in the
    // project method list.
    EXPECT_FALSE(runner.SetMethod(2));
    EXPECT_TRUE(runner.Run(&params));
  });
  ASSERT_EQ(runs_.size(), 1u);
  EXPECT_EQ(runs_[0].methodId, projectB);
  EXPECT_EQ(runs_[0].descriptorKind, debugger::kProcDescKind);
  // The one slot is the result, so no parameters are passed.
  EXPECT_EQ(runs_[0].parameterCount, 0);
}

TEST_F(MethodRunnerTest, ADatabaseMethodTheDatabaseLacksIsNotChosen) {
  StoreDatabaseMethods(7, language::test::StoreOneLineMethod());
  _q7MethodRunner runner;
  EXPECT_FALSE(runner.SetMethod(9));
  // The kind is kept even when SetMethod answers false, because Run needs it for the project
  // method lookup.
  EXPECT_EQ(runner.kind, 9);
  EXPECT_EQ(runner.methodId, 0);
  RemovePseudoResourceById('DBPR', 0, true);
  EXPECT_FALSE(runner.SetMethod(7)) << "no table at all";
}

class IndStringTest : public ::testing::Test {
 protected:
  void TearDown() override {
    platform::CloseAllResFiles();
    // The script setting is global to the simulated platform, so it is put back for later tests.
    platform::sim::SetDoubleByteScript(false);
  }
  shell::test::ScratchFolder folder_;
};

TEST_F(IndStringTest, TheNthStringAndTheConstantNamesCut) {
  // Both lists have the id 300, so the type alone decides which is read and whether its items are
  // cut.
  folder_.WriteResourceFile(
      "lists.rsrc",
      {{'STR#', 300, shell::test::MakeStringList({"first", "Second:2"})},
       {'Q7K#', 300,
        shell::test::MakeStringList({"Ticks Per Second:60", "Plain", "\x81:x:5", ":lead"})}});
  ASSERT_GT(platform::OpenResFileAtPath(folder_.Path("lists.rsrc"), fsRdPerm), 0);
  // Makes 0x81 the first byte of a two-byte character, which the third constant depends on.
  platform::sim::SetDoubleByteScript(true);
  struct Case {
    ResType type;
    SInt16 id, n;
    bool found;
    std::string text;
  };
  // In "\x81:x:5" the colon at position 2 belongs to the two-byte character and is skipped, and
  // the one at position 4 cuts the text to 3 bytes. ":lead" is cut to nothing yet counts as found,
  // unlike item 5 of a list of four.
  const Case cases[] = {
      {'STR#', 300, 1, true, "first"},
      {'STR#', 300, 2, true, "Second:2"},  // only the constants are cut
      {'Q7K#', 300, 1, true, "Ticks Per Second"},
      {'Q7K#', 300, 2, true, "Plain"},
      {'Q7K#', 300, 3, true, "\x81:x"},  // the colon's code as a second byte
      {'Q7K#', 300, 4, true, ""},
      {'Q7K#', 300, 5, false, ""},
      {'Q7K#', 300, 0, false, ""},
      {'Q7K#', 301, 1, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " " << c.n);
    // Starts out holding "old", so a failed call must be seen to empty it.
    Str255 out = {3, 'o', 'l', 'd'};
    EXPECT_EQ(GetIndStringOfResource(c.type, c.id, c.n, out), c.found);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out + 1), out[0]), c.text);
  }
}

}  // namespace
}  // namespace app
