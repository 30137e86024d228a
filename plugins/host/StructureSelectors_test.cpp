/*
 * Exercises the structure and selection services through the host's call interface: a parameter
 * block is filled, the selector is called, and the error and the block's fields are compared. The
 * tests put users, groups, registrations and relations in place first, then read them back through
 * the services. Those tables outlive a single call, so the fixture clears the registrations and
 * the users and groups after each test.
 */
#include "plugins/host/StructureSelectors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/records/DisplayNames.h"
#include "engine/index/namedsel/NamedSelection.h"
#include "engine/structure/UsersAndGroups.h"
#include "platform/Memory.h"
#include "plugins/host/RecordSelectorsTestSupport.h"

namespace plugins {
namespace {

using namespace recordtest;
using test::HostRecordFixture;

class StructureSelectorsTest : public HostRecordFixture {
 protected:
  void TearDown() override {
    ClearDisplayNameRegistrations();
    ResetUsersAndGroups();
    HostRecordFixture::TearDown();
  }
  // Cuts a names handle into its 32-byte slots, a length byte and up to 31 characters each. A
  // remainder shorter than a slot is ignored, so an empty handle gives an empty list.
  static std::vector<std::string> Slots(Handle names) {
    std::vector<std::string> out;
    for (Size at = 0; at + 32 <= GetHandleSize(names); at += 32) {
      const UInt8* slot = reinterpret_cast<const UInt8*>(*names) + at;
      out.emplace_back(reinterpret_cast<const char*>(slot + 1), slot[0]);
    }
    return out;
  }
  // The length must fit the one leading byte, so s may have at most 255 characters.
  static Handle PString(const char* s) {
    Str255 p;
    p[0] = UInt8(std::strlen(s));
    std::memcpy(p + 1, s, p[0]);
    return NewUserRecord(p);
  }
  static Handle Group(const char* s) {
    Str255 p;
    p[0] = UInt8(std::strlen(s));
    std::memcpy(p + 1, s, p[0]);
    return NewGroupRecord(p, 1);
  }
};

TEST_F(StructureSelectorsTest, UserAndGroupNamesFirstTableThenSecond) {
  UserGroupTable main, second;
  // The 40-character name shows the cut: a 32-byte slot keeps one byte for the length, so 31
  // characters come back.
  main.users = {PString("Ann"), PString(std::string(40, 'L').c_str())};
  second.users = {PString("Zed")};
  main.groups = {Group("Staff")};
  ReplaceUsersAndGroups(&main, &second, false);

  HostParamBlock b;
  EXPECT_EQ(Call(112, b), 0);
  Handle names = static_cast<Handle>(b.handleOrPtr);
  ASSERT_NE(names, nullptr);
  // The two counts split the single list: the first 2 slots are from the main table, the next 1
  // from the second.
  EXPECT_EQ(b.longs[0], 2);
  EXPECT_EQ(b.longs[1], 1);
  EXPECT_EQ(Slots(names), (std::vector<std::string>{"Ann", std::string(31, 'L'), "Zed"}));
  DisposeHandle(names);

  b = HostParamBlock();
  EXPECT_EQ(Call(145, b), 0);
  names = static_cast<Handle>(b.handleOrPtr);
  EXPECT_EQ(b.longs[0], 1);
  EXPECT_EQ(b.longs[1], 0);
  EXPECT_EQ(Slots(names), (std::vector<std::string>{"Staff"}));
  DisposeHandle(names);
}

TEST_F(StructureSelectorsTest, RegisteredPositionsAndStructureNumbers) {
  // 301 says whether a registered structure is shown.
  const auto shown = [this] {
    HostParamBlock b;
    // 7 is neither expected answer, so a reply of 0 or 1 proves that the service wrote the field.
    b.longs[0] = 7;
    EXPECT_EQ(Call(301, b), 0);
    return b.longs[0];
  };
  EXPECT_EQ(shown(), 0);
  // Without registrations nothing changes.
  for (SInt32 s : {302, 303, 382, 383}) {
    HostParamBlock b;
    b.tableNumber = 7;
    b.fieldNumber = 9;
    EXPECT_EQ(Call(s, b), 0) << s;
    EXPECT_EQ(b.tableNumber, 7) << s;
    EXPECT_EQ(b.fieldNumber, 9) << s;
  }
  // A second table, registered first with all its fields; People second
  // with two of its fields, Count first.
  const SInt16 other = AppendTestTable(SixFieldTable(0), "Other");
  // The order here sets the positions: other is at 1 and people_ at 2, whatever their table
  // numbers are.
  RegisteredTables(0) = {other, people_};
  FindOrAddDisplayNameRegistration(*OpenTableStructures().Structure(other), 0);
  DisplayNameRegistration* r = FindOrAddDisplayNameRegistration(Structure(), 0);
  r->fieldCount = 2;
  r->fields = {{kLongint, "Count"}, {kAlpha, "Name"}};
  EXPECT_EQ(shown(), 1);

  struct Case {
    SInt32 selector;
    SInt16 table, field;
    SInt16 error;
    SInt16 outTable, outField;
  };
  // 302 and 303 go from positions to structure numbers, 382 and 383 go back. With Count listed
  // first, position 2,1 becomes people_, kLongint, and 383 turns that pair into 2,1 again. A bad
  // table gives 4001 and a bad field 4003, and in both cases the block keeps the numbers it came
  // with.
  const Case cases[] = {
      {302, 2, 0, 0, people_, 0},
      {302, 0, 0, 4001, 0, 0},
      {302, 3, 0, 4001, 3, 0},
      {303, 2, 1, 0, people_, kLongint},
      {303, 2, 2, 0, people_, kAlpha},
      {303, 2, 3, 4003, 2, 3},
      {303, 0, 1, 4001, 0, 1},
      {303, 1, 5, 0, other, 5},  // all fields: the number stays
      {382, people_, 0, 0, 2, 0},
      {382, other, 0, 0, 1, 0},
      {382, 99, 0, 4001, 99, 0},
      {383, people_, kAlpha, 0, 2, 2},
      {383, people_, kLongint, 0, 2, 1},
      {383, people_, kReal, 4003, people_, kReal},  // not listed
      {383, people_, 600, 4003, people_, 600},      // above 512
      {383, other, 4, 0, 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.selector << " " << c.table << " " << c.field);
    HostParamBlock b;
    b.tableNumber = c.table;
    b.fieldNumber = c.field;
    EXPECT_EQ(Call(c.selector, b), c.error);
    EXPECT_EQ(b.tableNumber, c.outTable);
    EXPECT_EQ(b.fieldNumber, c.outField);
  }
}

TEST_F(StructureSelectorsTest, AFieldsRelation) {
  // The setters write through the descriptor to the structure itself, which is where 353 finds the
  // relation below.
  FieldDescriptor name = Structure().Field(kAlpha);
  name.SetRelatedTable(people_);
  name.SetRelatedField(kLongint);
  HostParamBlock b;
  b.tableNumber = people_;
  b.fieldNumber = kAlpha;
  // Stale values in the text and in longs[2] show that the service clears both.
  b.text[0] = 3;
  b.longs[2] = 9;
  EXPECT_EQ(Call(353, b), 0);
  EXPECT_EQ(b.text[0], 0);
  EXPECT_EQ(b.longs[0], people_);
  EXPECT_EQ(b.longs[1], kLongint);
  EXPECT_EQ(b.longs[2], 0);
  // A subtable field has none; table 0 reads the field array given.
  b.fieldNumber = kLines;
  EXPECT_EQ(Call(353, b), 0);
  EXPECT_EQ(b.longs[0], 0);
  EXPECT_EQ(b.longs[1], 0);
  b.tableNumber = 0;
  b.handleOrPtr = Structure().Subtable(kLines);
  b.fieldNumber = kLineCount;
  EXPECT_EQ(Call(353, b), 0);
  b.fieldNumber = 4;
  // With table 0 the field is checked against the given array: kLineCount is accepted, 4 is
  // outside it. Without an array the error is the table's, 4001, instead of the field's.
  EXPECT_EQ(Call(353, b), 4003);
  b.handleOrPtr = nullptr;
  EXPECT_EQ(Call(353, b), 4001);
  b.tableNumber = 5;
  EXPECT_EQ(Call(353, b), 4001);
}

TEST_F(StructureSelectorsTest, KeepsTheSelectionUnderANameByCopyOrByMove) {
  static const UInt8 kKept[] = "\x04Kept";
  Select(3);
  HostParamBlock b;
  b.tableNumber = people_;
  // Copies six bytes: the length, the four letters and the closing zero of the literal.
  std::memcpy(b.text, kKept, sizeof kKept);
  b.byte8 = 1;
  EXPECT_EQ(Call(354, b), 0);
  EXPECT_EQ(Selected().size(), 3u);
  ASSERT_NE(FindNamedSelection(kKept), nullptr);
  EXPECT_EQ(FindNamedSelection(kKept)->Count(), 3);
  Select(2);
  b.byte8 = 0;
  EXPECT_EQ(Call(354, b), 0);
  // With byte8 at 0 the selection moves: the table is left with none, and the 2 records replace
  // the 3 kept under the same name before.
  EXPECT_EQ(SelectionCount(people_), 0);
  EXPECT_EQ(FindNamedSelection(kKept)->Count(), 2);
  b.tableNumber = 0;
  EXPECT_EQ(Call(354, b), 4001);
  // The named selection is not among the things TearDown clears here, so it is removed by hand.
  IgnoreError(ClearNamedSelection(kKept), "made above");
}

}  // namespace
}  // namespace plugins
