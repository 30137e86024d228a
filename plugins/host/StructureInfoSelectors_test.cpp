// The structure as plug-ins and the framework see it through selectors 9 to
// 12, 50, 131 and 533: the real structure, the visible one and the view of
// the registered display names, over a small structure held in memory.
#include "plugins/host/StructureInfoSelectors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/data/records/DisplayNames.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/VEngine.h"
#include "language/core/LanguageTestSupport.h"
#include "plugins/host/HostEntryPoint.h"
#include "shell/LanguageSymbols.h"

namespace plugins {
namespace {

std::string StructureText(const unsigned char* text) {
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

void SetText(HostParamBlock* b, const std::string& text) {
  b->text[0] = UInt8(text.size());
  std::memcpy(b->text + 1, text.data(), text.size());
}

// [People] (1): Name, Age (invisible), Children (subtable: First, Born),
// Town (indexed, with a relation to [Towns]Code and choice list 3);
// [Hidden] (2): its one field invisible; [Towns] (3): Code, marked
// invisible in the table list; [Pets] (4): Kind.
class StructureInfoTest : public language::test::LanguageFixture {
 protected:
  void SetUp() override {
    LanguageFixture::SetUp();
    auto people = std::make_unique<TableStructure>();
    people->AddField("Name", kFieldAlpha);
    people->Field(1).SetAlphaLength(40);
    people->AddField("Age", kFieldInteger);
    people->Field(2).SetFlags(kFieldInvisible);
    people->AddField("Children", kFieldSubtable);
    auto children = std::make_unique<TableStructure>();
    children->AddField("First", kFieldAlpha);
    children->AddField("Born", kFieldDate);
    children_ = children.get();
    people->SetSubtable(3, std::move(children));
    people->AddField("Town", kFieldAlpha);
    people->Field(4).SetFlags(kFieldIndexed | kFieldChoiceList);
    people->Field(4).SetRelatedTable(3);
    people->Field(4).SetRelatedField(1);
    people->Field(4).SetChoiceListId(3);
    people_ = people.get();
    TableStructureList& tables = OpenTableStructures();
    tables.Append(std::move(people), "People");
    auto hidden = std::make_unique<TableStructure>();
    hidden->AddField("Secret", kFieldLongint);
    hidden->Field(1).SetFlags(kFieldInvisible);
    tables.Append(std::move(hidden), "Hidden");
    auto towns = std::make_unique<TableStructure>();
    towns->AddField("Code", kFieldAlpha);
    tables.Append(std::move(towns), "Towns");
    tables.Record(3)->invisible = 1;
    tables.Record(3)->secondFlag = 1;
    auto pets = std::make_unique<TableStructure>();
    pets->AddField("Kind", kFieldAlpha);
    pets_ = pets.get();
    tables.Append(std::move(pets), "Pets");
    auto& symbols = shell::LanguageSymbols().texts;
    symbols[shell::kSymbolTableOpen] = {1, '['};
    symbols[shell::kSymbolTableClose] = {1, ']'};
  }
  void TearDown() override {
    ClearDisplayNameRegistrations();
    OpenTableStructures().Clear();
    shell::ResetLanguageSymbols();
    ResetHostSelectorsForTests();
    LanguageFixture::TearDown();
  }
  // [Pets] shown as "Animals" with its field as "Species", then [People]
  // under its own name and fields.
  void Register() {
    DisplayNameRegistration* pets = FindOrAddDisplayNameRegistration(*pets_, 0);
    pets->name = "Animals";
    pets->fields = {{1, "Species"}};
    pets->fieldCount = 1;
    FindOrAddDisplayNameRegistration(*people_, 0);
  }
  static HostParamBlock Ask(SInt32 selector, SInt16 table, SInt16 field, SInt32 view) {
    HostParamBlock b;
    b.tableNumber = table;
    b.fieldNumber = field;
    b.longs[3] = view;
    HostEntryPoint(selector, &b);
    return b;
  }

  TableStructure* people_ = nullptr;
  TableStructure* children_ = nullptr;
  TableStructure* pets_ = nullptr;
};

TEST_F(StructureInfoTest, TablesAndFieldsAreCountedInEachView) {
  struct Case {
    SInt32 view;
    bool registered;
    SInt32 tables;
    SInt16 table;   // asked of 10
    SInt32 fields;  // its answer
    SInt16 error;
  } cases[] = {
      {0, false, 4, 2, 1, 0},
      {kRegisteredView, false, 4, 1, 4, 0},  // no registration: the real structure
      // Visible: [People], [Pets]; [Hidden] has no visible field, [Towns] is marked.
      {kVisibleView, false, 2, 1, 3, 0},
      {kVisibleView, false, 2, 2, 1, 0},
      {kVisibleView, false, 2, 3, 0, 4001},
      {kRegisteredView, true, 2, 1, 1, 0},  // Animals' own list
      {kRegisteredView, true, 2, 2, 3, 0},  // People's visible fields
      {kVisibleView, true, 2, 0, 0, 4001},  // 0 is no registration
      {kRegisteredView, true, 2, 3, 0, 4001},
      {0, true, 4, 5, 0, 4001},
  };
  for (const Case& c : cases) {
    ClearDisplayNameRegistrations();
    if (c.registered) Register();
    EXPECT_EQ(Ask(9, 0, 0, c.view).longs[0], c.tables) << c.view << " " << c.registered;
    HostParamBlock b;
    b.tableNumber = c.table;
    b.longs[0] = 99;
    b.longs[3] = c.view;
    HostEntryPoint(10, &b);
    EXPECT_EQ(b.error, c.error) << c.view << " table " << c.table;
    EXPECT_EQ(b.longs[0], c.fields) << c.view << " table " << c.table;
  }
  // Table 0 names a field array; without one it is no table.
  HostParamBlock sub;
  sub.handleOrPtr = children_;
  HostEntryPoint(10, &sub);
  EXPECT_EQ(sub.longs[0], 2);
  EXPECT_EQ(Ask(10, 0, 0, 0).error, 4001);
}

TEST_F(StructureInfoTest, TableNamesAndAttributes) {
  HostParamBlock b = Ask(11, 3, 0, 0);
  EXPECT_EQ(b.error, 0);
  EXPECT_EQ(StructureText(b.text), "Towns");
  EXPECT_EQ(b.longs[0], 1);  // marked invisible
  EXPECT_EQ(b.longs[1], 0);  // its second flag is set
  EXPECT_EQ(b.longs[2], 0);  // not visible
  b = Ask(11, 1, 0, 0);
  EXPECT_EQ((std::vector<SInt32>{b.longs[0], b.longs[1], b.longs[2]}),
            (std::vector<SInt32>{0, 1, 1}));
  EXPECT_EQ(Ask(11, 0, 0, 0).error, 4001);
  // The second visible table skips [Hidden] and [Towns].
  b = Ask(11, 2, 0, kVisibleView);
  EXPECT_EQ(StructureText(b.text), "Pets");
  EXPECT_EQ(Ask(11, 3, 0, kVisibleView).error, 4001);
  Register();
  b = Ask(11, 1, 0, kRegisteredView);
  EXPECT_EQ(StructureText(b.text), "Animals");
  EXPECT_EQ(b.longs[2], 1);
  EXPECT_EQ(StructureText(Ask(11, 2, 0, kVisibleView).text), "People");
  // A failure leaves the name as it was.
  HostParamBlock failed;
  SetText(&failed, "kept");
  failed.tableNumber = 9;
  HostEntryPoint(11, &failed);
  EXPECT_EQ(failed.error, 4001);
  EXPECT_EQ(StructureText(failed.text), "kept");
}

TEST_F(StructureInfoTest, FieldNamesTypesAndSubtables) {
  HostParamBlock b = Ask(12, 1, 4, 0);
  EXPECT_EQ(StructureText(b.text), "Town");
  EXPECT_EQ(b.longs[0], kFieldAlpha);
  EXPECT_EQ(b.longs[2], 1);  // indexed: bit 15 of the attribute word
  EXPECT_EQ(UInt16(b.longs[3]), UInt16((kFieldIndexed | kFieldChoiceList) << 8));
  EXPECT_EQ(Ask(12, 1, 1, 0).longs[1], 40);
  // A subtable field answers its field array; any other field 0.
  HostParamBlock sub;
  sub.tableNumber = 1;
  sub.fieldNumber = 3;
  sub.handleOrPtr = people_;
  HostEntryPoint(12, &sub);
  EXPECT_EQ(sub.longs[0], kFieldSubtable);
  EXPECT_EQ(sub.handleOrPtr, children_);
  sub.tableNumber = 0;
  sub.fieldNumber = 2;
  HostEntryPoint(12, &sub);
  EXPECT_EQ(StructureText(sub.text), "Born");
  EXPECT_EQ(sub.handleOrPtr, nullptr);
  EXPECT_EQ(Ask(12, 1, 5, 0).error, 4003);
  EXPECT_EQ(Ask(12, 1, 0, 0).error, 4003);
  EXPECT_EQ(Ask(12, 5, 1, 0).error, 4001);
  // With registrations, 911 numbers the registrations and their fields.
  Register();
  b = Ask(12, 1, 1, kRegisteredView);
  EXPECT_EQ(StructureText(b.text), "Species");
  EXPECT_EQ(Ask(12, 1, 2, kRegisteredView).error, 4003);
  EXPECT_EQ(StructureText(Ask(12, 2, 4, kRegisteredView).text), "Town");
  // 912 is the real structure for this selector.
  EXPECT_EQ(StructureText(Ask(12, 1, 1, kVisibleView).text), "Name");
}

TEST_F(StructureInfoTest, FieldReferenceTexts) {
  const auto find = [](const std::string& text, SInt32 view) {
    HostParamBlock b;
    SetText(&b, text);
    b.tableNumber = b.fieldNumber = 77;
    b.longs[3] = view;
    HostEntryPoint(50, &b);
    return b;
  };
  HostParamBlock b = find("[People]Town", 0);
  EXPECT_EQ(std::make_pair(b.tableNumber, b.fieldNumber), std::make_pair(SInt16(1), SInt16(4)));
  b = find("[Pets]", 0);
  EXPECT_EQ(std::make_pair(b.tableNumber, b.fieldNumber), std::make_pair(SInt16(4), SInt16(0)));
  // A field the table lacks is no field reference at all.
  b = find("[People]Nobody", 0);
  EXPECT_EQ(std::make_pair(b.tableNumber, b.fieldNumber), std::make_pair(SInt16(0), SInt16(0)));
  // 911 without registrations: invisible tables and fields are not found.
  b = find("[People]Age", kRegisteredView);
  EXPECT_EQ(std::make_pair(b.tableNumber, b.fieldNumber), std::make_pair(SInt16(0), SInt16(0)));
  b = find("[Towns]Code", kRegisteredView);
  EXPECT_EQ(b.tableNumber, 0);
  b = find("[People]Age", kVisibleView);
  EXPECT_EQ(std::make_pair(b.tableNumber, b.fieldNumber), std::make_pair(SInt16(1), SInt16(2)));
  // Registered: the registration's index, the field's in its list, and the
  // two parts handed back.
  Register();
  b = find("[Animals]Species", kRegisteredView);
  EXPECT_EQ(std::make_pair(b.tableNumber, b.fieldNumber), std::make_pair(SInt16(1), SInt16(1)));
  EXPECT_EQ(StructureText(b.text), "Animals");
  EXPECT_STREQ(reinterpret_cast<const char*>(b.text2), "Species");
  b = find("[People]Town", kRegisteredView);
  EXPECT_EQ(std::make_pair(b.tableNumber, b.fieldNumber), std::make_pair(SInt16(2), SInt16(4)));
  b = find("[Pets]Kind", kRegisteredView);
  EXPECT_EQ(std::make_pair(b.tableNumber, b.fieldNumber), std::make_pair(SInt16(0), SInt16(0)));
}

TEST_F(StructureInfoTest, RelationsChoiceListsAndAccess) {
  HostParamBlock b;
  SetText(&b, "old");
  b.tableNumber = 1;
  b.fieldNumber = 4;
  HostEntryPoint(131, &b);
  EXPECT_EQ(b.error, 0);
  EXPECT_EQ(b.longs[0], 3);
  EXPECT_EQ(b.longs[1], 1);
  EXPECT_EQ(UInt16(b.longs[3]), UInt16((kFieldIndexed | kFieldChoiceList) << 8));
  // No choice list table in this structure: the name stays empty.
  EXPECT_EQ(b.text[0], 0);
  HostParamBlock sub;
  sub.tableNumber = 1;
  sub.fieldNumber = 3;
  sub.longs[0] = sub.longs[1] = sub.longs[3] = 5;
  HostEntryPoint(131, &sub);
  EXPECT_EQ((std::vector<SInt32>{sub.longs[0], sub.longs[1], sub.longs[3]}),
            (std::vector<SInt32>{0, 0, 0}));
  HostParamBlock bad;
  SetText(&bad, "emptied");
  bad.tableNumber = 1;
  bad.fieldNumber = 9;
  HostEntryPoint(131, &bad);
  EXPECT_EQ(bad.error, 4003);
  EXPECT_EQ(bad.text[0], 0);

  struct Access {
    SInt16 table;
    SInt32 in, out;
  } cases[] = {{1, 1, 1}, {1, 2, 1}, {1, 3, 3}, {0, 1, 0}, {9, 2, 0}};
  for (const Access& c : cases) {
    HostParamBlock a;
    a.tableNumber = c.table;
    a.longs[0] = c.in;
    HostEntryPoint(533, &a);
    EXPECT_EQ(a.longs[0], c.out) << c.table << " " << c.in;
  }
}

// The framework's own caller (VEngine) builds these blocks and calls the
// negated selectors: the same answers come back.
TEST_F(StructureInfoTest, TheFrameworksInternalCallsGetTheSameAnswers) {
  const auto call = [](SInt32 selector, SInt16 table, SInt16 field, bool registered,
                       const std::string& text = "") {
    HostParamBlock b;
    b.tableNumber = table;
    b.fieldNumber = field;
    b.longs[3] = registered ? kVirtualStructureFlag : 0;
    SetText(&b, text);
    HostEntryPoint(-selector, &b);
    return b;
  };
  EXPECT_EQ(call(kHostSelCountTables, 0, 0, false).longs[0], 4);
  EXPECT_EQ(call(kHostSelCountFields, 1, 0, false).longs[0], 4);
  EXPECT_EQ(StructureText(call(kHostSelTableName, 4, 0, false).text), "Pets");
  EXPECT_EQ(StructureText(call(kHostSelFieldInfo, 1, 4, false).text), "Town");
  EXPECT_EQ(call(kHostSelFieldInfo, 1, 3, false).longs[0], kFieldSubtable);
  HostParamBlock found = call(kHostSelFindField, 0, 0, false, "[People]Town");
  EXPECT_EQ(std::make_pair(found.tableNumber, found.fieldNumber),
            std::make_pair(SInt16(1), SInt16(4)));
  EXPECT_EQ(call(kHostSelFindField, 0, 0, false, "[Pets]").tableNumber, 4);
  Register();
  EXPECT_EQ(call(kHostSelCountTables, 0, 0, true).longs[0], 2);
  EXPECT_EQ(StructureText(call(kHostSelTableName, 1, 0, true).text), "Animals");
}

}  // namespace
}  // namespace plugins
