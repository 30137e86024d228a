// Test support of the command families that work on records: the engine's
// key table (one field of every key type, in a real data file) with the
// language's commands registered, run by number with the dispatcher's
// constants. Process 1 has a context, a method frame and variables of its
// own. Header only: linked into tests alone.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/txn/Transactions.h"
#include "engine/index/sort/KeyTableTestSupport.h"
#include "language/commands/CommandTestSupport.h"
#include "language/commands/LanguageCommands.h"
#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "language/core/LangValue.h"
#include "language/core/MethodFrame.h"
#include "language/core/ResetForTests.h"
#include "language/core/VQ7Variables.h"
#include "language/core/VariableAccess.h"
#include "platform/ProcessGlobals.h"
#include "shell/ErrorReporting.h"
#include "shell/TaskUser.h"

namespace language::commands::test {

class KeyTableCommandTest : public KeyTableTest {
 protected:
  void SetUp() override {
    KeyTableTest::SetUp();
    process_.mayInteract = 0;
    platform::gProcessGlobals.processContext = &process_;
    SetProcessVariableTable(new VQ7Variables);
    CurrentMethodFrame() = &frame_;
    RegisterLanguageCommands();
    shell::LanguageErrorCode() = 0;
  }
  void TearDown() override {
    IgnoreError(CancelTransaction(), "a test may leave its transaction open");
    RemoveTransactionLayer();
    engine_txn::ResetForTests();
    DisposeValue(&result_);
    commands::ResetForTests();
    language::ResetForTests();
    if (VQ7Variables* t = ProcessVariableTable()) t->Release();
    SetProcessVariableTable(nullptr);
    platform::gProcessGlobals.processContext = nullptr;
    CurrentMethodFrame() = nullptr;
    shell::LanguageErrorCode() = 0;
    KeyTableTest::TearDown();
  }

  // Runs command `number` with the parameters (slots the caller keeps
  // alive); the result slot starts as `slot`. Answers the language error
  // left.
  SInt16 CallSlots(SInt16 number, std::vector<CommandSlot> slots, LangValue slot = LangValue{}) {
    DisposeValue(&result_);
    result_ = slot;
    return CallRegisteredRoutine(number, slots, &result_, &frame_);
  }
  // The same on one reference parameter.
  SInt16 Call(SInt16 number, CommandParam param, LangValue slot = LangValue{}) {
    param_ = param;
    return CallSlots(number, {&param_}, slot);
  }
  double Real() {
    EXPECT_EQ(result_.type, kRealType);
    return result_.real;
  }

  shell::taskuser process_;
  MethodFrame frame_;
  LangValue result_;
  CommandParam param_;
};

}  // namespace language::commands::test
