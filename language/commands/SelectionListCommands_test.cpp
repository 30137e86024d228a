/*
 * Runs commands 59 and 204 against a table of process flags, default tables, free stack sizes and
 * parameters, and compares the runtime error each call gives. The first test calls the registered
 * routine directly, while the second goes through the dispatcher, which may stop a command before
 * its routine. The rows work through shared state: the process record, the stack probe, the code
 * runner hook and the last file error are set again before each call.
 */
#include "language/commands/SelectionListCommands.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "framework/system/HandleUtilities.h"
#include "language/commands/CommandTestSupport.h"
#include "language/core/MethodCalls.h"
#include "shell/ErrorReporting.h"

namespace language::commands {
namespace {

using language::test::MakeBoolean;
using language::test::MakeLongint;
using language::test::MakeReal;
using language::test::OperatorParam;
using language::test::TableParam;

class SelectionListTest : public test::PackCommandFixture {
 protected:
  void TearDown() override {
    // The probe is reached through a shared seam, so it is put back here, where it also happens
    // after a test that ended early. Otherwise later tests would measure the stack with a fixed
    // number.
    MethodCallSeams().freeStack = &CountedFreeStack;
    PackCommandFixture::TearDown();
  }
};

// The probe takes no arguments, so each row hands it its stack size through this variable.
SInt32 gListFreeStack = 0;
SInt32 ListProbedFreeStack() { return gListFreeStack; }
// Never has to do anything: installing it makes the code runner hook non-null, which the compiled
// code row needs to get past the stack limit.
void SelectionListStubRunner(CompiledHostInterface*) {}

// Each check in its order: the dialogs flag first, then the parameters and
// the table, the interface flag, the free stack; a call that passes them all
// would open the list window, which the forms layer does not provide yet
// (67, as the interface flag's own refusal, told apart by the stack row).
TEST_F(SelectionListTest, ChecksInTheirOrder) {
  const CommandParam star = OperatorParam(3);
  const CommandParam table2 = TableParam(2);
  // Marker 4 is not the asterisk's 3, so no reading step takes it and it stays left over.
  const CommandParam less = OperatorParam(4);
  struct Case {
    const char* label;
    UInt8 dialogs;
    UInt8 interface;
    SInt16 defaultTable;
    SInt32 freeStack;
    bool codeRunner;
    // Builds the parameters anew for each call, because every row runs once for 59 and once for
    // 204.
    std::function<std::vector<CommandSlot>(test::CaseSlots&)> slots;
    SInt16 error;
  } cases[] = {
      {"no dialogs, nothing else looked at", 0, 1, 0, 0, false,
       [&](test::CaseSlots& s) { return std::vector<CommandSlot>{s(MakeLongint(3))}; }, 79},
      {"mode 3", 1, 1, 2, 50000, false,
       [&](test::CaseSlots& s) { return std::vector<CommandSlot>{s(MakeLongint(3))}; }, 48},
      {"mode -1 as a real", 1, 1, 2, 50000, false,
       [&](test::CaseSlots& s) { return std::vector<CommandSlot>{s(MakeReal(-1))}; }, 48},
      {"six parameters", 1, 1, 0, 50000, false,
       [&](test::CaseSlots& s) {
         // The five known parameters are taken and i reaches 6, which is still within a count of
         // 6, hence 48. Table 2 is named, so the default table of 0 plays no part.
         return std::vector<CommandSlot>{s(table2), s(MakeLongint(1)), s(MakeBoolean(true)),
                                         s(star),   s(star),           s(star)};
       },
       48},
      {"another operator is left over", 1, 1, 2, 50000, false,
       [&](test::CaseSlots& s) { return std::vector<CommandSlot>{s(less)}; }, 48},
      {"a parameter error before the missing table", 1, 1, 0, 50000, false,
       [&](test::CaseSlots& s) { return std::vector<CommandSlot>{s(MakeLongint(7))}; }, 48},
      {"no table", 1, 1, 0, 50000, false,
       [&](test::CaseSlots& s) { return std::vector<CommandSlot>{s(MakeLongint(1))}; }, 5},
      {"an asterisk names table 1: the stack is checked", 1, 1, 0, 11999, false,
       [&](test::CaseSlots& s) { return std::vector<CommandSlot>{s(star)}; }, kStackOverflowCode},
      {"no interface, before the stack", 1, 0, 2, 11999, false,
       [&](test::CaseSlots&) { return std::vector<CommandSlot>{}; }, 67},
      {"every parameter, too little stack", 1, 1, 0, 11999, false,
       [&](test::CaseSlots& s) {
         // Mode 0 is the lowest accepted value and table 2 stands in for the missing default, so
         // only the 11999 bytes, one below the limit, stop this call.
         return std::vector<CommandSlot>{s(table2), s(MakeLongint(0)), s(MakeBoolean(false)),
                                         s(star), s(star)};
       },
       kStackOverflowCode},
      {"compiled code is not held to the stack", 1, 1, 2, 100, true,
       [&](test::CaseSlots&) { return std::vector<CommandSlot>{}; }, 67},
      {"every check passed: no list window yet", 1, 1, 2, 12000, false,
       [&](test::CaseSlots& s) { return std::vector<CommandSlot>{s(MakeLongint(2))}; }, 67},
  };
  MethodCallSeams().freeStack = &ListProbedFreeStack;
  for (const SInt16 number : {59, 204}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << number << ": " << c.label);
      process_.dialogsAllowed = c.dialogs;
      process_.interfaceFlag = c.interface;
      process_.defaultTable = c.defaultTable;
      gListFreeStack = c.freeStack;
      LangHooks().codeRunner = c.codeRunner ? &SelectionListStubRunner : nullptr;
      // A stale error is planted so that clearing it is visible: only the row without dialogs must
      // still show -43 afterwards.
      LastFileError() = -43;
      // Declared outside the call so that it outlives the slots built with it.
      test::CaseSlots held;
      std::vector<CommandSlot> slots = c.slots(held);
      EXPECT_EQ(test::CallRegisteredRoutine(number, slots, nullptr, &frame_), c.error);
      // The file error is cleared once the dialogs flag lets the command on.
      EXPECT_EQ(LastFileError(), c.dialogs ? noErr : -43);
    }
  }
  LangHooks().codeRunner = nullptr;
}

// A process asked to end only yields at 59 and 204, whatever its flags.
TEST_F(SelectionListTest, AProcessAskedToEndOnlyYields) {
  const CommandParam star = OperatorParam(3);
  // The pass with 0 is the control: the same call then reaches the routine and gets 79, so the 0
  // of the first pass comes from the abort request.
  for (const UInt8 abort : {1, 0}) {
    for (const SInt16 number : {59, 204}) {
      SCOPED_TRACE(testing::Message() << number << " abort " << int(abort));
      process_.abortRequested = abort;
      // Reset before each call, or the 79 from command 59 could be mistaken for the result of 204.
      shell::LanguageErrorCode() = 0;
      test::CaseSlots held;
      std::vector<CommandSlot> slots = {held(star)};
      CurrentCommandNumber() = number;
      ExecuteCommandByNumber(slots.data(), SInt16(slots.size()));
      EXPECT_EQ(shell::LanguageErrorCode(), abort ? 0 : 79);
    }
  }
  process_.abortRequested = 0;
}

}  // namespace
}  // namespace language::commands
