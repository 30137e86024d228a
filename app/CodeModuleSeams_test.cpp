// The seams the server installs for a loaded module, driven through the
// runtime routines that use them: a command called from module code runs
// through the language's dispatch with its arguments converted, the routine
// entry check writes the debug log's line, a fatal check beeps, and a
// plug-in routine gets native buffers and gives its results back.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/CodeModuleServices.h"
#include "language/commands/LanguageCommands.h"
#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "language/core/Expressions.h"
#include "language/core/LangValue.h"
#include "language/core/MethodCalls.h"
#include "language/core/PluginCalls.h"
#include "language/core/PluginRoutines.h"
#include "language/module/CompiledPluginCalls.h"
#include "language/module/CompiledRuntimeRoutines.h"
#include "language/module/CompiledValuesTestSupport.h"
#include "platform/CodeLibraries.h"
#include "platform/Endian.h"
#include "platform/Extended80.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"
#include "platform/ui/Windows.h"
#include "plugins/loading/PluginCalling.h"
#include "plugins/loading/PluginTable.h"
#include "server/clients/DebugLog.h"
#include "shell/AppFolders.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ErrorReporting.h"

namespace app {
namespace {

namespace lm = language::module;
using language::CommandArgs;
using language::CommandConstants;
using language::CommandParam;

// What the command stand-in saw.
struct SeamsCommandCall {
  SInt16 number = 0;
  SInt16 count = 0;
  SInt32 longint = 0;
  std::string text;
  CommandParam variable;
  CommandParam field;
  bool hadResult = false;
};
// The list outlives a test, so SetUp empties it and the table-driven test empties it again before
// each case.
std::vector<SeamsCommandCall>& SeamsCommandCalls() {
  static std::vector<SeamsCommandCall> calls;
  return calls;
}

// Reads a longint, a text, a variable reference and a field reference, and
// answers 7 when a result is asked for.
void SeamsCommandStandIn(CommandArgs* args, const CommandConstants&) {
  SeamsCommandCall call;
  call.number = args->command;
  call.count = args->count;
  // An argument that cannot be had as a value comes back null and leaves the default in the
  // record, so a lost argument shows up as 0 or an empty text.
  if (LangValue* v = language::ArgumentValue(*args, 1)) call.longint = v->longint;
  // The characters are copied during the call, with the length taken from the value's size and not
  // from a terminator. A text without a handle is recorded as empty.
  if (LangValue* v = language::ArgumentValue(*args, 2); v != nullptr && v->handle != nullptr)
    call.text.assign(*v->handle, size_t(v->size));
  if (CommandParam* p = language::ArgumentParam(*args, 3)) call.variable = *p;
  if (CommandParam* p = language::ArgumentParam(*args, 4)) call.field = *p;
  call.hadResult = args->result != nullptr;
  // A command called as a statement has no result to fill. Otherwise the type is set along with
  // the number, since the answer is read back by its type.
  if (args->result != nullptr) {
    args->result->type = kLongintType;
    args->result->longint = 7;
  }
  SeamsCommandCalls().push_back(call);
}

constexpr SInt16 kSeamsCommand = 218;

class CodeModuleSeamsTest : public lm::testing::CompiledValuesTest {
 protected:
  // The base class sets up before the seams are installed, and TearDown takes the seams out before
  // the base class cleans up.
  void SetUp() override {
    CompiledValuesTest::SetUp();
    SeamsCommandCalls().clear();
    InstallCodeModuleSeams();
  }
  void TearDown() override {
    RemoveCodeModuleSeams();
    // The fatal checks leave their code as the process's language error.
    shell::LanguageErrorCode() = 0;
    // Tests push entries into the plug-in tables and replace the call hook. Both belong to the
    // process, so without these resets they would reach the next test.
    language::ResetPluginCallsForTests();
    language::ResetPluginRoutinesForTests();
    CompiledValuesTest::TearDown();
  }

  // A variable reference parameter as the module lays one out: kind 9,
  // flag 1, a compiled name of kind 3 for `target`, an element index.
  UInt32 PutVariableParam(UInt32 address, UInt32 target, SInt32 element) {
    UInt8* p = At(address, 38);
    // Clearing the whole parameter first keeps bytes left by an earlier use of the slot out of the
    // fields that are not set here.
    std::memset(p, 0, 38);
    p[0] = language::kParamVariable;
    // Byte 1 comes back as the parameter's scope, and the name starts at byte 2: the command test
    // finds 5 and 3 in name[0] and name[1], and the target address from name + 2.
    p[1] = 1;
    p[2] = 5;
    p[3] = 3;
    platform::WriteBE32(p + 4, target);
    // The element index fills the last four of the 38 bytes, 34 to 37.
    platform::WriteBE32(p + 34, UInt32(element));
    return address;
  }
  // The field number is stored before the table number, the reverse of the argument order: table
  // 2, field 5 gives 00 05 at byte 2 and 00 02 at byte 4.
  UInt32 PutFieldParam(UInt32 address, SInt16 table, SInt16 field) {
    UInt8* p = At(address, 18);
    std::memset(p, 0, 18);
    p[0] = language::kParamField;
    p[1] = 1;
    platform::WriteBE16(p + 2, UInt16(field));
    platform::WriteBE16(p + 4, UInt16(table));
    return address;
  }
  // Two bytes of type and flag are followed by three big-endian words. 31 December 1999 is stored
  // as 00 1F, 00 0C, 07 CF.
  UInt32 PutDate(UInt32 address, SInt16 day, SInt16 month, SInt16 year) {
    UInt8* v = At(address, 8);
    v[0] = kDateType;
    v[1] = lm::kUntrackedFlag;
    platform::WriteBE16(v + 2, UInt16(day));
    platform::WriteBE16(v + 4, UInt16(month));
    platform::WriteBE16(v + 6, UInt16(year));
    return address;
  }
  // Writes the words big-endian and back to back, four bytes apart, and returns the address so
  // that the block can be handed straight to a call. In a command's block the first word is the
  // result's address, or 0 for none, and the arguments follow.
  UInt32 PutWords(UInt32 address, const std::vector<UInt32>& words) {
    for (size_t i = 0; i < words.size(); ++i)
      platform::WriteBE32(At(address + 4 * UInt32(i), 4), words[i]);
    return address;
  }
};

// Slots 0 and 46 run the command through the language's dispatch: values
// arrive as language values, references as references, and the result
// goes into the module's value. A damaged block runs nothing.
TEST_F(CodeModuleSeamsTest, CommandsCalledFromModuleCodeRunWithTheirArguments) {
  Load(false);
  ASSERT_TRUE(language::RegisterCommandRoutine(kSeamsCommand, SeamsCommandStandIn));
  const UInt32 number = PutLong(Slot(0), kLongintType, 42);
  const UInt32 text = PutText(Slot(1), "module text");
  const UInt32 variable = PutVariableParam(Slot(2), Slot(9), 3);
  const UInt32 field = PutFieldParam(Slot(3), 2, 5);
  // The -1 is a marker: a result slot that still holds it was not written.
  const UInt32 result = PutLong(Slot(4), kLongintType, -1);
  const UInt32 block = Slot(5);
  // An address that lies outside the module's memory, used both as the block's own address and as
  // one argument's.
  const UInt32 outside = 0x7FFFFFF0;
  enum class Block { kWhole, kStatement, kOutside, kArgumentOutside };
  struct Case {
    const char* name;
    UInt32 slot;
    Block block;
    bool runs;
    SInt32 result;
  };
  for (const Case& c : {
           Case{"slot 0", 0, Block::kWhole, true, 7},
           Case{"slot 46", 46, Block::kWhole, true, 7},
           Case{"as a statement", 0, Block::kStatement, true, -1},
           Case{"block outside the module", 0, Block::kOutside, false, -1},
           Case{"an argument outside the module", 0, Block::kArgumentOutside, false, -1},
       }) {
    SCOPED_TRACE(c.name);
    SeamsCommandCalls().clear();
    // The number sits two bytes into the value, after type and flag. It is put back for each case
    // because an earlier one has left 7 there.
    platform::WriteBE32(At(result + 2, 4), UInt32(-1));
    // The damaged-argument case spoils the fourth entry alone, so it shows that one bad address
    // stops the whole command and not just that argument.
    PutWords(block, {c.block == Block::kStatement ? 0 : result, number, text, variable,
                     c.block == Block::kArgumentOutside ? outside : field});
    const UInt32 at = c.block == Block::kOutside ? outside : block;
    // The three words are the command number, the argument count and the address of the block.
    const lm::CompiledCallAnswer answer =
        lm::CallCompiledRuntimeRoutine(c.slot, lm::testing::Words({kSeamsCommand, 4, at}));
    // A skipped command still answers kContinue: the module code goes on, and the missing call is
    // seen only in the empty list and the untouched result.
    EXPECT_EQ(answer.outcome, lm::CompiledOutcome::kContinue);
    EXPECT_EQ(LongAt(result), c.result);
    ASSERT_EQ(SeamsCommandCalls().size(), c.runs ? 1u : 0u);
    if (!c.runs) continue;
    const SeamsCommandCall& call = SeamsCommandCalls()[0];
    EXPECT_EQ(call.number, kSeamsCommand);
    EXPECT_EQ(call.count, 4);
    EXPECT_EQ(call.longint, 42);
    EXPECT_EQ(call.text, "module text");
    EXPECT_EQ(call.variable.kind, language::kParamVariable);
    EXPECT_EQ(call.variable.name[0], 5);
    EXPECT_EQ(call.variable.name[1], 3);
    // The name still holds the module's own 32-bit address in big-endian order; it has not been
    // turned into a native pointer.
    EXPECT_EQ(platform::ReadBE32(call.variable.name + 2), Slot(9));
    EXPECT_EQ(call.variable.elementIndex, 3);
    EXPECT_EQ(call.variable.scope, 1);
    EXPECT_EQ(call.field.kind, language::kParamField);
    EXPECT_EQ(call.field.field.table, 2);
    EXPECT_EQ(call.field.field.field, 5);
    EXPECT_EQ(call.hadResult, c.block != Block::kStatement);
    EXPECT_EQ(TextAt(text), "module text") << "the module keeps its own text";
  }
}

// The internal operators run with what compiled code gives them: the
// comparisons leave their 16-bit order at the start of the result slot, and
// 2056 and 2057 answer in the kind (and the capacity) of the module's slot.
TEST_F(CodeModuleSeamsTest, OperatorsCalledFromModuleCodeAnswerInTheirResultSlots) {
  Load(false);
  language::commands::RegisterLanguageCommands();
  enum class ResultSlot { kOrder, kLongint, kReal, kText, kAlpha10 };
  struct Case {
    const char* name;
    SInt16 number;
    // Operands are stored as functions because their values must be written into module memory
    // afresh for each case, at a slot the loop chooses.
    std::function<UInt32(UInt32)> first, second;
    ResultSlot slot;
    // Kept as text so that one column serves orders, numbers and strings alike.
    std::string expected;
  };
  // The inner lambda copies the day, month and year, since it is called long after this function's
  // parameters are gone.
  auto date = [this](SInt16 day, SInt16 month, SInt16 year) {
    return [=, this](UInt32 at) { return PutDate(at, day, month, year); };
  };
  // With withHandle false the text has no handle at all, which is how the empty-text case reaches
  // the comparison.
  auto text = [this](std::string t, bool withHandle = true) {
    return [=, this](UInt32 at) { return PutText(at, t, withHandle); };
  };
  auto alpha = [this](std::string t) {
    return [=, this](UInt32 at) { return PutFixed(at, 20, t); };
  };
  auto longint = [this](SInt32 n) {
    return [=, this](UInt32 at) { return PutLong(at, kLongintType, n); };
  };
  // Five times "abc" is 15 characters. A slot of capacity 10 gets 9 of them, as only whole copies
  // fit and a fourth would need 12. The day count is first minus second: 2004 is a leap year, so
  // 28 February to 1 March is 2 days.
  const Case cases[] = {
      {"dates", 2052, date(31, 12, 1999), date(1, 1, 2000), ResultSlot::kOrder, "-1"},
      {"equal dates", 2052, date(1, 1, 2000), date(1, 1, 2000), ResultSlot::kOrder, "0"},
      {"alpha against empty text", 2054, alpha("a"), text("", false), ResultSlot::kOrder, "1"},
      {"alpha against text", 2054, alpha("abd"), text("abc"), ResultSlot::kOrder, "1"},
      {"text against alpha", 2055, text("abc"), alpha("b"), ResultSlot::kOrder, "-1"},
      {"repeat into a text", 2056, text("abc"), longint(5), ResultSlot::kText, "abcabcabcabcabc"},
      {"count first", 2056, longint(2), alpha("xy"), ResultSlot::kText, "xyxy"},
      {"repeat into an alpha of 10", 2056, text("abc"), longint(5), ResultSlot::kAlpha10,
       "abcabcabc"},
      {"days as a longint", 2057, date(1, 3, 2004), date(28, 2, 2004), ResultSlot::kLongint, "2"},
      {"days as a real", 2057, date(1, 3, 2004), date(28, 2, 2004), ResultSlot::kReal, "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const UInt32 result = Slot(2);
    switch (c.slot) {
      // The pattern makes untouched bytes visible: after an order of -1 the slot reads FF FF 77
      // 77.
      case ResultSlot::kOrder: platform::WriteBE32(At(result, 4), 0x77777777); break;
      // For the other kinds the slot must already be a valid value of its kind before the call,
      // because the operator takes the answer's kind from it. The old contents differ from the
      // expected answers.
      case ResultSlot::kLongint: PutLong(result, kLongintType, -9); break;
      case ResultSlot::kReal: PutReal(result, -9); break;
      case ResultSlot::kText: PutText(result, "old"); break;
      case ResultSlot::kAlpha10: PutFixed(result, 10, "old"); break;
    }
    const UInt32 block = PutWords(Slot(3), {result, c.first(Slot(0)), c.second(Slot(1))});
    const lm::CompiledCallAnswer answer =
        lm::CallCompiledRuntimeRoutine(0, lm::testing::Words({UInt32(c.number), 2, block}));
    EXPECT_EQ(answer.outcome, lm::CompiledOutcome::kContinue);
    switch (c.slot) {
      case ResultSlot::kOrder:
        // The cast to a signed 16-bit number makes FFFF read as -1 and not 65535.
        EXPECT_EQ(std::to_string(SInt16(platform::ReadBE16(At(result, 2)))), c.expected);
        EXPECT_EQ(platform::ReadBE16(At(result + 2, 2)), 0x7777) << "only 16 bits are written";
        break;
      case ResultSlot::kLongint: EXPECT_EQ(std::to_string(LongAt(result)), c.expected); break;
      // The real is turned into an integer first because std::to_string would print 2.0 as
      // "2.000000".
      case ResultSlot::kReal: EXPECT_EQ(std::to_string(SInt32(RealAt(result))), c.expected); break;
      case ResultSlot::kText: EXPECT_EQ(TextAt(result), c.expected); break;
      case ResultSlot::kAlpha10: EXPECT_EQ(FixedAt(result), c.expected); break;
    }
  }
}

// 2061's one entry is the error code itself, 2064 writes the byte it reads
// into the module's target, and 2064 and 2065 take the field reference as
// a field token.
TEST_F(CodeModuleSeamsTest, OperatorEntriesThatAreNoValuesReachTheOperators) {
  Load(false);
  StandIn({2061});
  const UInt32 noResult = 0;
  // The entry carries the number itself, here FFFFD8F4, where other commands' blocks hold the
  // address of a value. It has to arrive unchanged and not be followed as an address.
  const UInt32 errorBlock = PutWords(Slot(0), {noResult, UInt32(SInt32(-9996))});
  lm::CallCompiledRuntimeRoutine(0, lm::testing::Words({2061, 1, errorBlock}));
  ASSERT_EQ(Commands().size(), 1u);
  EXPECT_EQ(Commands()[0].values, std::vector<SInt32>{-9996});

  language::commands::RegisterLanguageCommands();
  // No such table: the target becomes 0, in the module's value.
  const UInt32 field = PutFieldParam(Slot(1), 77, 3);
  // Starts at -5 so that the expected 0 can only come from a write by the operator.
  const UInt32 target = PutLong(Slot(2), kLongintType, -5);
  const UInt32 index = PutLong(Slot(3), kLongintType, 0);
  const UInt32 readBlock = PutWords(Slot(4), {noResult, field, target, index});
  lm::CallCompiledRuntimeRoutine(0, lm::testing::Words({2064, 3, readBlock}));
  EXPECT_EQ(LongAt(target), 0);

  // A static can be used in the lambda below without a capture, which would stop it from
  // converting to a plain function pointer. It is cleared because its value outlives one run of
  // the test.
  static language::FieldRefWords seen;
  seen = {};
  ASSERT_TRUE(
      language::RegisterCommandRoutine(2065, [](CommandArgs* args, const CommandConstants&) {
        // The parameter is taken as the raw token and decoded here, so the check covers the bytes
        // the seam passed on.
        seen = language::FieldRefFromToken(static_cast<const UInt8*>(args->params[0]));
      }));
  // The block from the 2064 call is used again; its first argument is the reference to table 77,
  // field 3.
  lm::CallCompiledRuntimeRoutine(0, lm::testing::Words({2065, 3, readBlock}));
  EXPECT_EQ(seen.table, 77);
  EXPECT_EQ(seen.field, 3);
}

// The abort flag still stops the module code after a command that ran.
TEST_F(CodeModuleSeamsTest, TheAbortFlagIsTestedAfterTheCommandRan) {
  Load(false);
  ASSERT_TRUE(language::RegisterCommandRoutine(kSeamsCommand, SeamsCommandStandIn));
  const UInt32 block = PutWords(Slot(0), {0});
  *At(lm::CompiledProcessArea() + lm::kAreaAbortFlag) = 2;
  // The flag is already set when the call starts, yet the command runs once, and the request to
  // unwind comes afterwards.
  const lm::CompiledCallAnswer answer =
      lm::CallCompiledRuntimeRoutine(46, lm::testing::Words({kSeamsCommand, 0, block}));
  EXPECT_EQ(answer.outcome, lm::CompiledOutcome::kUnwindRequested);
  EXPECT_EQ(SeamsCommandCalls().size(), 1u);
  // The flag is used up by the test of it, so it does not stop a later call a second time.
  EXPECT_EQ(*At(lm::CompiledProcessArea() + lm::kAreaAbortFlag), 0);
}

// With runtime checks on, a routine's entry writes the debug log's method
// call line, and a failed index check beeps.
TEST_F(CodeModuleSeamsTest, RoutineEntryWritesTheDebugLogLineAndFatalChecksBeep) {
  Load(true);
  const std::string folder = platform::test::MakeTempFolder("q7seams");
  ASSERT_FALSE(folder.empty());
  // Static so that the hook below, which captures nothing, can still name the file.
  static std::string structure;
  structure = folder + "/Base.Q7S";
  std::ofstream(structure) << "structure";
  // The debug log goes into the folder of the structure this hook reports, which is why the test
  // looks for it in the temporary folder.
  shell::CurrentAppFolderHooks().structureFile = [](FSRef* file) {
    *file = FSRef{structure};
    return true;
  };
  shell::AppGlobals().databaseOpen = 1;
  const auto freeStack = language::MethodCallSeams().freeStack;
  // A fixed answer of 1,048,576 makes the entry check independent of how much stack the test's
  // thread really has. The old function is kept and put back at the end.
  language::MethodCallSeams().freeStack = [] { return SInt32(1 << 20); };

  server::VDebugLogger::Open(1);
  const UInt32 name = Slot(5);
  // 0x84 is 4, the length of the name, with the top bit set. Five bytes are copied: this one and
  // the four letters, without the literal's terminator.
  std::memcpy(At(name, 5), "\x84Plot", 5);
  // The process area holds the address of the name, not its characters.
  platform::WriteBE32(At(lm::CompiledProcessArea() + lm::kAreaRoutineName, 4), name);
  EXPECT_EQ(lm::CallCompiledRuntimeRoutine(39, lm::testing::Words({0, 0})).outcome,
            lm::CompiledOutcome::kContinue);
  // Closed before the file is read, so that the line is on disk by then.
  server::VDebugLogger::Close();
  std::ifstream in(folder + "/" + server::kDebugLogFileName, std::ios::binary);
  std::ostringstream log;
  log << in.rdbuf();
  EXPECT_NE(log.str().find("methCall"), std::string::npos) << log.str();

  // The count runs on through the whole process, so the check compares with the value before the
  // call.
  const int beeps = platform::sim::BeepCount();
  const UInt32 arrayType = kLongintArrayType;
  EXPECT_EQ(lm::CallCompiledRuntimeRoutine(37, lm::testing::Words({arrayType, 3, 9})).outcome,
            lm::CompiledOutcome::kUnwindRequested);
  EXPECT_EQ(platform::sim::BeepCount(), beeps + 1);

  // These settings are process-wide and are put back here, as TearDown does not do it. The folder
  // goes last, when the log is closed and no hook names a file in it.
  language::MethodCallSeams().freeStack = freeStack;
  server::ResetDebugLogForTests();
  shell::AppGlobals().databaseOpen = 0;
  shell::CurrentAppFolderHooks() = shell::AppFolderHooks{};
  platform::test::RemoveTempFolder(folder);
}

// --- Plug-in routines.

struct SeamsPluginCall {
  SInt16 routine = 0;
  SInt16 count = 0;
  SInt32 longint = 0;
  double real = 0;
  std::string text;
  std::string blob;
  // What the result word held on entry, before the routine stored its answer there.
  uintptr_t resultWord = 0;
};
std::vector<SeamsPluginCall>& SeamsPluginCalls() {
  static std::vector<SeamsPluginCall> calls;
  return calls;
}

// A routine of (int32, real, text, BLOB) with an int32 result: it reads its
// native buffers, changes each, and answers 99.
OSErr SeamsPluginHost(SInt16 routine, void** parameters, SInt16 count, uintptr_t* result) {
  SeamsPluginCall call;
  call.routine = routine;
  call.count = count;
  // Must be read before the end of the routine, where the same word is overwritten with 99.
  call.resultWord = *result;
  // The buffers hold native numbers, unlike the module's big-endian ones. Copying the bytes avoids
  // any demand on the alignment of the untyped pointer.
  std::memcpy(&call.longint, parameters[0], 4);
  std::memcpy(&call.real, parameters[1], 8);
  auto* text = static_cast<language::PluginTextArea*>(parameters[2]);
  call.text.assign(*text->text, size_t(text->length));
  // This parameter points to a handle, so the routine can replace the handle itself and not just
  // the bytes in it.
  Handle* blob = static_cast<Handle*>(parameters[3]);
  if (*blob != nullptr) call.blob.assign(**blob, size_t(GetHandleSize(*blob)));
  SeamsPluginCalls().push_back(call);

  const SInt32 n = call.longint + 1;
  std::memcpy(parameters[0], &n, 4);
  const double r = call.real * 2;
  std::memcpy(parameters[1], &r, 8);
  // Resizing can move the block, so the handle is dereferenced again for the copy. The length is
  // kept apart from the handle's size and has to be set as well.
  SetHandleSize(text->text, 5);
  std::memcpy(*text->text, "plain", 5);
  text->length = 5;
  // The old handle is freed and another takes its place, so the caller has to pick up the handle
  // from the parameter after the call and must not use an earlier copy.
  DisposeHandle(*blob);
  *blob = NewHandle(3);
  std::memcpy(**blob, "xyz", 3);
  *result = 99;
  return noErr;
}

// A descriptor: 4 bytes, then the routine's reference (5 or 7, 2, plug-in
// id, routine number, list position) or a length-prefixed name.
TEST_F(CodeModuleSeamsTest, PluginRoutinesGetNativeBuffersAndGiveTheirResultsBack) {
  Load(false);
  language::PluginRoutineState& tables = language::PluginRoutineTables();
  tables.plugins.push_back({/*id=*/4000, /*routineOffset=*/0, /*variant=*/0});
  language::PluginRoutine routine;
  std::memcpy(routine.name, "\x05Mixer", 6);
  // Refers to the plug-in just added, the first in its list, counting from 1.
  routine.plugin = 1;
  // The order fixes what the host finds in parameters[0] to parameters[3]; its copies of 4 and 8
  // bytes depend on it.
  routine.parameterKinds = {language::kPluginInt32, language::kPluginReal, language::kPluginText,
                            language::kPluginBlob};
  routine.resultKind = language::kPluginInt32;
  tables.routines.push_back(routine);
  language::PluginCallHooks().call = SeamsPluginHost;

  struct Case {
    const char* name;
    std::vector<UInt8> reference;
    bool called;
  };
  // 0F A0 is 4000, the registered id, and 0F A1 is 4001, which no plug-in has. Both forms begin
  // with 5 here, and the second byte differs: 2 for a number, a letter for a name. Names are
  // padded to 8 bytes because the copy below takes 8.
  for (const Case& c : {
           Case{"by number", {5, 2, 0x0F, 0xA0, 0, 1, 0xFF, 0xFF}, true},
           Case{"by name", {5, 'M', 'i', 'x', 'e', 'r', 0, 0}, true},
           Case{"an unknown plug-in", {5, 2, 0x0F, 0xA1, 0, 1, 0xFF, 0xFF}, false},
           Case{"an unknown name", {5, 'M', 'i', 'x', 'e', 'd', 0, 0}, false},
       }) {
    SCOPED_TRACE(c.name);
    SeamsPluginCalls().clear();
    const UInt32 descriptor = Slot(0);
    std::memset(At(descriptor, 12), 0, 12);
    std::memcpy(At(descriptor + 4, 8), c.reference.data(), 8);
    const UInt32 number = PutLong(Slot(1), kLongintType, 41);
    const UInt32 real = PutReal(Slot(2), 1.25);
    const UInt32 text = PutText(Slot(3), "module text");
    const UInt32 blob = PutBlob(Slot(4), kBlobType, "abcd");
    const UInt32 result = PutLong(Slot(5), kLongintType, -1);
    const UInt32 block = Slot(6);
    // After the descriptor and the result come three words for each argument, its address and two
    // zeros, so four arguments make 14 words.
    PutWords(block, {descriptor, result, number, 0, 0, real, 0, 0, text, 0, 0, blob, 0, 0});

    // Cleared first so that the code read after the call can only come from this call.
    shell::LanguageErrorCode() = 0;
    EXPECT_EQ(lm::CallPluginFromCompiled(block, 4, {}), lm::CompiledOutcome::kContinue);
    ASSERT_EQ(SeamsPluginCalls().size(), c.called ? 1u : 0u);
    // A routine no loaded plug-in has is the plug-in call's own error.
    EXPECT_EQ(shell::LanguageErrorCode(), c.called ? 0 : language::kErrPluginNotFound);
    shell::LanguageErrorCode() = 0;
    // When the lookup fails the arguments must be as they were, with nothing converted back into
    // them.
    if (!c.called) {
      EXPECT_EQ(LongAt(number), 41);
      EXPECT_EQ(TextAt(text), "module text");
      continue;
    }
    const SeamsPluginCall& call = SeamsPluginCalls()[0];
    EXPECT_EQ(call.routine, 1);
    EXPECT_EQ(call.count, 4);
    EXPECT_EQ(call.longint, 41);
    EXPECT_EQ(call.real, 1.25);
    EXPECT_EQ(call.text, "module text");
    EXPECT_EQ(call.blob, "abcd");
    EXPECT_EQ(call.resultWord, 2u);
    // The changed native buffers come back in the module's own form: 41 + 1 is 42, 1.25 doubled is
    // 2.5, and the text shrinks from 11 characters to 5.
    EXPECT_EQ(LongAt(number), 42);
    EXPECT_EQ(RealAt(real), 2.5);
    EXPECT_EQ(TextAt(text), "plain");
    // A BLOB value keeps its size where a longint keeps its number, and its handle at byte 6, so
    // LongAt gives the 3 bytes of "xyz".
    EXPECT_EQ(LongAt(blob), 3);
    EXPECT_EQ(HandleText(platform::ReadBE32(At(blob + 6, 4))), "xyz");
    EXPECT_EQ(LongAt(result), 99);
  }
}

// A name running past the module's memory is not read.
TEST_F(CodeModuleSeamsTest, ANameRunningPastTheModulesMemoryCallsNothing) {
  Load(false);
  language::PluginCallHooks().call = SeamsPluginHost;
  SeamsPluginCalls().clear();
  const UInt32 end = Slot(kSlots - 1) + kSlotBytes;  // the scratch block's last bytes
  // The name's length byte is at offset 4, which leaves 7 bytes up to the end of the block, while
  // the length claims 200.
  const UInt32 descriptor = end - 12;
  std::memset(At(descriptor, 12), 0, 12);
  *At(descriptor + 4) = 200;
  const UInt32 block = PutWords(Slot(0), {descriptor, 0});
  EXPECT_EQ(lm::CallPluginFromCompiled(block, 0, {}), lm::CompiledOutcome::kContinue);
  EXPECT_TRUE(SeamsPluginCalls().empty());
}

// The C test plug-in itself behind the seam: module code calls its first
// command, Sum(&L;&L):L, by number and by name, and gets its answer.
TEST_F(CodeModuleSeamsTest, ModuleCodeCallsACPluginThroughTheHost) {
  Load(false);
  void* library = platform::LoadCodeLibrary(
      platform::BundleExecutablePath(std::string(Q7_TEST_PLUGIN_FOLDER) + "/SumPlugin.bundle"));
  // The symbol lookup and the registration below need a loaded library, so the test stops here
  // without one.
  ASSERT_NE(library, nullptr);
  plugins::PluginRegistration r;
  r.pluginId = 15100;
  r.namesListId = 15100;
  r.resourceFile = -1;
  r.connection = library;
  r.entry = reinterpret_cast<plugins::PluginEntryPoint>(
      platform::FindCodeSymbol(library, "QsevenPack", true));
  // The number returned here ties the command below to its plug-in, so the plug-in has to be
  // registered first.
  const SInt16 plugin = plugins::RegisterPlugin(r);
  // The name is length-prefixed: 0x0C is 12, the characters of the name and its parameter list
  // together.
  plugins::RegisterPluginCommand(15100, plugin, 1,
                                 reinterpret_cast<const UInt8*>("\x0C"
                                                                "Sum(&L;&L):L"));
  plugins::InstallPluginCalls();
  struct Case {
    const char* name;
    std::vector<UInt8> reference;
  };
  // 3A FC is 15100, the registered id, followed by command number 1. The reference by name holds
  // just "Sum", without the parameter list that was registered with it.
  for (const Case& c : {Case{"by number", {5, 2, 0x3A, 0xFC, 0, 1, 0xFF, 0xFF}},
                        Case{"by name", {3, 'S', 'u', 'm', 0, 0, 0, 0}}}) {
    SCOPED_TRACE(c.name);
    const UInt32 descriptor = Slot(0);
    std::memset(At(descriptor, 12), 0, 12);
    std::memcpy(At(descriptor + 4, 8), c.reference.data(), 8);
    const UInt32 a = PutLong(Slot(1), kLongintType, 20);
    const UInt32 b = PutLong(Slot(2), kLongintType, 22);
    const UInt32 result = PutLong(Slot(3), kLongintType, -1);
    // Two arguments of three words each follow the descriptor and the result; 20 and 22 must give
    // 42 in the result slot.
    const UInt32 block = PutWords(Slot(4), {descriptor, result, a, 0, 0, b, 0, 0});
    EXPECT_EQ(lm::CallPluginFromCompiled(block, 2, {}), lm::CompiledOutcome::kContinue);
    EXPECT_EQ(LongAt(result), 42);
  }
  // The calls are taken out before the plug-ins are closed, so no installed call can lead into a
  // closed plug-in.
  plugins::RemovePluginCalls();
  plugins::ClosePlugins();
}

}  // namespace
}  // namespace app
