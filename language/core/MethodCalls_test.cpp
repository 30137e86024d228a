#include "language/core/MethodCalls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "debugger/ProcessDebugger.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/structure/PseudoResTestSupport.h"
#include "engine/structure/ResetForTests.h"
#include "framework/system/HandleUtilities.h"
#include "language/core/DebuggedProcessTestSupport.h"
#include "language/core/LangValue.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/LineBuilderForTests.h"
#include "language/core/LineInterpreter.h"
#include "language/core/MethodLookup.h"
#include "language/core/MethodResources.h"
#include "language/core/ResetForTests.h"
#include "language/core/Statements.h"
#include "language/core/TokenizedCode.h"
#include "language/core/VariableAccess.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessCreation.h"
#include "shell/ShellServices.h"
#include "shell/ShellTestSupport.h"
#include "shell/TaskUser.h"

namespace language {
namespace {

// What the fake method body saw while it ran.
struct BodyRun {
  // Copied by value because the frame belongs to the run, and a kept pointer would no longer be
  // valid when the test checks it.
  MethodFrame frame;  // a copy of the current frame
  bool frameIsCurrent = false;
  // 99 is neither of the flag's tested values 0 and 1, so a body that failed to record it cannot
  // pass a check by chance.
  UInt8 showProgress = 99;
  UInt8 entered = 0;
  SInt32 chainCount = -1;
  void* self = nullptr;
  Handle code = nullptr;
  SInt16 lineCount = 0;
};

// Program-wide records the hooks write into; cleared by the fixture.
struct Records {
  std::vector<BodyRun> runs;
  std::vector<CompiledHostInterface*> hostCalls;
  SInt16 selector = 0, methodNumber = 0, paramCount = 0;
  void* paramList = nullptr;
  // Whether lockedParameters was locked at the moment the code runner was called; it stays false
  // when the test supplied no handle.
  bool paramsLocked = false;
  SInt32 chainCountInHook = -1;
  void* localsInHook = nullptr;
  SInt16 codeLeftByHook = 0;
  std::vector<std::string> log;
  // Above the highest threshold, 40000, so a test that does not care about the stack passes the
  // check in whichever entry it uses.
  SInt32 freeStack = 100000;
  int alerts = 0;
  Handle lockedParameters = nullptr;
};
Records* gRec = nullptr;

shell::taskuser* Running() { return shell::CurrentProcessRecord(); }

// Answers -1 when the process has no call chain, which keeps that case apart from an existing
// chain with no entries.
SInt32 ChainCount() {
  debugger::AStack* chain = debugger::RunningCallChain();
  return chain ? chain->Count() : -1;
}

// Stands in for the line interpreter. It takes its snapshot during the run, because the current
// frame, the progress flag and the error-method mark are put back or cleared by the time the entry
// returns. The code handle is stored but not followed, so a made-up non-null value will do.
void FakeBody(MethodFrame* frame, SInt16, Handle code, SInt16 lineCount) {
  BodyRun run;
  run.frame = *frame;
  run.frameIsCurrent = CurrentMethodFrame() == frame;
  run.showProgress = Running()->showProgress;
  run.entered = ErrorMethodEntered(*Running());
  run.chainCount = ChainCount();
  run.self = SelfReference(*Running());
  run.code = code;
  run.lineCount = lineCount;
  gRec->runs.push_back(run);
}

// Reads the request through the host block's pointers, as a module would, so it also proves that
// the block points at the live words. The final assignment replaces whatever code was pending,
// even when codeLeftByHook is 0.
void RecordingCodeRunner(CompiledHostInterface* host) {
  gRec->hostCalls.push_back(host);
  gRec->selector = *host->compiledSelector;
  gRec->methodNumber = *host->compiledMethodNumber;
  gRec->paramCount = *host->compiledParamCount;
  gRec->paramList = *host->compiledParamList;
  gRec->paramsLocked = gRec->lockedParameters && IsHandleLocked(gRec->lockedParameters);
  gRec->chainCountInHook = ChainCount();
  gRec->localsInHook = LocalVariableTable();
  shell::LanguageErrorCode() = gRec->codeLeftByHook;
}

// Keeps the part of the alert's contract that callers depend on, the pending -9996, without a
// dialog. It leaves LastFileError alone; the test without an alert covers that one.
void RecordStackAlert() {
  ++gRec->alerts;
  shell::LanguageErrorCode() = kStackOverflowCode;
}

// The running code is a process context of the main fiber with its call
// chain; an in-memory structure holds the methods' code.
class MethodCallsTest : public shell::test::SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    gRec = &rec_;
    SetPseudoResVolume(&volume_);
    InitPseudoResources();
    process_ = StartDebuggedProcessForTests();
    ASSERT_NE(process_, nullptr);
    ASSERT_EQ(Running(), process_);
    shell::LanguageErrorCode() = 0;
    // The lambda reads the record at the time of the call, so a test can change rec_.freeStack
    // between calls without installing the seam again.
    MethodCallSeams().freeStack = [] { return gRec->freeStack; };
    MethodCallSeams().stackOverflowAlert = RecordStackAlert;
    MethodCallSeams().interpretedRunner = FakeBody;
    DebugLog().beginMethod = [](SInt16 id) { gRec->log.push_back("meth " + std::to_string(id)); };
    DebugLog().endMethod = [](SInt16 id) { gRec->log.push_back("end " + std::to_string(id)); };
    DebugLog().beginErrorHandler = [] { gRec->log.push_back("onErrCall"); };
    DebugLog().endErrorHandler = [] { gRec->log.push_back("end onErrCall"); };
  }
  void TearDown() override {
    if (methodList_) DisposeHandle(methodList_);
    if (process_) shell::ReleaseProcessContext(process_->slot);
    language::ResetForTests();
    debugger::ResetForTests();
    while (!PseudoResManager().AllFiles().empty()) delete PseudoResManager().AllFiles().back();
    engine_base::ResetForTests();
    engine_structure::ResetForTests();
    SetPseudoResVolume(nullptr);
    gRec = nullptr;
    SchedulerFixture::TearDown();
  }

  // Stores a method in the structure; answers its code id.
  SInt16 StoreMethod() {
    // The structure file is made on the first call and found again by later ones. The check inside
    // is an EXPECT because an ASSERT returns without a value, which a function answering an id
    // cannot do.
    if (PseudoResManager().AllFiles().empty()) {
      EXPECT_NE(CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5'), 0);
    }
    return test::StoreOneLineMethod();
  }
  // The structure's project method list: (name, code id, access group).
  struct Entry {
    const char* name;
    SInt16 codeId;
    SInt16 group;
  };
  // Writes the list in its stored layout: a length byte, the name, then the code id and the access
  // group as big-endian words at their offsets. For "OnErr" the entry begins with 5 and the five
  // letters. The handle is cleared first, so bytes not written here are 0. Calling it twice in a
  // test would lose the first handle, since TearDown disposes of one.
  void SetMethodList(const std::vector<Entry>& entries) {
    methodList_ = NewHandleClear(Size(entries.size()) * kMethodEntrySize);
    for (size_t i = 0; i < entries.size(); ++i) {
      UInt8* e = reinterpret_cast<UInt8*>(*methodList_) + i * kMethodEntrySize;
      e[0] = UInt8(std::strlen(entries[i].name));
      std::memcpy(e + 1, entries[i].name, e[0]);
      platform::WriteBE16(e + kMethodEntryCodeId, UInt16(entries[i].codeId));
      platform::WriteBE16(e + kMethodEntryAccessGroup, UInt16(entries[i].group));
    }
    ProjectMethodList().table = methodList_;
    ProjectMethodList().count = SInt16(entries.size());
  }
  // n + 1 undefined values.
  static Handle NewParameters(SInt16 n) {
    // A new handle holds raw bytes, so the values are constructed in place before use. For n = 2
    // this makes three values: element 0 for the result and elements 1 and 2 for the parameters.
    // The caller disposes of the handle.
    Handle h = NewHandle(Size(n + 1) * Size(sizeof(LangValue)));
    for (SInt16 i = 0; i <= n; ++i) new (reinterpret_cast<LangValue*>(*h) + i) LangValue;
    return h;
  }

  Records rec_;
  MemoryPseudoResVolume volume_;
  shell::taskuser* process_ = nullptr;
  Handle methodList_ = nullptr;
  // It has to be non-null because the entries run nothing without code. It must not reach the real
  // interpreter, which would follow it.
  Handle code_ = reinterpret_cast<Handle>(0x1);  // never read by the fake body
};

enum class CallEntry { kChecked, kWithParams, kObject };

// Gives the three entries the same line count, no parameters and an empty context, so differences
// in outcome come from the entry itself. The default id 5 is non-zero, as a call under a code
// runner needs.
void Call(CallEntry entry, Handle code, SInt16 methodId = 5) {
  switch (entry) {
    case CallEntry::kChecked: CallMethodChecked(code, -1, 0, nullptr, methodId); break;
    case CallEntry::kWithParams:
      CallMethodWithParams(code, -1, nullptr, nullptr, 0, 0, nullptr, 0, nullptr, methodId);
      break;
    case CallEntry::kObject: CallObjectMethod(code, -1, nullptr, 0, 0, nullptr, methodId); break;
  }
}

// Pins both sides of the thresholds: one byte below is refused, the exact value runs. A refusal
// must show one alert, leave -9996 pending and keep the caller's frame current.
TEST_F(MethodCallsTest, EachEntryRefusesBelowItsFreeStackThreshold) {
  struct Row {
    const char* name;
    CallEntry entry;
    SInt32 freeStack;
    SInt16 clientNumber;
    SInt32 reserve;
    bool runs;
  };
  for (const Row& row : {
           // The reserve lowers the threshold: with 4000 set, the entry with parameters needs
           // 40000 - 4000 = 36000 bytes, so 36000 runs and 35999 does not. A positive client
           // number selects the 6000 limit, so 11999 is enough for client 3, while -1 counts as an
           // ordinary process and needs 12000.
           Row{"checked, ordinary process", CallEntry::kChecked, 11999, 0, 0, false},
           Row{"checked at its threshold", CallEntry::kChecked, 12000, 0, 0, true},
           Row{"checked, client process", CallEntry::kChecked, 11999, 3, 0, true},
           Row{"checked, client process, too little", CallEntry::kChecked, 5999, 3, 0, false},
           Row{"checked, negative client number", CallEntry::kChecked, 11999, -1, 0, false},
           Row{"with parameters", CallEntry::kWithParams, 39999, 0, 0, false},
           Row{"with parameters at its threshold", CallEntry::kWithParams, 40000, 0, 0, true},
           Row{"with parameters under the reserve", CallEntry::kWithParams, 36000, 0, 4000, true},
           Row{"with parameters, reserve, too little", CallEntry::kWithParams, 35999, 0, 4000,
               false},
           Row{"object method", CallEntry::kObject, 31999, 0, 0, false},
           Row{"object method at its threshold", CallEntry::kObject, 32000, 0, 0, true},
       }) {
    SCOPED_TRACE(row.name);
    rec_.runs.clear();
    rec_.alerts = 0;
    rec_.freeStack = row.freeStack;
    process_->clientNumber = row.clientNumber;
    StackReserve() = row.reserve;
    // A refused row leaves -9996 behind, which would otherwise make the next row that runs look
    // like a failure.
    shell::LanguageErrorCode() = 0;
    MethodFrame* before = CurrentMethodFrame();
    Call(row.entry, code_);
    EXPECT_EQ(rec_.runs.size(), row.runs ? 1u : 0u);
    EXPECT_EQ(rec_.alerts, row.runs ? 0 : 1);
    EXPECT_EQ(shell::LanguageErrorCode(), row.runs ? 0 : kStackOverflowCode);
    EXPECT_EQ(CurrentMethodFrame(), before);
  }
}

TEST_F(MethodCallsTest, WithoutTheShellsAlertTheRefusalStillLeavesTheOverflowPending) {
  // With the member empty, the entry has to set the codes itself. Both are checked here because
  // RecordStackAlert sets just one of them.
  MethodCallSeams().stackOverflowAlert = nullptr;
  rec_.freeStack = 0;
  Call(CallEntry::kChecked, code_);
  EXPECT_TRUE(rec_.runs.empty());
  EXPECT_EQ(shell::LanguageErrorCode(), kStackOverflowCode);
  EXPECT_EQ(LastFileError(), kStackOverflowCode);
}

TEST_F(MethodCallsTest, WhileAbortingNothingRunsAndNothingIsLogged) {
  process_->abortRequested = 1;
  MethodFrame* before = CurrentMethodFrame();
  for (CallEntry entry : {CallEntry::kChecked, CallEntry::kWithParams, CallEntry::kObject}) {
    Call(entry, code_);
    EXPECT_EQ(CurrentMethodFrame(), before);
  }
  LangHooks().codeRunner = RecordingCodeRunner;
  // The code is null but the id is 5, which is enough for a code runner, so the abort request is
  // what stops this call.
  Call(CallEntry::kWithParams, nullptr);
  EXPECT_TRUE(rec_.runs.empty());
  EXPECT_TRUE(rec_.hostCalls.empty());
  EXPECT_TRUE(rec_.log.empty());
  EXPECT_EQ(process_->showProgress, 1);
}

TEST_F(MethodCallsTest, TheRunGetsItsFrameAndTheCallerGetsItsOwnBack) {
  // Static so that the captureless lambdas can name them. Their addresses serve as recognisable
  // pointers and are compared, not followed.
  static int tableMarker, contextMarker, objectMarker, baseMarker, targetMarker, formObjectMarker,
      formContextMarker;
  auto* table = reinterpret_cast<TableStructure*>(&tableMarker);
  MethodCallSeams().objectBase = [](void*) -> void* { return &baseMarker; };
  // Answers nothing for objectMarker itself. The target context expected in the first run
  // therefore proves that the object was adjusted to its base before it was asked.
  MethodCallSeams().targetFormContext = [](void* object) -> void* {
    return object == &baseMarker || object == &formObjectMarker ? &targetMarker : nullptr;
  };
  Handle params = NewParameters(2);

  // The caller's own frame and a show-progress flag that is set.
  MethodFrame outer;
  CurrentMethodFrame() = &outer;
  process_->showProgress = 1;

  // The table number -7 must arrive in the frame as 7, while the negative line count -3 must
  // arrive unchanged.
  CallMethodWithParams(code_, -3, table, &contextMarker, -7, 4, &objectMarker, 2, params, 9);
  CallMethodChecked(code_, 2, 2, params, 11);
  CallObjectMethod(code_, -1, &formObjectMarker, 6, 0, nullptr, 12);
  // Installed after the first object call on purpose: that call shows the defaults (no table, no
  // form context, table number 1), and the next one shows the values given here.
  MethodCallSeams().formObjectContext = [](void*, TableStructure** t, void** c, SInt16* n) {
    *t = reinterpret_cast<TableStructure*>(&tableMarker);
    *c = &formContextMarker;
    *n = 8;
  };
  CallObjectMethod(code_, -1, &formObjectMarker, 6, 0, nullptr, 13);

  ASSERT_EQ(rec_.runs.size(), 4u);
  for (const BodyRun& run : rec_.runs) {
    EXPECT_TRUE(run.frameIsCurrent);
    EXPECT_EQ(run.showProgress, 0) << "cleared for the run";
    EXPECT_EQ(run.frame.currentLine, nullptr);
  }
  const MethodFrame& withParams = rec_.runs[0].frame;
  EXPECT_EQ(withParams.defaultTable, table);
  EXPECT_EQ(withParams.tableNumber, 7) << "stored as its magnitude";
  EXPECT_EQ(withParams.object, &baseMarker) << "adjusted to its base";
  EXPECT_EQ(withParams.formContext, &contextMarker);
  EXPECT_EQ(withParams.targetFormContext, &targetMarker);
  EXPECT_EQ(withParams.formEvent, 4);
  EXPECT_EQ(withParams.parameterCount, 2);
  EXPECT_EQ(withParams.parameters, params);
  EXPECT_EQ(withParams.methodId, 9);
  EXPECT_EQ(rec_.runs[0].lineCount, -3);

  const MethodFrame& checked = rec_.runs[1].frame;
  EXPECT_EQ(checked.defaultTable, nullptr);
  EXPECT_EQ(checked.tableNumber, 0);
  EXPECT_EQ(checked.object, nullptr);
  EXPECT_EQ(checked.formContext, nullptr);
  EXPECT_EQ(checked.targetFormContext, nullptr);
  EXPECT_EQ(checked.formEvent, 0);
  EXPECT_EQ(checked.parameters, params);
  EXPECT_EQ(checked.methodId, 11);

  const MethodFrame& objectDefault = rec_.runs[2].frame;
  // The objectBase hook is installed and would answer baseMarker, so finding formObjectMarker
  // shows that the object entry does not adjust its object.
  EXPECT_EQ(objectDefault.object, &formObjectMarker) << "the form object as it is";
  EXPECT_EQ(objectDefault.tableNumber, 1) << "no table record";
  EXPECT_EQ(objectDefault.defaultTable, nullptr);
  EXPECT_EQ(objectDefault.formEvent, 6);
  const MethodFrame& objectFull = rec_.runs[3].frame;
  EXPECT_EQ(objectFull.defaultTable, table);
  EXPECT_EQ(objectFull.formContext, &formContextMarker);
  EXPECT_EQ(objectFull.tableNumber, 8);
  EXPECT_EQ(objectFull.targetFormContext, &targetMarker);

  EXPECT_EQ(CurrentMethodFrame(), &outer);
  EXPECT_EQ(process_->showProgress, 1);
  DisposeHandle(params);
}

// The caller's frame and flag must come back after a pending error, after a failing nested call
// and after an exception. The second and third bodies also disturb that state themselves, so it
// must be restored from what was saved before the run.
TEST_F(MethodCallsTest, EveryWayOutRestoresTheFrameAndTheProgressFlag) {
  struct Row {
    const char* name;
    void (*body)(MethodFrame*, SInt16, Handle, SInt16);
    bool throws;
  };
  for (const Row& row : {
           Row{"error left pending",
               [](MethodFrame*, SInt16, Handle, SInt16) { shell::LanguageErrorCode() = 1108; },
               false},
           Row{"a nested call that fails",
               [](MethodFrame*, SInt16, Handle, SInt16) {
                 Running()->showProgress = 1;
                 // Swaps the runner in the middle of the run, so the nested call gets this inner
                 // body instead of repeating the outer one without end. The loop installs the
                 // right body again for the next row.
                 MethodCallSeams().interpretedRunner = [](MethodFrame* f, SInt16, Handle, SInt16) {
                   f->currentLine = reinterpret_cast<Handle>(f);
                   shell::LanguageErrorCode() = 55;
                 };
                 CallMethodWithParams(reinterpret_cast<Handle>(1), -1, nullptr, nullptr, 0, 0,
                                      nullptr, 0, nullptr, 2);
               },
               false},
           Row{"the process is unwound",
               [](MethodFrame*, SInt16, Handle, SInt16) {
                 // Clears the current frame before throwing, so the caller's frame has to be put
                 // back while the exception passes through.
                 CurrentMethodFrame() = nullptr;
                 throw std::runtime_error("unwound");
               },
               true},
       }) {
    SCOPED_TRACE(row.name);
    MethodCallSeams().interpretedRunner = row.body;
    MethodFrame outer;
    CurrentMethodFrame() = &outer;
    process_->showProgress = 1;
    shell::LanguageErrorCode() = 0;
    if (row.throws)
      EXPECT_THROW(CallMethodChecked(code_, -1, 0, nullptr, 1), std::runtime_error);
    else
      CallMethodChecked(code_, -1, 0, nullptr, 1);
    EXPECT_EQ(CurrentMethodFrame(), &outer);
    EXPECT_EQ(process_->showProgress, 1);
  }
}

TEST_F(MethodCallsTest, NothingToRunSkipsTheStackCheck) {
  static int selfMarker;
  // No free stack at all: had one of these calls reached the check, the alert count and the
  // pending code below would show it.
  rec_.freeStack = 0;
  SelfReference(*process_) = &selfMarker;
  MethodFrame* before = CurrentMethodFrame();
  // Line count 0: no method could be loaded.
  CallMethodChecked(code_, 0, 0, nullptr, 3);
  EXPECT_EQ(SelfReference(*process_), nullptr) << "cleared before anything else";
  // No code and no code runner.
  CallMethodWithParams(nullptr, -1, nullptr, nullptr, 0, 0, nullptr, 0, nullptr, 3);
  CallObjectMethod(nullptr, -1, nullptr, 0, 0, nullptr, 3);
  // Under a code runner a method is known by its id only.
  LangHooks().codeRunner = RecordingCodeRunner;
  // The code handle is non-null here, so it is the id 0 that keeps the method from running.
  CallMethodWithParams(code_, -1, nullptr, nullptr, 0, 0, nullptr, 0, nullptr, 0);
  CallObjectMethod(code_, -1, nullptr, 0, 0, nullptr, 0);
  EXPECT_TRUE(rec_.runs.empty());
  EXPECT_TRUE(rec_.hostCalls.empty());
  EXPECT_EQ(rec_.alerts, 0);
  EXPECT_EQ(shell::LanguageErrorCode(), 0);
  EXPECT_EQ(CurrentMethodFrame(), before);
}

// With a line count of 0 the entry goes to the statement interpreter without code, which still
// notices an abort request and leaves kErrProcessStopping. The result value must stay undefined in
// both cases, because no method filled it.
TEST_F(MethodCallsTest, AMethodThatCouldNotBeLoadedStillNotesAStopRequest) {
  Handle params = NewParameters(1);
  MethodFrame* before = CurrentMethodFrame();
  for (UInt8 aborting : {UInt8(0), UInt8(1)}) {
    SCOPED_TRACE(int(aborting));
    process_->abortRequested = aborting;
    shell::LanguageErrorCode() = 0;
    CallMethodChecked(nullptr, 0, 1, params, 3);
    EXPECT_TRUE(rec_.runs.empty());
    EXPECT_EQ(shell::LanguageErrorCode(), aborting ? kErrProcessStopping : 0);
    EXPECT_EQ(CurrentMethodFrame(), before);
    EXPECT_EQ(reinterpret_cast<LangValue*>(*params)->type, kUndefinedType);
  }
  DisposeHandle(params);
}

TEST_F(MethodCallsTest, TheCodeRunnerGetsTheRequestThroughTheHostWords) {
  LangHooks().codeRunner = RecordingCodeRunner;
  // Gives the chain a level of its own, so the count seen in the hook can be compared with a real
  // caller's. The pop at the end of the test balances it.
  debugger::PushProcDesc(1, true);  // the caller's level
  const SInt32 chainBefore = ChainCount();
  VQ7Variables* localsBefore = LocalVariableTable();
  struct Row {
    const char* name;
    SInt16 count;  // -1: no parameter block
    SInt16 selector;
  };
  // The parameter block decides the selector, not the number of parameters: a count of 0 with a
  // block still selects 8, since element 0 must carry the result back, while a count of -1 without
  // a block selects 3.
  for (const Row& row : {Row{"without parameters", -1, kCompiledRunMethod},
                         Row{"with parameters", 2, kCompiledRunMethodWithParameters},
                         Row{"with a result only", 0, kCompiledRunMethodWithParameters}}) {
    SCOPED_TRACE(row.name);
    rec_.hostCalls.clear();
    rec_.log.clear();
    Handle params = row.count >= 0 ? NewParameters(row.count) : nullptr;
    // Lets the hook test the lock during the call. The parameter word holds the dereferenced
    // pointer, which would go stale if the unlocked block were moved.
    rec_.lockedParameters = params;
    rec_.paramList = nullptr;
    rec_.paramCount = -5;
    // Passes no code, because under a code runner the id 44 is what names the method.
    CallMethodWithParams(nullptr, 1, nullptr, nullptr, 0, 0, nullptr, row.count, params, 44);
    ASSERT_EQ(rec_.hostCalls.size(), 1u);
    EXPECT_EQ(rec_.hostCalls[0], HostInterface());
    EXPECT_EQ(rec_.hostCalls[0]->version, 1);
    EXPECT_EQ(rec_.selector, row.selector);
    EXPECT_EQ(rec_.methodNumber, 44);
    if (params) {
      EXPECT_EQ(rec_.paramCount, row.count);
      EXPECT_EQ(rec_.paramList, static_cast<void*>(*params));
      EXPECT_TRUE(rec_.paramsLocked) << "locked for the call";
      EXPECT_FALSE(IsHandleLocked(params)) << "unlocked afterwards";
      DisposeHandle(params);
    }
    EXPECT_EQ(rec_.chainCountInHook, chainBefore) << "no call chain entry";
    EXPECT_EQ(rec_.localsInHook, localsBefore) << "no local table";
    EXPECT_TRUE(rec_.runs.empty());
    EXPECT_EQ(rec_.log, (std::vector<std::string>{"meth 44", "end 44"}));
  }
  debugger::PopCodeDesc();
}

// A marked run consumes the mark, and the code pending before it, 21, must end up in the ERROR
// variable whatever code the method leaves. After 0 or 55 the method is armed; after the three
// stop codes it is not.
TEST_F(MethodCallsTest, UnderTheCodeRunnerTheErrorMethodMovesTheCodeToErrorAndIsArmedAgain) {
  LangHooks().codeRunner = RecordingCodeRunner;
  MethodFrame frame;
  struct Row {
    SInt16 codeLeft;
    bool armedAfter;
  };
  for (const Row& row : {Row{0, true}, Row{55, true}, Row{kDebuggerAbortCode, false},
                         Row{kEditRequestCode, false}, Row{kLeaveMethodCode, false}}) {
    SCOPED_TRACE(row.codeLeft);
    ErrorMethodEntered(*process_) = 1;
    ErrorMethodArmed(*process_) = 1;
    shell::LanguageErrorCode() = 21;
    rec_.codeLeftByHook = row.codeLeft;
    RunMethodThroughHook(&frame, 8);
    EXPECT_EQ(ErrorMethodEntered(*process_), 0);
    EXPECT_EQ(ErrorMethodArmed(*process_), row.armedAfter ? 1 : 0);
    LangValue error;
    // The name is split in two literals because E is a hexadecimal digit: written together, the
    // escape would run on into the letters. The leading byte 5 is the name's length.
    GetVariableByName(kProcessScope,
                      reinterpret_cast<const UInt8*>("\x05"
                                                     "ERROR"),
                      &error, 0);
    // The number may be held as a longint or as a real, so the check reads whichever member the
    // type says is in use.
    EXPECT_EQ(error.type == kLongintType ? double(error.longint) : error.real, 21.0);
  }
  // An ordinary run leaves the mark and the arming alone.
  ErrorMethodArmed(*process_) = 1;
  // Uses a code that disarms the error method after a marked run, so staying armed shows that the
  // missing mark makes the difference.
  rec_.codeLeftByHook = kEditRequestCode;
  RunMethodThroughHook(&frame, 8);
  EXPECT_EQ(ErrorMethodArmed(*process_), 1);
}

TEST_F(MethodCallsTest, TheErrorMethodRunsOnlyWhenFoundAndAllowed) {
  const SInt16 codeId = StoreMethod();
  // OnErr is placed second so that the lookup must match by name and not take the first entry.
  // Guarded shares its code but asks for group 5, and Broken names an id under which no method was
  // stored.
  SetMethodList({{"Other", SInt16(codeId + 1), 0},
                 {"OnErr", codeId, 0},
                 {"Guarded", codeId, 5},
                 {"Broken", SInt16(codeId + 7), 0}});
  static int selfMarker;
  struct Row {
    const char* method;
    SInt16 clientNumber;  // a client process without a user token belongs to no group
    bool runs;
  };
  for (const Row& row :
       {Row{"OnErr", 0, true}, Row{"OnErr", 3, true}, Row{"Missing", 0, false},
        Row{"Guarded", 3, false}, Row{"Guarded", 0, true}, Row{"Broken", 0, false}}) {
    SCOPED_TRACE(std::string(row.method) + " client " + std::to_string(row.clientNumber));
    rec_.runs.clear();
    process_->clientNumber = row.clientNumber;
    UInt8& entered = ErrorMethodEntered(*process_);
    // Starts at 31 so that the 0 expected afterwards must have been written by the call, including
    // for the names that do not run.
    HandlerErrorCode(*process_) = 31;
    SelfReference(*process_) = &selfMarker;
    const SInt32 chainBefore = ChainCount();
    Str255 name;
    name[0] = UInt8(std::strlen(row.method));
    std::memcpy(name + 1, row.method, name[0]);
    CallErrorMethod(name, &entered);
    EXPECT_EQ(HandlerErrorCode(*process_), 0) << "in every case";
    EXPECT_EQ(SelfReference(*process_), &selfMarker);
    EXPECT_EQ(ChainCount(), chainBefore);
    // Also when the method's code could not be loaded: the mark must not
    // make the next method run the error-handling one.
    EXPECT_EQ(entered, 0);
    if (!row.runs) {
      EXPECT_TRUE(rec_.runs.empty());
      continue;
    }
    ASSERT_EQ(rec_.runs.size(), 1u);
    const BodyRun& run = rec_.runs[0];
    EXPECT_EQ(run.entered, 1) << "the run is the error-handling method";
    EXPECT_EQ(run.self, nullptr) << "cleared for the error-handling method";
    EXPECT_EQ(run.chainCount, chainBefore + 1) << "its own level on the call chain";
    // The error-handling method gets no parameter block, not even one for a result, which the
    // count -1 and the null handle express together.
    EXPECT_EQ(run.frame.parameterCount, -1);
    EXPECT_EQ(run.frame.parameters, nullptr);
    EXPECT_EQ(run.frame.methodId, codeId);
    EXPECT_EQ(run.lineCount, -1);
  }
}

TEST_F(MethodCallsTest, RunErrorMethodRunsTheInstalledMethodBetweenItsLogLines) {
  const SInt16 codeId = StoreMethod();
  SetMethodList({{"OnErr", codeId, 0}});
  // Copies the length byte and the five letters, 6 bytes in all; the literal's closing zero is not
  // part of the stored name.
  std::memcpy(ErrorMethodName(*process_), "\x05OnErr", 6);
  MethodCallSeams().interpretedRunner = [](MethodFrame* f, SInt16 id, Handle c, SInt16 n) {
    FakeBody(f, id, c, n);
    gRec->log.push_back("body");
  };
  RunErrorMethod(0);
  EXPECT_EQ(rec_.log, (std::vector<std::string>{"onErrCall", "body", "end onErrCall"}));
  EXPECT_EQ(rec_.runs.at(0).entered, 1) << "the run is marked as the error-handling method";
}

TEST_F(MethodCallsTest, ADatabaseMethodRunsAsItsOwnLevelAndItsCodeIsReleased) {
  const SInt16 codeId = StoreMethod();
  // Counted after the method is stored, so an equal count after the run means the handles loaded
  // for it were disposed of.
  const SInt32 handles = platform::sim::LiveHandleCount();
  RunDatabaseMethod(codeId, 5);
  ASSERT_EQ(rec_.runs.size(), 1u);
  EXPECT_EQ(rec_.runs[0].frame.methodId, codeId);
  EXPECT_EQ(rec_.runs[0].lineCount, -1);
  EXPECT_EQ(rec_.runs[0].chainCount, ChainCount() + 1);
  EXPECT_EQ(platform::sim::LiveHandleCount(), handles);
  for (SInt16 none : {SInt16(0), SInt16(-1)}) RunDatabaseMethod(none, 5);
  EXPECT_EQ(rec_.runs.size(), 1u);
}

// A method that calls itself on a real process stack: the calls are refused
// with -9996 while the fiber still has room, and everything unwinds. The
// stack is that of the core processes (512 KB asked for): the checks leave
// the part they do not count (kUncountedStack) out.
TEST_F(MethodCallsTest, DeepRecursionOnAFiberEndsInTheStackAlertNotACrash) {
  // An empty member falls back to CountedFreeStack, so the check measures the stack of the running
  // fiber.
  MethodCallSeams().freeStack = nullptr;  // the real measurement
  // Static because neither the runner nor the process entry can capture. They are set again below
  // so that a repeated run of the test in the same program starts from zero.
  static int depth, deepest;
  static SInt16 codeSeen;
  static bool frameRestored;
  depth = deepest = 0;
  codeSeen = 0;
  frameRestored = false;
  MethodCallSeams().interpretedRunner = [](MethodFrame*, SInt16, Handle code, SInt16) {
    // Roughly what an interpreter level keeps on the stack.
    volatile char lineBuffer[1500];
    // The volatile write and the later read keep the array in use, so a level really takes those
    // bytes.
    lineBuffer[0] = char(depth);
    ++depth;
    if (depth > deepest) deepest = depth;
    // A level makes at most one call, so the first refusal ends the recursion and the levels
    // return one by one with a single alert.
    if (shell::LanguageErrorCode() == 0)
      CallMethodWithParams(code, -1, nullptr, nullptr, 0, 0, nullptr, 0, nullptr, 1);
    --depth;
    (void)lineBuffer[0];
  };
  // In the ordinary build the recursion can use at most 524288 - 65536 - 40000 = 418752 bytes
  // before a call is refused. The rest is left for the alert and for work between two checks.
  const SInt16 slot = shell::StartProcess(
      [] {
        MethodFrame* root = CurrentMethodFrame();
        CallMethodWithParams(reinterpret_cast<Handle>(1), -1, nullptr, nullptr, 0, 0, nullptr, 0,
                             nullptr, 1);
        codeSeen = shell::LanguageErrorCode();
        frameRestored = CurrentMethodFrame() == root;
      },
      1, 512 * 1024,
      reinterpret_cast<const UInt8*>("\x04"
                                     "deep"),
      0, shell::kDefaultProcessKind);
  ASSERT_GT(slot, 0);
  // A non-zero codeSeen is the sign that the process got past its call. The limit of 100 rounds
  // turns a process that never gets there into a failed check instead of an endless loop.
  for (int i = 0; i < 100 && codeSeen == 0; ++i) Walk();
  EXPECT_EQ(codeSeen, kStackOverflowCode);
  EXPECT_EQ(rec_.alerts, 1);
  EXPECT_GT(deepest, 10) << "the recursion went deep before it was refused";
  EXPECT_EQ(depth, 0);
  EXPECT_TRUE(frameRestored);
}

// The same through the interpreter: a stored method whose one line calls
// the method itself by name.
TEST_F(MethodCallsTest, AMethodCallingItselfOnAFiberEndsInTheStackAlertNotACrash) {
  MethodCallSeams().freeStack = nullptr;
  MethodCallSeams().interpretedRunner = &RunInterpretedMethod;
  ASSERT_NE(CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5'), 0);
  test::MethodBuilder method;
  // The line refers to the method by name, so it can be built before the method has an id. Saving
  // supplies the id, and the list set afterwards ties the name to it.
  method.Add(test::LineBuilder().Method("Recurse"));
  static SInt16 codeId;
  codeId = 0;
  Handle lines = method.Take();
  ASSERT_EQ(SaveMethodResource(&codeId, lines, -1, nullptr), noErr);
  // The built lines are no longer needed once saved, as the process loads its own from the
  // structure.
  DisposeMethodLines(lines);
  SetMethodList({{"Recurse", codeId, 0}});

  static SInt16 codeSeen;
  static bool frameRestored;
  codeSeen = 0;
  frameRestored = false;
  const SInt16 slot = shell::StartProcess(
      [] {
        MethodFrame* root = CurrentMethodFrame();
        SInt16 count = 0;
        Handle code = LoadMethodResource(codeId, &count, nullptr);
        CallMethodChecked(code, count, 0, nullptr, codeId);
        // The loaded lines belong to this caller and are disposed of after the run, when no level
        // is executing them any more.
        DisposeMethodLines(code);
        codeSeen = shell::LanguageErrorCode();
        frameRestored = CurrentMethodFrame() == root;
      },
      1, 512 * 1024,
      reinterpret_cast<const UInt8*>("\x07"
                                     "recurse"),
      0, shell::kDefaultProcessKind);
  ASSERT_GT(slot, 0);
  for (int i = 0; i < 100 && codeSeen == 0; ++i) Walk();
  EXPECT_EQ(codeSeen, kStackOverflowCode);
  EXPECT_EQ(rec_.alerts, 1);
  // Counts the log lines by prefix. Equal numbers show that the levels ended by the overflow still
  // wrote their end line on the way out.
  SInt32 begun = 0, ended = 0;
  for (const std::string& line : rec_.log) {
    if (line.rfind("meth ", 0) == 0) ++begun;
    if (line.rfind("end ", 0) == 0) ++ended;
  }
  EXPECT_GT(begun, 10) << "the method ran many levels deep before a call was refused";
  EXPECT_EQ(ended, begun) << "every level unwound";
  EXPECT_TRUE(frameRestored);
}

}  // namespace
}  // namespace language
