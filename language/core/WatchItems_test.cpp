/*
 * Checks watch items made from text, from a built token line or by constructor: which kind of item
 * a line yields, how it labels itself, how its value is read and written back, and which row id
 * and child rows it gets. The fixture installs two tables and a resource file of word lists before
 * each test, because labels and values are worded from that shared state. Tests then store process
 * variables and query the items directly or through a fake row list that expands them into
 * children. Ids and use counts keep item copies alive, so several tests end by checking that none
 * is left.
 */
#include "language/core/WatchItems.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "debugger/DebuggerHooks.h"
#include "language/core/Expressions.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/LineBuilderForTests.h"
#include "language/core/MethodTokenizer.h"
#include "language/core/TokenTextTestSupport.h"
#include "language/core/WatchRowsTestSupport.h"

namespace language {
namespace {

using test::FakeWatchRows;
using test::LineBuilder;
using test::PStr;

// The lists the watch texts read, worded for the tests.
std::vector<std::string> WatchWordItems() {
  std::vector<std::string> items = test::DisplayWordItems();
  // Growing to 55 entries makes the highest slot written below exist; slots not assigned and not
  // already worded stay empty. String lists count from 1 and the vector from 0, hence the `n - 1`
  // form: item 55 goes into slot 54.
  items.resize(55);
  items[2 - 1] = "Error ";
  items[6 - 1] = " records";
  items[7 - 1] = "Held by ";
  items[8 - 1] = " records in ";
  items[55 - 1] = "Locked in ";
  return items;
}

// A process with its variables and call chain, a structure of two tables
// ([People] 1: Name alpha 20, Age longint; [Items] 2: Code) and the
// application lists the labels and values read.
class WatchItemsTest : public test::ProcessLanguageFixture {
 protected:
  // The order of appending fixes the table numbers the tests use: People becomes 1 and Items 2, so
  // `AWatchField(1, 2)` is [People]Age.
  void SetUp() override {
    ProcessLanguageFixture::SetUp();
    auto people = std::make_unique<TableStructure>();
    people->AddField("Name", kFieldAlpha);
    people->AddField("Age", kFieldLongint);
    // This length is what the type label shows as `Alpha(20)`.
    people->Field(1).SetAlphaLength(20);
    OpenTableStructures().Append(std::move(people), "People");
    auto items = std::make_unique<TableStructure>();
    items->AddField("Code", kFieldLongint);
    OpenTableStructures().Append(std::move(items), "Items");
    // Slots 6 to 8 are items 7 to 9 of list 50. The last of them is the text expected wherever a
    // variable has no value.
    std::vector<std::string> valueWords(9);
    valueWords[6] = "True";
    valueWords[7] = "False";
    valueWords[8] = "Undefined";
    folder_.WriteResourceFile(
        "app.rsrc", {{'STR#', 104, shell::test::MakeStringList(test::SymbolItems())},
                     {'STR#', 22, shell::test::MakeStringList(test::TypeNameItems())},
                     {'STR#', 8, shell::test::MakeStringList(test::CommandNameItems())},
                     {'STR#', 50, shell::test::MakeStringList(valueWords)},
                     {'STR#', 852, shell::test::MakeStringList(WatchWordItems())},
                     {'STR#', 856, shell::test::MakeStringList({"", "", "", "", "Self"})}});
    appFile_ = platform::OpenResFileAtPath(folder_.Path("app.rsrc"), fsRdPerm);
    // A reference number of zero or below means the file did not open. A fatal failure here keeps
    // the test body from running, so no test goes on without its word lists.
    ASSERT_GT(appFile_, 0);
    shell::AppGlobals().applicationResFile = appFile_;
    // Lists cached by an earlier test would otherwise hide the ones in this file. The reset comes
    // after the new file is made current and before the symbols are read, so that the reading sees
    // the new lists.
    ResetStringListCache();
    shell::ReadLanguageSymbols();
    // The hook looks the table up on every call instead of capturing it, so a test that switches
    // the local variable table is followed at once.
    debugger::CurrentDebuggerHooks().currentLocalTable = [] {
      return static_cast<void*>(LocalVariableTable());
    };
  }
  // Undoes the shared state of SetUp before the base class tears down its own. The hooks go back
  // to a default-constructed set, so the lambda installed above does not outlive the test.
  void TearDown() override {
    debugger::CurrentDebuggerHooks() = debugger::DebuggerHooks{};
    OpenTableStructures().Clear();
    ResetStringListCache();
    platform::CloseAllResFiles();
    ProcessLanguageFixture::TearDown();
  }

  // Tokenizes the text and hands the resulting handle over to NewWatchFromText without disposing
  // of it here. NewWatchAtToken differs: its caller keeps the handle and disposes of it. The cast
  // to SInt16 limits the text to 32767 bytes.
  std::unique_ptr<AWatch> FromText(const std::string& text) {
    Handle code = TokenizeText(nullptr, text.data(), SInt16(text.size()));
    return std::unique_ptr<AWatch>(NewWatchFromText(nullptr, code));
  }
  std::unique_ptr<AWatch> FromLine(LineBuilder& line) {
    return std::unique_ptr<AWatch>(NewWatchFromText(nullptr, line.Take()));
  }
  static std::string Text(ConstStr255Param s) { return test::Str(s); }
  // The size passed on is the whole Str255, 256 bytes with its length byte. Items that depend on a
  // method's parameters or locals need a frame; the others are asked with null.
  std::string Label(AWatch* item, SInt32 flags, MethodFrame* frame = nullptr) {
    Str255 text;
    item->GetLabel(text, 256, frame, flags);
    return Text(text);
  }
  std::string Value(AWatch* item, SInt32 flags, MethodFrame* frame = nullptr) {
    Str255 text;
    item->GetValueText(text, 256, frame, flags);
    return Text(text);
  }

  shell::test::ScratchFolder folder_;
  SInt16 appFile_ = 0;
};

TEST_F(WatchItemsTest, ALineMakesTheMostSpecificItemItNames) {
  // An index of -1 means that none was given. The two index columns are compared only for items
  // that are AWatchIndexable, so the zeros in the other rows are mere fillers.
  struct Case {
    const char* what;
    std::function<void(LineBuilder&)> build;
    SInt32 type;
    SInt32 index1;
    SInt32 index2;
  } cases[] = {
      {"process variable", [](LineBuilder& l) { l.Var("vList"); }, kWatchProcessVariable, -1, -1},
      {"one index", [](LineBuilder& l) { l.Var("vList").Brace().Long(3).EndBrace(); },
       kWatchProcessVariable, 3, -1},
      {"two indexes, the rest unread",
       [](LineBuilder& l) {
         // The real index 2.9 is cut to 2, not rounded to 3. Once two indexes are read the item is
         // settled, so the operator and the 1 after them are ignored; after a single index, as in
         // the next case, the same tail turns the whole line into an expression.
         l.Var("vGrid").Brace().Real(2.9).EndBrace().Brace().Long(4).EndBrace().Op(1).Long(1);
       },
       kWatchProcessVariable, 2, 4},
      {"one index and an operator",
       [](LineBuilder& l) { l.Var("vList").Brace().Long(3).EndBrace().Op(1).Long(1); },
       kWatchExpression, 0, 0},
      {"a name and an operator", [](LineBuilder& l) { l.Var("vList").Op(1).Long(1); },
       kWatchExpression, 0, 0},
      {"an index that is not a number",
       [](LineBuilder& l) { l.Var("vList").Brace().Var("i").EndBrace(); }, kWatchExpression, 0, 0},
      {"interprocess variable", [](LineBuilder& l) { l.Interprocess("gList"); },
       kWatchInterprocessVariable, -1, -1},
      {"local", [](LineBuilder& l) { l.Local("i"); }, kWatchLocalVariable, -1, -1},
      {"$0", [](LineBuilder& l) { l.Param(0); }, kWatchParameter, -1, -1},
      {"$3 with an index", [](LineBuilder& l) { l.Param(3).Brace().Long(1).EndBrace(); },
       kWatchParameter, 1, -1},
      {"field", [](LineBuilder& l) { l.Field(1, 2); }, kWatchField, 0, 0},
      {"table", [](LineBuilder& l) { l.Field(2, 0); }, kWatchTable, 0, 0},
      {"a field followed by an index",
       [](LineBuilder& l) { l.Field(1, 2).Brace().Long(1).EndBrace(); }, kWatchExpression, 0, 0},
      {"constant", [](LineBuilder& l) { l.ConstantName("Pi"); }, kWatchConstant, -1, -1},
      {"sum", [](LineBuilder& l) { l.Long(1).Op(1).Long(2); }, kWatchExpression, 0, 0},
  };
  for (const Case& c : cases) {
    LineBuilder line;
    c.build(line);
    std::unique_ptr<AWatch> item = FromLine(line);
    ASSERT_NE(item, nullptr) << c.what;
    EXPECT_EQ(item->Type(), c.type) << c.what;
    // The cast gives null for kinds without indexes, which skips the comparison for them.
    if (auto* indexable = dynamic_cast<AWatchIndexable*>(item.get())) {
      EXPECT_EQ(indexable->GetElementIndex(), c.index1) << c.what;
      EXPECT_EQ(indexable->GetElementIndex2(), c.index2) << c.what;
    }
  }
  // A null token handle gives no item at all.
  EXPECT_EQ(NewWatchFromText(nullptr, nullptr), nullptr);
}

TEST_F(WatchItemsTest, ATokenBeforeBracketsTakesThemThroughTheMatchingOne) {
  // `position` counts tokens from 1 and `count` is the number of tokens the item takes from there.
  // In the first case M ( a ; ( 1 ) ) makes 8, and the operator and the 2 behind it are left out.
  // The nested braces make 7 in the same way: two names, two opening braces, the 1 and two closing
  // braces.
  struct Case {
    const char* what;
    std::function<void(LineBuilder&)> build;
    SInt16 position;
    SInt16 count;
    SInt32 type;
  } cases[] = {
      // M(a;(1)) + 2: the call with its nested parentheses.
      {"parentheses",
       [](LineBuilder& l) {
         l.Method("M").Open().Var("a").Sep().Open().Long(1).Close().Close().Op(1).Long(2);
       },
       1, 8, kWatchExpression},
      // vList{vList{1}}: the braces nest.
      {"element braces",
       [](LineBuilder& l) {
         l.Var("vList").Brace().Var("vList").Brace().Long(1).EndBrace().EndBrace();
       },
       1, 7, kWatchExpression},
      // vList{2} names an element, not an expression.
      {"a plain element", [](LineBuilder& l) { l.Var("vList").Brace().Long(2).EndBrace(); }, 1, 4,
       kWatchProcessVariable},
      {"character reference", [](LineBuilder& l) { l.Var("vText").CharOpen().Long(1).CharClose(); },
       1, 4, kWatchExpression},
      {"unbalanced keeps the name", [](LineBuilder& l) { l.Var("vList").Brace().Long(1); }, 1, 1,
       kWatchProcessVariable},
      {"a name inside", [](LineBuilder& l) { l.Long(1).Op(1).Local("i"); }, 3, 1,
       kWatchLocalVariable},
  };
  for (const Case& c : cases) {
    LineBuilder line;
    c.build(line);
    Handle code = line.Take();
    // Starting at -1, a value no case expects, shows up a call that leaves the count unwritten.
    // The same start is used below, where a failing call must set it to 0.
    SInt16 count = -1;
    std::unique_ptr<AWatch> item(NewWatchAtToken(nullptr, code, c.position, &count));
    DisposeHandle(code);
    ASSERT_NE(item, nullptr) << c.what;
    EXPECT_EQ(item->Type(), c.type) << c.what;
    EXPECT_EQ(count, c.count) << c.what;
  }
  // Token 2 of this line is the operator, which names nothing to watch, so the result is null.
  LineBuilder operatorOnly;
  operatorOnly.Long(1).Op(1);
  Handle code = operatorOnly.Take();
  SInt16 count = -1;
  EXPECT_EQ(NewWatchAtToken(nullptr, code, 2, &count), nullptr);
  EXPECT_EQ(count, 0);
  DisposeHandle(code);
}

TEST_F(WatchItemsTest, VariableLabelsAndValuesFollowTheDisplayFlags) {
  Put("vCount", test::MakeLongint(42));
  Put("vName", test::MakeText("abc"));
  Put("vList", test::MakeLongintArray({10, 20, 30}));
  // A null `value` means that only the label is compared for that case.
  struct Case {
    const char* text;
    SInt32 flags;
    const char* label;
    const char* value;
  } cases[] = {
      {"vCount", 0, "vCount", "42"},
      {"vCount", kWatchShowTypes, "vCount (Longint)", nullptr},
      {"vName", kWatchQuoteTexts, "vName", "\"abc\""},
      {"vName", 0, "vName", "abc"},
      {"vList{2}", kWatchShowTypes, "vList{2} (Longint)", nullptr},
      {"vList{2}", 0, "vList{2}", "20"},
      {"vNothing", 0, "vNothing", "Undefined"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<AWatch> item = FromText(c.text);
    ASSERT_NE(item, nullptr) << c.text;
    EXPECT_EQ(Label(item.get(), c.flags), c.label) << c.text;
    if (c.value) {
      EXPECT_EQ(Value(item.get(), c.flags), c.value) << c.text;
    }
  }
  std::unique_ptr<AWatch> count = FromText("vCount");
  // Only a change from the decimal form is required here; the exact hexadecimal layout is left
  // open.
  EXPECT_NE(Value(count.get(), kWatchHexadecimal), "42");
  auto* selected = static_cast<AWatchIndexable*>(FromText("vList").release());
  // Index -2 stands for the array's selected-element number. Its label is the bare array name
  // without braces, and its type is Integer although the elements are Longint.
  selected->SetElementIndex(-2);
  EXPECT_EQ(Label(selected, kWatchShowTypes), "vList (Integer)");
  delete selected;
}

TEST_F(WatchItemsTest, AVariableMadeAfterTheItemIsFoundAtItsFirstDisplay) {
  std::unique_ptr<AWatch> item = FromText("vLater");
  auto* variable = static_cast<AWatchVariable*>(item.get());
  EXPECT_EQ(Value(item.get(), 0), "Undefined");
  EXPECT_FALSE(variable->IsResolved());
  // Unresolved, its row holds a copy by object id.
  const UInt32 before = item->MakeItemID();
  EXPECT_EQ(before & kWatchIdFormMask, kWatchIdObject);
  // An object id owns a counted copy, so it has to be released. The variable id taken further down
  // is not released, since it stands for the variable itself.
  ReleaseWatchItemID(before);

  Put("vLater", test::MakeLongint(7));
  // Reading the value is what looks the variable up again, so it has to come before the resolved
  // check and before the new id is made.
  EXPECT_EQ(Value(item.get(), 0), "7");
  EXPECT_TRUE(variable->IsResolved());
  const UInt32 id = item->MakeItemID();
  EXPECT_EQ(id & kWatchIdFormMask, kWatchIdProcessVariable);
  UInt8 scope = 0;
  Str255 name;
  // The id can be turned back into scope and name without the item that made it.
  ASSERT_TRUE(FindWatchVariableId(id, &scope, name));
  EXPECT_EQ(scope, kProcessScope);
  EXPECT_EQ(test::Str(name), "vLater");
  EXPECT_EQ(item->MakeItemID(), id);  // one variable, one id

  // A cleared variable reads as undefined, never as its freed record.
  ProcessVariableTable()->Remove(PStr("vLater"));
  EXPECT_EQ(Value(item.get(), 0), "Undefined");
}

TEST_F(WatchItemsTest, ItemIdsTakeTheirFormAndDeadIdsNameNothing) {
  struct Case {
    const char* what;
    std::function<AWatch*()> make;
    // A parameter's id is its number plus 32, so 0 gives 32 and 223 gives 255. Parameter 224 would
    // need 256, past the last parameter id, and falls back to an object id. Table 5 gives 5 *
    // 262144 + 1 = 1310721. A field has no form of its own and takes an object id too.
    UInt32 id;  // 0: an object id
  } cases[] = {
      {"parameter 0", [] { return new AWatchParameter(0); }, 32},
      {"parameter 223", [] { return new AWatchParameter(223); }, 255},
      {"parameter 224", [] { return new AWatchParameter(224); }, 0},
      {"table 5", [] { return new AWatchFile(5); }, (5u << 18) | 1},
      {"field 7 of table 5", [] { return new AWatchField(5, 7); }, 0},
      {"expression",
       [] {
         LineBuilder l;
         l.Long(1).Op(1).Long(2);
         return NewWatchFromText(nullptr, l.Take());
       },
       0},
  };
  for (const Case& c : cases) {
    std::unique_ptr<AWatch> item(c.make());
    const UInt32 id = item->MakeItemID();
    if (c.id != 0) {
      EXPECT_EQ(id, c.id) << c.what;
      continue;
    }
    // An object id must lie above the parameter range to stay distinct from it. It leads to a
    // separate copy of the same kind with one use, held by the id, so releasing the id once
    // deletes the copy and the id then finds nothing.
    EXPECT_EQ(id & kWatchIdFormMask, kWatchIdObject) << c.what;
    EXPECT_GT(id, kWatchIdLastParameter) << c.what;
    AWatch* copy = FindLiveWatchItem(id);
    ASSERT_NE(copy, nullptr) << c.what;
    EXPECT_NE(copy, item.get()) << c.what;
    EXPECT_TRUE(copy->IsSameKind(item.get())) << c.what;
    EXPECT_EQ(copy->UseCount(), 1) << c.what;
    ReleaseWatchItemID(id);
    EXPECT_EQ(FindLiveWatchItem(id), nullptr) << c.what;
  }
  EXPECT_EQ(LiveWatchItemCount(), 0);
}

TEST_F(WatchItemsTest, HoldersShareAnItemAndTheLastOneDeletesIt) {
  AWatch* item = new AWatchParameter(1);
  // The temporary field is destroyed at the end of this statement, so the id can only lead to the
  // copy made for it. That copy starts with one use, the id's own.
  const UInt32 id = AWatchField(1, 1).MakeItemID();
  AWatch* live = FindLiveWatchItem(id);
  {
    AWatchRef first(item);
    AWatchRef second(first);
    EXPECT_EQ(item->UseCount(), 2);
    // Switching the holder drops one use of the old item and adds one to the new: `item` goes from
    // 2 to 1 and `live` from 1 to 2. No delete is written for `item`, because `first` gives up the
    // last use at the end of the block.
    second.SetWatch(live);
    EXPECT_EQ(item->UseCount(), 1);
    EXPECT_EQ(live->UseCount(), 2);
    second.SetWatch(second.Get());  // setting an item again keeps it
    EXPECT_EQ(live->UseCount(), 2);
  }
  // `item` is gone with its last holder; the row still holds the copy.
  EXPECT_EQ(FindLiveWatchItem(id), live);
  ReleaseWatchItemID(id);
  EXPECT_EQ(LiveWatchItemCount(), 0);
}

TEST_F(WatchItemsTest, ElementRowsOfArraysBlobsAndPointers) {
  std::vector<SInt32> many(500);
  for (size_t i = 0; i < many.size(); ++i) many[i] = SInt32(i);
  LangValue big;
  NewLongintArrayValue(&big);
  for (SInt32 n : many) ASSERT_TRUE(AppendArrayNumber(&big, n));
  Put("vBig", big);
  Put("vBytes", test::MakeData(kBlobType, "xyz"));
  Put("vGrid", test::MakeTwoDimLongintArray({{1, 2}, {3, 4, 5}}));
  Put("vTarget", test::MakeLongint(5));
  LangValue pointer;
  ASSERT_TRUE(SetPointerValueRecord(&pointer, test::MakeVariablePointerRecord("vTarget")));
  Put("vPointer", pointer);
  Put("vCount", test::MakeLongint(1));

  // The array of 500 elements gets just 102 rows, so large arrays are cut off; its first row, with
  // the bare name, is the selected-element number. Blob bytes count from 0, giving 3 rows for 3
  // bytes. Row 2 of the grid holds three numbers and shows 4 rows, as element 0 comes first. A
  // pointer has one row, its target. An item already narrowed to one plain element has none.
  struct Case {
    const char* text;
    SInt32 index1;
    bool hasRows;
    std::vector<std::string> first;  // the first child labels
    size_t rows;
  } cases[] = {
      {"vBig", -1, true, {"vBig", "vBig{0}", "vBig{1}"}, 102},
      {"vBig", 3, false, {}, 0},
      {"vBig", -2, false, {}, 0},
      {"vBytes", -1, true, {"vBytes{0}", "vBytes{1}", "vBytes{2}"}, 3},
      {"vPointer", -1, true, {"vTarget"}, 1},
      {"vGrid", 2, true, {"vGrid{2}{0}", "vGrid{2}{1}"}, 4},
      {"vCount", -1, false, {}, 0},
  };
  for (const Case& c : cases) {
    std::unique_ptr<AWatch> item = FromText(c.text);
    item->SetElementIndex(c.index1);
    EXPECT_EQ(item->HasElementRows(nullptr), c.hasRows) << c.text << c.index1;
    FakeWatchRows rows;
    const SInt32 row = rows.Add(item.get());
    EXPECT_EQ((rows.Record(row).flags & kWatchRowHasChildren) != 0, c.hasRows) << c.text;
    // Expanding is tried on rows without children as well, and must then yield an empty list.
    rows.SetExpanded(row, true);
    std::vector<std::string> labels = rows.ChildLabels(row);
    EXPECT_EQ(labels.size(), c.rows) << c.text << c.index1;
    // Only the leading labels are compared. Taking the smaller size keeps a list that is too short
    // from being padded with empty strings.
    labels.resize(std::min(labels.size(), c.first.size()));
    EXPECT_EQ(labels, c.first) << c.text << c.index1;
  }
  EXPECT_EQ(LiveWatchItemCount(), 0);
}

TEST_F(WatchItemsTest, ARefreshRebuildsElementRowsAndReexpandsTheFirst) {
  LangValue pointers;
  ASSERT_TRUE(PrepareArrayValue(&pointers, kPointerArrayType, 2, true, 0, true));
  Put("vPointers", pointers);
  Put("vList", test::MakeLongintArray({1, 2}));
  std::unique_ptr<AWatch> item = FromText("vList");
  FakeWatchRows rows;
  const SInt32 row = rows.Add(item.get());
  rows.SetExpanded(row, true);
  // The first child (the selected-element number) has no rows; make the
  // list hold a nested array instead through a two-dimensional one.
  Put("vList", test::MakeTwoDimLongintArray({{1, 2}, {3}}));
  rows.Refresh(row);
  std::vector<SInt32> children = rows.ChildRows(row);
  ASSERT_EQ(children.size(), 4u);  // -2, 0, 1, 2
  // Position 2 is element 1, after the selected-element row and element 0. It is the array {1, 2},
  // so expanding it gives three rows: elements 0, 1 and 2.
  const SInt32 rowOne = children[2];
  rows.SetExpanded(rowOne, true);
  EXPECT_EQ(rows.ChildLabels(rowOne).size(), 3u);

  // Rows rebuilt: an expanded first child comes back expanded.
  auto* grid = static_cast<AWatchIndexable*>(FromText("vList").release());
  grid->SetElementIndex(1);
  FakeWatchRows inner;
  const SInt32 top = inner.Add(grid);
  inner.SetExpanded(top, true);
  const SInt32 first = inner.FirstChild(top);
  inner.SetExpanded(first, true);
  inner.Refresh(top);
  const SInt32 renewed = inner.FirstChild(top);
  ASSERT_GE(renewed, 0);
  // The new row number proves that the child was really rebuilt, so its expanded state was carried
  // over and did not merely survive on the old row.
  EXPECT_NE(renewed, first);
  EXPECT_TRUE(inner.IsExpanded(renewed));
  // A value that stops having elements clears the row's mark.
  Put("vList", test::MakeLongint(3));
  inner.Refresh(top);
  EXPECT_EQ(inner.GetRowFlags(top) & kWatchRowHasChildren, 0u);
  delete grid;
}

TEST_F(WatchItemsTest, WhatMayBeEditedGoesByTypeAndIndex) {
  Put("vReal", test::MakeReal(1.5));
  Put("vText", test::MakeText("t"));
  Put("vBytes", test::MakeData(kBlobType, "xyz"));
  Put("vList", test::MakeLongintArray({1, 2}));
  Put("vGrid", test::MakeTwoDimLongintArray({{1, 2}}));
  LangValue pointer;
  ASSERT_TRUE(SetPointerValueRecord(&pointer, test::MakeVariablePointerRecord("vReal")));
  Put("vPointer", pointer);
  // Index -1 is no index and -2 the selected-element number. A whole array, a whole grid row, a
  // whole blob, a pointer and an undefined variable cannot be edited, while single elements,
  // single bytes and selected-element numbers can. The grid has one row, so first index 5 is out
  // of range and refused even with a valid second index.
  struct Case {
    const char* name;
    SInt32 index1;
    SInt32 index2;
    bool editable;
  } cases[] = {
      {"vReal", -1, -1, true}, {"vText", -1, -1, true},     {"vBytes", -1, -1, false},
      {"vBytes", 1, -1, true}, {"vList", -1, -1, false},    {"vList", 1, -1, true},
      {"vList", -2, -1, true}, {"vGrid", -1, -1, false},    {"vGrid", -2, -1, true},
      {"vGrid", 1, 1, true},   {"vGrid", 1, -2, true},      {"vGrid", 1, -1, false},
      {"vGrid", 5, 1, false},  {"vPointer", -1, -1, false}, {"vNothing", -1, -1, false},
  };
  for (const Case& c : cases) {
    AWatchVariable item(kWatchProcessVariable, PStr(c.name));
    item.SetElementIndex(c.index1);
    item.SetElementIndex2(c.index2);
    EXPECT_EQ(item.IsValueEditable(nullptr), c.editable) << c.name << c.index1 << c.index2;
  }
}

TEST_F(WatchItemsTest, TypedTextsGoBackWhereTheValueLives) {
  // A fixed-length string variable keeps its declared length.
  Put("vCode", test::MakeFixed(4, "ab"));
  AWatchVariable code(kWatchProcessVariable, PStr("vCode"));
  // The declared length is 4, so `abcdefg` is cut to `abcd`. The shorter text stored next is not
  // padded and reads back as just `x`.
  ASSERT_TRUE(code.SetValueFromText(PStr("abcdefg"), nullptr));
  LangValue stored = Get("vCode");
  EXPECT_EQ(stored.type, kFixedStringType);
  EXPECT_EQ(test::Str(stored.string), "abcd");
  ASSERT_TRUE(code.SetValueFromText(PStr("x"), nullptr));
  EXPECT_EQ(test::Str(Get("vCode").string), "x");

  // An element of an array, and the selected-element number.
  Put("vList", test::MakeLongintArray({1, 2, 3}));
  AWatchVariable element(kWatchProcessVariable, PStr("vList"));
  element.SetElementIndex(2);
  ASSERT_TRUE(element.SetValueFromText(PStr("99"), nullptr));
  LangValue list = Get("vList");
  LangValue second;
  GetArrayElementValue(&list, 2, -1, true, &second);
  EXPECT_EQ(second.longint, 99);

  // A parameter of the frame, in the frame's own list.
  Handle parameters = NewHandleClear(Size(3 * sizeof(LangValue)));
  // The handle gives raw bytes; placement new turns them into proper LangValue objects before any
  // of them is assigned.
  new (*parameters) LangValue[3]{};
  reinterpret_cast<LangValue*>(*parameters)[2] = test::MakeLongint(4);
  frame_.parameters = parameters;
  frame_.parameterCount = 2;
  AWatchParameter two(2);
  ASSERT_TRUE(two.SetValueFromText(PStr("12"), &frame_));
  EXPECT_EQ(reinterpret_cast<LangValue*>(*parameters)[2].longint, 12);
  AWatchParameter three(3);
  // Parameter 3 lies beyond the count of 2, so the write is refused and nothing past the list is
  // touched.
  EXPECT_FALSE(three.SetValueFromText(PStr("12"), &frame_));
  // The frame belongs to the fixture and outlives this list, so it has to let go of the handle
  // before the handle is disposed of.
  frame_.parameters = nullptr;
  frame_.parameterCount = 0;
  DisposeHandle(parameters);

  // A local of an outer level goes back into that level's own table.
  debugger::PushProcDescByName(PStr("Outer"));
  MethodFrame outer;
  debugger::AttachInterpreterFrame(&outer, 1);
  LangValue value = test::MakeLongint(1);
  ASSERT_TRUE(locals_->SetValue(PStr("n"), &value, nullptr, nullptr));
  VQ7Variables* innerLocals = new VQ7Variables;
  debugger::PushProcDescByName(PStr("Inner"));
  SetLocalVariableTable(innerLocals);
  debugger::AttachInterpreterFrame(&frame_, 2);
  AWatchLocalVariable local(PStr("n"));
  EXPECT_EQ(Value(&local, 0, &outer), "1");
  ASSERT_TRUE(local.SetValueFromText(PStr("5"), &outer));
  LangValue back;
  ASSERT_TRUE(locals_->GetValue(PStr("n"), &back, nullptr, nullptr, nullptr));
  EXPECT_EQ(back.longint, 5);
  // The name must still be absent from the inner table, which shows that the write did not land in
  // whichever table was current.
  EXPECT_FALSE(innerLocals->GetValue(PStr("n"), &back, nullptr, nullptr, nullptr));
  debugger::PopCodeDesc();
  // The outer table becomes current again before the inner one is released, so the current table
  // is not left pointing at a released object.
  SetLocalVariableTable(locals_);
  innerLocals->Release();
  debugger::PopCodeDesc();
}

TEST_F(WatchItemsTest, APointerToALocalOfAnotherLevelNamesThatLevel) {
  debugger::PushProcDescByName(PStr("Outer"));
  MethodFrame outer;
  debugger::AttachInterpreterFrame(&outer, 1);
  // The stamp has to be taken while Outer is on top; after the next push the top level would be
  // Inner.
  const UInt32 outerStamp = debugger::GetTopStamp();
  debugger::PushProcDescByName(PStr("Inner"));
  debugger::AttachInterpreterFrame(&frame_, 2);

  PointerTarget target;
  target.scope = kLocalScope;
  // A Pascal string: the length byte 1, then the letter n. The escape ends before the n because n
  // is not a hexadecimal digit.
  std::memcpy(target.name, "\x01n", 2);
  target.localTableKey = SInt32(outerStamp);
  LangValue pointer;
  ASSERT_TRUE(SetPointerValueRecord(&pointer, MakePointerRecord(target)));
  Put("vPointer", pointer);
  std::unique_ptr<AWatch> item = FromText("vPointer");
  // Seen from Inner, the target belongs to another level and its name is added. Seen from Outer
  // itself, the same pointer shows no level name.
  EXPECT_NE(Value(item.get(), 0, &frame_).find(" (Outer)"), std::string::npos)
      << Value(item.get(), 0, &frame_);
  EXPECT_EQ(Value(item.get(), 0, &outer).find(" (Outer)"), std::string::npos);

  // Its row leads to the local bound to that level, named after it.
  FakeWatchRows rows(&frame_);
  const SInt32 row = rows.Add(item.get());
  rows.SetExpanded(row, true);
  EXPECT_EQ(rows.ChildLabels(row), std::vector<std::string>{"$n (Outer)"});
  // The rows are emptied while both levels still exist, since the child row is bound to a local of
  // the outer one.
  rows.Clear();
  debugger::PopCodeDesc();
  debugger::PopCodeDesc();
}

TEST_F(WatchItemsTest, AnExpressionShowsItsErrorAndKeepsItsText) {
  std::unique_ptr<AWatch> sum = FromText("2*21");
  EXPECT_EQ(Value(sum.get(), 0), "42");
  // The label is compared with the item's own text, not with a literal, so the test does not
  // depend on how the tokens are spaced when written out.
  EXPECT_EQ(Label(sum.get(), 0), Text(static_cast<AWatchExpression*>(sum.get())->Text()));
  std::unique_ptr<AWatch> copy(sum->NewInstance());
  EXPECT_TRUE(copy->IsSameKind(sum.get()));
  EXPECT_EQ(Value(copy.get(), 0), "42");

  LineBuilder bad;
  bad.Unresolved("no such thing");
  AWatchExpression failing(nullptr, bad.Take());
  // The value has to be read first: evaluating the expression is what sets the error that
  // LastError returns.
  const std::string shown = Value(&failing, 0);
  ASSERT_NE(failing.LastError(), 0);
  // The word comes from item 2 of the fixture's list 852 and is followed by the error number.
  EXPECT_EQ(shown, "Error " + std::to_string(failing.LastError()));
  Str255 text;
  WatchErrorText(&failing, text);
  EXPECT_EQ(test::Str(text), shown);
}

TEST_F(WatchItemsTest, TablesAndFieldsLabelThemselvesWithNumbersAndTypes) {
  struct Case {
    std::function<AWatch*()> make;
    SInt32 flags;
    const char* label;
  } cases[] = {
      {[] { return new AWatchFile(1); }, 0, "[People]"},
      {[] { return new AWatchFile(1); }, kWatchShowNumbers, "[People] ([1])"},
      {[] { return new AWatchField(1, 1); }, 0, "[People]Name"},
      {[] { return new AWatchField(1, 2); }, kWatchShowNumbers, "[People]Age ([1]2)"},
      {[] { return new AWatchField(1, 1); }, kWatchShowTypes, "[People]Name (Alpha(20))"},
      {[] { return new AWatchLockedRecords(2); }, 0, "Locked in [Items]"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<AWatch> item(c.make());
    EXPECT_EQ(Label(item.get(), c.flags), c.label);
  }
  // A table's rows: its locked records, then its fields by number or name.
  AWatchFile people(1);
  FakeWatchRows rows;
  SInt32 row = rows.Add(&people);
  rows.SetExpanded(row, true);
  EXPECT_EQ(rows.ChildLabels(row),
            (std::vector<std::string>{"Locked in [People]", "[People]Name", "[People]Age"}));
  rows.sortByName = true;
  // The rows are closed and opened again so that they are built anew in the changed order. By
  // number Name is field 1 and Age field 2; by name Age comes first. The locked records row stays
  // on top in both orders.
  rows.SetExpanded(row, false);
  rows.SetExpanded(row, true);
  EXPECT_EQ(rows.ChildLabels(row),
            (std::vector<std::string>{"Locked in [People]", "[People]Age", "[People]Name"}));
}

}  // namespace
}  // namespace language
