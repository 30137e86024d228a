/*
 * Feeds a small made-up structure through the debugger hooks and checks the order of the sorted
 * arrays. The pair array needs no hooks and is checked with negative numbers, which sort as large
 * unsigned ones.
 */
#include "debugger/CodeNumberArrays.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "debugger/DebuggerHooks.h"
#include "framework/system/AppResourcesFixture.h"

namespace debugger {
namespace {

// Two tables; names that differ only in case sort as equal, in the order the
// numbers were filled (count down).
const std::vector<std::vector<std::string>> kFields = {{"Name", "age", "City", "name"}, {"b"}};
const std::vector<std::string> kTables = {"Orders", "customers"};

void Put(const std::string& s, StringPtr out) {
  out[0] = UInt8(s.size());
  std::memcpy(out + 1, s.data(), s.size());
}

class CodeNumberArraysTest : public AppResourcesTest {
 protected:
  void SetUp() override {
    AppResourcesTest::SetUp();
    DebuggerHooks& h = CurrentDebuggerHooks();
    h.tableCount = [] { return SInt16(kTables.size()); };
    h.fieldCount = [](SInt16 t) {
      // Other table numbers report no fields, so the name hook, which indexes without a check, is
      // not asked about them.
      return t >= 1 && t <= 2 ? SInt16(kFields[size_t(t - 1)].size()) : SInt16(0);
    };
    h.tableName = [](SInt16 t, StringPtr name) { Put(kTables[size_t(t - 1)], name); };
    h.fieldName = [](SInt16 t, SInt16 f, StringPtr name) {
      Put(kFields[size_t(t - 1)][size_t(f - 1)], name);
    };
  }
  void TearDown() override {
    // The hooks outlive the fixture, so they are put back to defaults for later tests.
    CurrentDebuggerHooks() = DebuggerHooks{};
    AppResourcesTest::TearDown();
  }
};

TEST_F(CodeNumberArraysTest, FieldsAndTablesAreOrderedByName) {
  AFieldNumberArray fields;
  fields.Fill(1);
  std::vector<SInt16> order;
  for (SInt32 i = 0; i < fields.Count(); ++i) order.push_back(fields.At(i));
  // Filled as 4, 3, 2, 1; name and Name compare as equal, so 4 stays ahead of 1.
  EXPECT_EQ(order, (std::vector<SInt16>{2, 3, 4, 1}));  // age, City, name, Name
  EXPECT_EQ(fields.Compare(1, 4), 0);
  EXPECT_EQ(fields.Compare(2, 3), -1);
  EXPECT_EQ(fields.Compare(3, 2), 1);
  fields.Fill(9);
  EXPECT_EQ(fields.Count(), 0);

  AFileNumberArray tables;
  tables.Fill();
  ASSERT_EQ(tables.Count(), 2);
  // Case is ignored: by plain byte values "Orders" would come before "customers".
  EXPECT_EQ(tables.At(0), 2);
  EXPECT_EQ(tables.At(1), 1);
}

TEST_F(CodeNumberArraysTest, FieldPairsCompareAsUnsignedWords) {
  AFieldDescArray pairs;
  // The four words are 0x00020001, 0x0001FFFF, 0x00010003 and 0xFFFF0001; in unsigned order they
  // give the expected list.
  pairs.Add(2, 1);
  pairs.Add(1, -1);  // field 0xFFFF: after every other field of table 1
  pairs.Add(1, 3);
  pairs.Add(-1, 1);  // table 0xFFFF: last of all
  const std::vector<std::pair<SInt16, SInt16>> expected = {{1, 3}, {1, -1}, {2, 1}, {-1, 1}};
  ASSERT_EQ(pairs.Count(), 4);
  for (SInt32 i = 0; i < 4; ++i) {
    SInt16 field = 0;
    EXPECT_EQ(pairs.GetAt(i, &field), expected[size_t(i)].first) << i;
    EXPECT_EQ(field, expected[size_t(i)].second) << i;
  }
}

}  // namespace
}  // namespace debugger
