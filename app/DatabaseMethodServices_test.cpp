// The database methods as the server runs them: the quit sequence's
// shutdown method, and the window layer's alert for a call refused for lack
// of stack.
#include "app/DatabaseMethodServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/MethodStructureForTests.h"
#include "debugger/ACodeDesc.h"
#include "debugger/ProcessDebugger.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "framework/system/HandleUtilities.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodResources.h"
#include "language/core/ResetForTests.h"
#include "language/core/TokenizedCode.h"
#include "platform/Memory.h"
#include "platform/Responder.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ApplicationSteps.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/ProcessEnding.h"
#include "shell/QuitApplication.h"
#include "shell/ShellServices.h"
#include "shell/ShellTestSupport.h"
#include "shell/TaskUser.h"

namespace app {
namespace {

// What the method body saw: the process it ran in, its id, and the level
// the call chain gave it.
struct ShutdownRun {
  std::string process;
  SInt16 methodId = 0;
  SInt32 descriptorKind = 0;
  // Stays 0 unless the top of the call chain is a database method's descriptor, so a run reached
  // some other way fails the index check.
  SInt16 descriptorIndex = 0;
};
// Points at the running test's list between SetUp and TearDown and is null otherwise; RecordRun
// writes through it unchecked.
std::vector<ShutdownRun>* gRuns = nullptr;

// Stands in for the interpreter: no stored code is executed, the call is only noted.
void RecordRun(language::MethodFrame*, SInt16 methodId, Handle, SInt16) {
  ShutdownRun run;
  const shell::taskuser* self = shell::CurrentProcessRecord();
  // The process name is a Pascal string: its length is in byte 0 and its characters start at byte
  // 1.
  run.process.assign(reinterpret_cast<const char*>(self->name + 1), self->name[0]);
  run.methodId = methodId;
  debugger::AStackEntry top;
  debugger::AStack* chain = debugger::RunningCallChain();
  // The innermost call is the last entry, at Count() - 1. It is read here because the method's own
  // entry is on the chain only while the runner is being called.
  if (chain && chain->GetEntry(chain->Count() - 1, &top) && top.descriptor) {
    run.descriptorKind = top.descriptor->Kind();
    if (auto* db = dynamic_cast<debugger::ADBProcDesc*>(top.descriptor))
      run.descriptorIndex = db->Index();
  }
  gRuns->push_back(run);
}

class DatabaseMethodServicesTest : public shell::test::SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    gRuns = &runs_;
    structure_.Open();
    InstallDatabaseMethodServices();
    // The runner is replaced once gRuns is set, so no recorded call can find it null.
    language::MethodCallSeams().interpretedRunner = RecordRun;
  }
  void TearDown() override {
    // The services go before the structure closes, since their shutdown lookup reads 'DBPR' from
    // it.
    RemoveDatabaseMethodServices();
    structure_.Close();
    gRuns = nullptr;
    SchedulerFixture::TearDown();
  }
  static SInt16 StoreMethod() { return language::test::StoreOneLineMethod(); }

  std::vector<ShutdownRun> runs_;
  apptest::MethodStructureForTests structure_;
};

// Puts a database method table with these ids at entries 0, 1, ... (the
// rest -1).
void StoreDatabaseMethodTable(std::initializer_list<SInt16> ids) {
  RemovePseudoResourceById('DBPR', 0, true);
  Handle table = NewHandle(20);
  // Twenty bytes are ten two-byte ids, and 0xFF in both bytes reads back as -1, so entries not
  // given name no method. The list may hold at most ten ids.
  std::memset(*table, 0xFF, 20);
  size_t entry = 0;
  for (const SInt16 id : ids) {
    // High byte first, as DatabaseMethodId reads it: id 300 (0x012C) at entry 3 puts 0x01 in byte
    // 6 and 0x2C in byte 7.
    reinterpret_cast<UInt8*>(*table)[2 * entry] = UInt8(UInt16(id) >> 8);
    reinterpret_cast<UInt8*>(*table)[2 * entry + 1] = UInt8(id);
    ++entry;
  }
  AddPseudoResource(table, 'DBPR', 0);
}

// The server shut-down method is entry 3 of the table; its neighbours are
// the start-up method (1) and the connection-open method (4).
TEST_F(DatabaseMethodServicesTest, TheQuitSequenceRunsTheShutdownMethodInItsOwnProcess) {
  // Three stored methods, so that reading a neighbouring entry would run a method with another id
  // and be noticed.
  const SInt16 startup = StoreMethod();
  const SInt16 methodId = StoreMethod();
  const SInt16 connectionOpen = StoreMethod();
  StoreDatabaseMethodTable({-1, startup, -1, methodId, connectionOpen});
  shell::AppGlobals().databaseOpen = 1;
  shell::AppGlobals().serverStarted = 1;
  shell::RunShutdownDatabaseMethod();
  ASSERT_EQ(runs_.size(), 1u);
  EXPECT_EQ(runs_[0].process, "$xx");
  EXPECT_EQ(runs_[0].methodId, methodId);
  EXPECT_EQ(runs_[0].descriptorKind, debugger::kDBProcDescKind);
  EXPECT_EQ(runs_[0].descriptorIndex, kShutdownDatabaseMethod);
  EXPECT_EQ(shell::AppGlobals().shutdownMethodState, 0) << "the quit sequence went on";
}

TEST_F(DatabaseMethodServicesTest, AMethodWithoutStoredCodeRunsNothing) {
  // Static, because the lambda below captures nothing and can still read it.
  static SInt16 missingId;
  missingId = SInt16(StoreMethod() + 50);
  // Replaces the installed lookup, so the id is neither 0 nor -1 and no 'DBPR' table is consulted.
  shell::CurrentApplicationQueries().shutdownMethodId = [] { return missingId; };
  shell::AppGlobals().databaseOpen = 1;
  shell::AppGlobals().serverStarted = 1;
  shell::RunShutdownDatabaseMethod();
  EXPECT_TRUE(runs_.empty());
  EXPECT_EQ(shell::AppGlobals().shutdownMethodState, 0);
}

TEST_F(DatabaseMethodServicesTest, ACallRefusedForLackOfStackShowsTheStackAlert) {
  language::MethodCallSeams().freeStack = [] { return SInt32(100); };
  // Drops questions asked earlier, so the one counted below comes from this call.
  platform::sim::TakeAskedQuestions();
  shell::LanguageErrorCode() = 0;
  // The handle is not a real one: the call has to be refused before anything looks at the method's
  // code.
  language::CallMethodChecked(reinterpret_cast<Handle>(1), -1, 0, nullptr, 3);
  EXPECT_TRUE(runs_.empty());
  EXPECT_EQ(shell::LanguageErrorCode(), language::kStackOverflowCode);
  EXPECT_EQ(LastFileError(), language::kStackOverflowCode);
  const std::vector<platform::Question> asked = platform::sim::TakeAskedQuestions();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].source, "DLOG 999");
  // The error code is shared by the process, so it is cleared for whatever runs next.
  shell::LanguageErrorCode() = 0;
}

TEST_F(DatabaseMethodServicesTest, TheStartupMethodRunsOnceWhenTheStructureNamesOne) {
  const SInt16 stored = StoreMethod();
  struct Row {
    const char* name;
    SInt16 entry1;  // -2: no 'DBPR' 0 at all
    bool runs;
  };
  const Row rows[] = {
      {"no database method table", -2, false},
      {"none named", -1, false},
      {"zero", 0, false},
      {"a stored method", stored, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts without a table; otherwise the previous row's would still be found.
    RemovePseudoResourceById('DBPR', 0, true);
    if (row.entry1 != -2) {
      Handle table = NewHandle(20);
      std::memset(*table, 0xFF, 20);
      // Entry 1 occupies bytes 2 and 3.
      reinterpret_cast<UInt8*>(*table)[2] = UInt8(UInt16(row.entry1) >> 8);
      reinterpret_cast<UInt8*>(*table)[3] = UInt8(row.entry1);
      AddPseudoResource(table, 'DBPR', 0);
    }
    runs_.clear();
    // Without this, the mark left by the previous row would satisfy the check on done.
    StartupMethod() = StartupMethodMarks{};
    // As the opening process does, on a process of its own.
    static const unsigned char kName[] = "\007opening";
    ASSERT_TRUE(RunToEnd(kName, [] { RunServerStartupMethod(); }));
    // Asserted rather than expected, because runs_[0] is read next.
    ASSERT_EQ(runs_.size(), row.runs ? 1u : 0u);
    if (row.runs) {
      EXPECT_EQ(runs_[0].methodId, stored);
      EXPECT_EQ(runs_[0].descriptorKind, debugger::kDBProcDescKind);
      EXPECT_EQ(runs_[0].descriptorIndex, kStartupDatabaseMethod);
    }
    // The mark is set outside the test of the id, so ids 0 and -1 reach it too.
    EXPECT_EQ(StartupMethod().done, 1) << "done in every case";
    EXPECT_EQ(StartupMethod().running, 0);
  }
}

}  // namespace
}  // namespace app
