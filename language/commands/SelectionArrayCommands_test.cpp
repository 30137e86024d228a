/*
 * Runs the array and selection commands through the command dispatcher on a key table of ten
 * records and checks what reaches the selection, the named selections, the sets and the variables.
 * The fixture selects records 2 and 5 before each test, so a command that should leave the
 * selection alone can be told from one that replaced it. Arrays go in through the variable "a" and
 * come back through variables read after the call. Error results are checked together with the
 * state they leave behind.
 */
#include "language/commands/SelectionArrayCommands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/txn/Transactions.h"
#include "engine/index/namedsel/NamedSelection.h"
#include "engine/index/selection/Selection.h"
#include "engine/index/sets/NamedSet.h"
#include "language/commands/KeyTableCommandTestSupport.h"
#include "language/core/LangArrays.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/Memory.h"

namespace language::commands {
namespace {

using language::test::GetVariable;
using language::test::MakeLongintArray;
using language::test::MakeRealArray;
using language::test::MakeTextArray;
using language::test::OperatorParam;
using language::test::PutVariable;
using language::test::TableParam;
using language::test::VariableParam;

// A boolean array whose element i is bits[i], element 0 included.
LangValue BooleanArray(std::vector<bool> bits) {
  // Takes at least one bit, since the count is the size less element 0. Bits lie lowest first:
  // element 9 is byte 1, mask 1 << 1 = 2. Only true bits are written, so the helper relies on new
  // elements starting as false.
  LangValue v;
  NewBooleanArrayValue(&v);
  EXPECT_TRUE(SetArrayElementCount(&v, SInt32(bits.size()) - 1));
  for (size_t i = 0; i < bits.size(); ++i)
    if (bits[i]) (*v.array.storage)[i / 8] = char((*v.array.storage)[i / 8] | (1 << (i % 8)));
  return v;
}
// Starts at element 1 by default; passing 0 also shows the -1 that 647 puts into element 0.
std::vector<SInt32> LongintElements(const LangValue& v, SInt32 from = 1) {
  std::vector<SInt32> out;
  for (SInt32 i = from; i <= v.array.count; ++i)
    out.push_back(reinterpret_cast<const SInt32*>(*v.array.storage)[i]);
  return out;
}
std::vector<bool> BooleanElements(const LangValue& v) {
  std::vector<bool> out;
  for (SInt32 i = 0; i <= v.array.count; ++i) out.push_back(GetBooleanArrayElement(&v, i) != 0);
  return out;
}
// Builds a Pascal string in one static buffer, so the next call overwrites the result: use it at
// once and never hold two results together. The length must fit one byte.
const UInt8* P(const char* name) {
  static Str255 buffer;
  buffer[0] = UInt8(std::strlen(name));
  std::memcpy(buffer + 1, name, buffer[0]);
  return buffer;
}

// Ten records (0 to 9) of the key table; records 2 and 5 selected.
class SelectionArrayCommandsTest : public test::KeyTableCommandTest {
 protected:
  void SetUp() override {
    KeyTableCommandTest::SetUp();
    records_ = Fill(10);
    // The tests below use literal record numbers, so the numbering from 0 to 9 is checked first.
    ASSERT_EQ(records_.front(), 0);
    ASSERT_EQ(records_.back(), 9);
    SelectAll({2, 5});
  }
  void TearDown() override {
    // Repeated here because a test that stops early would otherwise leave the allocation failure
    // armed for the next one.
    platform::sim::ResetMemoryHooks();
    KeyTableCommandTest::TearDown();
  }
  std::vector<SInt32> Selected() {
    std::vector<SInt32> out;
    // Selection positions count from 0 and are read in order, so comparisons also check the order
    // of the records.
    const SInt32 n = SelectionCount(table_);
    for (SInt32 i = 0; i < n; ++i) out.push_back(GetSelectedRecordNumber(i, table_));
    return out;
  }
  std::vector<SInt32> NamedSelected(const char* name) {
    const NamedSelectionRecord* kept = FindNamedSelection(P(name));
    std::vector<SInt32> out;
    // A missing named selection gives an empty list, the same as one without records.
    if (kept != nullptr) {
      EXPECT_EQ(kept->records.Records(&out), noErr);
    }
    return out;
  }
  // Runs 640 or 641 on the table, the variable "a" holding `array`, and the
  // name parameter when one is given ("*": the asterisk operator).
  SInt16 ArrayToRecords(SInt16 command, LangValue array, const char* name = nullptr) {
    PutVariable("a", array);
    // The parameters live in the fixture because the slots hold their addresses, which must stay
    // valid during the call.
    table_param_ = TableParam(table_);
    array_param_ = VariableParam("a");
    std::vector<CommandSlot> slots = {&table_param_, &array_param_};
    if (name != nullptr && std::string(name) == "*") {
      // Code 3 is the operator marker that the command reads as no name given; the text "*" would
      // take another path through the name reading.
      name_param_ = OperatorParam(3);
      slots.push_back(&name_param_);
    } else if (name != nullptr) {
      name_value_ = language::test::MakeText(name);
      slots.push_back(&name_value_);
    }
    return CallSlots(command, slots);
  }

  // The code that 647 passes on when the engine finds no named selection of the given name.
  static constexpr SInt16 kErrNamedSelectionMissing = -9977;
  std::vector<SInt32> records_;
  CommandParam table_param_, array_param_, name_param_;
  LangValue name_value_;
};

// Every way an array becomes records: the boolean arrays by their true
// elements (element 0 included, none beyond the table's records), the
// number arrays by elements 1 to n (reals truncated), into the selection, a
// named selection or a set; a bad number or an array of another kind
// changes nothing.
TEST_F(SelectionArrayCommandsTest, ArraysBecomeTheSelectionANamedSelectionOrASet) {
  const std::vector<SInt32> unchanged = {2, 5};
  // Four elements more than the table has records, and all true, so any element read past record 9
  // would show up in the result.
  const std::vector<bool> fourteen(14, true);
  struct Case {
    const char* what;
    SInt16 command;
    LangValue array;
    const char* name;
    SInt16 error;
    std::vector<SInt32> selection;     // after the command
    const char* kept = nullptr;        // the named selection or set to look at
    std::vector<SInt32> records = {};  // its records
  } cases[] = {
      {"element 0 true", 640, BooleanArray({true, false, false, true}), nullptr, 0, {0, 3}},
      {"longer than the table",
       640,
       BooleanArray(fourteen),
       nullptr,
       0,
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"no name given as the asterisk", 640, BooleanArray({false, true}), "*", 0, {1}},
      {"into a named selection",
       640,
       BooleanArray({true, false, true}),
       "kept",
       0,
       unchanged,
       "kept",
       {0, 2}},
      {"into a set",
       641,
       BooleanArray({false, true, false, false, true}),
       "s",
       0,
       unchanged,
       "s",
       {1, 4}},
      {"a longer array into a set",
       641,
       BooleanArray(fourteen),
       "s",
       0,
       unchanged,
       "s",
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"the asterisk names UserSet",
       641,
       BooleanArray({true, true}),
       "*",
       0,
       unchanged,
       "UserSet",
       {0, 1}},
      {"no name names UserSet",
       641,
       BooleanArray({false, false, true}),
       nullptr,
       0,
       unchanged,
       "UserSet",
       {2}},
      {"reals are truncated, the order kept", 640, MakeRealArray({3.9, 0.2}), nullptr, 0, {3, 0}},
      {"numbers into a named selection",
       640,
       MakeLongintArray({4, 1}),
       "n",
       0,
       unchanged,
       "n",
       {4, 1}},
      {"numbers into a set", 641, MakeLongintArray({7}), "s", 0, unchanged, "s", {7}},
      {"the table's record count", 640, MakeLongintArray({1, 10}), nullptr, kRecordNumberNotInTable,
       unchanged},
      {"a negative number", 640, MakeRealArray({-1}), nullptr, kRecordNumberNotInTable, unchanged},
      {"a bad number makes no set",
       641,
       MakeLongintArray({3, 10}),
       "s",
       kRecordNumberNotInTable,
       unchanged,
       "s",
       {}},
      {"a bad number makes no named selection",
       640,
       MakeLongintArray({3, 10}),
       "n",
       kRecordNumberNotInTable,
       unchanged,
       "n",
       {}},
      {"a text array", 640, MakeTextArray({"1"}), nullptr, kErrRecordArrayKind, unchanged},
      {"a text array for a set",
       641,
       MakeTextArray({"1"}),
       "s",
       kErrRecordArrayKind,
       unchanged,
       "s",
       {}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Selection and targets are put back before each case, so nothing made by an earlier case can
    // satisfy or spoil a later one.
    SelectAll({2, 5});
    (void)ClearNamedSet(P("s"));
    (void)ClearNamedSet(P("UserSet"));
    (void)ClearNamedSelection(P("n"));
    (void)ClearNamedSelection(P("kept"));
    EXPECT_EQ(ArrayToRecords(c.command, c.array, c.name), c.error);
    EXPECT_EQ(Selected(), c.selection);
    // Cases that fill the current selection have nothing more to look at.
    if (c.kept == nullptr) continue;
    // With a target name, 641 makes a set and 640 a named selection, so the command decides where
    // to look.
    if (c.command == 641) {
      EXPECT_EQ(SetMembers(c.kept), c.records);
      // The cases with a bad number or a text array expect no set, so the bit checks run only when
      // one is found.
      if (Handle set = FindNamedSet(P(c.kept))) {
        // No bit past the table's ten records, not even in the last byte.
        EXPECT_LE(NamedSetBitCount(set), 10);
        const UInt8* bits = reinterpret_cast<const UInt8*>(*set) + kNamedSetHeadSize;
        // Bits 0 and 1 of the second byte are records 8 and 9; the mask 0xFC covers bits 2 to 7,
        // which would be records 10 to 15.
        EXPECT_EQ(bits[1] & 0xFC, 0);
      }
    } else {
      EXPECT_EQ(NamedSelected(c.kept), c.records);
    }
  }
}

// Inside a transaction its new records count: up to 18,000,000 + their
// number, one more is refused.
TEST_F(SelectionArrayCommandsTest, ATransactionsNewRecordsCount) {
  InstallTransactionLayer();
  ASSERT_EQ(StartTransaction(), noErr);
  // Both records are saved inside the open transaction, which is what makes their temporary
  // numbers valid.
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
    ASSERT_EQ(SaveNewRecord(table_), noErr);
  }
  UnloadCurrentRecord(table_);
  // The limits tried below depend on exactly two new records: first number + 2 is accepted, + 3
  // refused.
  ASSERT_EQ(CountTransactionNewRecords(table_), 2);
  // An ordinary record and a transaction record stand in one array, so both ranges must be
  // accepted within one call.
  EXPECT_EQ(ArrayToRecords(641, MakeLongintArray({1, kFirstTransactionRecord + 2}), "t"), 0);
  EXPECT_NE(FindNamedSet(P("t")), nullptr);
  EXPECT_EQ(ArrayToRecords(641, MakeLongintArray({kFirstTransactionRecord + 3}), "u"),
            kRecordNumberNotInTable);
  EXPECT_EQ(FindNamedSet(P("u")), nullptr);
  // Cancelling takes the new records away, so even the lowest transaction number is then refused.
  ASSERT_EQ(CancelTransaction(), noErr);
  EXPECT_EQ(ArrayToRecords(641, MakeLongintArray({kFirstTransactionRecord}), "v"),
            kRecordNumberNotInTable)
      << "outside a transaction no such number is valid";
}

// A set comes back as the boolean array it was made from; a missing set
// gives an empty array and 39.
TEST_F(SelectionArrayCommandsTest, ASetBecomesABooleanArray) {
  ASSERT_EQ(ArrayToRecords(641, BooleanArray({false, true, false, false, true}), "s"), 0);
  // The variable starts as a plain longint to show that the command replaces a value of another
  // type with an array.
  PutVariable("b", language::test::MakeLongint(3));
  array_param_ = VariableParam("b");
  name_value_ = language::test::MakeText("s");
  ASSERT_EQ(CallSlots(646, {&array_param_, &name_value_}), 0);
  LangValue b = GetVariable("b");
  ASSERT_EQ(b.type, kBooleanArrayType);
  // Five elements come back and not eight: the count follows the set's bits, not its whole bytes.
  EXPECT_EQ(BooleanElements(b), (std::vector<bool>{false, true, false, false, true}));

  // The variable still holds the five elements from the first call, so the count of 0 below proves
  // that it was replaced despite the error.
  name_value_ = language::test::MakeText("missing");
  EXPECT_EQ(CallSlots(646, {&array_param_, &name_value_}), kErrNoSuchSet);
  b = GetVariable("b");
  ASSERT_EQ(b.type, kBooleanArrayType);
  EXPECT_EQ(b.array.count, 0);
}

// The selection or a named selection as record numbers, element 0 -1.
TEST_F(SelectionArrayCommandsTest, RecordNumbersOfTheSelectionOrANamedSelection) {
  table_param_ = TableParam(table_);
  array_param_ = VariableParam("a");
  // A text array goes in and a longint array comes out, so the old type does not carry over.
  PutVariable("a", MakeTextArray({"x"}));
  ASSERT_EQ(CallSlots(647, {&table_param_, &array_param_}), 0);
  LangValue a = GetVariable("a");
  ASSERT_EQ(a.type, kLongintArrayType);
  // Read from element 0 to include the -1 placed before the records.
  EXPECT_EQ(LongintElements(a, 0), (std::vector<SInt32>{-1, 2, 5}));

  // 331 copies the selection under the name, 334 moves it there.
  name_value_ = language::test::MakeText("c");
  // The copy "c" is made while records 2 and 5 are still selected; it is read back further down,
  // after the cut has emptied the selection.
  ASSERT_EQ(CallSlots(331, {&table_param_, &name_value_}), 0);
  EXPECT_EQ(Selected(), (std::vector<SInt32>{2, 5}));
  name_value_ = language::test::MakeText("m");
  ASSERT_EQ(CallSlots(334, {&table_param_, &name_value_}), 0);
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(NamedSelected("m"), (std::vector<SInt32>{2, 5}));

  // The cut left no selected records, so the list has no entries and grows to element 0 alone.
  ASSERT_EQ(CallSlots(647, {&table_param_, &array_param_}), 0);
  a = GetVariable("a");
  EXPECT_EQ(LongintElements(a, 0), (std::vector<SInt32>{-1})) << "an empty selection";

  name_value_ = language::test::MakeText("c");
  // The first slot is a variable and not a table, so the command takes it as the array and the
  // second slot as the name.
  ASSERT_EQ(CallSlots(647, {&array_param_, &name_value_}), 0) << "a name needs no table";
  EXPECT_EQ(LongintElements(GetVariable("a"), 0), (std::vector<SInt32>{-1, 2, 5}));

  name_value_ = language::test::MakeText("none");
  EXPECT_EQ(CallSlots(647, {&array_param_, &name_value_}), kErrNamedSelectionMissing);
  // The array from the previous call is still there: the command stops at the missing list before
  // it touches the variable.
  EXPECT_EQ(LongintElements(GetVariable("a"), 0), (std::vector<SInt32>{-1, 2, 5}));
}

// Without a table: 5 for 640, 641 and 647 without a name, 1 for 331, 334.
TEST_F(SelectionArrayCommandsTest, WithoutATable) {
  PutVariable("a", MakeLongintArray({1}));
  array_param_ = VariableParam("a");
  name_value_ = language::test::MakeText("n");
  // No table is passed and none is set as default. 640 and 641 fail while looking for the leading
  // table, 647 by its own check because it has no name either, and 331 and 334 with the error they
  // ask for.
  struct Case {
    SInt16 command;
    std::vector<CommandSlot> slots;
    SInt16 error;
  } cases[] = {
      {640, {&array_param_}, 5}, {641, {&array_param_}, 5}, {647, {&array_param_}, 5},
      {331, {&name_value_}, 1},  {334, {&name_value_}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(CallSlots(c.command, c.slots), c.error);
  }
  // Checked once after the loop: none of the five failed calls, the cut included, may have changed
  // the selection.
  EXPECT_EQ(Selected(), (std::vector<SInt32>{2, 5}));
}

// Memory that runs out: 86 (array to records) and 87 (records to array)
// with -108, nothing changed.
TEST_F(SelectionArrayCommandsTest, MemoryFailuresAreReported) {
  // The variable serves both halves: it is the source for 641 and then the target for 647.
  PutVariable("a", BooleanArray({true, true}));
  table_param_ = TableParam(table_);
  array_param_ = VariableParam("a");
  name_value_ = language::test::MakeText("s");
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(CallSlots(641, {&table_param_, &array_param_, &name_value_}), memFullErr);
  // The hooks are reset before the lookup, so the checks themselves run with memory available
  // again.
  platform::sim::ResetMemoryHooks();
  EXPECT_EQ(FindNamedSet(P("s")), nullptr);

  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(CallSlots(647, {&table_param_, &array_param_}), memFullErr);
  platform::sim::ResetMemoryHooks();
  // Still the boolean array from the start: 647 gives up before it replaces the variable.
  EXPECT_EQ(GetVariable("a").type, kBooleanArrayType);
}

}  // namespace
}  // namespace language::commands
