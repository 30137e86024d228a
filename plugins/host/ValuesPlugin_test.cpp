// The C plug-in of the value services, loaded as the server loads a
// plug-in's code and called through its one entry: it reaches variables, a
// project method and formulas through the host entry point alone, its reals
// in the 80-bit form.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/data/base/ResetForTests.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "language/commands/CommandTestSupport.h"
#include "language/core/LanguagePackTestSupport.h"
#include "language/core/MethodLookup.h"
#include "language/core/MethodResources.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "plugins/host/HostEntryPoint.h"

namespace plugins {
namespace {

// Loads the plug-in afresh for each test and keeps what its calls share: the entry point, the
// plug-in's data pointer and, for tests that call StoreDoubleMethod, a one-entry method table.
class ValuesPluginTest : public language::commands::test::PackCommandFixture {
 protected:
  void SetUp() override {
    PackCommandFixture::SetUp();
    module_ = dlopen(Q7_VALUES_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module_, nullptr) << dlerror();
    entry_ = reinterpret_cast<QsevenPackProc>(dlsym(module_, "QsevenPack"));
    ASSERT_NE(entry_, nullptr);
    // Hands the plug-in the host's entry point, its only way back into the language.
    HostStartRecord start{kHostVersion, sizeof(HostStartRecord), kHostStartRecordKind,
                          HostEntryPoint, 0};
    SInt32 answer = -1;
    // The start call comes before any command and passes the address of data_, which Command hands
    // over again on later calls.
    entry_(-1, &start, &data_, &answer);
    EXPECT_EQ(start.reply, 0x0660);
  }
  void TearDown() override {
    // Null when dlopen failed, since the fatal assertion leaves SetUp but TearDown still runs.
    if (module_ != nullptr) dlclose(module_);
    if (methods_ != nullptr) {
      // The index and the list go first because the list's table is the handle disposed next.
      language::BuildMethodIndex(false);
      language::ProjectMethodList() = language::ProjectMethodListState{};
      DisposeHandle(methods_);
      while (!PseudoResManager().AllFiles().empty()) delete PseudoResManager().AllFiles().back();
      engine_base::ResetForTests();
      engine_structure::ResetForTests();
      // The volume is a member of this fixture, so the global pointer to it must not outlive the
      // test.
      SetPseudoResVolume(nullptr);
    }
    ResetHostSelectorsForTests();
    PackCommandFixture::TearDown();
  }

  // Project method 1, "Double": $0:=$1*2, stored in a structure file.
  void StoreDoubleMethod() {
    // The volume has to be in place before a structure file can be created on it.
    SetPseudoResVolume(&volume_);
    InitPseudoResources();
    ASSERT_NE(CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5'), 0);
    Handle lines = NewHandle(sizeof(Handle));
    language::MethodLines(lines)[0] = language::test::TokenizePackLine("$0:=$1*2", nullptr);
    SInt16 id = 0;
    ASSERT_EQ(language::SaveMethodResource(&id, lines, -1, nullptr), noErr);
    // The call under test loads the method from its resource, so these lines are no longer needed
    // once saved.
    language::DisposeMethodLines(lines);
    methods_ = NewHandleClear(language::kMethodEntrySize);
    // Seven bytes: the length 6 and the six letters, without the terminator.
    std::memcpy(*methods_, "\6Double", 7);
    platform::WriteBE16(*methods_ + language::kMethodEntryCodeId, UInt16(id));
    language::ProjectMethodList().table = methods_;
    language::ProjectMethodList().count = 1;
    // Built last, when the table and its count are both set.
    language::BuildMethodIndex(true);
  }

  SInt32 Command(SInt32 number, SInt32 argument = 0) {
    void* buffers[1] = {&argument};
    // Starts at 2 so that a command which leaves its answer unwritten fails the checks for 0.
    intptr_t result = 2;
    entry_(number, buffers, &data_, reinterpret_cast<SInt32*>(&result));
    return SInt32(result);
  }

  void* module_ = nullptr;
  QsevenPackProc entry_ = nullptr;
  void* data_ = nullptr;
  Handle methods_ = nullptr;
  MemoryPseudoResVolume volume_;
};

// Both 10.25 and 20.5 have exact binary forms, so the trip through the extended form and back can
// be compared for equality.
TEST_F(ValuesPluginTest, ReadsAndWritesVariables) {
  Put("vIn", language::test::MakeReal(10.25));
  EXPECT_EQ(Command(1), 0);
  EXPECT_EQ(Get("vOut").type, kRealType);
  EXPECT_EQ(Get("vOut").real, 20.5);
  EXPECT_EQ(language::test::TextOf(Get("vText")), "from C");
}

TEST_F(ValuesPluginTest, RunsAProjectMethod) {
  StoreDoubleMethod();
  Put("vIn", language::test::MakeReal(21));
  EXPECT_EQ(Command(2, 1), 0);
  ASSERT_EQ(Get("vMethod").type, kRealType);
  EXPECT_EQ(Get("vMethod").real, 42);
}

// No project method is stored here, so the results cannot come from one.
TEST_F(ValuesPluginTest, RunsAFormulaAndAStatement) {
  Put("vIn", language::test::MakeReal(4.5));
  EXPECT_EQ(Command(3), 0);
  EXPECT_EQ(Get("vFormula").real, 45);
  EXPECT_EQ(Get("vStatement").real, 1);
}

// A web process runs the method itself: no other process would ever take
// the call over.
TEST_F(ValuesPluginTest, AWebProcessRunsTheMethodItself) {
  StoreDoubleMethod();
  process_.webProcess = 1;
  // The method must run in the caller whichever of these values longs[2] holds.
  for (SInt32 value3 : {0, 28527}) {
    Handle values = NewHandleClear(2 * sizeof(LangValue));
    LangValue* v = reinterpret_cast<LangValue*>(*values);
    // Element 0 is the slot for $0 and element 1 is $1, so one parameter needs a handle of two
    // values.
    v[1] = language::test::MakeReal(8);
    HostParamBlock b;
    b.longs[0] = 1;
    b.longs[1] = 1;
    b.longs[2] = value3;
    b.handleOrPtr = values;
    // The negative selector marks an internal call: 8 is handed in and 16 comes back as plain
    // doubles.
    HostEntryPoint(-118, &b);
    // Read again from the handle, whose block may have moved during the call.
    v = reinterpret_cast<LangValue*>(*values);
    EXPECT_EQ(v[0].type, kRealType) << value3;
    EXPECT_EQ(v[0].real, 16) << value3;
    DisposeHandle(values);
  }
}

// While the process blocks record calls, the character maps and the code
// runs of method text are skipped.
TEST_F(ValuesPluginTest, CharacterMapsAndTextRunsWaitWhileRecordCallsAreBlocked) {
  process_.recordCallBlocked = 1;
  Handle text = language::test::NewTextHandle("vBlocked:=1");
  for (SInt32 selector : {24, 25, 30, 31}) {
    HostParamBlock b;
    // Selectors 30 and 31 get the method text; 24 and 25 start from null, and it must still be
    // null afterwards although the process has maps.
    b.handleOrPtr = selector >= 30 ? text : nullptr;
    HostEntryPoint(selector, &b);
    EXPECT_EQ(b.error, 0) << selector;
    if (selector < 30) {
      EXPECT_EQ(b.handleOrPtr, nullptr) << selector;
    }
  }
  // Still undefined, which shows that neither text selector ran the assignment.
  EXPECT_EQ(Get("vBlocked").type, kUndefinedType);
  process_.recordCallBlocked = 0;
  DisposeHandle(text);
}

}  // namespace
}  // namespace plugins
