// The engine's calls over the language's variables, run through the engine
// code that makes them: a query into a count, a query by values, the
// distinct values of a field, the report accumulators.
#include "app/EngineVariableServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/CommandServices.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/index/aggregate/DistinctValues.h"
#include "engine/index/aggregate/ReportAccumulators.h"
#include "engine/index/query/ACVCritArray.h"
#include "engine/index/query/CriterionLine.h"
#include "engine/index/query/QueryByCriteria.h"
#include "engine/index/sort/KeyTableTestSupport.h"
#include "framework/system/Int64Words.h"
#include "language/core/CommandParams.h"
#include "language/core/LangArrays.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/VariableAccess.h"
#include "language/core/VariableRef.h"
#include "platform/ProcessGlobals.h"
#include "shell/TaskUser.h"

namespace app {
namespace {

using namespace keytest;
using language::test::MakeBoolean;
using language::test::MakeDate;
using language::test::MakeFixed;
using language::test::MakeInteger;
using language::test::MakeLongint;
using language::test::MakeReal;
using language::test::MakeText;
using language::test::PStr;

// The key table, filled, with a process whose variables the engine reads
// and writes through the installed calls.
class EngineVariableServicesTest : public KeyTableTest {
 protected:
  // The base fixture goes first, since the records are filled into its table. The process receives
  // its variable table before it becomes the current context, so the context never points to a
  // process without variables.
  void SetUp() override {
    KeyTableTest::SetUp();
    process_.variables = NewProcessVariableTable();
    platform::gProcessGlobals.processContext = &process_;
    InstallCommandServices();
    records_ = Fill(60);
  }
  void TearDown() override {
    RemoveCommandServices();
    // The count test leaves the destination pointing to a VariableRef on its own stack, which is
    // gone by now. Clearing it, together with the destination and the flags, keeps a later query
    // from writing through it.
    GetEngineProcessGlobals().queryDestination = kQueryIntoSelection;
    GetEngineProcessGlobals().queryDestinationVariable = nullptr;
    GetEngineProcessGlobals().queryFlags = 0;
    ReleaseProcessVariableTable(process_.variables);
    process_.variables = nullptr;
    // The globals are cleared after the table is released, so that neither they nor the context
    // still refer to this fixture when the next one is built.
    platform::gProcessGlobals.processVariables = nullptr;
    platform::gProcessGlobals.processContext = nullptr;
    language::ResetForTests();
    KeyTableTest::TearDown();
  }

  // The variable takes the value (its handles too).
  void Put(std::string_view name, LangValue v) { language::test::PutVariable(name, v); }
  LangValue Get(std::string_view name) { return language::test::GetVariable(name); }
  // The name is copied without a length check, so callers keep it within the 31 characters that a
  // reference has room for. An element of -1 means the variable itself.
  static VariableRef Ref(std::string_view name, SInt32 element = -1) {
    VariableRef ref;
    ref.name[0] = UInt8(name.size());
    std::memcpy(ref.name + 1, name.data(), name.size());
    ref.elementIndex = element;
    ref.scope = kProcessScope;
    return ref;
  }

  // The records whose field satisfies `pick`, read through the record layer.
  std::vector<SInt32> RecordsWhere(SInt16 field,
                                   const std::function<bool(const FieldValue&)>& pick) {
    // Tests every filled record directly, with no query involved, which gives the tests an
    // expected result that does not depend on the code they check. The result follows the order of
    // records_, and the tests compare it with the selection in that order.
    std::vector<SInt32> out;
    for (SInt32 r : records_)
      if (pick(ValueOf(r, field))) out.push_back(r);
    UnloadCurrentRecord(table_);
    return out;
  }

  // The process globals hold a pointer to this member from SetUp until TearDown clears it.
  shell::taskuser process_;
  std::vector<SInt32> records_;
};

// One criterion line in stored form, run by the engine's query call.
OSErr QueryNegativeCounts(SInt16 table) {
  // The line asks for records whose count is less than 0, the same condition the calling test
  // applies by hand.
  CriterionLine line;
  line.field = kCount;
  line.comparison = kCompareIsLess;
  line.value.type = kFieldLongint;
  line.value.number = 0;
  // Each block is sized for exactly one line, matching the 1 passed to the query as the number of
  // lines.
  Handle lines = NewHandle(kCriterionLineSize);
  Handle extras = NewHandle(kCriterionExtraSize);
  WriteCriterionLine(line, reinterpret_cast<UInt8*>(*lines), reinterpret_cast<UInt8*>(*extras));
  const OSErr err = QueryByCriteria(table, false, lines, extras, 1, true, false);
  // Both blocks still belong to this function after the query, so it frees them whatever the
  // result was.
  DisposeHandle(lines);
  DisposeHandle(extras);
  return err;
}

TEST_F(EngineVariableServicesTest, AQueryIntoACountWritesTheDestinationVariable) {
  const SInt32 expected =
      SInt32(RecordsWhere(kCount, [](const FieldValue& v) { return v.longValue < 0; }).size());
  // With no negative counts in the fill, a query that found nothing would pass unnoticed.
  ASSERT_GT(expected, 0);
  struct Case {
    const char* name;
    LangValue before;
    bool fromClient;
    UInt8 type;    // the variable's type after the query
    double value;  // and its value
  };
  // Only a longint keeps its type. The last case starts at -1 and must end at -1, because a query
  // marked as a client's does not write the variable.
  Case cases[] = {
      {"a longint stays a longint", MakeLongint(-1), false, kLongintType, double(expected)},
      {"an undefined variable becomes a real", LangValue{}, false, kRealType, double(expected)},
      {"a text becomes a real", MakeText("old"), false, kRealType, double(expected)},
      {"a client's count stays in the process", MakeLongint(-1), true, kLongintType, -1},
  };
  EngineProcessGlobals& g = GetEngineProcessGlobals();
  // Declared outside the loop because the engine is given only its address, which has to stay
  // valid through each query.
  VariableRef found = Ref("found");
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put("found", c.before);
    g.queryDestination = kQueryIntoCount;
    g.queryDestinationVariable = &found;
    g.queryFlags = c.fromClient ? kQueryFromClient : 0;
    ASSERT_EQ(QueryNegativeCounts(table_), noErr);
    // The engine's own count is right in the client case too; it is only the copy to the variable
    // that is left out.
    EXPECT_EQ(g.queryFoundCount, expected);
    const LangValue after = Get("found");
    ASSERT_EQ(after.type, c.type);
    // The number is read from the member that belongs to the type, which the assertion above has
    // already confirmed.
    EXPECT_EQ(c.type == kRealType ? after.real : double(after.longint), c.value);
  }
}

// Each case stores a value in one variable, runs a single criterion against it over all the
// records, and compares the selection with the records picked by hand.
TEST_F(EngineVariableServicesTest, AQueryByValuesComparesFieldsWithVariables) {
  struct Case {
    const char* name;
    SInt16 field;
    LangValue value;
    SInt32 element;  // -1: the variable itself; else its element of an array
    std::function<bool(const FieldValue&)> matches;
    OSErr error;
  };
  // A date the fill made.
  const FieldValue day = ValueOf(records_[0], kDay);
  UnloadCurrentRecord(table_);
  LangValue counts;
  NewLongintArrayValue(&counts);
  // Elements count from 1, so the case that asks for element 2 compares with -3.
  for (SInt32 n : {4, -3, 2}) ASSERT_TRUE(AppendArrayNumber(&counts, n));
  // The real -2.6 rounds to -3, not to -2 as cutting off the fraction would give. The value 2 to
  // the power 40 is too large for a longint yet exact as a real, so it shows that the 8-byte
  // comparison keeps the upper bits.
  Case cases[] = {
      {"alpha: the query order folds case", kName, MakeText("APPLE"), -1,
       [](const FieldValue& v) {
         // An alpha value keeps its length in byte 0, so its characters run from byte 1 through
         // byte 1 plus that length.
         return std::string(v.alpha + 1, v.alpha + 1 + v.alpha[0]) == "apple" ||
                std::string(v.alpha + 1, v.alpha + 1 + v.alpha[0]) == "Apple";
       },
       noErr},
      {"alpha from a fixed-length string", kName, MakeFixed(8, "zebra"), -1,
       [](const FieldValue& v) {
         return std::string(v.alpha + 1, v.alpha + 1 + v.alpha[0]) == "zebra";
       },
       noErr},
      {"real", kPrice, MakeReal(1.25), -1, [](const FieldValue& v) { return v.real == 1.25; },
       noErr},
      {"longint from a real, rounded", kCount, MakeReal(-2.6), -1,
       [](const FieldValue& v) { return v.longValue == -3; }, noErr},
      {"longint from an array element", kCount, counts, 2,
       [](const FieldValue& v) { return v.longValue == -3; }, noErr},
      {"integer", kSmall, MakeInteger(2), -1, [](const FieldValue& v) { return v.word == 2; },
       noErr},
      {"time", kAt, MakeLongint(7200, kTimeType), -1,
       [](const FieldValue& v) { return v.longValue == 7200; }, noErr},
      {"8-byte integer", kBig, MakeReal(double(SInt64(1) << 40)), -1,
       [](const FieldValue& v) { return v.wide == SInt64(1) << 40; }, noErr},
      {"date", kDay, MakeDate(day.day, day.month, day.year), -1,
       [&](const FieldValue& v) {
         return v.day == day.day && v.month == day.month && v.year == day.year;
       },
       noErr},
      {"boolean", kActive, MakeBoolean(true), -1, [](const FieldValue& v) { return v.word != 0; },
       noErr},
      {"a text for a number field", kCount, MakeText("3"), -1, nullptr, kErrFieldTypeMismatch},
      {"an undefined variable", kCount, LangValue{}, -1, nullptr, kErrFieldTypeMismatch},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put("wanted", c.value);
    // The query searches within the current selection, which the previous case has narrowed, so
    // each case starts again from all the records.
    SelectAll(records_);
    UInt8 bytes[language::kVariableRefBytes];
    language::VariableRefToBytes(Ref("wanted", c.element), bytes);
    ACVCritArray criteria(table_);
    // Adding the criterion succeeds even for a text against a number field. The mismatch is
    // reported only when the query runs and reads the variable.
    ASSERT_GE(criteria.AddVariableCriterion(nullptr, bytes, c.field), 0);
    EXPECT_EQ(criteria.SelectInSelection(false, false), c.error);
    // The failing cases have no matches function, and calling an empty std::function would throw.
    if (c.error != noErr) continue;
    const std::vector<SInt32> expected = RecordsWhere(c.field, c.matches);
    EXPECT_FALSE(expected.empty()) << "the fill has such records";
    EXPECT_EQ(Selected(table_), expected);
  }
}

TEST_F(EngineVariableServicesTest, DistinctValuesFillAnArrayOfTheFieldsKind) {
  struct Case {
    const char* name;
    SInt16 field;
    LangValue before;
    UInt8 kind;
  };
  // Each array made here goes into one case only, because the call under test releases the array
  // it is given and a second use would reach freed storage.
  LangValue strings;
  NewStringArrayValue(&strings, 20);
  LangValue longints;
  NewLongintArrayValue(&longints);
  LangValue reals;
  NewRealArrayValue(&reals);
  LangValue integers;
  NewIntegerArrayValue(&integers);
  // Read now, since the original string array has been released by the time the new one's element
  // size is compared with it.
  const SInt32 stringSize = ArrayElementSize(&strings);
  Case cases[] = {
      {"alpha: a text array", kName, LangValue{}, kTextArrayType},
      {"alpha: a string array stays one", kName, strings, kStringArrayType},
      {"text: a text array", kNotes, MakeLongint(3), kTextArrayType},
      {"real: a real array", kPrice, LangValue{}, kRealArrayType},
      {"real: a longint array stays one", kPrice, longints, kLongintArrayType},
      {"integer: an integer array", kSmall, LangValue{}, kIntegerArrayType},
      {"integer: a real array stays one", kSmall, reals, kRealArrayType},
      {"longint: a longint array", kCount, LangValue{}, kLongintArrayType},
      {"longint: an integer array stays one", kCount, integers, kIntegerArrayType},
      {"time: a longint array", kAt, LangValue{}, kLongintArrayType},
      {"date: a date array", kDay, LangValue{}, kDateArrayType},
      {"boolean: a boolean array", kActive, LangValue{}, kBooleanArrayType},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    const UInt8 type = S().Field(c.field).Type();
    std::vector<FieldKey> keys;
    ASSERT_EQ(CollectDistinctValues(table_, c.field, false, false, &keys), noErr);
    // At least two values are needed for the element comparison below to say anything about their
    // order.
    ASSERT_GT(keys.size(), 1u);
    // Taken while the case's original array still exists, so that array is part of the count. The
    // check at the end of the loop depends on this.
    const SInt32 before = platform::sim::LiveHandleCount();
    LangValue array = c.before;
    bool made = false;
    ASSERT_EQ(CollectIndexValues(&array, table_, SInt16(-c.field), type, false, &made), 0);
    EXPECT_TRUE(made);
    ASSERT_EQ(array.type, c.kind);
    ASSERT_EQ(array.array.count, SInt32(keys.size()));
    for (SInt32 i = 1; i <= array.array.count; ++i) {
      // Array elements count from 1 and keys from 0, so element 1 is compared with keys[0].
      const FieldKey& key = keys[size_t(i - 1)];
      const double number = type == kFieldReal ? key.real : double(key.number);
      switch (c.kind) {
        case kTextArrayType:
        case kStringArrayType: {
          Str255 text;
          GetTextArrayElement(&array, i, text, 255);
          EXPECT_EQ(language::test::Str(text), language::test::Str(key.text)) << i;
          break;
        }
        case kDateArrayType: {
          DateRecord date;
          GetDateArrayElement(&array, i, &date);
          // DateRecord lists day, month, year, while the key holds the year in its highest bits,
          // so the parts are taken out from the low end upwards.
          EXPECT_EQ(date,
                    (DateRecord{SInt16(key.number & 0xFFFF), SInt16((key.number >> 16) & 0xFFFF),
                                SInt16(key.number >> 32)}))
              << i;
          break;
        }
        case kBooleanArrayType:
          EXPECT_EQ(GetBooleanArrayElement(&array, i), key.number != 0 ? 1 : 0) << i;
          break;
        case kIntegerArrayType:
          // Rounds the key just as the append does, so a real key of 2.5 is expected as 3 in a
          // whole-number array.
          EXPECT_EQ(GetIntegerArrayElement(&array, i), SInt16(std::llround(number))) << i;
          break;
        case kLongintArrayType:
          EXPECT_EQ(GetLongintArrayElement(&array, i), SInt32(std::llround(number))) << i;
          break;
        // Real arrays come here and are compared exactly, since storing a key in them involves no
        // rounding to a whole number.
        default: EXPECT_EQ(GetArrayElementAsReal(&array, i), number) << i; break;
      }
    }
    if (c.kind == kStringArrayType) {
      EXPECT_EQ(ArrayElementSize(&array), stringSize);
    }
    DisposeValue(&array);
    // The new array has just been disposed. If 10 handles were live with an original array among
    // them, 9 must remain; a case that began without an array must return to 10.
    EXPECT_EQ(platform::sim::LiveHandleCount(), before - (IsArrayType(c.before.type) ? 1 : 0))
        << "the old array is released, the new one held";
  }
}

TEST_F(EngineVariableServicesTest, UnderACodeRunnerADeclaredArrayKeepsItsKind) {
  // A function that does nothing is enough, as the array code only asks whether a code runner is
  // active.
  LangHooks().codeRunner = [](CompiledHostInterface*) {};
  LangValue dates;
  NewDateArrayValue(&dates);
  LangValue pendingText;
  // The value is still undefined and has only a declared kind, the state of a variable that has
  // not been made yet.
  pendingText.pending.type = kTextArrayType;
  struct Case {
    const char* name;
    SInt16 field;
    LangValue* array;
    SInt16 answer;
    UInt8 typeAfter;
  } cases[] = {
      {"a date array for longints", kCount, &dates, kErrArrayTypeChange, kDateArrayType},
      {"a pending text array for reals", kPrice, &pendingText, kErrArrayTypeChange, kUndefinedType},
      {"a pending text array for alphas", kName, &pendingText, 0, kTextArrayType},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as true so that a refused call has to set it to false itself.
    bool made = true;
    EXPECT_EQ(CollectIndexValues(c.array, table_, SInt16(-c.field), S().Field(c.field).Type(),
                                 false, &made),
              c.answer);
    EXPECT_EQ(made, c.answer == 0);
    EXPECT_EQ(c.array->type, c.typeAfter);
  }
  // The hook table outlives this test, and a runner left in it would change which array kinds
  // later tests may use.
  LangHooks().codeRunner = nullptr;
  DisposeValue(&dates);
  DisposeValue(&pendingText);
}

// The variable is registered by name and added twice, so 2.5 gives a count of 2 and a sum of 5.
// The text "12" is not converted: it adds nothing and is not counted.
TEST_F(EngineVariableServicesTest, ReportsAccumulateNumericProcessVariables) {
  struct Case {
    const char* name;
    LangValue value;
    SInt32 counted;  // of two accumulations
    double sum;
  };
  Case cases[] = {
      {"real", MakeReal(2.5), 2, 5},     {"longint", MakeLongint(-4), 2, -8},
      {"integer", MakeInteger(3), 2, 6}, {"text: no number", MakeText("12"), 0, 0},
      {"undefined", LangValue{}, 0, 0},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the variable registered by the previous case; otherwise the list would grow past the
    // single entry expected below.
    ClearBreakLevels();
    Put("Total", c.value);
    AddAccumulatedVariable("Total");
    AccumulateCurrentRecord();
    AccumulateCurrentRecord();
    ASSERT_EQ(CurrentReportAccumulators().accumulatedValues.size(), 1u);
    EXPECT_EQ(CurrentReportAccumulators().accumulatedValues[0].count, c.counted);
    EXPECT_EQ(GetBreakAccumulator(kAccumulateSum, 0, 0, "Total"), c.sum);
  }
}

TEST_F(EngineVariableServicesTest, RemovedTheEngineCannotReachTheVariables) {
  // TearDown removes the services again, so removal has to work when nothing is installed any
  // more.
  RemoveCommandServices();
  LangValue array;
  bool made = true;
  EXPECT_EQ(CollectIndexValues(&array, table_, SInt16(-kCount), kFieldLongint, false, &made),
            paramErr);
  EXPECT_FALSE(made);
  // A real would be counted if the hook were there, so the count of 0 comes from the removal and
  // not from the value.
  Put("Total", MakeReal(1));
  AddAccumulatedVariable("Total");
  AccumulateCurrentRecord();
  EXPECT_EQ(CurrentReportAccumulators().accumulatedValues.at(0).count, 0);
}

// The reference's bytes are its fields, words big-endian, read back whole.
TEST(VariableRefBytesTest, TheFortySixBytesRoundTrip) {
  VariableRef ref;
  // Copies the length byte and the five letters, leaving out the literal's closing zero.
  std::memcpy(ref.name, "\5Total", 6);
  // Four different bytes make the order visible: the high byte 1 lands at offset 32, just after
  // the 32-byte name, and the low byte 4 at offset 35.
  ref.elementIndex = 0x01020304;
  ref.elementIndex2 = -1;
  ref.scope = kInterprocessScope;
  ref.callNumber = 77;
  UInt8 bytes[language::kVariableRefBytes];
  language::VariableRefToBytes(ref, bytes);
  EXPECT_EQ(bytes[32], 1);
  EXPECT_EQ(bytes[35], 4);
  EXPECT_EQ(bytes[36], 0xFF);
  EXPECT_EQ(bytes[40], kInterprocessScope);
  // Offset 45 is the last of the 46 bytes and holds the low byte of the call number.
  EXPECT_EQ(bytes[45], 77);
  const VariableRef back = language::VariableRefFromBytes(bytes);
  EXPECT_EQ(std::string(back.name + 1, back.name + 1 + back.name[0]), "Total");
  EXPECT_EQ(back.elementIndex, ref.elementIndex);
  EXPECT_EQ(back.elementIndex2, -1);
  EXPECT_EQ(back.scope, kInterprocessScope);
  EXPECT_EQ(back.callNumber, 77);
  bytes[0] = 200;  // a damaged name length is cut to the name's room
  EXPECT_EQ(language::VariableRefFromBytes(bytes).name[0], 31);
}

}  // namespace
}  // namespace app
