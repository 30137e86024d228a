/*
 * Drives host selector 166 through HostEntryPoint and checks what ends up in the language's
 * process variables. Tests set up a selection and some variables, Run packs the entries into a
 * handle and makes the call, and the read helpers fetch the variables back for comparison with the
 * records' own field values. Successful copies cover clipped, reversed and empty ranges, an
 * undefined variable and one row of a two-dimensional array. Refused calls must leave the
 * variables as they were.
 */
#include "plugins/host/SelectionArraySelector.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "framework/core/FrameworkTestFixture.h"
#include "language/commands/ArrayCommands.h"
#include "language/commands/KeyTableCommandTestSupport.h"
#include "language/core/LangArrays.h"
#include "language/core/VariableAccess.h"
#include "platform/Memory.h"
#include "plugins/host/HostEntryPoint.h"

namespace {

using keytest::kCount;
using keytest::kName;

// The count that Run takes from the entries given.
constexpr SInt32 kTheEntries = INT32_MIN;

// One entry in readable form, before EntryList packs it into 42 bytes. The default element of -1
// addresses the whole variable; a row of a two-dimensional array needs its index set explicitly.
struct ArrayEntry {
  std::string name;
  SInt32 element = -1;
  UInt8 scope = kProcessScope;
  SInt16 field = 0;
  SInt16 table = 0;
};

class SelectionArraySelectorTest : public language::commands::test::KeyTableCommandTest {
 protected:
  // The framework is started only after the base fixture is up and the fake host has been reset,
  // and TearDown undoes this in reverse. The tests rely on exactly 12 records being filled in.
  void SetUp() override {
    KeyTableCommandTest::SetUp();
    // The engine fills the language's arrays through the framework's arrays.
    FakeHost::Instance().Reset();
    ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
    records_ = Fill(12);
  }
  void TearDown() override {
    plugins::ResetHostSelectorsForTests();
    TermFramework();
    KeyTableCommandTest::TearDown();
  }

  // The 42-byte entries in host order, as a plug-in lays them out.
  static Handle EntryList(const std::vector<ArrayEntry>& entries) {
    // A name may take at most 31 bytes: with its length byte it fills offsets 0 to 31, and a
    // longer one would run into the element index at 32. EntryList doesn't check this.
    Handle h = NewHandleClear(Size(entries.size()) * plugins::kSelectionArrayEntryBytes);
    for (size_t i = 0; i < entries.size(); ++i) {
      // With a stride of 42, the second entry starts at byte 42 and its element index at 74, which
      // is no multiple of 4. The numbers are therefore copied bytewise with memcpy instead of
      // being stored through a typed pointer.
      UInt8* e = reinterpret_cast<UInt8*>(*h) + i * plugins::kSelectionArrayEntryBytes;
      e[0] = UInt8(entries[i].name.size());
      std::memcpy(e + 1, entries[i].name.data(), entries[i].name.size());
      std::memcpy(e + 32, &entries[i].element, 4);
      e[36] = entries[i].scope;
      std::memcpy(e + 38, &entries[i].field, 2);
      std::memcpy(e + 40, &entries[i].table, 2);
    }
    return h;
  }
  // Returns the block's error, the one place a refusal can still be seen once the entry point has
  // returned. A count other than kTheEntries goes into the block unchanged, so it can contradict
  // the size of the handle.
  SInt16 Run(SInt32 first, SInt32 last, const std::vector<ArrayEntry>& entries,
             SInt32 count = kTheEntries) {
    HostParamBlock block;
    Handle list = EntryList(entries);
    block.handleOrPtr = list;
    block.longs[0] = first;
    block.longs[1] = last;
    block.longs[2] = count == kTheEntries ? SInt32(entries.size()) : count;
    plugins::HostEntryPoint(166, &block);
    // The list can go right after the call because the selector copies the entries into its own
    // vector before it binds an array.
    DisposeHandle(list);
    return block.error;
  }
  static void Name(const char* text, Str255 out) {
    out[0] = UInt8(std::strlen(text));
    std::memcpy(out + 1, text, out[0]);
  }
  // A process variable as it stands (a shallow copy: not disposed).
  static LangValue Variable(const char* name) {
    Str255 p;
    Name(name, p);
    LangValue v;
    GetVariableByName(kProcessScope, p, &v, 0);
    return v;
  }
  static void SetVariable(const char* name, LangValue* value) {
    Str255 p;
    Name(name, p);
    SetVariableByName(kProcessScope, p, value, 0);
  }
  // A longint array of n elements 7, 7, ... in process variable `name`.
  static void SetCounts(const char* name, SInt32 n) {
    LangValue a;
    NewLongintArrayValue(&a);
    for (SInt32 i = 0; i < n; ++i) AppendArrayNumber(&a, 7);
    SetVariable(name, &a);
  }
  // Elements count from 1, so an array of count 0 gives an empty vector.
  std::vector<SInt32> Longints(const char* name) {
    const LangValue v = Variable(name);
    std::vector<SInt32> out;
    for (SInt32 i = 1; i <= v.array.count; ++i) out.push_back(GetLongintArrayElement(&v, i));
    return out;
  }
  std::vector<std::string> Texts(const char* name) {
    const LangValue v = Variable(name);
    std::vector<std::string> out;
    for (SInt32 i = 1; i <= v.array.count; ++i) {
      Str255 s;
      GetTextArrayElement(&v, i, s, 255);
      out.emplace_back(reinterpret_cast<const char*>(s + 1), s[0]);
    }
    return out;
  }
  std::string Alpha(SInt32 record) {
    const FieldValue v = ValueOf(record, kName);
    return std::string(reinterpret_cast<const char*>(v.alpha + 1), v.alpha[0]);
  }

  std::vector<SInt32> records_;
};

// Of the 12 records, rbegin() + 4 skips the last four, so selected runs from records_[7] down to
// records_[0]. Since selection order differs from creation order, a copy that followed creation
// order would give the wrong values.
TEST_F(SelectionArraySelectorTest, CopiesTheFieldsOfTheRangeIntoTheArrays) {
  // The selection: eight records in reverse order of creation.
  const std::vector<SInt32> selected(records_.rbegin() + 4, records_.rend());
  struct Case {
    const char* what;
    SInt32 first, last;
    bool emptySelection;
    // The selector's positions start at 1 and these at 0, so first 3 and last 5 expect {2, 3, 4}.
    std::vector<size_t> positions;  // 0-based selection positions expected
  };
  const Case cases[] = {
      {"the whole selection", 1, 8, false, {0, 1, 2, 3, 4, 5, 6, 7}},
      {"a middle range", 3, 5, false, {2, 3, 4}},
      {"a first below 1 is clipped", -4, 2, false, {0, 1}},
      {"a last past the end is clipped", 7, 100, false, {6, 7}},
      {"one position", 4, 4, false, {3}},
      {"reversed: no record", 5, 4, false, {}},
      {"past the end: no record", 9, 12, false, {}},
      {"an empty selection", 1, 8, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.emptySelection)
      ASSERT_EQ(SelectionFromList(table_, nullptr, 0), noErr);
    else
      SelectAll(selected);
    // A declared array with old elements, and an undefined variable that
    // becomes an array of its field's kind.
    SetCounts("aCount", 20);
    Str255 name;
    Name("aName", name);
    // Set again for each case, because the case before has turned aName into a text array.
    LangValue undefinedValue;
    SetVariableByName(kProcessScope, name, &undefinedValue, 0);

    ASSERT_EQ(Run(c.first, c.last,
                  {{"aCount", -1, kProcessScope, kCount, table_},
                   {"aName", -1, kProcessScope, kName, table_}}),
              0);
    std::vector<SInt32> counts;
    std::vector<std::string> names;
    for (size_t p : c.positions) {
      counts.push_back(ValueOf(selected[p], kCount).longValue);
      names.push_back(Alpha(selected[p]));
    }
    // Comparing whole vectors also checks the length: the 20 old elements must be gone, even where
    // no record is copied and the array ends up with 0 elements.
    EXPECT_EQ(Longints("aCount"), counts);
    EXPECT_EQ(Variable("aName").type, kTextArrayType);
    EXPECT_EQ(Texts("aName"), names);
    UnloadCurrentRecord(table_);
  }
}

TEST_F(SelectionArraySelectorTest, FillsARowOfATwoDimensionalArray) {
  SelectAll(records_);
  LangValue grid = language::test::MakeTwoDimLongintArray({{1}, {2, 2, 2, 2}});
  SetVariable("aGrid", &grid);
  // Element 2 picks the second row, which starts with four elements and must shrink to two.
  // Positions 2 and 3 are records_[1] and records_[2], as the selection is in records_ order here.
  ASSERT_EQ(Run(2, 3, {{"aGrid", 2, kProcessScope, kCount, table_}}), 0);
  const LangValue whole = Variable("aGrid");
  LangValue row;
  GetArrayElementValue(&whole, 2, -1, false, &row);
  ASSERT_EQ(row.array.count, 2);
  EXPECT_EQ(GetLongintArrayElement(&row, 1), ValueOf(records_[1], kCount).longValue);
  EXPECT_EQ(GetLongintArrayElement(&row, 2), ValueOf(records_[2], kCount).longValue);
  UnloadCurrentRecord(table_);
}

// The first entry is valid throughout, so in the first three cases aCount is already bound when
// the second entry is refused. The selector returns before Keep, and its arrays are released
// instead of stored. The two count cases fail earlier, before any entry is read.
TEST_F(SelectionArraySelectorTest, ARefusedEntryLeavesEveryArrayAsItWas) {
  SelectAll(records_);
  struct Case {
    const char* what;
    ArrayEntry second;
    // Two entries make a handle of 84 bytes while a count of 3 needs 126, hence -2. A negative
    // count gets the same error from its own check, since the size it asks for would be negative
    // and pass the comparison.
    SInt32 countGiven;
    SInt16 error;
  };
  const Case cases[] = {
      {"a variable that is no array",
       {"aLong", -1, kProcessScope, kCount, 0},
       kTheEntries,
       language::commands::kErrNotAnArray},
      {"a field past the table's last",
       {"aOther", -1, kProcessScope, 40, 0},
       kTheEntries,
       kErrFieldOutOfRange},
      {"another table",
       {"aOther", -1, kProcessScope, kCount, 99},
       kTheEntries,
       kErrTableOutOfRange},
      {"more entries than the handle holds", {"aOther", -1, kProcessScope, kCount, 0}, 3, -2},
      {"a negative count", {"aOther", -1, kProcessScope, kCount, 0}, -5, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetCounts("aCount", 3);
    SetCounts("aOther", 1);
    LangValue number;
    number.type = kLongintType;
    number.longint = 5;
    SetVariable("aLong", &number);
    ArrayEntry second = c.second;
    // The case table uses 0 for the fixture's table; 99 stays as it is and reaches the selector.
    if (second.table == 0) second.table = table_;
    shell::LanguageErrorCode() = 0;
    EXPECT_EQ(Run(1, 12, {{"aCount", -1, kProcessScope, kCount, table_}, second}, c.countGiven),
              c.error);
    EXPECT_EQ(Longints("aCount"), (std::vector<SInt32>{7, 7, 7}));
    EXPECT_EQ(Longints("aOther"), (std::vector<SInt32>{7}));
    EXPECT_EQ(Variable("aLong").type, kLongintType);
    // The entry point clears the language error after every call.
    EXPECT_EQ(shell::LanguageErrorCode(), 0);
  }
}

}  // namespace
