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
#include "platform/Endian.h"
#include "platform/Resources.h"
#include "shell/ApplicationTestFiles.h"

namespace language::test {
namespace {

// Checks the dialog variable functions by running them on a variable table and reading the results
// back by name. A test creates or resets a variable in `table_`, calls the function under test,
// then looks at the stored value through `Var` and `Texts`. Two further fixtures build on this
// one: one writes and opens a resource file, the other fills the shared list of open tables. Both
// lists of tables and the service hooks outlive a single test, so whatever a test puts there has
// to be taken out again before the next one runs.
class DialogVariablesTest : public LanguageFixture {
 protected:
  // The list of open tables is emptied here for the derived fixtures too: StructureNamesTest fills
  // it and has no TearDown of its own. The base fixture comes last, after everything built on top
  // of it.
  void TearDown() override {
    table_->Release();
    OpenTableStructures().Clear();
    LanguageFixture::TearDown();
  }
  // The result of GetValue is ignored, so a missing variable gives no error here; tests that care
  // about existence call GetValue themselves. Callers do not dispose the returned value.
  LangValue Var(std::string_view name) {
    LangValue v;
    table_->GetValue(PStr(name), &v, nullptr, nullptr, nullptr);
    return v;
  }
  // Reads elements 1 to count; element 0 is left out, so a test that writes it has to read it with
  // ElementText.
  std::vector<std::string> Texts(std::string_view name) {
    const LangValue v = Var(name);
    std::vector<std::string> out;
    for (SInt32 i = 1; i <= v.array.count; ++i) out.push_back(ElementText(v, i));
    return out;
  }
  // Always fills the variable "a". The text handle is disposed before the array is read, so the
  // elements must not depend on it.
  void Fill(std::string_view text, SInt16 mode) {
    Handle h = NewTextHandle(text);
    FillTextArrayFromText(table_, PStr("a"), h, mode);
    DisposeHandle(h);
  }

  // The test framework builds a new fixture object for each test, so each starts with an empty
  // table. TearDown gives it up through Release, not delete.
  VQ7Variables* table_ = new VQ7Variables;
};

using Strings = std::vector<std::string>;

// Starting from "x", "y", positions 1 and 2 replace. Positions -1, 3 and 4 all append as element
// 3, so 4 leaves no gap.
TEST_F(DialogVariablesTest, ElementSettersReplaceInRangeAndAppendOutside) {
  struct Case {
    SInt16 position;
    Strings after;
  } cases[] = {
      {-1, {"x", "y", "new"}}, {3, {"x", "y", "new"}}, {1, {"new", "y"}},
      {2, {"x", "new"}},       {4, {"x", "y", "new"}},
  };
  // The array is created anew for each case, so results do not add up. The last case leaves "x",
  // "y", "new", and the checks after the loop rely on those three elements.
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
  // The count is a field of the value, so the enlarged copy has to be stored back before the
  // table's variable has 40000 elements.
  LangValue n = Var("n");
  ASSERT_TRUE(SetArrayElementCount(&n, 40000));
  table_->SetValue(PStr("n"), &n, nullptr, nullptr);
  // As a signed 16-bit number 40000 is 40000 - 65536 = -25536. Position 5 is above that, so it
  // counts as outside the array and the 7 becomes element 40001.
  SetDialogNumberElement(table_, PStr("n"), 5, 7);
  EXPECT_EQ(Var("n").array.count, 40001) << "40000 reads as negative: appended";
  // A variable of another kind, or none, is left as it is.
  SetDialogNumberElement(table_, PStr("a"), 1, 7);
  SetDialogBooleanElement(table_, PStr("missing"), -1, true);
  EXPECT_EQ(Texts("a"), (Strings{"x", "y", "new"}));
  EXPECT_FALSE(table_->GetValue(PStr("missing"), nullptr, nullptr, nullptr, nullptr));
}

// The same 2.7 gives 3 when appended to a longint array and 2 when it replaces an element.
// Replacing with -2.7 gives -2, so the cut goes toward zero and not down to -3.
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
  // 1e12 is far beyond a 32-bit integer's 2147483647. No result is expected of it; the call only
  // has to get through.
  SetDialogRealElement(table_, PStr("l"), 1, 1e12);  // no undefined conversion
  ResetDialogRealArray(table_, PStr("r"));
  SetDialogRealElement(table_, PStr("r"), -1, 2.7);
  EXPECT_EQ(at("r", 1), 2.7);
  ResetDialogBooleanArray(table_, PStr("b"));
  SetDialogBooleanElement(table_, PStr("b"), -1, true);
  SetDialogBooleanElement(table_, PStr("b"), -1, true);
  // Element 2 is read as well, to show that clearing one element leaves its neighbour set.
  SetDialogBooleanElement(table_, PStr("b"), 1, false);
  const LangValue b = Var("b");
  EXPECT_EQ(b.array.count, 2);
  EXPECT_EQ(GetBooleanArrayElement(&b, 1), 0);
  EXPECT_EQ(GetBooleanArrayElement(&b, 2), 1);
  ResetDialogDateArray(table_, PStr("d"));
  SetDialogDateElement(table_, PStr("d"), -1, 1, 2, 2003);
  // Only the year is compared: 2003 before the replacement, 2006 after it.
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
  // Counted once both elements exist. Replacing element 1 makes one copy and frees one, so the
  // number must not change; a forgotten release would show as one more.
  const SInt32 handles = platform::sim::LiveHandleCount();
  SetDialogPictureElement(table_, PStr("p"), 1, mine);
  EXPECT_EQ(platform::sim::LiveHandleCount(), handles) << "the old copy released";
  LangValue p = Var("p");
  // Reads the handle straight from the array's storage, since the test is about which handle is
  // kept and not only about its contents.
  const Handle stored = LoadArrayElement<Handle>(
      p.array.storage, ArrayElementOffset(p.type, ArrayElementSize(&p), 1));
  EXPECT_NE(stored, mine);
  EXPECT_EQ(HandleText(stored), "pict");
  EXPECT_EQ(LoadArrayElement<Handle>(p.array.storage,
                                     ArrayElementOffset(p.type, ArrayElementSize(&p), 2)),
            nullptr);
  // The array holds copies, so the test still owns this handle and has to free it.
  DisposeHandle(mine);
}

// Mode 0 cuts at returns: two in a row make no empty element, but a leading one does. For two
// lines of two cells, mode 1 takes the first cell of each line, mode 2 makes one element per
// column with a tab after each cell, and mode 3 takes the cells of the first line. Mode 4 gives an
// empty array.
TEST_F(DialogVariablesTest, TextsAreCutByMode) {
  const std::string cr = "\r", tab = "\t";
  const std::string line300(300, 'L');
  // The 300-character cases show what happens past 255: modes 0 and 3 carry on in a further
  // element, 255 + 45, while in mode 1 the line reads as 255 characters and the next element is
  // already the next line.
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
    // Holds for mode 4 as well: the variable becomes a text array without elements.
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
  // The variable held a text before the call. If the entry kept that type after its contents were
  // freed, a later read would follow a dead handle.
  EXPECT_EQ(Var("v").type, kUndefinedType);
}

// Bytes of a resource the test writes, as a handle the file takes.
Handle BytesHandle(const std::vector<UInt8>& bytes) {
  // EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
  // returns a handle.
  Handle h = nullptr;
  EXPECT_EQ(PtrToHand(bytes.data(), &h, Size(bytes.size())), noErr);
  return h;
}

// A 'MENU' resource: id, width, height, definition id, enable flags, the
// title, then each item with its icon, key, mark and style bytes, ended by
// an empty item.
Handle MenuResource(SInt16 id, const std::string& title, const Strings& items) {
  // The header takes 14 bytes, with the id at 0 and the 32-bit enable flags at 10. The rest stays
  // zero.
  std::vector<UInt8> b(14, 0);
  platform::WriteBE16(b.data(), UInt16(id));
  platform::WriteBE32(b.data() + 10, 0xFFFFFFFF);
  b.push_back(UInt8(title.size()));
  b.insert(b.end(), title.begin(), title.end());
  // Lengths are single bytes, so an item must be shorter than 256 characters. It must not be empty
  // either, since a zero length ends the list.
  for (const std::string& item : items) {
    b.push_back(UInt8(item.size()));
    b.insert(b.end(), item.begin(), item.end());
    // A reader that did not step over these four bytes would take the first, 0, for the closing
    // empty item and stop after one item.
    b.insert(b.end(), {0, 'K', 0, 0});
  }
  b.push_back(0);
  return BytesHandle(b);
}

// A 'TXT#' resource: a 16-bit count, then the texts each ended by a zero
// byte (the last one's zero left out when `cutOff`).
Handle TextListResource(SInt16 count, const Strings& texts, bool cutOff = false) {
  // The count is written as given and need not match the texts: resource 302 claims 5 and holds 2.
  std::vector<UInt8> b(2);
  platform::WriteBE16(b.data(), UInt16(count));
  for (const std::string& t : texts) {
    b.insert(b.end(), t.begin(), t.end());
    b.push_back(0);
  }
  // Needs at least one text; with none, this would take a byte of the count.
  if (cutOff) b.pop_back();
  return BytesHandle(b);
}

// Resources of a file the test writes, the current resource file while the
// test runs.
class ResourceArraysTest : public DialogVariablesTest {
 protected:
  void SetUp() override {
    DialogVariablesTest::SetUp();
    // Longer than the 255 characters a length-prefixed string can hold, so that cutting shows.
    const std::string longText(300, 'T');
    folder_.WriteResourceFile(
        "dialog.rsrc", {
                           {'STR#', 200, shell::test::MakeStringList({"one", "two", "", "four"})},
                           {'TXT#', 300, TextListResource(3, {"first", longText, ""})},
                           {'TXT#', 301, TextListResource(3, {"kept", "cut"}, true)},
                           {'TXT#', 302, TextListResource(5, {"a", "b"})},
                           {'MENU', 400, MenuResource(400, "File", {"New", "-", "Open\xC9"})},
                           {'PICT', 500, NewTextHandle("picture 500")},
                       });
    file_ = platform::OpenResFileAtPath(folder_.Path("dialog.rsrc"), fsRdPerm);
    // A fatal failure in SetUp keeps the test body from running without its resource file.
    ASSERT_GT(file_, 0);
  }
  // The hooks are shared by all tests, so one left installed would answer in the next. The file is
  // closed while `folder_`, a member, still exists.
  void TearDown() override {
    DialogVariableServices() = DialogVariableHooks{};
    platform::CloseAllResFiles();
    DialogVariablesTest::TearDown();
  }
  // A text variable the fills must either replace or leave alone. Storing
  // a value takes it as it is: what the variable held is freed first.
  void SetOld() {
    LangValue held;
    table_->GetValue(PStr("a"), &held, nullptr, nullptr, nullptr);
    DisposeValue(&held);
    LangValue old = MakeText("old");
    table_->SetValue(PStr("a"), &old, nullptr, nullptr);
  }

  shell::test::ScratchFolder folder_;
  SInt16 file_ = 0;
};

TEST_F(ResourceArraysTest, TextArraysAreFilledFromStringTextAndMenuResources) {
  const std::string longText(300, 'T');  // as in the 'TXT#' 300 of SetUp
  // An empty string ends a string list, so "four" is lost, while a text list keeps its empty text.
  // A missing string list empties the variable, but a missing text list or menu leaves it alone.
  struct Case {
    const char* what;
    void (*fill)(VQ7Variables*, ConstStr255Param, SInt16);
    SInt16 id;
    bool replaced;  // false: the variable keeps its old text
    Strings elements;
  } cases[] = {
      {"strings up to the first empty one", FillTextArrayFromStringList, 200, true, {"one", "two"}},
      {"a missing string list empties", FillTextArrayFromStringList, 201, true, {}},
      {"texts", FillTextArrayFromTextList, 300, true, {"first", longText.substr(0, 255), ""}},
      {"a text cut off by the end ends the list", FillTextArrayFromTextList, 301, true, {"kept"}},
      {"a count past the texts stops at the end", FillTextArrayFromTextList, 302, true, {"a", "b"}},
      {"a missing text list leaves the variable", FillTextArrayFromTextList, 303, false, {}},
      {"a menu resource's items", FillTextArrayFromMenu, 400, true, {"New", "-", "Open\xC9"}},
      {"a missing menu leaves the variable", FillTextArrayFromMenu, 401, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Puts a plain text back before each case, so that the type alone tells whether the fill
    // touched the variable.
    SetOld();
    c.fill(table_, PStr("a"), c.id);
    if (!c.replaced) {
      EXPECT_EQ(Var("a").type, kTextType);
      continue;
    }
    EXPECT_EQ(Var("a").type, kTextArrayType);
    EXPECT_EQ(Texts("a"), c.elements);
  }
  // A text of a list keeps all its characters: elements of a text array are
  // texts, not strings.
  FillTextArrayFromTextList(table_, PStr("a"), 300);
  const LangValue a = Var("a");
  Handle second = NewHandle(0);
  // Texts reads no more than 255 characters of an element; going through a handle shows all 300.
  GetTextArrayElementHandle(&a, 2, second);
  EXPECT_EQ(HandleText(second), longText);
  DisposeHandle(second);
}

TEST_F(ResourceArraysTest, AnInstalledMenuComesBeforeTheResource) {
  // The hook answers for 400, which also exists as a resource, and for 410, which does not.
  // Returning false for other ids sends the fill on to the resources.
  DialogVariableServices().installedMenuItems = [](SInt16 id, Strings* items) {
    if (id != 400 && id != 410) return false;
    *items = {"Installed " + std::to_string(id)};
    return true;
  };
  FillTextArrayFromMenu(table_, PStr("a"), 400);
  EXPECT_EQ(Texts("a"), Strings{"Installed 400"}) << "the resource 400 is not read";
  FillTextArrayFromMenu(table_, PStr("a"), 410);
  EXPECT_EQ(Texts("a"), Strings{"Installed 410"});
  SetOld();
  FillTextArrayFromMenu(table_, PStr("a"), 401);
  EXPECT_EQ(Var("a").type, kTextType) << "neither installed nor a resource";
}

TEST_F(ResourceArraysTest, ArraysAreSortedAndCutInPlace) {
  LangValue texts = MakeTextArray({"pear", "apple", "fig"});
  table_->SetValue(PStr("t"), &texts, nullptr, nullptr);
  SortDialogArray(table_, PStr("t"), true);
  EXPECT_EQ(Texts("t"), (Strings{"apple", "fig", "pear"}));
  SortDialogArray(table_, PStr("t"), false);
  EXPECT_EQ(Texts("t"), (Strings{"pear", "fig", "apple"}));
  // Removes one element from position 2, "fig".
  DeleteDialogArrayElements(table_, PStr("t"), 2, 1);
  EXPECT_EQ(Texts("t"), (Strings{"pear", "apple"}));
  // From below 1, and past the count: cut at what there is.
  DeleteDialogArrayElements(table_, PStr("t"), -3, 9);
  EXPECT_EQ(Texts("t"), Strings{});

  ResetDialogLongintArray(table_, PStr("n"));
  for (SInt32 n : {30, 10, 20}) SetDialogNumberElement(table_, PStr("n"), -1, n);
  SortDialogArray(table_, PStr("n"), true);
  // Sorted, the numbers are 10, 20, 30; removing the first leaves 20 and 30.
  DeleteDialogArrayElements(table_, PStr("n"), 1, 1);
  const LangValue n = Var("n");
  ASSERT_EQ(n.array.count, 2);
  EXPECT_EQ(GetArrayElementAsReal(&n, 1), 20);
  EXPECT_EQ(GetArrayElementAsReal(&n, 2), 30);

  // A variable that is no array is left as it is.
  SetOld();
  SortDialogArray(table_, PStr("a"), true);
  DeleteDialogArrayElements(table_, PStr("a"), 1, 1);
  EXPECT_EQ(Var("a").type, kTextType);
}

TEST_F(ResourceArraysTest, PictureResourcesAreAppendedAsCopiesAndReleased) {
  ResetDialogPictureArray(table_, PStr("p"));
  // 501 is not in the file, and 500 comes twice to show that each element gets a copy of its own.
  const SInt16 ids[] = {500, 501, 500};
  AppendDialogPictureResources(table_, PStr("p"), 3, ids);
  const LangValue p = Var("p");
  ASSERT_EQ(p.array.count, 3);
  auto element = [&p](SInt32 i) {
    return LoadArrayElement<Handle>(p.array.storage,
                                    ArrayElementOffset(p.type, ArrayElementSize(&p), i));
  };
  EXPECT_EQ(HandleText(element(1)), "picture 500");
  EXPECT_EQ(element(2), nullptr) << "a missing picture gives nil";
  EXPECT_NE(element(3), element(1));
  // The resource is let go: one more picture adds its copy alone.
  const SInt32 handles = platform::sim::LiveHandleCount();
  // With a count of 1 only the first id, 500, is read. A picture resource still loaded afterwards
  // would make the difference 2 instead of 1.
  AppendDialogPictureResources(table_, PStr("p"), 1, ids);
  EXPECT_EQ(platform::sim::LiveHandleCount(), handles + 1);
  // Only a picture array takes them.
  ResetDialogLongintArray(table_, PStr("n"));
  AppendDialogPictureResources(table_, PStr("n"), 1, ids);
  EXPECT_EQ(Var("n").array.count, 0);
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
    // Field records of 66 bytes follow a 30-byte header, and index 4 is the fifth field, "Lines":
    // 30 + 264 + 50 = byte 344. This has to be set before the structure is built from the bytes.
    people[30 + 4 * 66 + 50] = 1;  // the subtable field is invisible by its own byte
    tables.Append(std::make_unique<TableStructure>(people), "People");
    tables.Append(std::make_unique<TableStructure>(TableImage({{"Id", kFieldLongint}}, 1)),
                  "Secret");
    // Records count from 1, so this is "Secret".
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

// The excluded codes are field types, not field numbers: 3 and 9 drop "Photo" and "Age". Tables 0
// and 4 do not exist and give an empty array, while table 2 lists its field although the table
// itself is invisible.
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
  // The length byte stands in a literal of its own because a hex escape takes every hex digit
  // after it: "\x05Alias" would read the A as part of the number.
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
  // Static, so that the hook's lambda can return its address without a capture.
  static const SubstituteTableList list{2, entries};
  DialogVariableServices().substituteTables = [] { return &list; };
  FillTableNamesArray(table_, PStr("t"), true);
  // "Hidden" stands for table 2, which is invisible, so it is left out here and appears only once
  // the design process hook returns true.
  EXPECT_EQ(Texts("t"), Strings{"Persons"});
  // "Pict" stands for field 3, the picture "Photo", so type code 3 drops it and leaves "Alias".
  FillFieldNamesArray(table_, PStr("f"), 1, true, "\x03");
  EXPECT_EQ(Texts("f"), Strings{"Alias"});
  FillFieldNamesArray(table_, PStr("f"), 2, true, nullptr);
  EXPECT_EQ(Texts("f"), Strings{"Id"}) << "no list of its own: the table's visible fields";
  DialogVariableServices().isDesignProcess = [] { return true; };
  FillTableNamesArray(table_, PStr("t"), true);
  EXPECT_EQ(Texts("t"), (Strings{"Persons", "Hidden"}));
  // This fixture's TearDown does not reset the hooks, so the test does it itself.
  DialogVariableServices() = DialogVariableHooks{};
}

}  // namespace
}  // namespace language::test
