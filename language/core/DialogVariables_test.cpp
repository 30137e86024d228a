// Dialog variables by name: element setters, arrays filled from a text and
// from the open structure's table and field names.
#include "language/core/DialogVariables.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/structure/TableStructureList.h"
#include "engine/structure/TableStructureTestSupport.h"
#include "language/core/ArrayStorage.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/VariableAccess.h"

namespace language::test {
namespace {

class DialogVariablesTest : public LanguageFixture {
 protected:
  void TearDown() override {
    table_->Release();
    OpenTableStructures().Clear();
    LanguageFixture::TearDown();
  }
  LangValue Var(std::string_view name) {
    LangValue v;
    table_->GetValue(PStr(name), &v, nullptr, nullptr, nullptr);
    return v;
  }
  std::vector<std::string> Texts(std::string_view name) {
    const LangValue v = Var(name);
    std::vector<std::string> out;
    for (SInt32 i = 1; i <= v.array.count; ++i) out.push_back(ElementText(v, i));
    return out;
  }
  void Fill(std::string_view text, SInt16 mode) {
    Handle h = NewTextHandle(text);
    FillTextArrayFromText(table_, PStr("a"), h, mode);
    DisposeHandle(h);
  }

  VQ7Variables* table_ = new VQ7Variables;
};

using Strings = std::vector<std::string>;

TEST_F(DialogVariablesTest, ElementSettersReplaceInRangeAndAppendOutside) {
  struct Case {
    SInt16 position;
    Strings after;
  } cases[] = {
      {-1, {"x", "y", "new"}}, {3, {"x", "y", "new"}}, {1, {"new", "y"}},
      {2, {"x", "new"}},       {4, {"x", "y", "new"}},
  };
  for (const Case& c : cases) {
    CreateTextArrayVariable(table_, PStr("a"));
    SetTextArrayVariableElement(table_, PStr("a"), -1, PStr("x"));
    SetTextArrayVariableElement(table_, PStr("a"), -1, PStr("y"));
    SetTextArrayVariableElement(table_, PStr("a"), c.position, PStr("new"));
    EXPECT_EQ(Texts("a"), c.after) << c.position;
  }
  // Position 0 is element 0, which is never counted.
  SetTextArrayVariableElement(table_, PStr("a"), 0, PStr("zero"));
  EXPECT_EQ(ElementText(Var("a"), 0), "zero");
  EXPECT_EQ(Var("a").array.count, 3);
  // The count compares as a signed 16-bit number.
  ResetDialogLongintArray(table_, PStr("n"));
  LangValue n = Var("n");
  ASSERT_TRUE(SetArrayElementCount(&n, 40000));
  table_->SetValue(PStr("n"), &n, nullptr, nullptr);
  SetDialogNumberElement(table_, PStr("n"), 5, 7);
  EXPECT_EQ(Var("n").array.count, 40001) << "40000 reads as negative: appended";
  // A variable of another kind, or none, is left as it is.
  SetDialogNumberElement(table_, PStr("a"), 1, 7);
  SetDialogBooleanElement(table_, PStr("missing"), -1, true);
  EXPECT_EQ(Texts("a"), (Strings{"x", "y", "new"}));
  EXPECT_FALSE(table_->GetValue(PStr("missing"), nullptr, nullptr, nullptr, nullptr));
}

TEST_F(DialogVariablesTest, RealsAreTruncatedInPlaceAndRoundedWhenAppended) {
  auto at = [this](std::string_view name, SInt32 i) {
    const LangValue v = Var(name);
    return GetArrayElementAsReal(&v, i);
  };
  ResetDialogLongintArray(table_, PStr("l"));
  SetDialogRealElement(table_, PStr("l"), -1, 2.7);
  EXPECT_EQ(at("l", 1), 3);
  SetDialogRealElement(table_, PStr("l"), 1, 2.7);
  EXPECT_EQ(at("l", 1), 2);
  SetDialogRealElement(table_, PStr("l"), 1, -2.7);
  EXPECT_EQ(at("l", 1), -2);
  SetDialogRealElement(table_, PStr("l"), 1, 1e12);  // no undefined conversion
  ResetDialogRealArray(table_, PStr("r"));
  SetDialogRealElement(table_, PStr("r"), -1, 2.7);
  EXPECT_EQ(at("r", 1), 2.7);
  ResetDialogBooleanArray(table_, PStr("b"));
  SetDialogBooleanElement(table_, PStr("b"), -1, true);
  SetDialogBooleanElement(table_, PStr("b"), -1, true);
  SetDialogBooleanElement(table_, PStr("b"), 1, false);
  const LangValue b = Var("b");
  EXPECT_EQ(b.array.count, 2);
  EXPECT_EQ(GetBooleanArrayElement(&b, 1), 0);
  EXPECT_EQ(GetBooleanArrayElement(&b, 2), 1);
  ResetDialogDateArray(table_, PStr("d"));
  SetDialogDateElement(table_, PStr("d"), -1, 1, 2, 2003);
  SetDialogDateElement(table_, PStr("d"), 1, 4, 5, 2006);
  DateRecord date;
  const LangValue d = Var("d");
  GetDateArrayElement(&d, 1, &date);
  EXPECT_EQ(date.year, 2006);
}

TEST_F(DialogVariablesTest, PictureElementsHoldCopiesAndReleaseTheOld) {
  ResetDialogPictureArray(table_, PStr("p"));
  Handle mine = NewTextHandle("pict");
  SetDialogPictureElement(table_, PStr("p"), -1, mine);
  SetDialogPictureElement(table_, PStr("p"), -1, nullptr);
  const SInt32 handles = platform::sim::LiveHandleCount();
  SetDialogPictureElement(table_, PStr("p"), 1, mine);
  EXPECT_EQ(platform::sim::LiveHandleCount(), handles) << "the old copy released";
  LangValue p = Var("p");
  const Handle stored = LoadArrayElement<Handle>(
      p.array.storage, ArrayElementOffset(p.type, ArrayElementSize(&p), 1));
  EXPECT_NE(stored, mine);
  EXPECT_EQ(HandleText(stored), "pict");
  EXPECT_EQ(LoadArrayElement<Handle>(p.array.storage,
                                     ArrayElementOffset(p.type, ArrayElementSize(&p), 2)),
            nullptr);
  DisposeHandle(mine);
}

TEST_F(DialogVariablesTest, TextsAreCutByMode) {
  const std::string cr = "\r", tab = "\t";
  const std::string line300(300, 'L');
  struct Case {
    std::string text;
    SInt16 mode;
    Strings elements;
  } cases[] = {
      {"a" + cr + cr + "b", 0, {"a", "b"}},
      {cr + "a", 0, {"", "a"}},
      {"a" + tab + "b" + cr + "c" + tab + "d", 2, {"a\tc\t", "b\td\t"}},
      {"a" + tab + "b" + cr + "c" + tab + "d", 3, {"a", "b"}},
      {"a" + tab + "b" + cr + "c" + tab + "d", 1, {"a", "c"}},
      {"whole line" + cr + "next", 1, {"whole line", "next"}},
      {"\xC9t\xE9" + cr + "x", 1, {"\xC9t\xE9", "x"}},
      {"a" + tab + "b", 4, {}},
      {line300, 0, {std::string(255, 'L'), std::string(45, 'L')}},
      {line300 + cr + "z", 1, {std::string(255, 'L'), "z"}},
      {"x" + tab + line300, 3, {"x", std::string(255, 'L'), std::string(45, 'L')}},
  };
  for (const Case& c : cases) {
    Fill(c.text, c.mode);
    EXPECT_EQ(Var("a").type, kTextArrayType);
    EXPECT_EQ(Texts("a"), c.elements) << "mode " << c.mode << " on " << c.text.substr(0, 20);
  }
}

TEST_F(DialogVariablesTest, ANewArrayThatCannotBeStoredLeavesNoFreedContents) {
  LangValue text = MakeText("old");
  table_->SetValue(PStr("v"), &text, nullptr, nullptr);
  platform::sim::FailAllocationAfter(2);  // the array's storage, then the entry's growth
  CreateTextArrayVariable(table_, PStr("v"));
  platform::sim::FailAllocationAfter(0);
  EXPECT_EQ(Var("v").type, kUndefinedType);
}

// The open structure: three tables, the second invisible; fields of every
// visibility.
class StructureNamesTest : public DialogVariablesTest {
 protected:
  void SetUp() override {
    DialogVariablesTest::SetUp();
    using structtest::TableImage;
    TableStructureList& tables = OpenTableStructures();
    std::vector<UInt8> people = TableImage({{"Name", kFieldAlpha},
                                            {"Hidden", kFieldAlpha, 0, 0, kFieldInvisible},
                                            {"Photo", kFieldPicture},
                                            {"Age", kFieldLongint},
                                            {"Lines", kFieldSubtable, 0, 0, 0, 0, 9}},
                                           1);
    people[30 + 4 * 66 + 50] = 1;  // the subtable field is invisible by its own byte
    tables.Append(std::make_unique<TableStructure>(people), "People");
    tables.Append(std::make_unique<TableStructure>(TableImage({{"Id", kFieldLongint}}, 1)),
                  "Secret");
    tables.Record(2)->invisible = 1;
    tables.Append(std::make_unique<TableStructure>(TableImage({{"Id", kFieldLongint}}, 1)),
                  std::string(40, 'T'));
  }
};

TEST_F(StructureNamesTest, TableNamesLeaveOutInvisibleTablesAndAreCut) {
  FillTableNamesArray(table_, PStr("t"), false);
  EXPECT_EQ(Texts("t"), (Strings{"People", std::string(31, 'T')}));
  // Without a substitute list installed, asking for one changes nothing.
  FillTableNamesArray(table_, PStr("t"), true);
  EXPECT_EQ(Texts("t").size(), 2u);
}

TEST_F(StructureNamesTest, FieldNamesLeaveOutInvisibleAndExcludedFields) {
  struct Case {
    UInt8 table;
    const char* excluded;
    Strings names;
  } cases[] = {
      {1, nullptr, {"Name", "Photo", "Age"}},
      {1, "\x03\x09", {"Name"}},
      {1, "\x83", {"Name", "Photo", "Age"}},  // codes of 128 and above never match
      {0, nullptr, {}},
      {4, nullptr, {}},
      {2, nullptr, {"Id"}},
  };
  for (const Case& c : cases) {
    FillFieldNamesArray(table_, PStr("f"), c.table, false, c.excluded);
    EXPECT_EQ(Var("f").type, kTextArrayType);
    EXPECT_EQ(Texts("f"), c.names) << int(c.table);
  }
}

TEST_F(StructureNamesTest, ASubstituteListNamesTablesAndFieldsOfItsOwn) {
  static const SubstituteField fields[] = {{"\x05"
                                            "Alias",
                                            1},
                                           {"\x04"
                                            "Pict",
                                            3}};
  static const SubstituteTable entries[] = {{"\x07"
                                             "Persons",
                                             1, 2, fields},
                                            {"\x06"
                                             "Hidden",
                                             2, -1, nullptr}};
  static const SubstituteTableList list{2, entries};
  DialogVariableServices().substituteTables = [] { return &list; };
  FillTableNamesArray(table_, PStr("t"), true);
  EXPECT_EQ(Texts("t"), Strings{"Persons"});
  FillFieldNamesArray(table_, PStr("f"), 1, true, "\x03");
  EXPECT_EQ(Texts("f"), Strings{"Alias"});
  FillFieldNamesArray(table_, PStr("f"), 2, true, nullptr);
  EXPECT_EQ(Texts("f"), Strings{"Id"}) << "no list of its own: the table's visible fields";
  DialogVariableServices().isDesignProcess = [] { return true; };
  FillTableNamesArray(table_, PStr("t"), true);
  EXPECT_EQ(Texts("t"), (Strings{"Persons", "Hidden"}));
  DialogVariableServices() = DialogVariableHooks{};
}

}  // namespace
}  // namespace language::test
