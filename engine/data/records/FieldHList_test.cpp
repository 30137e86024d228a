#include "engine/data/records/FieldHList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/base/EngineYield.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/data/records/DisplayNames.h"
#include "engine/structure/TableStructure.h"

namespace {

SInt16 Running() { return 3; }

// Stands in for the interface layer's hierarchical list: keeps the items and
// can run out of memory after a given number of them.
class ListStandIn : public FieldHListTarget {
 public:
  bool AppendItem(const FieldHListItem& item) override {
    if (room >= 0 && SInt32(items.size()) >= room) return false;
    items.push_back(item);
    return true;
  }
  std::vector<FieldHListItem> items;
  SInt32 room = -1;  // items it can take; -1 no limit
};

// Fields: 1 Name (alpha), 2 Id (longint), 3 Price (real), 4 Notes (text),
// 5 Born (date).
class FieldHListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    YieldHooks().processNumber = Running;
    table_.AddField("Name", kFieldAlpha);
    table_.AddField("Id", kFieldLongint);
    table_.AddField("Price", kFieldReal);
    table_.AddField("Notes", kFieldText);
    table_.AddField("Born", kFieldDate);
  }
  void TearDown() override {
    ClearDisplayNameRegistrations();
    engine_base::ResetForTests();
  }
  TableStructure table_;
};

struct Expected {
  const char* text;
  SInt32 reference;
  UInt8 type;
};

TEST_F(FieldHListTest, FieldsFilteredByTypeUnderTheirOwnOrRegisteredNumbers) {
  DisplayNameRegistration* r = FindOrAddDisplayNameRegistration(table_, 1);
  r->fields = {{4, "Remarks"}, {9, "Gone"}, {1, ""}};
  r->fieldCount = 3;
  DisplayNameRegistration* named = FindOrAddDisplayNameRegistration(table_, 0);
  named->name = "People";  // a table name only: the fields keep their own
  struct Case {
    const char* what;
    std::vector<UInt8> types;
    SInt16 list;
    std::vector<Expected> items;
  };
  const Case cases[] = {
      {"every field",
       {},
       -1,
       {{"Name", 1, kFieldAlpha},
        {"Id", 2, kFieldLongint},
        {"Price", 3, kFieldReal},
        {"Notes", 4, kFieldText},
        {"Born", 5, kFieldDate}}},
      {"alpha and text only",
       {kFieldText, kFieldAlpha},
       -1,
       {{"Name", 1, kFieldAlpha}, {"Notes", 4, kFieldText}}},
      {"no field of the type", {kFieldPicture}, -1, {}},
      {"registered order, positions and names",
       {},
       1,
       {{"Remarks", 1, kFieldText}, {"Name", 3, kFieldAlpha}}},
      {"registered and filtered: positions stay", {kFieldAlpha}, 1, {{"Name", 3, kFieldAlpha}}},
      {"registration without a field list",
       {kFieldLongint, kFieldDate},
       0,
       {{"Id", 2, kFieldLongint}, {"Born", 5, kFieldDate}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListStandIn list;
    SInt32 appended = -1;
    FieldHListOptions options;
    options.types = c.types;
    options.registrationList = c.list;
    EXPECT_EQ(FillFieldHList(table_, list, options, &appended), noErr);
    EXPECT_EQ(appended, SInt32(c.items.size()));
    ASSERT_EQ(list.items.size(), c.items.size());
    for (size_t i = 0; i < c.items.size(); ++i) {
      EXPECT_EQ(list.items[i].text, c.items[i].text) << i;
      EXPECT_EQ(list.items[i].reference, c.items[i].reference) << i;
      EXPECT_EQ(list.items[i].key, SInt16(c.items[i].reference)) << i;
      EXPECT_EQ(list.items[i].data, c.items[i].type) << i;
    }
    EXPECT_EQ(DisplayNamesLockOwner(), 0) << "the display names are free again";
  }
}

// A list that runs out of memory keeps the items it took, the call says so,
// and the display names are not left locked.
TEST_F(FieldHListTest, AListOutOfMemoryStopsTheFillWithMemFullErr) {
  for (SInt16 list : {-1, 1}) {
    SCOPED_TRACE(list);
    ListStandIn target;
    target.room = 2;
    SInt32 appended = -1;
    FieldHListOptions options;
    options.registrationList = list;
    EXPECT_EQ(FillFieldHList(table_, target, options, &appended), memFullErr);
    EXPECT_EQ(appended, 2);
    ASSERT_EQ(target.items.size(), 2u);
    EXPECT_EQ(target.items[1].text, "Id");
    EXPECT_EQ(DisplayNamesLockOwner(), 0);
  }
}

}  // namespace
