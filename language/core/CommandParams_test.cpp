/*
 * Checks how commands read their parameters and write results back, for values, variable
 * references, method parameters, array elements and fields. Each test builds parameters, bundles
 * them with Args and calls a reader or writer by 1-based position, then looks at the output, the
 * stored variable, the language error and sometimes the count of live handles. The error codes,
 * the running method frame, the work value and the process variables are shared state. A test that
 * provokes an error therefore clears it before a later check depends on it.
 */
#include "language/core/CommandParams.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "debugger/ProcessDebugger.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/HandleUtilities.h"
#include "language/core/ArrayStorage.h"
#include "language/core/LangArrays.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/MethodFrame.h"
#include "language/core/VariableAccess.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"
#include "shell/TaskUser.h"

namespace language {
namespace command_params_test {

using test::MakeBoolean;
using test::MakeData;
using test::MakeFixed;
using test::MakeInteger;
using test::MakeLongint;
using test::MakeReal;
using test::MakeText;
using test::PStr;
using test::TextOf;
using test::VariableParam;

// The number may be negative: the MethodParameters test passes -2 and finds the write in parameter
// 2.
CommandParam MethodParam(SInt16 n) {
  CommandParam p;
  p.kind = kParamMethodParameter;
  p.parameterNumber = n;
  return p;
}

class CommandParamsTest : public test::CommandArgsFixture {
 protected:
  void SetUp() override {
    ProcessLanguageFixture::SetUp();
    // These calls run with no local table in force.
    SetLocalVariableTable(nullptr);
  }
  // Only a test that called SetParameters has a parameter block. The loop runs through
  // parameterCount inclusive because the block has an extra slot 0. The values go before the block
  // that contains them, and both before the base fixture is torn down.
  void TearDown() override {
    if (frame_.parameters != nullptr) {
      auto* p = reinterpret_cast<LangValue*>(*frame_.parameters);
      for (SInt32 i = 0; i <= frame_.parameterCount; ++i) DisposeValue(&p[i]);
      DisposeHandle(frame_.parameters);
    }
    ProcessLanguageFixture::TearDown();
  }

  // Stores the value first and locks the type afterwards, in the process scope. A locked variable
  // stands for a declared one, which refuses a value of another kind.
  void Put(std::string_view name, LangValue v, UInt8 locked = 0) {
    ASSERT_NO_FATAL_FAILURE(ProcessLanguageFixture::Put(name, v));
    if (locked) GetVariableTable(nullptr, kProcessScope)->SetTypeLocked(PStr(name), true);
  }
  // $1 to $n of the running frame.
  void SetParameters(std::vector<LangValue> values) {
    // An empty value goes in front so that parameter n sits at index n. Two values give a block of
    // three slots and a parameterCount of 2.
    values.insert(values.begin(), LangValue{});
    frame_.parameters = NewHandleClear(Size(values.size() * sizeof(LangValue)));
    // The bytes are copied as they are, so a handle inside a value is shared with the block, not
    // duplicated. The TearDown loop then disposes it, and the caller must not do so as well.
    std::memcpy(*frame_.parameters, values.data(), values.size() * sizeof(LangValue));
    frame_.parameterCount = SInt16(values.size() - 1);
  }
  // The reference points into the handle's block and the index is not checked, so n must lie
  // between 0 and parameterCount and SetParameters must have run.
  LangValue& Parameter(SInt16 n) { return reinterpret_cast<LangValue*>(*frame_.parameters)[n]; }
};

// The two readers treat a real differently: the optional reader turns 2.6 into 3, while the
// variable reader cuts -2.7 to -2.
TEST_F(CommandParamsTest, NumbersRoundOrTruncateAsEachReaderSays) {
  struct Case {
    const char* name;
    LangValue value;
    bool asVariable;
    bool read;
    SInt32 expected;
  } cases[] = {
      {"optional: real rounds", MakeReal(2.6), false, true, 3},
      {"optional: time as is", MakeLongint(61, kTimeType), false, true, 61},
      {"variable: real truncates", MakeReal(-2.7), true, true, -2},
      {"variable: longint as is", MakeLongint(9), true, true, 9},
      {"variable: a text is no number", MakeText("1"), true, false, 77},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The starting value 77 shows whether a reader wrote anything. The text case expects it back,
    // so a refused read must leave the output alone.
    SInt32 out = 77;
    if (c.asVariable) {
      // The variable is overwritten in each such pass, so its type must match the current case and
      // not the one before.
      Put("v", c.value);
      CommandParam p = VariableParam("v");
      CommandArgs args = Args({&p});
      EXPECT_EQ(GetVariableArgumentLong(args, 1, &out), c.read);
      EXPECT_EQ(Get("v").type, c.value.type) << "the variable is only read";
    } else {
      CommandArgs args = Args({&c.value});
      EXPECT_EQ(GetOptionalLongArgument(args, 1, &out), c.read);
    }
    EXPECT_EQ(out, c.expected);
  }
  // With no parameters at all, both readers return false, and the 5 set here must survive both
  // calls.
  SInt32 out = 5;
  CommandArgs none = Args({});
  EXPECT_FALSE(GetOptionalLongArgument(none, 1, &out));
  EXPECT_FALSE(GetVariableArgumentLong(none, 1, &out));
  EXPECT_EQ(out, 5);
  EXPECT_EQ(Error(), 0) << "an absent parameter raises nothing";
}

// The readers the inline commands and every routine share.
TEST_F(CommandParamsTest, SharedReadersTakeNumbersAs32And16Bits) {
  // The short reading is the low 16 bits of the long one, with no clamping: 70000 - 65536 gives
  // 4464. A real is rounded first, so 70000.4 becomes 70000 and then also 4464.
  struct Case {
    const char* name;
    LangValue value;
    SInt32 asLong;
    SInt16 asShort;
  } cases[] = {
      {"longint as is", MakeLongint(70000), 70000, 4464},
      {"time as is", MakeLongint(90061, kTimeType), 90061, SInt16(90061 & 0xFFFF)},
      {"real rounds to the nearest", MakeReal(-2.6), -3, -3},
      {"real 2.4", MakeReal(2.4), 2, 2},
      {"real keeps 16 bits", MakeReal(70000.4), 70000, 4464},
      {"integer", MakeInteger(-7), -7, -7},
      {"text is no number", MakeText("12"), 0, 0},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandArgs args = Args({&c.value});
    EXPECT_EQ(ParamLong(&args, 1), c.asLong);
    EXPECT_EQ(ParamShort(&args, 1), c.asShort);
    // There is one parameter, so position 2 is past the end and reads as 0 instead of raising an
    // error.
    EXPECT_EQ(ParamLong(&args, 2), 0) << "past the count";
  }
  // A reference is not followed by these readers: it gives 0 as a number and 0 as a table. Only
  // the parameter of the field kind below yields its table number.
  CommandParam reference = VariableParam("v");
  CommandArgs byReference = Args({&reference});
  EXPECT_EQ(ParamLong(&byReference, 1), 0);
  EXPECT_EQ(ParamTable(&byReference, 1), 0);
  CommandParam table;
  table.kind = kParamField;
  table.field.table = 4;
  CommandArgs byTable = Args({&table});
  EXPECT_EQ(ParamTable(&byTable, 1), 4);
}

// The two yes-or-no readings differ on everything but a boolean: a number
// that is not 0 is a flag but never a boolean.
TEST_F(CommandParamsTest, FlagAndBooleanReadersDifferOnNumbers) {
  // The flag follows the rounded number: 0.4 rounds to 0 and is false, 0.6 rounds to 1 and is
  // true. The boolean reader accepts the boolean type alone, so even longint 2 is false there.
  struct Case {
    const char* name;
    LangValue value;
    bool flag, boolean;
  } cases[] = {
      {"boolean true", MakeBoolean(true), true, true},
      {"boolean false", MakeBoolean(false), false, false},
      {"longint 2", MakeLongint(2), true, false},
      {"longint 0", MakeLongint(0), false, false},
      {"integer -1", MakeInteger(-1), true, false},
      {"real rounding to 0", MakeReal(0.4), false, false},
      {"real rounding to 1", MakeReal(0.6), true, false},
      {"text is no number", MakeText("1"), false, false},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandArgs args = Args({&c.value});
    EXPECT_EQ(ParamFlag(&args, 1), c.flag);
    EXPECT_EQ(ParamBoolean(&args, 1), c.boolean);
    EXPECT_FALSE(ParamFlag(&args, 2)) << "past the count";
    EXPECT_FALSE(ParamBoolean(&args, 2)) << "past the count";
  }
  // A variable reference is neither a flag nor a boolean, just as it is no number to ParamLong.
  CommandParam reference = VariableParam("v");
  CommandArgs byReference = Args({&reference});
  EXPECT_FALSE(ParamFlag(&byReference, 1));
  EXPECT_FALSE(ParamBoolean(&byReference, 1));
}

// Covers reading text into a Pascal string, then the writers that put a result in the command's
// slot or in the OK variable.
TEST_F(CommandParamsTest, SharedTextReaderAndResultWriters) {
  LangValue fixed = MakeFixed(10, "abcdef");
  LangValue text = MakeText("hello");
  CommandArgs args = Args({&fixed, &text});
  Str255 out;
  // The fixed string has length 10 but holds six characters, and is read without padding.
  ParamText(&args, 1, out);
  EXPECT_EQ(test::Str(out), "abcdef");
  // The optional last argument limits the length, so "hello" is cut to "hel". The next read is
  // past the count and must empty the buffer, not leave "hel" in it.
  ParamText(&args, 2, out, 3);
  EXPECT_EQ(test::Str(out), "hel");
  ParamText(&args, 3, out);
  EXPECT_EQ(test::Str(out), "");

  // A numeric result is a longint where the slot holds one, else a real.
  LangValue longResult = MakeLongint(0);
  LangValue realResult = MakeReal(0);
  // The type already in the slot chooses the form of the number, so the slot must be typed before
  // SetNumber is called.
  args.result = &longResult;
  SetNumber(&args, 7);
  EXPECT_EQ(longResult.type, kLongintType);
  EXPECT_EQ(longResult.longint, 7);
  args.result = &realResult;
  SetNumber(&args, -7);
  EXPECT_EQ(realResult.type, kRealType);
  EXPECT_EQ(realResult.real, -7.0);
  // Unlike SetNumber, SetBoolean ignores the slot's type: the real slot becomes a boolean.
  SetBoolean(&args, true);
  EXPECT_EQ(realResult.type, kBooleanType);
  EXPECT_EQ(realResult.boolean, 1);
  args.result = nullptr;
  SetNumber(&args, 1);  // no result slot: nothing
  SetBoolean(&args, true);

  // The OK value is kept as a real variable, and ProcessOKValue reads the same state back as a
  // number.
  SetOK(1);
  EXPECT_EQ(ProcessOKValue(), 1);
  EXPECT_EQ(Get("OK").type, kRealType);
  EXPECT_EQ(Get("OK").real, 1.0);
  SetCommandOK(false);
  EXPECT_EQ(ProcessOKValue(), 0);
  // This text was made here and never handed to the variable table, so the test disposes it.
  DisposeValue(&text);
}

TEST_F(CommandParamsTest, AValueWhereAVariableBelongsRaises30OnlyWithAFrame) {
  LangValue value = MakeLongint(3);
  SInt32 out = 0;
  CommandArgs args = Args({&value});
  EXPECT_FALSE(GetVariableArgumentLong(args, 1, &out));
  EXPECT_EQ(Error(), kErrNotAVariable);
  // The error from the first half is cleared, or the check after the frame is removed would still
  // see it.
  shell::LanguageErrorCode() = 0;
  // Without a running frame the lookup still fails with a null result, but no error is raised.
  CurrentMethodFrame() = nullptr;
  EXPECT_EQ(GetArgumentVariable(args, 1), nullptr);
  EXPECT_EQ(Error(), 0);
}

TEST_F(CommandParamsTest, TextWritersKeepFixedLengthsAndTheTextLimit) {
  // The variable has room for 5 characters, so "eightchr" is stored as "eight" and the fixed
  // string type is kept.
  Put("fixed", MakeFixed(5, "old"));
  CommandParam fixed = VariableParam("fixed");
  CommandArgs args = Args({&fixed});
  SetArgumentText(args, 1, PStr("eightchr"));
  LangValue v = Get("fixed");
  EXPECT_EQ(v.type, kFixedStringType);
  EXPECT_EQ(test::Str(v.string), "eight");

  Put("t", MakeText("old"));
  CommandParam text = VariableParam("t");
  args = Args({&text});
  // 40000 bytes are more than a text may hold, so both writers have to cut. The first cuts only
  // what it stores. The second shortens the handle it was given, which is why the size is checked
  // after each call and why the order of the two calls matters.
  Handle big = NewHandle(40000);
  std::memset(*big, 'x', 40000);
  SetArgumentTextFromHandle(args, 1, big);
  EXPECT_EQ(GetHandleSize(big), 40000) << "the caller's handle is left";
  EXPECT_EQ(Get("t").size, kTextMaxLength);
  SetArgumentTextHandle(args, 1, big);
  EXPECT_EQ(GetHandleSize(big), kTextMaxLength) << "the caller's handle itself is cut";
  EXPECT_EQ(Get("t").size, kTextMaxLength);
  EXPECT_NE(Get("t").handle, big);
  // The variable holds a different handle, as just checked, so the test still owns this one and
  // must release it.
  DisposeHandle(big);
}

// A longint written to a method parameter keeps a longint parameter as it is but turns an integer
// one into a real. Position 3 names a parameter beyond the two that exist: its type is undefined
// and a write to it is dropped without an error.
TEST_F(CommandParamsTest, MethodParameters) {
  SetParameters({MakeInteger(4), MakeLongint(1)});
  CommandParam first = MethodParam(1), second = MethodParam(-2), absent = MethodParam(3);
  CommandArgs args = Args({&first, &second, &absent});
  SetArgumentLong(args, 1, 12);
  EXPECT_EQ(Parameter(1).type, kRealType) << "an integer becomes a real";
  EXPECT_EQ(Parameter(1).real, 12);
  SetArgumentLong(args, 2, 13);
  EXPECT_EQ(Parameter(2).type, kLongintType);
  EXPECT_EQ(Parameter(2).longint, 13);
  EXPECT_EQ(GetArgumentType(args, 3), kUndefinedType);
  SetArgumentLong(args, 3, 1);  // absent: nothing to write
  EXPECT_EQ(Error(), 0);
}

// SetArgumentHandle takes over the handle it is given: it either stores that handle or releases
// it, so the caller must not dispose it after the call.
TEST_F(CommandParamsTest, HandlesGoToTheirOwnersOnEveryPath) {
  // An undefined variable becomes a BLOB of the handle's size.
  CommandParam fresh = VariableParam("fresh");
  CommandArgs args = Args({&fresh});
  Handle h = NewHandle(7);
  SetArgumentHandle(args, 1, h, kBlobType);
  LangValue blob = Get("fresh");
  EXPECT_EQ(blob.type, kBlobType);
  EXPECT_EQ(blob.size, 7);
  // The very handle is stored, not a copy of its data.
  EXPECT_EQ(blob.handle, h);

  // A declared text refuses a BLOB: 64, and the handle is released.
  Put("declared", MakeText("keep"), 1);
  CommandParam declared = VariableParam("declared");
  args = Args({&declared});
  // Counted before the new handle is made. An equal count afterwards proves that the refused
  // handle was released and that the old text was neither freed nor doubled.
  const SInt32 before = platform::sim::LiveHandleCount();
  SetArgumentHandle(args, 1, NewHandle(3), kBlobType);
  EXPECT_EQ(Error(), kErrArgumentKindLocked);
  EXPECT_EQ(platform::sim::LiveHandleCount(), before);
  EXPECT_EQ(TextOf(Get("declared")), "keep");
  shell::LanguageErrorCode() = 0;

  // Replacing a BLOB frees the old data once.
  Handle second = NewHandle(2);
  // Taken while the old BLOB and its replacement both exist. One fewer afterwards means the old
  // data was freed once and the new handle was kept. The earlier handle h must not be used from
  // here on.
  const SInt32 withBoth = platform::sim::LiveHandleCount();
  args = Args({&fresh});
  SetArgumentHandle(args, 1, second, kBlobType);
  EXPECT_EQ(platform::sim::LiveHandleCount(), withBoth - 1);
  EXPECT_EQ(Get("fresh").handle, second);
}

// Looks up single elements of a BLOB array, at its edges and outside them.
TEST_F(CommandParamsTest, BlobArrayElements) {
  LangValue array;
  array.type = kBlobArrayType;
  array.array.count = 2;
  // Storage has one slot more than the count, because element 0 exists beside elements 1 to 2. The
  // cleared slots are null handles, which read as empty elements.
  array.array.storage = NewHandleClear(3 * sizeof(Handle));
  Handle zero = NewHandle(1);
  StoreArrayElement<Handle>(array.array.storage, 0, zero);
  Put("blobs", array);

  // Element 0 holds the handle. Element 2 is within the count but empty, so it gives null without
  // an error. Element 3 is past the count of 2 and raises one. Element -1 gives null without an
  // error.
  struct Case {
    SInt32 element;
    bool found;
    SInt16 error;
  } cases[] = {{0, true, 0}, {2, false, 0}, {3, false, kErrElementOutOfRange}, {-1, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    CommandParam p = VariableParam("blobs", c.element);
    CommandArgs args = Args({&p});
    LangValue buffer;
    Handle got = GetArgumentHandle(args, 1, kBlobType, &buffer);
    EXPECT_EQ(got, c.found ? zero : nullptr);
    EXPECT_EQ(Error(), c.error);
    if (c.element >= 0) {
      EXPECT_EQ(buffer.type, kBlobArrayType) << "the whole array stays";
    }
    // Cleared in each pass so that the error of element 3 does not show up in the pass for element
    // -1.
    shell::LanguageErrorCode() = 0;
  }
  // A picture asked of a BLOB array: none, nothing raised.
  CommandParam p = VariableParam("blobs", 0);
  CommandArgs args = Args({&p});
  LangValue buffer;
  EXPECT_EQ(GetArgumentHandle(args, 1, kPictureType, &buffer), nullptr);
  EXPECT_EQ(Error(), 0);
}

// Follows the whole sequence for returning an array: prepare the shared work value, append to it,
// then store it in the variable. The variable starts as a text whose type is not locked, and ends
// as a text array.
TEST_F(CommandParamsTest, TextArraysAreFilledThenStored) {
  Put("list", MakeText("was a text"));
  CommandParam p = VariableParam("list");
  CommandArgs args = Args({&p});
  PrepareTextArrayArgument(args, 1, 0);
  EXPECT_EQ(WorkValue().type, kTextArrayType);
  // A prepared array of size 0 already has its element 0, which is an empty text. Appending starts
  // at element 1, so "two" is found at element 2.
  EXPECT_EQ(WorkValue().array.count, 0);
  EXPECT_EQ(test::ElementText(WorkValue(), 0), "");
  AppendTextArrayElement(PStr("one"));
  AppendTextArrayElement(PStr("two"));
  StoreArrayArgument(args, 1, &WorkValue());
  LangValue list = Get("list");
  ASSERT_EQ(list.type, kTextArrayType);
  EXPECT_EQ(list.array.count, 2);
  EXPECT_EQ(test::ElementText(list, 2), "two");
}

// A routine as the commands write them: on a memory failure it releases its
// array and reports 62 once; the variable keeps its value.
void FillingRoutine(CommandArgs& args) {
  PrepareTextArrayArgument(args, 1, 0);
  for (const char* s : {"a", "b", "c"}) {
    AppendTextArrayElement(test::PStr(s));
    // Sets the error by hand after the first append. The loop goes on without testing each call,
    // because the error stays in LastFileError and is checked once at the end.
    if (std::strcmp(s, "a") == 0) LastFileError() = memFullErr;  // the next growth fails
  }
  if (LastFileError() != noErr) {
    // The partly filled array belongs to the routine until it is stored. Without this call it
    // would stay allocated and the caller's handle count would not match.
    DisposeValue(&WorkValue());
    shell::ReportCommandError(0, kErrArrayMemory);
    return;
  }
  StoreArrayArgument(args, 1, &WorkValue());
}

TEST_F(CommandParamsTest, AFillingFailureIsReportedOnceByTheRoutine) {
  Put("list", MakeText("kept"));
  CommandParam p = VariableParam("list");
  CommandArgs args = Args({&p});
  // Counted after the variable is stored, so only what the routine allocates and releases can
  // change it.
  const SInt32 before = platform::sim::LiveHandleCount();
  FillingRoutine(args);
  EXPECT_EQ(Error(), kErrArrayMemory);
  EXPECT_EQ(TextOf(Get("list")), "kept");
  EXPECT_EQ(platform::sim::LiveHandleCount(), before);
  // The error was set by hand inside the routine and is shared, so it is cleared before another
  // test runs.
  LastFileError() = noErr;
}

// A store the variable table refuses for memory leaves the variable with
// its old value, still its own: nothing it holds is released.
TEST_F(CommandParamsTest, ARefusedArrayStoreKeepsTheOldValueWhole) {
  bool stored = false;
  // Each pass moves the simulated allocation failure one step further, so the store is interrupted
  // at each of its allocations in turn. The loop ends once the failure comes too late to matter
  // and the store succeeds.
  for (SInt32 n = 1; n < 20 && !stored; ++n) {
    SCOPED_TRACE(n);
    Put("list", MakeText("kept"));
    CommandParam p = VariableParam("list");
    CommandArgs args = Args({&p});
    PrepareTextArrayArgument(args, 1, 0);
    AppendTextArrayElement(PStr("one"));
    // The array must be complete before the failure is armed, so that only the store is under
    // test.
    ASSERT_EQ(LastFileError(), noErr);
    platform::sim::FailAllocationAfter(n);
    StoreArrayArgument(args, 1, &WorkValue());
    // Disarmed before the variable is read back, so that the checks do not run into the simulated
    // failure.
    platform::sim::FailAllocationAfter(0);
    const LangValue list = Get("list");
    stored = list.type == kTextArrayType;
    if (stored) {
      EXPECT_EQ(test::ElementText(list, 1), "one");
    } else {
      EXPECT_EQ(TextOf(list), "kept");
    }
    // The store gives up the work value whether it succeeds or not, so a caller has nothing left
    // to dispose.
    EXPECT_EQ(WorkValue().type, kUndefinedType);
    shell::LanguageErrorCode() = 0;
    LastFileError() = noErr;
  }
  // Proves that a pass reached the successful store. Without it the loop could end after 19
  // refusals and still pass.
  EXPECT_TRUE(stored);
}

TEST_F(CommandParamsTest, TheTableOfAStructureAtAnyDepth) {
  // Table 1 plain; table 2 with a subtable holding a subtable.
  auto inner = std::make_unique<TableStructure>();
  inner->AddField("leaf", kFieldText);
  TableStructure* innerPtr = inner.get();
  auto middle = std::make_unique<TableStructure>();
  const SInt16 innerField = middle->AddField("inner", kFieldSubtable);
  middle->SetSubtable(innerField, std::move(inner));
  TableStructure* middlePtr = middle.get();
  auto top = std::make_unique<TableStructure>();
  top->AddField("name", kFieldText);
  const SInt16 middleField = top->AddField("middle", kFieldSubtable);
  top->SetSubtable(middleField, std::move(middle));
  TableStructure* topPtr = top.get();
  auto plain = std::make_unique<TableStructure>();
  plain->AddField("a", kFieldText);
  // Position in the list gives the table number, so "Plain" is table 1 and "Top" is table 2.
  OpenTableStructures().Append(std::move(plain), "Plain");
  OpenTableStructures().Append(std::move(top), "Top");
  TableStructure stray;

  // Depth only tells a table's own fields from a subtable's: the inner structure lies two levels
  // down and still reports 1. A structure that belongs to no table gives table 0 and depth 0.
  struct Case {
    const char* name;
    const TableStructure* structure;
    SInt16 table;
    SInt16 depth;
  } cases[] = {
      {"own field array", topPtr, 2, 0},
      {"subtable", middlePtr, 2, 1},
      {"subtable of a subtable", innerPtr, 2, 1},
      {"no table's", &stray, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No case expects -5, so the check fails if the depth is not written.
    SInt16 depth = -5;
    EXPECT_EQ(GetTableOfStructure(c.structure, &depth), c.table);
    EXPECT_EQ(depth, c.depth);
  }
  // The list is shared and owns the structures, so clearing it also ends the life of the raw
  // pointers above.
  OpenTableStructures().Clear();
}

// The parameter errors are raised on the running frame's line, and not at
// all outside a method; under a code runner they carry no line.
TEST_F(CommandParamsTest, ParameterErrorsNeedARunningFrame) {
  // The array has a count of 1, with a second slot for element 0, so asking for element 2 is past
  // the end.
  LangValue blobs;
  blobs.type = kBlobArrayType;
  blobs.array.count = 1;
  blobs.array.storage = NewHandleClear(2 * sizeof(Handle));
  Put("blobs", blobs);
  Put("declared", MakeText("keep"), 1);
  Put("n", MakeLongint(1));
  struct Case {
    const char* name;
    SInt16 error;
    std::function<void()> provoke;
  } cases[] = {
      {"53: an element past the count", kErrElementOutOfRange,
       [this] {
         CommandParam p = VariableParam("blobs", 2);
         CommandArgs args = Args({&p});
         LangValue buffer;
         EXPECT_EQ(GetArgumentHandle(args, 1, kBlobType, &buffer), nullptr);
       }},
      {"64: a BLOB into a declared text", kErrArgumentKindLocked,
       [this] {
         CommandParam p = VariableParam("declared");
         CommandArgs args = Args({&p});
         SetArgumentHandle(args, 1, NewHandle(2), kBlobType);
       }},
      {"30: a value for a variable", kErrNotAVariable,
       [this] {
         LangValue v = MakeLongint(1);
         CommandArgs args = Args({&v});
         EXPECT_EQ(GetArgumentVariable(args, 1), nullptr);
       }},
  };
  for (const Case& c : cases) {
    // Each call is made with a frame and then without. The error is cleared first, so a 0 outside
    // a method means that nothing was raised, not that an old code was overwritten.
    for (bool frame : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (frame ? ", in a method" : ", outside"));
      shell::LanguageErrorCode() = 0;
      CurrentMethodFrame() = frame ? &frame_ : nullptr;
      c.provoke();
      EXPECT_EQ(Error(), frame ? c.error : 0);
    }
  }
  // 61 comes from a code runner, frame or none: a longint is no text array.
  CurrentMethodFrame() = nullptr;
  shell::LanguageErrorCode() = 0;
  // An empty function is enough, since what counts is that a code runner is set. It is removed
  // again before the checks so that later tests do not run under it.
  LangHooks().codeRunner = [](CompiledHostInterface*) {};
  CommandParam n = VariableParam("n");
  CommandArgs args = Args({&n});
  PrepareTextArrayArgument(args, 1, 2);
  LangHooks().codeRunner = nullptr;
  EXPECT_EQ(Error(), kErrArrayTypeChange);
  // The refused change of type leaves the longint variable as it was.
  EXPECT_EQ(Get("n").type, kLongintType);
}

}  // namespace command_params_test
}  // namespace language
