// The language and the debugger as the server connects them to the shell:
// processes made by StartProcess get their root frame and call chain, keep
// them across yields and give them back when they end.
#include "app/LanguageServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "debugger/DebuggerHooks.h"
#include "debugger/ProcessDebugger.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "language/core/MethodFrame.h"
#include "language/core/MethodLookup.h"
#include "language/core/ResetForTests.h"
#include "language/core/VQ7Variables.h"
#include "language/core/VariableAccess.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "shell/ApplicationSteps.h"
#include "shell/LanguageSymbols.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/ShellServices.h"
#include "shell/ShellTestSupport.h"
#include "shell/TaskUser.h"

namespace app {
namespace {

const unsigned char kLanguageProcessName[] = "\004lang";

// The scheduler is set up first, then the services, then the step that makes the owner of the call
// chains, which exists only once that step is installed. Teardown empties the hooks before the
// language and debugger state is reset, and ends with the scheduler.
class LanguageServicesTest : public shell::test::SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    InstallLanguageServices();
    shell::RunStartupStep(shell::StartupStep::kStartRemainingSubsystems);
  }
  void TearDown() override {
    RemoveLanguageServices();
    language::ResetForTests();
    debugger::ResetForTests();
    SchedulerFixture::TearDown();
  }
};

// What a process saw of its frames and tables; filled from inside it.
struct FrameLog {
  language::MethodFrame* root = nullptr;
  void* localTable = nullptr;
  VQ7Variables* processTable = nullptr;
  // Holds the address of a frame on the process's own stack, which is gone once the method
  // returns, so it may only be compared with null.
  language::MethodFrame* afterYield = nullptr;
  language::MethodFrame* afterReturn = nullptr;
  debugger::AStack* chain = nullptr;
  bool release = false;  // set by the test to let the method return
  bool done = false;
};

// A method run that yields inside the first slice of its process, before
// the process's creator goes on, and again later.
shell::ProcessEntryProc MethodThatYields(FrameLog* log) {
  // The lambda keeps only the pointer, so the FrameLog must outlive the process. The first four
  // values are taken before the method sets up a frame and show what the process was given at its
  // start.
  return [log] {
    log->root = language::CurrentMethodFrame();
    log->chain = debugger::RunningCallChain();
    log->localTable = LocalVariableTable();
    log->processTable = ProcessVariableTable();
    language::MethodFrame frame;
    language::MethodFrame* const saved = language::CurrentMethodFrame();
    // Makes a frame on this process's stack current, as a running method would; if a switch lost
    // the pointer, afterYield would stay null.
    language::CurrentMethodFrame() = &frame;
    shell::YieldProcess();  // ends the first slice: the creator still waits
    shell::ClearWaitForStart();
    while (!log->release) shell::YieldProcess();
    log->afterYield = language::CurrentMethodFrame() == &frame ? &frame : nullptr;
    language::CurrentMethodFrame() = saved;
    log->afterReturn = language::CurrentMethodFrame();
    log->done = true;
  };
}

int gReleasedTables = 0;

TEST_F(LanguageServicesTest, AProcessKeepsItsFramesAndGivesItsChainBack) {
  // Counts the tables given back, then releases them as installed.
  shell::CurrentShellServices().releaseVariableTable = [](void* table) {
    ++gReleasedTables;
    ReleaseProcessVariableTable(table);
  };
  gReleasedTables = 0;
  language::MethodFrame creatorFrame;
  // The test gives itself a frame and tables of its own, so the checks after StartProcess can tell
  // whether they were put back.
  language::CurrentMethodFrame() = &creatorFrame;
  VQ7Variables creatorLocals;
  SetLocalVariableTable(&creatorLocals);
  SetProcessVariableTable(&creatorLocals);
  FrameLog a, b;
  // StartProcess returns after the new process has run its first slice, up to the first yield, so
  // a.root, a.chain and the table pointers are already filled.
  const SInt16 slotA = shell::StartProcess(MethodThatYields(&a), 1, 0, kLanguageProcessName, 0,
                                           shell::kDefaultProcessKind);
  EXPECT_EQ(language::CurrentMethodFrame(), &creatorFrame) << "the creator's frame came back";
  EXPECT_EQ(LocalVariableTable(), &creatorLocals);
  EXPECT_EQ(platform::gProcessGlobals.processVariables, &creatorLocals);
  const SInt16 slotB = shell::StartProcess(MethodThatYields(&b), 1, 0, kLanguageProcessName, 0,
                                           shell::kDefaultProcessKind);
  ASSERT_GT(slotA, 0);
  ASSERT_GT(slotB, 0);
  EXPECT_EQ(language::CurrentMethodFrame(), &creatorFrame);
  shell::taskuser* contextA = shell::GetContextAt(slotA);
  ASSERT_NE(contextA->rootMethodFrame, nullptr);
  EXPECT_EQ(a.root, reinterpret_cast<language::MethodFrame*>(*contextA->rootMethodFrame));
  EXPECT_NE(a.root, b.root);
  EXPECT_EQ(a.chain, debugger::ProcessCallChain(contextA));
  EXPECT_EQ(a.localTable, nullptr) << "no method of the new process runs yet";
  ASSERT_NE(contextA->variables, nullptr);
  EXPECT_EQ(a.processTable, contextA->variables);
  EXPECT_NE(b.processTable, a.processTable);
  EXPECT_NE(a.chain, nullptr);
  EXPECT_NE(a.chain, b.chain);
  // One chain for each started process; the creator outside them adds none.
  EXPECT_EQ(debugger::Debugger().liveCallChains, 2);

  Walk(3);  // the two methods take turns
  a.release = b.release = true;
  // The bound of eight passes makes a method that does not finish fail the assertion below instead
  // of hanging the test.
  for (int i = 0; i < 8 && !(a.done && b.done); ++i) Walk();
  ASSERT_TRUE(a.done && b.done);
  EXPECT_NE(a.afterYield, nullptr) << "the method found its frame again after its yields";
  EXPECT_NE(b.afterYield, nullptr);
  EXPECT_EQ(a.afterReturn, a.root);
  EXPECT_EQ(b.afterReturn, b.root);
  for (int i = 0; i < 4 && debugger::Debugger().liveCallChains != 0; ++i) Walk();
  EXPECT_EQ(debugger::Debugger().liveCallChains, 0) << "ended processes give their chains back";
  EXPECT_EQ(gReleasedTables, 2);
  EXPECT_EQ(language::CurrentMethodFrame(), nullptr)
      << "the main fiber keeps no frame of a process's stack";
  // creatorLocals is a local of this test, so both table pointers must let go of it before it is
  // destroyed.
  SetLocalVariableTable(nullptr);
  SetProcessVariableTable(nullptr);
}

// The local variables of a run, named by the stamp its level took on the
// call chain, as the debugger and the commands reach them.
TEST_F(LanguageServicesTest, LocalsOfACallingRunAreFoundByItsCallNumber) {
  // These are static because the process's lambda captures nothing and could not use ordinary
  // locals of the test.
  static SInt32 outerRun = 0;
  static LangValue read[3];
  static UInt8 locked[2];
  const SInt16 slot = shell::StartProcess(
      [] {
        VQ7Variables outer, inner;
        const UInt8 name[] = "\x01x";
        // Both levels are built in the same order: the descriptor is pushed, the run's table is
        // made current, then the interpreter frame is attached. The stamp must be read before the
        // second push, while the outer run is still on top.
        debugger::PushProcDesc(1, true);
        SetLocalVariableTable(&outer);
        debugger::AttachInterpreterFrame(nullptr, 1);
        outerRun = SInt32(debugger::GetTopStamp());
        debugger::PushProcDesc(2, true);
        SetLocalVariableTable(&inner);
        debugger::AttachInterpreterFrame(nullptr, 2);
        LangValue five;
        five.type = kLongintType;
        five.longint = 5;
        // The inner run's table is current here, so the value reaches outer only through the call
        // number, which FindRunLocals looks up on the chain. read[0] then gives 5, while call
        // number 0 means the current table, where x was not set, so read[1] is undefined.
        SetVariableByName(kLocalScope, name, &five, outerRun);
        GetVariableByName(kLocalScope, name, &read[0], outerRun);
        GetVariableByName(kLocalScope, name, &read[1], 0);  // the running method's own
        locked[0] = TypeLockedFlag();
        // No level holds a stamp 100 above the outer one, so no table is found; the result is
        // undefined and the type locked flag reads 1.
        GetVariableByName(kLocalScope, name, &read[2], outerRun + 100);
        locked[1] = TypeLockedFlag();
        // The levels are taken down innermost first, each frame detached before its descriptor is
        // popped. The table pointer is cleared last, because outer and inner end with the lambda.
        debugger::DetachInterpreterFrame(nullptr);
        debugger::PopCodeDesc();
        debugger::DetachInterpreterFrame(nullptr);
        debugger::PopCodeDesc();
        SetLocalVariableTable(nullptr);
        shell::ClearWaitForStart();
      },
      1, 0, kLanguageProcessName, 0, shell::kDefaultProcessKind);
  // The body does not yield, so its results are complete when StartProcess returns and no
  // scheduler pass is needed.
  ASSERT_GT(slot, 0);
  EXPECT_GT(outerRun, 0);
  EXPECT_EQ(read[0].type, kLongintType);
  EXPECT_EQ(read[0].longint, 5);
  EXPECT_EQ(read[1].type, kUndefinedType);
  EXPECT_EQ(read[2].type, kUndefinedType);
  EXPECT_EQ(locked[1], 1) << "a run the chain does not hold";
}

std::string NameText(ConstStr255Param s) {
  return std::string(reinterpret_cast<const char*>(s) + 1, s[0]);
}

// What the call chain's descriptors are named with: the open structure's
// tables in the language's brackets, their forms by id, the project methods
// by place.
TEST_F(LanguageServicesTest, TheDebuggerNamesTheOpenStructuresTablesFormsAndMethods) {
  shell::LanguageSymbols().texts[shell::kSymbolTableOpen] = {1, '['};
  shell::LanguageSymbols().texts[shell::kSymbolTableClose] = {1, ']'};
  auto employees = std::make_unique<TableStructure>();
  // The form list is laid out by hand: a 6-byte head starting with the big-endian count, then
  // 270-byte entries. Two forms take 6 + 2 * 270 = 546 bytes, and the second entry starts at 276.
  constexpr size_t kHead = 6, kEntry = 270;
  employees->formList.assign(kHead + 2 * kEntry, 0);
  platform::WriteBE16(employees->formList.data(), 2);
  const struct {
    const char* name;
    SInt16 id;
  } forms[] = {{"Input", 7}, {"Output", 8}};
  for (size_t i = 0; i < 2; ++i) {
    UInt8* entry = employees->formList.data() + kHead + i * kEntry;
    entry[0] = UInt8(std::strlen(forms[i].name));
    std::memcpy(entry + 1, forms[i].name, entry[0]);
    // The id sits at offset 32, just past a length byte and 31 characters, the most that
    // FormNameById copies.
    platform::WriteBE16(entry + 32, UInt16(forms[i].id));
  }
  // Taken before the move, after which employees is null and the list owns the structure.
  TableStructure* const employeesStructure = employees.get();
  OpenTableStructures().Append(std::move(employees), "Employees");
  OpenTableStructures().Append(std::make_unique<TableStructure>(), "Tasks");
  Handle methods = NewHandleClear(2 * language::kMethodEntrySize);
  // Methods are numbered from 1, so this second entry is method 2; the first stays zeroed.
  UInt8* method = reinterpret_cast<UInt8*>(*methods) + language::kMethodEntrySize;
  std::memcpy(method, "\x04Tidy", 5);
  platform::WriteBE16(method + language::kMethodEntryCodeId, 302);
  language::ProjectMethodList().table = methods;
  language::ProjectMethodList().count = 2;

  const debugger::DebuggerHooks& hooks = debugger::CurrentDebuggerHooks();
  ASSERT_NE(hooks.tableOfReference, nullptr);
  EXPECT_EQ(hooks.tableOfReference(employeesStructure), 1);
  EXPECT_EQ(hooks.tableOfReference(OpenTableStructures().Structure(2)), 2);
  TableStructure stray;
  EXPECT_EQ(hooks.tableOfReference(&stray), 0) << "a structure of no open table";

  Str255 name;
  struct TableCase {
    SInt16 table;
    std::string name;
  } tables[] = {{1, "[Employees]"}, {2, "[Tasks]"}, {3, ""}, {0, ""}};
  for (const TableCase& c : tables) {
    SCOPED_TRACE(c.table);
    // With this fill an untouched length byte would read as 238, so tables 3 and 0 pass only if
    // the hook really writes an empty name.
    std::memset(name, 0xEE, sizeof name);
    hooks.bracketedTableName(c.table, name);
    EXPECT_EQ(NameText(name), c.name);
  }

  struct FormCase {
    SInt16 table;
    SInt16 formId;
    bool found;
    std::string name;
  } formCases[] = {
      {1, 8, true, "Output"}, {1, 7, true, "Input"},
      {1, 9, false, ""},      {2, 7, false, ""},  // a table without a form list
      {5, 7, false, ""},
  };
  for (const FormCase& c : formCases) {
    SCOPED_TRACE(std::to_string(c.table) + "/" + std::to_string(c.formId));
    // FormNameById leaves the buffer alone when it fails, so it is emptied here for the cases that
    // expect no name.
    name[0] = 0;
    EXPECT_EQ(hooks.formNameById(c.table, c.formId, name), c.found);
    EXPECT_EQ(NameText(name), c.name);
  }

  SInt16 codeId = 0;
  ASSERT_TRUE(hooks.projectMethod(2, &codeId, name));
  EXPECT_EQ(codeId, 302);
  EXPECT_EQ(NameText(name), "Tidy");
  EXPECT_FALSE(hooks.projectMethod(3, &codeId, name));
  EXPECT_FALSE(hooks.projectMethod(0, &codeId, name));
  // A method read by its code id is named through them.
  debugger::AProcDesc byId(302, true);
  ASSERT_TRUE(byId.ResolveIds());
  EXPECT_EQ(NameText(byId.Name()), "Tidy");

  // The list drops its reference before the handle is disposed, so it is not left pointing at
  // freed memory.
  language::ProjectMethodList() = language::ProjectMethodListState{};
  DisposeHandle(methods);
  OpenTableStructures().Clear();
  shell::ResetLanguageSymbols();
}

TEST_F(LanguageServicesTest, TheInterprocessTableLivesFromStartUpToQuit) {
  EXPECT_EQ(InterprocessVariableTable(), nullptr);
  shell::RunStartupStep(shell::StartupStep::kCreateInterprocessVariables);
  EXPECT_NE(InterprocessVariableTable(), nullptr);
  // The installed quit step ignores its flag, so the table would be released with false as well.
  shell::RunQuitStep(shell::QuitStep::kReleaseInterprocessVariables, true);
  EXPECT_EQ(InterprocessVariableTable(), nullptr);
}

}  // namespace
}  // namespace app
