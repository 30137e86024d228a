// The internal operators run as the compiled code's host runs them: the
// dispatcher's result pointer set to the result slot, an operand list of
// values (2061: the code itself; 2064, 2065: a field token first).
#include "language/commands/InternalOperators.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/base/EngineYield.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/data/records/RecordStoreTestSupport.h"
#include "engine/data/records/RecordTestSupport.h"
#include "framework/system/Int64Words.h"
#include "language/commands/LanguageCommands.h"
#include "language/core/CommandCalls.h"
#include "language/core/CommandDispatcher.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodFrame.h"
#include "language/core/RuntimeErrors.h"
#include "platform/Memory.h"
#include "platform/ResponderTestSupport.h"
#include "shell/ErrorReporting.h"

namespace language::commands {
namespace {

using test::MakeDate;
using test::MakeFixed;
using test::MakeInt64;
using test::MakeLongint;
using test::MakeReal;
using test::MakeText;

// Runs operator `number` as the host does (no final yield), with the result
// slot given (nil: none).
void RunOperator(SInt16 number, std::vector<CommandSlot> operands, LangValue* result) {
  CurrentCommandNumber() = SInt16(-number);
  // The operators find their result slot through this pointer, so it must be set before the
  // dispatcher runs. With nil, the comparisons, 2056 and 2057 return without writing, while 2061,
  // 2064 and 2065 never look at it.
  CurrentCommandResult() = result;
  // The vector's storage serves as the params array, so operands[0] is what the operators call
  // operand 1. The entries are plain pointers, and what they point to must outlive this call.
  ExecuteCommandByNumber(operands.data(), SInt16(operands.size()));
  // Cleared because the slot is usually a local of the calling test, and the pointer would
  // otherwise outlive it.
  CurrentCommandResult() = nullptr;
}

// A text operand that holds no handle, as an empty text does.
LangValue EmptyText() {
  LangValue v;
  v.type = kTextType;
  return v;
}

// Fixture for the operators that work on values alone. RunOperator goes through the dispatcher by
// number, so the commands are registered for each test once the process exists, and reset before
// the process is torn down.
class InternalOperatorsTest : public test::ProcessLanguageFixture {
 protected:
  void SetUp() override {
    ProcessLanguageFixture::SetUp();
    RegisterLanguageCommands();
  }
  void TearDown() override {
    commands::ResetForTests();
    ProcessLanguageFixture::TearDown();
  }
};

TEST_F(InternalOperatorsTest, ComparisonsLeaveA16BitOrder) {
  struct Case {
    const char* name;
    SInt16 number;
    LangValue first, second;
    SInt16 order;
  };
  // MakeDate takes day, month, year. "date before" shows that the year decides first: 1999 < 2000
  // gives -1 although day and month are larger. For 2055 the text is operand 1, so an empty text
  // against "a" gives the alpha's 1 negated, -1.
  const Case cases[] = {
      {"date before", 2052, MakeDate(31, 12, 1999), MakeDate(1, 1, 2000), -1},
      {"date after", 2052, MakeDate(1, 1, 2000), MakeDate(31, 12, 1999), 1},
      {"dates equal", 2052, MakeDate(5, 6, 2001), MakeDate(5, 6, 2001), 0},
      {"month decides", 2052, MakeDate(30, 1, 2001), MakeDate(1, 2, 2001), -1},
      {"day decides", 2052, MakeDate(2, 2, 2001), MakeDate(1, 2, 2001), 1},
      {"null date first", 2052, MakeDate(0, 0, 0), MakeDate(1, 1, 1), -1},
      {"empty alpha, empty text", 2054, MakeFixed(10, ""), EmptyText(), 0},
      {"alpha against empty text", 2054, MakeFixed(10, "a"), EmptyText(), 1},
      {"empty text against alpha", 2055, EmptyText(), MakeFixed(10, "a"), -1},
      {"empty text, empty alpha", 2055, EmptyText(), MakeFixed(10, ""), 0},
      {"alpha sorts before text", 2054, MakeFixed(10, "abc"), MakeText("abd"), -1},
      {"alpha sorts after text", 2054, MakeFixed(10, "b"), MakeText("abc"), 1},
      {"alpha equals text", 2054, MakeFixed(10, "abc"), MakeText("abc"), 0},
      {"text sorts before alpha", 2055, MakeText("abc"), MakeFixed(10, "b"), -1},
      {"text sorts after alpha", 2055, MakeText("b"), MakeFixed(10, "abc"), 1},
      {"case ignored by the order", 2055, MakeText("ABC"), MakeFixed(10, "abc"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The operators only read their operands: these share the cases' handles.
    LangValue first = c.first;
    LangValue second = c.second;
    // Starts as a longint of 99, so an operator that returned early without setting an order would
    // fail both the type check and the value check.
    LangValue result = MakeLongint(99);
    RunOperator(c.number, {&first, &second}, &result);
    EXPECT_EQ(result.type, kIntegerType);
    EXPECT_EQ(result.integer, c.order);
  }
  // Runs once all cases are done, since the loop's copies shared these handles. The array is
  // const, so each value is copied, and disposing the copy releases the handle they share.
  for (const Case& c : cases)
    for (LangValue v : {c.first, c.second}) DisposeValue(&v);
}

TEST_F(InternalOperatorsTest, RepeatingAStringFillsTheResultSlotsKind) {
  struct Case {
    const char* name;
    LangValue first, second;
    // The type this slot has on entry picks the branch of 2056: a fixed-length string is filled in
    // place up to its declared length, and any other value is disposed and replaced by a text.
    LangValue slot;
    UInt8 type;
    size_t repetitions;  // of "abc"
  };
  // A text is cut to whole copies within 32766 characters: 20000 * 3 = 60000 is too long, so 32766
  // / 3 = 10922 copies remain. An alpha of 10 holds 10 / 3 = 3 copies, 9 characters, and one of
  // 255 holds 85. For the alpha, the count is limited before it is multiplied, so two billion
  // cannot overflow.
  const Case cases[] = {
      {"text times 4", MakeText("abc"), MakeLongint(4), LangValue{}, kTextType, 4},
      {"number first", MakeLongint(4), MakeText("abc"), LangValue{}, kTextType, 4},
      {"real count rounded", MakeFixed(20, "abc"), MakeReal(2.6), LangValue{}, kTextType, 3},
      {"8-byte count", MakeInt64(2), MakeText("abc"), LangValue{}, kTextType, 2},
      {"cut below 32,767", MakeText("abc"), MakeLongint(20000), LangValue{}, kTextType, 10922},
      {"count 0", MakeText("abc"), MakeLongint(0), LangValue{}, kTextType, 0},
      {"negative count", MakeText("abc"), MakeLongint(-3), LangValue{}, kTextType, 0},
      {"old text replaced", MakeText("abc"), MakeLongint(1), MakeText("old"), kTextType, 1},
      {"alpha of 10", MakeText("abc"), MakeLongint(5), MakeFixed(10, "zz"), kFixedStringType, 3},
      {"alpha, count 0", MakeText("abc"), MakeLongint(0), MakeFixed(10, "zz"), kFixedStringType, 0},
      {"alpha, huge count", MakeText("abc"), MakeLongint(2000000000), MakeFixed(255, ""),
       kFixedStringType, 85},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LangValue first = c.first;
    LangValue second = c.second;
    // The result slot is the operator's to replace: a copy of its own.
    LangValue result;
    CopyValue(&c.slot, &result);
    RunOperator(2056, {&first, &second}, &result);
    std::string expected;
    for (size_t i = 0; i < c.repetitions; ++i) expected += "abc";
    EXPECT_EQ(result.type, c.type);
    if (c.type == kTextType) {
      EXPECT_EQ(test::TextOf(result), expected);
      // Checked apart from the characters because 2056 sets the size in its own step, after the
      // handle has been resized and filled.
      EXPECT_EQ(size_t(result.size), expected.size());
    } else {
      // Byte 0 of the string is its length. With a count of 0 the operator writes only that byte,
      // which is enough to make the old "zz" disappear.
      EXPECT_EQ(test::Str(result.string), expected);
    }
    DisposeValue(&result);
  }
  for (const Case& c : cases)
    for (LangValue v : {c.first, c.second, c.slot}) DisposeValue(&v);
}

TEST_F(InternalOperatorsTest, ARepeatTheMemoryRefusesLeavesAnEmptyText) {
  LangValue text = MakeText("abc");
  LangValue count = MakeLongint(100);
  LangValue result;
  platform::sim::FailAllocationAfter(2);  // the new empty handle is made, its growth fails
  RunOperator(2056, {&text, &count}, &result);
  // The hooks are reset before the checks, so the simulated failure is confined to the operator's
  // own allocations.
  platform::sim::ResetMemoryHooks();
  EXPECT_EQ(result.type, kTextType);
  // Unlike the text from EmptyText, this one keeps a handle of length 0. The size is still 0
  // because 2056 sets the final size only after the resize has succeeded.
  EXPECT_NE(result.handle, nullptr);
  EXPECT_EQ(result.size, 0);
  EXPECT_EQ(test::TextOf(result), "");
  DisposeValue(&text);
  DisposeValue(&result);
}

TEST_F(InternalOperatorsTest, DateDifferencesTakeTheResultSlotsKind) {
  struct Case {
    const char* name;
    LangValue from, to;  // the days from `from` (operand 2) to `to` (operand 1)
    LangValue slot;
    UInt8 type;
    double days;
  };
  // From 28 February to 1 March is 2 days in 2004, which has a 29th, and 1 day in 2003. From 1900
  // to 2000 there are 100 * 365 days plus the 24 leap days of 1904 to 1996, 36524 in all, as 1900
  // was no leap year. A slot that is neither a longint nor an 8-byte integer ends up as a real.
  const Case cases[] = {
      {"leap year, real", MakeDate(1, 3, 2004), MakeDate(28, 2, 2004), MakeReal(0), kRealType, -2},
      {"leap year, longint", MakeDate(28, 2, 2004), MakeDate(1, 3, 2004), MakeLongint(0),
       kLongintType, 2},
      {"leap year, 8 bytes", MakeDate(28, 2, 2004), MakeDate(1, 3, 2004), MakeInt64(-7), kInt64Type,
       2},
      {"common year", MakeDate(28, 2, 2003), MakeDate(1, 3, 2003), LangValue{}, kRealType, 1},
      {"text slot becomes a real", MakeDate(1, 1, 2000), MakeDate(31, 12, 2000), MakeText("x"),
       kRealType, 365},
      {"across centuries", MakeDate(1, 1, 1900), MakeDate(1, 1, 2000), MakeLongint(0), kLongintType,
       36524},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LangValue to = c.to;
    LangValue from = c.from;
    LangValue result;
    CopyValue(&c.slot, &result);
    // The later date goes first: 2057 subtracts operand 2 from operand 1, so swapping them would
    // flip the sign of the answer.
    RunOperator(2057, {&to, &from}, &result);
    EXPECT_EQ(result.type, c.type);
    switch (result.type) {
      case kRealType: EXPECT_EQ(result.real, c.days); break;
      case kLongintType: EXPECT_EQ(result.longint, SInt32(c.days)); break;
      case kInt64Type: EXPECT_EQ(Int64Value(result.int64), SInt64(c.days)); break;
      default: break;
    }
    DisposeValue(&result);
  }
  // Only the slots need disposing, since one of them is a text with a handle. The dates are held
  // inside their values.
  for (const Case& c : cases) {
    LangValue slot = c.slot;
    DisposeValue(&slot);
  }
}

TEST_F(InternalOperatorsTest, NoOperatorSetsOK) {
  SetOKVariable();
  // Neither 0 nor 1, so an operator that set OK to either usual value would be noticed.
  ProcessOKValue() = 7;
  LangValue a = MakeDate(1, 1, 2000), b = MakeDate(2, 1, 2000), result;
  RunOperator(2052, {&a, &b}, &result);
  // The result still holds the 16-bit integer 2052 left there. That is not one of the kinds 2057
  // fills in place, so it turns the slot into a real.
  RunOperator(2057, {&a, &b}, &result);
  RunOperator(2061, {ErrorCodeEntry(-1)}, nullptr);
  EXPECT_EQ(ProcessOKValue(), 7);
}

// A negative code goes to the command error reporter, a positive one to the
// runtime error dialog unless an error method is set; either way the
// pending language error is the one before the call.
TEST_F(InternalOperatorsTest, RaisingAnErrorReportsItWithoutLeavingItPending) {
  struct Case {
    const char* name;
    SInt32 code;
    SInt16 pendingBefore;
    bool errorMethod;
    bool asked;          // the runtime error dialog's question
    SInt16 methodError;  // what the armed error method is given
  };
  // Codes of 0 or less take the reporter's branch whatever the method name is, and here the armed
  // method receives them. Code 12 raises the runtime error only while the method name is empty;
  // with a name set, 2061 does nothing, so no question is asked and the handler's code stays 0.
  // The pending 25 shows that a value other than 0 is restored too.
  for (const Case& c : {
           Case{"stack overflow", -9996, 0, false, false, -9996},
           Case{"negative over a pending error", -108, 25, false, false, -108},
           Case{"positive", 12, 0, false, true, 0},
           Case{"positive with an error method", 12, 0, true, false, 0},
       }) {
    SCOPED_TRACE(c.name);
    shell::LanguageErrorCode() = c.pendingBefore;
    // Cleared for each case, or the code left by a negative case would still be there when a
    // positive one expects 0.
    HandlerErrorCode(process_) = 0;
    // The armed error method takes command errors; the dialog needs a
    // process that may interact and no armed method.
    ErrorMethodArmed(process_) = c.code < 0 ? 1 : 0;
    process_.mayInteract = c.code > 0 ? 1 : 0;
    // The name is a length byte of 5 and five characters, hence 6 bytes copied. 2061 tests only
    // the length byte, so storing 0 there is enough to mean no method.
    if (c.errorMethod)
      std::memcpy(ErrorMethodName(process_), "\x05OnErr", 6);
    else
      ErrorMethodName(process_)[0] = 0;
    {
      platform::test::ScriptedResponder responder;
      if (c.asked)
        responder.Expect(platform::QuestionKind::kModalDialog,
                         RuntimeErrorMessage(SInt16(c.code), 0, nullptr, 0),
                         platform::ItemAnswer(kRuntimeErrorEdit));
      RunOperator(2061, {ErrorCodeEntry(c.code)}, nullptr);
    }
    EXPECT_EQ(shell::LanguageErrorCode(), c.pendingBefore);
    EXPECT_EQ(HandlerErrorCode(process_), c.methodError);
  }
  // The loop changes state of the process and of the method calls directly, so it is put back by
  // hand at the end.
  ErrorMethodArmed(process_) = 0;
  process_.mayInteract = 0;
  ErrorMethodName(process_)[0] = 0;
  MethodCalls().editRequest = 0;
  shell::LanguageErrorCode() = 0;
}

// --- One byte of a BLOB field of the current record.

SInt16 BlobTestProcess() { return 1; }

// Fixture for 2064 and 2065, which need a real table and a current record. LoadRecordWithBlob
// makes a saved record current, BlobRef builds the field token passed as first operand, and
// BlobBytes reads the field back to show what an operator changed.
class BlobByteOperatorsTest : public RecordStoreTest {
 protected:
  void SetUp() override {
    RecordStoreTest::SetUp();
    YieldHooks().processNumber = BlobTestProcess;
    table_ = AddTable(recordtest::EveryTypeTable(0));
    RegisterLanguageCommands();
  }
  void TearDown() override {
    shell::LanguageErrorCode() = 0;
    commands::ResetForTests();
    ResetCommandDispatcherForTests();
    RecordStoreTest::TearDown();
    engine_base::ResetForTests();
    language::ResetForTests();
  }
  const TableStructure& S() { return *OpenTableStructures().Structure(table_); }
  // Usable only after a record has been loaded: it dereferences the table's record pointer, which
  // is nil until then.
  RecordBuffer& Current() { return *GetTableState(table_)->record; }

  // A new saved record whose BLOB holds the bytes, loaded back unmodified.
  void LoadRecordWithBlob(const std::string& bytes) {
    // The order matters: the new record is filled, saved, then loaded again by number, so that its
    // fields no longer count as modified. Records are numbered from 0, so saved_ is both the count
    // so far and the number of the one just saved. A failed ASSERT here leaves only this helper,
    // not the calling test.
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
    FieldValue v;
    v.handle = test::NewTextHandle(bytes);
    v.size = SInt16(bytes.size());
    ASSERT_EQ(SetRecordFieldValue(S(), Current(), recordtest::kBlob, v), noErr);
    ASSERT_EQ(SaveNewRecord(table_), noErr);
    ASSERT_EQ(GotoRecord(saved_++, table_), noErr);
    ASSERT_FALSE(HasModifiedFields(Current()));
  }
  std::string BlobBytes() {
    FieldValue v;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot be used in a
    // function that returns a string.
    EXPECT_EQ(GetRecordFieldValue(S(), Current(), recordtest::kBlob, &v), noErr);
    if (v.handle == nullptr) return "";
    return std::string(*v.handle, size_t(GetHandleSize(v.handle)));
  }
  CodeToken BlobRef(SInt16 table = 0) {
    CodeToken token;
    // A table of 0 stands for the fixture's own table; another number lets a test name a table
    // that does not exist.
    MakeFieldToken(&token, table == 0 ? table_ : table, recordtest::kBlob, nullptr, 0);
    return token;
  }

  SInt16 table_ = 0;
  SInt32 saved_ = 0;  // records saved so far: the next one's number
};

TEST_F(BlobByteOperatorsTest, ReadingAByteOnlyInsideTheBlob) {
  LoadRecordWithBlob("\x01\xFF\x07");
  struct Case {
    const char* name;
    LangValue index;
    LangValue target;
    UInt8 type;
    double value;
  };
  // The bytes are 1, 255 and 7 at indexes 0 to 2. Index 1.6 is rounded to 2 and reads 7, and 0xFF
  // must come back as 255, not -1. Indexes 3 and -1 lie outside the data, so the target keeps its
  // -5. A value that is read takes on the target's kind.
  for (const Case& c : {
           Case{"first byte", MakeLongint(0), MakeLongint(-5), kLongintType, 1},
           Case{"unsigned", MakeLongint(1), MakeLongint(-5), kLongintType, 255},
           Case{"real index rounded", MakeReal(1.6), MakeLongint(-5), kLongintType, 7},
           Case{"into a real", MakeLongint(2), MakeReal(0.5), kRealType, 7},
           Case{"into an 8-byte integer", MakeLongint(1), MakeInt64(-5), kInt64Type, 255},
           Case{"at the size", MakeLongint(3), MakeLongint(-5), kLongintType, -5},
           Case{"negative", MakeLongint(-1), MakeLongint(-5), kLongintType, -5},
       }) {
    SCOPED_TRACE(c.name);
    CodeToken ref = BlobRef();
    LangValue index = c.index;
    LangValue target = c.target;
    // The byte goes into operand 2, not into the dispatcher's result, which is why no result slot
    // is given.
    RunOperator(2064, {&ref, &target, &index}, nullptr);
    EXPECT_EQ(target.type, c.type);
    switch (target.type) {
      case kLongintType: EXPECT_EQ(target.longint, SInt32(c.value)); break;
      case kRealType: EXPECT_EQ(target.real, c.value); break;
      case kInt64Type: EXPECT_EQ(Int64Value(target.int64), SInt64(c.value)); break;
      default: break;
    }
  }
  EXPECT_FALSE(HasModifiedFields(Current())) << "reading changes nothing";
}

TEST_F(BlobByteOperatorsTest, WithoutARecordTheTargetBecomes0AndNothingIsWritten) {
  // No record loaded yet.
  CodeToken ref = BlobRef();
  LangValue index = MakeLongint(0);
  LangValue target = MakeLongint(-5);
  RunOperator(2064, {&ref, &target, &index}, nullptr);
  // A missing record differs from an index outside the BLOB: here 2064 stores 0 in the target
  // instead of leaving it alone.
  EXPECT_EQ(target.longint, 0);
  LangValue value = MakeLongint(9);
  RunOperator(2065, {&ref, &value, &index}, nullptr);
  EXPECT_EQ(GetTableState(table_)->record, nullptr);
  // A table that does not exist.
  CodeToken missing = BlobRef(77);
  // A real this time, to show that the 0 is stored without changing the target's kind.
  target = MakeReal(3.5);
  RunOperator(2064, {&missing, &target, &index}, nullptr);
  EXPECT_EQ(target.type, kRealType);
  EXPECT_EQ(target.real, 0);
}

TEST_F(BlobByteOperatorsTest, WritingAByteStoresTheFieldBackEvenOutsideTheBlob) {
  struct Case {
    const char* name;
    LangValue value;
    SInt32 index;
    std::string bytes;
  };
  // Only the low byte is written, so 0x1FF becomes 0xFF. The real 65.6 is rounded to 66, the
  // letter B, at index 1. The last three indexes fall outside the three bytes and leave them as
  // they were.
  for (const Case& c : {
           Case{"first byte", MakeLongint(65), 0, "Abc"},
           Case{"low 8 bits", MakeLongint(0x1FF), 2, std::string("ab\xFF")},
           Case{"real value rounded", MakeReal(65.6), 1, "aBc"},
           Case{"at the size", MakeLongint(65), 3, "abc"},
           Case{"far past the end", MakeLongint(65), 1000, "abc"},
           Case{"negative index", MakeLongint(65), -1, "abc"},
       }) {
    SCOPED_TRACE(c.name);
    // A fresh record for each case, since the write before it left the last one modified and the
    // checks below would pass without any new write.
    LoadRecordWithBlob("abc");
    CodeToken ref = BlobRef();
    LangValue value = c.value;
    LangValue index = MakeLongint(c.index);
    RunOperator(2065, {&ref, &value, &index}, nullptr);
    EXPECT_EQ(BlobBytes(), c.bytes);
    // Holds for the cases outside the BLOB too, because 2065 stores the field value back whether
    // or not it changed a byte.
    EXPECT_TRUE(IsFieldChanged(Current(), recordtest::kBlob));
    EXPECT_EQ(GetTableState(table_)->modified, 1) << "the record is marked modified";
  }
}

}  // namespace
}  // namespace language::commands
