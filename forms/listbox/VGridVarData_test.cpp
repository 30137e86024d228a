// Columns bound to language arrays: arrays made and changed by method lines
// of the running process, read and written through the binding by name.
#include "forms/listbox/VGridVarData.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "forms/listbox/GridTestSupport.h"
#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VBoolean.h"
#include "framework/core/VDate.h"
#include "framework/core/VHour.h"
#include "framework/core/VReal.h"
#include "framework/core/VUniString.h"
#include "framework/system/PictBytesForTests.h"
#include "framework/system/VImageData.h"
#include "framework/system/VPointer.h"
#include "language/commands/CommandTestSupport.h"
#include "language/core/ArrayStorage.h"
#include "language/core/ArrayVariables.h"
#include "language/core/Expressions.h"
#include "language/core/LangArrays.h"
#include "platform/Memory.h"
#include "shell/LanguageSymbols.h"

namespace {

using forms::test::TakeValueText;
using language::test::PStr;

class GridVarDataTest : public language::commands::test::PackCommandFixture {
 protected:
  // The framework runs as in the server: strings convert through its
  // international managers, streams take their blocks from it.
  void SetUp() override {
    PackCommandFixture::SetUp();
    FakeHost::Instance().Reset();
    ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
  }
  void TearDown() override {
    platform::sim::ResetMemoryHooks();
    framework::ResetForTests();
    PackCommandFixture::TearDown();
  }
  // A number variable (reals and longints alike).
  double Number(const std::string& name) {
    const LangValue v = Get(name);
    return v.type == kRealType ? v.real : double(v.longint);
  }
  // Runs the lines, each of which must succeed.
  void Lines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) ASSERT_EQ(Run(line), 0) << line;
  }
  // Data bound to the array of that name.
  static std::unique_ptr<VGridVarData> Bound(const std::string& name, SInt32 scope = kProcessScope,
                                             UInt8 columnType = kGridTextColumn) {
    auto data = std::make_unique<VGridVarData>();
    data->SetArrayType(columnType);
    data->SetVariableRef(PStr(name), scope);
    return data;
  }
  // Every row's text, 1 to the array's count as the binding sees it now.
  static std::vector<std::string> Rows(VGridVarData& data) {
    data.Refresh();
    std::vector<std::string> out;
    for (SInt32 row = 1; row <= data.GetRowCount(); ++row)
      out.push_back(TakeValueText(data.GetValue(row)));
    return out;
  }
  LangValue Variable(const std::string& name, UInt8 scope = kProcessScope) {
    return Get(name, scope);
  }
};

// Each array kind delivers the value kind the cells draw, and reports the
// kinds the editors and the language interface ask for.
TEST_F(GridVarDataTest, EachArrayKindDeliversItsValueKind) {
  struct Case {
    std::vector<std::string> lines;
    UInt8 columnType;
    SInt16 valueKind;
    UInt8 languageType;
    std::string row1;
  };
  const Case cases[] = {
      {{"TEXT ARRAY(a;2)", "a{1}:=\"one\""}, kGridTextColumn, kValueKindString, kTextType, "one"},
      {{"STRING ARRAY(10;a;2)", "a{1}:=\"abc\""},
       kGridStringColumn,
       kValueKindString,
       kFixedStringType,
       "abc"},
      {{"REAL ARRAY(a;2)", "a{1}:=2.5"}, kGridNumberColumn, kValueKindReal, kRealType, "2.5"},
      {{"INTEGER ARRAY(a;2)", "a{1}:=-7"}, kGridNumberColumn, kValueKindWord, kIntegerType, "-7"},
      // A longint array is a time column's seconds, a number column's reals.
      {{"LONGINT ARRAY(a;2)", "a{1}:=3600"},
       kGridTimeColumn,
       kValueKindHour,
       kTimeType,
       "01:00:00"},
      {{"LONGINT ARRAY(a;2)", "a{1}:=3600"},
       kGridNumberColumn,
       kValueKindLong,
       kLongintType,
       "3600"},
      {{"BOOLEAN ARRAY(a;2)", "a{1}:=True"},
       kGridBooleanColumn,
       kValueKindBoolean,
       kBooleanType,
       "True"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[0] + " in a column of type " + std::to_string(c.columnType));
    Lines(c.lines);
    auto data = Bound("a", kProcessScope, c.columnType);
    EXPECT_EQ(data->GetValueKind(), c.valueKind);
    EXPECT_EQ(data->GetLanguageType(), c.languageType);
    std::unique_ptr<VValue> value(data->GetValue(1));
    ASSERT_NE(value, nullptr);
    EXPECT_FALSE(value->IsNull());
    if (c.columnType == kGridTimeColumn) {
      EXPECT_EQ(value->GetValueKind(), kValueKindHour);
      EXPECT_EQ(value->GetHour(), 3600);
    } else if (c.columnType == kGridNumberColumn) {
      // Numbers always come as reals.
      EXPECT_EQ(value->GetValueKind(), kValueKindReal);
      EXPECT_EQ(forms::test::ValueText(value.get()), c.row1);
    } else if (c.columnType == kGridBooleanColumn) {
      EXPECT_TRUE(value->GetBoolean());
      EXPECT_FALSE(std::unique_ptr<VValue>(data->GetValue(2))->GetBoolean());
    } else {
      EXPECT_EQ(forms::test::ValueText(value.get()), c.row1);
    }
  }
}

// Row 0 is element 0, readable and writable; rows outside 0..count read
// empty and writing them changes nothing.
TEST_F(GridVarDataTest, RowZeroIsAnElementAndRowsBeyondTheCountAreNot) {
  Lines({"TEXT ARRAY(a;2)", "a{0}:=\"zero\"", "a{2}:=\"two\""});
  auto data = Bound("a");
  EXPECT_EQ(TakeValueText(data->GetValue(0)), "zero");
  VStr<31> text;
  text.FromCString("new zero", kCharSetMacRoman);
  EXPECT_TRUE(data->SetValue(0, &text));
  EXPECT_EQ(language::test::ElementText(Variable("a"), 0), "new zero");
  for (SInt32 row : {3, -1}) {
    SCOPED_TRACE(row);
    EXPECT_EQ(TakeValueText(data->GetValue(row)), "(null)");
    EXPECT_FALSE(data->SetValue(row, &text));
  }
  EXPECT_EQ(Variable("a").array.count, 2);
  EXPECT_EQ(language::test::ElementText(Variable("a"), 2), "two");
}

// What reaches no array reads as an empty one and takes no write.
TEST_F(GridVarDataTest, UnreachableArraysReadAsEmpty) {
  Lines({"TEXT ARRAY(a;2)", "a{1}:=\"one\"", "n:=5"});
  struct Case {
    const char* what;
    std::string name;
    SInt32 scope;
  };
  const Case cases[] = {
      {"scope 10", "a", kGridNoScope},
      {"a name no table holds", "missing", kInterprocessScope},
      {"a variable that is no array", "n", kProcessScope},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VGridVarData data;
    // No EnsureVariable: the name is bound as it is.
    data.SetArrayType(kGridNoColumnType);
    data.SetVariableRef(PStr(c.name), c.scope);
    data.Refresh();
    EXPECT_EQ(data.GetRowCount(), 0);
    EXPECT_EQ(TakeValueText(data.GetValue(1)), "(null)");
    VBoolean on(true);
    EXPECT_FALSE(data.SetValue(1, &on));
    EXPECT_FALSE(data.InsertRows(1, 1));
    EXPECT_FALSE(data.DeleteRows(1, 1));
    EXPECT_EQ(data.GetCurrentRow(), -1);
    EXPECT_EQ(data.GetValueKind(), kValueKindEmpty);
    EXPECT_EQ(data.GetLanguageType(), kUndefinedType);
  }
  EXPECT_EQ(Number("n"), 5);
  // Before its name is resolved a binding reaches nothing either.
  VGridVarData unresolved;
  EXPECT_EQ(TakeValueText(unresolved.GetValue(1)), "(null)");
}

// One name in the three scopes is three arrays.
TEST_F(GridVarDataTest, ProcessInterprocessAndLocalArraysAreEachTheirOwn) {
  Lines({"TEXT ARRAY(a;1)", "a{1}:=\"process\"", "TEXT ARRAY(<>a;1)", "<>a{1}:=\"inter\"",
         "TEXT ARRAY($a;1)", "$a{1}:=\"local\""});
  // The tables keep the names without the scope marks.
  const struct {
    SInt32 scope;
    const char* text;
  } cases[] = {{kProcessScope, "process"}, {kInterprocessScope, "inter"}, {kLocalScope, "local"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scope);
    auto data = Bound("a", c.scope);
    EXPECT_EQ(Rows(*data), std::vector<std::string>{c.text});
    VStr<31> text;
    text.FromCString("written", kCharSetMacRoman);
    EXPECT_TRUE(data->SetValue(1, &text));
  }
  EXPECT_EQ(Run("t:=a{1}+<>a{1}+$a{1}"), 0);
  EXPECT_EQ(language::test::TextOf(Variable("t")), "writtenwrittenwritten");
}

// The binding keeps no values: what a method does to the array between two
// reads is what the second read sees, and Refresh tells that it changed.
TEST_F(GridVarDataTest, MethodChangesAreSeenAtTheNextRead) {
  Lines({"TEXT ARRAY(a;2)", "a{1}:=\"one\"", "a{2}:=\"two\""});
  auto data = Bound("a");
  EXPECT_TRUE(data->Refresh());
  EXPECT_FALSE(data->Refresh());
  EXPECT_EQ(data->GetRowCount(), 2);
  Lines({"APPEND TO ARRAY(a;\"three\")"});
  EXPECT_TRUE(data->Refresh());
  EXPECT_EQ(Rows(*data), (std::vector<std::string>{"one", "two", "three"}));
  Lines({"a{1}:=\"changed\""});
  EXPECT_EQ(TakeValueText(data->GetValue(1)), "changed");
  Lines({"TEXT ARRAY(a;0)"});
  EXPECT_TRUE(data->Refresh());
  EXPECT_EQ(data->GetRowCount(), 0);
  EXPECT_EQ(TakeValueText(data->GetValue(1)), "(null)");
  // Reassigned as another kind of array: read as that kind.
  Lines({"LONGINT ARRAY(a;1)", "a{1}:=42"});
  EXPECT_EQ(data->GetValueKind(), kValueKindLong);
  EXPECT_EQ(Rows(*data), std::vector<std::string>{"42"});
}

// Values written into cells land in the array, each kind from the value.
TEST_F(GridVarDataTest, WrittenCellsLandInTheArray) {
  Lines({"TEXT ARRAY(t;2)", "LONGINT ARRAY(l;2)", "REAL ARRAY(r;2)", "BOOLEAN ARRAY(b;10)",
         "t{2}:=\"old\""});
  VStr<31> text;
  text.FromCString("cell", kCharSetMacRoman);
  EXPECT_TRUE(Bound("t")->SetValue(2, &text));
  // A value that is no text is written as its text.
  VReal number(12.5);
  EXPECT_TRUE(Bound("t")->SetValue(1, &number));
  EXPECT_TRUE(Bound("r")->SetValue(1, &number));
  VHour time(90);
  EXPECT_TRUE(Bound("l", kProcessScope, kGridTimeColumn)->SetValue(1, &time));
  VBoolean on(true);
  EXPECT_TRUE(Bound("b")->SetValue(9, &on));
  // A missing value is the empty one.
  EXPECT_TRUE(Bound("l")->SetValue(2, nullptr));
  Lines({"s:=t{1}+\"/\"+t{2}", "n:=l{1}", "m:=r{1}", "k:=l{2}"});
  EXPECT_EQ(language::test::TextOf(Variable("s")), "12.5/cell");
  EXPECT_EQ(Number("n"), 90);
  EXPECT_EQ(Number("m"), 12.5);
  EXPECT_EQ(Number("k"), 0);
  LangValue b = Variable("b");
  EXPECT_EQ(GetBooleanArrayElement(&b, 9), 1);
  EXPECT_EQ(GetBooleanArrayElement(&b, 8), 0);
  EXPECT_EQ(GetBooleanArrayElement(&b, 10), 0);
}

// Pictures and dates: a picture cell holds a copy of the value's picture
// (the old one freed), a value that is no picture empties it; dates go field
// by field.
TEST_F(GridVarDataTest, PictureAndDateCells) {
  Lines({"PICTURE ARRAY(p;2)", "DATE ARRAY(d;1)"});
  const std::vector<UInt8> bytes = framework::test::PictBytes::Version2(0, 0, 8, 12).End().bytes;
  VPictData picture(bytes.data(), SInt32(bytes.size()));
  auto pictures = Bound("p", kProcessScope, kGridPictureColumn);
  EXPECT_EQ(pictures->GetValueKind(), kValueKindPicture);
  EXPECT_TRUE(pictures->SetValue(1, &picture));
  EXPECT_TRUE(picture.HasData());
  EXPECT_TRUE(pictures->SetValue(1, &picture));
  std::unique_ptr<VValue> read(pictures->GetValue(1));
  ASSERT_EQ(read->GetValueKind(), kValueKindPicture);
  auto& readPicture = static_cast<VPictData&>(*read);
  ASSERT_TRUE(readPicture.HasData());
  EXPECT_EQ(std::vector<UInt8>(*readPicture.GetHandle(),
                               *readPicture.GetHandle() + GetHandleSize(readPicture.GetHandle())),
            bytes);
  // An element without a picture reads as an empty picture.
  std::unique_ptr<VValue> none(pictures->GetValue(2));
  ASSERT_EQ(none->GetValueKind(), kValueKindPicture);
  EXPECT_FALSE(static_cast<VPictData&>(*none).HasData());
  const SInt32 handles = platform::sim::LiveHandleCount();
  VReal number(1);
  EXPECT_TRUE(pictures->SetValue(1, &number));
  EXPECT_EQ(platform::sim::LiveHandleCount(), handles - 1);
  EXPECT_EQ(LoadArrayElement<Handle>(Variable("p").array.storage, SInt32(sizeof(Handle))), nullptr);

  auto dates = Bound("d", kProcessScope, kGridDateColumn);
  VDate date(DateRecord{21, 12, 2026});
  EXPECT_TRUE(dates->SetValue(1, &date));
  std::unique_ptr<VValue> readDate(dates->GetValue(1));
  ASSERT_EQ(readDate->GetValueKind(), kValueKindDate);
  DateRecord got;
  readDate->GetDate(got);
  EXPECT_EQ(got, (DateRecord{21, 12, 2026}));
  EXPECT_EQ(dates->GetLanguageType(), kDateType);
}

// A string longer than the array's elements keeps element size - 1
// characters and leaves the next element as it was.
TEST_F(GridVarDataTest, StringsAreCutToTheirElements) {
  Lines({"STRING ARRAY(4;s;2)", "s{2}:=\"next\""});
  const SInt32 size = StringElementSize(Variable("s").array.storage);
  ASSERT_GT(size, 1);
  VStr<31> text;
  text.FromCString("abcdefghijklmnop", kCharSetMacRoman);
  auto data = Bound("s", kProcessScope, kGridStringColumn);
  EXPECT_TRUE(data->SetValue(1, &text));
  EXPECT_EQ(Rows(*data), (std::vector<std::string>{
                             std::string("abcdefghijklmnop").substr(0, size - 1), "next"}));
}

// Inserting rows moves the elements up and clears the new ones; a position
// past the end appends.
TEST_F(GridVarDataTest, InsertedRowsMoveTheElementsUp) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    SInt32 position;
    SInt32 count;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"3 at 2 of 5 booleans",
       {"BOOLEAN ARRAY(a;5)", "a{1}:=True", "a{2}:=True", "a{4}:=True"},
       2,
       3,
       {"1", "0", "0", "0", "1", "0", "1", "0"}},
      {"at 10 of 5 longints",
       {"LONGINT ARRAY(a;5)", "a{1}:=1", "a{5}:=5"},
       10,
       1,
       {"1", "0", "0", "0", "5", "0"}},
      {"2 at 1 of 2 texts",
       {"TEXT ARRAY(a;2)", "a{1}:=\"x\"", "a{2}:=\"y\""},
       1,
       2,
       {"", "", "x", "y"}},
      {"1 at 2 of 3 strings",
       {"STRING ARRAY(4;a;3)", "a{1}:=\"p\"", "a{2}:=\"q\"", "a{3}:=\"r\""},
       2,
       1,
       {"p", "", "q", "r"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Lines(c.lines);
    auto data = Bound("a", kProcessScope, kGridNumberColumn);
    EXPECT_TRUE(data->InsertRows(c.position, c.count));
    EXPECT_EQ(Rows(*data), c.rows);
    // The language sees the same array.
    Lines({"n:=ARRAY SIZE(a)"});
    EXPECT_EQ(Number("n"), SInt32(c.rows.size()));
  }
}

// Rows of a two-dimensional array inserted are fresh arrays like row 0.
TEST_F(GridVarDataTest, InsertedRowsOfATwoDimensionalArrayAreFreshArrays) {
  Lines({"LONGINT ARRAY(a;2;3)", "a{2}{3}:=7"});
  EXPECT_TRUE(InsertArrayVariableElements(kProcessScope, PStr("a"), 2, 1));
  Lines({"n:=ARRAY SIZE(a)", "m:=ARRAY SIZE(a{2})", "k:=a{3}{3}", "a{2}{1}:=9"});
  EXPECT_EQ(Number("n"), 3);
  EXPECT_EQ(Number("m"), 3);
  EXPECT_EQ(Number("k"), 7);
  // The new row is an array of its own, not row 0's storage shared.
  const LangValue a = Variable("a");
  const ArrayRow row0 = LoadArrayElement<ArrayRow>(a.array.storage, 0);
  const ArrayRow row2 = LoadArrayElement<ArrayRow>(a.array.storage, 2 * SInt32(sizeof(ArrayRow)));
  EXPECT_EQ(row2.type, row0.type);
  EXPECT_NE(row2.head.storage, row0.head.storage);
}

// Deleting never goes past the last element, and frees what the removed
// elements own (the sanitizer run shows no leak and no double free).
TEST_F(GridVarDataTest, DeletedRowsStopAtTheLastAndFreeTheirTexts) {
  Lines({"LONGINT ARRAY(a;5)", "a{1}:=1", "a{2}:=2", "a{3}:=3", "a{4}:=4", "a{5}:=5"});
  auto numbers = Bound("a", kProcessScope, kGridNumberColumn);
  EXPECT_TRUE(numbers->DeleteRows(4, 10));
  EXPECT_EQ(Rows(*numbers), (std::vector<std::string>{"1", "2", "3"}));
  for (SInt32 position : {0, 4}) EXPECT_FALSE(numbers->DeleteRows(position, 1)) << position;
  EXPECT_FALSE(numbers->DeleteRows(1, 0));
  EXPECT_EQ(Rows(*numbers).size(), 3u);

  Lines({"TEXT ARRAY(t;4)", "t{1}:=\"a\"", "t{2}:=\"b\"", "t{3}:=\"c\"", "t{4}:=\"d\""});
  const SInt32 handles = platform::sim::LiveHandleCount();
  auto texts = Bound("t");
  EXPECT_TRUE(texts->DeleteRows(2, 2));
  EXPECT_EQ(platform::sim::LiveHandleCount(), handles - 2);
  EXPECT_EQ(Rows(*texts), (std::vector<std::string>{"a", "d"}));
}

// A resize that fails leaves the count and the elements as they were.
TEST_F(GridVarDataTest, AFailedResizeLeavesTheArrayWhole) {
  Lines({"LONGINT ARRAY(a;5)", "a{5}:=5", "LONGINT ARRAY(d;1;2)"});
  auto data = Bound("a", kProcessScope, kGridNumberColumn);
  platform::sim::FailAllocationAfter(1);
  EXPECT_FALSE(data->InsertRows(2, 3));
  platform::sim::FailAllocationAfter(0);
  EXPECT_EQ(Rows(*data), (std::vector<std::string>{"0", "0", "0", "0", "5"}));
  // The second new row of a two-dimensional array fails: the first is freed
  // again and nothing is inserted.
  const SInt32 handles = platform::sim::LiveHandleCount();
  platform::sim::FailAllocationAfter(2);
  EXPECT_FALSE(InsertArrayVariableElements(kProcessScope, PStr("d"), 1, 2));
  platform::sim::FailAllocationAfter(0);
  EXPECT_EQ(platform::sim::LiveHandleCount(), handles);
  EXPECT_EQ(Variable("d").array.count, 1);
  // A count the storage cannot hold is refused without an allocation.
  EXPECT_FALSE(data->InsertRows(1, 0x7FFFFFFF));
  EXPECT_EQ(Variable("a").array.count, 5);
}

// A column makes its array when the variable does not exist yet, by its
// declared type; it never touches a defined one.
TEST_F(GridVarDataTest, EnsureVariableMakesOnlyMissingArrays) {
  struct Case {
    UInt8 columnType;
    UInt8 arrayType;
  };
  const Case cases[] = {
      {kGridTextColumn, kTextArrayType},      {kGridStringColumn, kStringArrayType},
      {kGridNumberColumn, kRealArrayType},    {kGridDateColumn, kDateArrayType},
      {kGridTimeColumn, kLongintArrayType},   {kGridPictureColumn, kPictureArrayType},
      {kGridBooleanColumn, kBooleanArrayType}};
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.columnType));
    const std::string name = "made" + std::to_string(i++);
    Bound(name, kProcessScope, c.columnType);
    LangValue made = Variable(name);
    EXPECT_EQ(made.type, c.arrayType);
    EXPECT_EQ(made.array.count, 0);
    if (c.arrayType == kStringArrayType) {
      EXPECT_EQ(StringElementSize(made.array.storage), 80);
    }
  }
  // A type no array has leaves the variable undefined.
  Bound("none", kProcessScope, 9);
  EXPECT_EQ(Variable("none").type, kUndefinedType);
  Lines({"n:=5", "TEXT ARRAY(t;1)", "t{1}:=\"kept\""});
  Bound("n", kProcessScope, kGridBooleanColumn);
  Bound("t", kProcessScope, kGridBooleanColumn);
  EXPECT_EQ(Number("n"), 5);
  EXPECT_EQ(language::test::ElementText(Variable("t"), 1), "kept");
}

// The run-time view forces its selection array to booleans: another kind
// of array is replaced by an empty boolean array, its texts freed.
TEST_F(GridVarDataTest, ConvertArrayTypeReplacesOtherKinds) {
  Lines({"TEXT ARRAY(t;3)", "t{1}:=\"a\"", "t{2}:=\"b\"", "BOOLEAN ARRAY(b;2)", "b{2}:=True"});
  const SInt32 handles = platform::sim::LiveHandleCount();
  auto texts = Bound("t");
  texts->ConvertArrayType(kBooleanArrayType);
  LangValue t = Variable("t");
  EXPECT_EQ(t.type, kBooleanArrayType);
  EXPECT_EQ(t.array.count, 0);
  // Two texts and the old storage went; the new storage came.
  EXPECT_EQ(platform::sim::LiveHandleCount(), handles - 2);
  auto booleans = Bound("b", kProcessScope, kGridBooleanColumn);
  booleans->ConvertArrayType(kBooleanArrayType);
  EXPECT_EQ(Rows(*booleans), (std::vector<std::string>{"0", "1"}));
  // An undefined variable becomes the array.
  VGridVarData fresh;
  fresh.SetArrayType(kGridNoColumnType);
  fresh.SetVariableRef(PStr("rows"), kProcessScope);
  fresh.ConvertArrayType(kLongintArrayType);
  EXPECT_EQ(Variable("rows").type, kLongintArrayType);
}

// The current row is the array's selected element, in step both ways.
TEST_F(GridVarDataTest, CurrentRowIsTheSelectedElement) {
  Lines({"TEXT ARRAY(a;3)", "a:=2"});
  auto data = Bound("a");
  EXPECT_EQ(data->GetCurrentRow(), 2);
  data->SetCurrentRow(3, true);
  Lines({"n:=a"});
  EXPECT_EQ(Number("n"), 3);
  // A row outside 0..count is not taken.
  data->SetCurrentRow(4, false);
  data->SetCurrentRow(-1, false);
  EXPECT_EQ(data->GetCurrentRow(), 3);
}

// Names as the form shows them, pointers as the language takes them, and
// copies of the binding.
TEST_F(GridVarDataTest, NamesPointersAndCopies) {
  VGridVarData data;
  VStr<31> name;
  name.FromCString("cities", kCharSetMacRoman);
  data.SetArrayName(name);
  data.SetArrayScope(kInterprocessScope);
  VStr<31> shown;
  data.GetDisplayName(shown);
  EXPECT_EQ(shown.GetLength(), 7);
  EXPECT_EQ(shown.GetUniChar(1), 0x25CA);
  data.SetArrayScope(kProcessScope);
  data.GetDisplayName(shown);
  EXPECT_EQ(shown.GetUniChar(1), UniChar('c'));
  // The mark is the language pack's symbol 39.
  auto& mark = shell::LanguageSymbols().texts[shell::kSymbolInterprocessMark];
  const auto saved = mark;
  mark = {2, '<', '>'};
  data.SetArrayScope(kInterprocessScope);
  data.GetDisplayName(shown);
  mark = saved;
  EXPECT_EQ(forms::test::ValueText(&shown), "<>cities");

  Lines({"TEXT ARRAY(<>list;1)"});
  data.SetVariableRef(PStr("list"), kInterprocessScope);
  PointerRecord pointer;
  EXPECT_TRUE(data.GetVariablePointer(&pointer));
  const language::PointerTarget target = language::ReadPointerRecord(pointer);
  EXPECT_EQ(target.kind, language::kVariablePointerKind);
  EXPECT_EQ(target.scope, kInterprocessScope);
  EXPECT_EQ(language::test::Str(target.name), "list");
  EXPECT_EQ(target.elementIndex, -1);

  data.SetArrayType(kGridDateColumn);
  data.Refresh();
  VGridVarData copy(data);
  EXPECT_TRUE(copy.IsVariableData());
  EXPECT_EQ(copy.GetArrayScope(), kInterprocessScope);
  EXPECT_EQ(copy.GetArrayType(), kGridDateColumn);
  EXPECT_EQ(language::test::Str(copy.GetArrayRef()), "list");
  EXPECT_EQ(copy.GetRowCount(), 1);
  // From data that is no array binding: nothing is bound.
  struct OtherData : VGridVarData {
    bool IsVariableData() const override { return false; }
  } other;
  copy.CopyFrom(other);
  EXPECT_EQ(copy.GetArrayScope(), kGridNoScope);
  EXPECT_EQ(copy.GetArrayType(), kGridNoColumnType);
  EXPECT_EQ(copy.GetArrayRef()[0], 0);
  EXPECT_EQ(copy.GetArrayName().GetLength(), 0);
}

// The stream form: the tag, the name, the scope and type bytes; read back
// without the tag, as the column reads it.
TEST_F(GridVarDataTest, StreamFormRoundTrips) {
  VGridVarData data;
  VStr<31> name;
  name.FromCString("cities", kCharSetMacRoman);
  data.SetArrayName(name);
  data.SetArrayScope(kInterprocessScope);
  data.SetArrayType(kGridTimeColumn);
  std::vector<UInt8> bytes = forms::test::StreamBytes(data);
  ASSERT_GE(bytes.size(), 6u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "GVDT");
  EXPECT_EQ(bytes[bytes.size() - 2], kInterprocessScope);
  EXPECT_EQ(bytes.back(), kGridTimeColumn);
  bytes.erase(bytes.begin(), bytes.begin() + 4);
  VGridVarData read;
  EXPECT_EQ(forms::test::ReadStreamBytes(read, bytes, bytes.size()), 0);
  VStr<31> shown;
  read.GetDisplayName(shown);
  EXPECT_EQ(shown.GetLength(), 7);
  EXPECT_EQ(read.GetArrayType(), kGridTimeColumn);
}

// Damaged streams: every early end reports the stream's error and leaves
// the binding usable; seeded mutations of the bytes never read outside them
// nor allocate what the stream cannot hold.
TEST_F(GridVarDataTest, DamagedStreamsLeaveTheBindingUsable) {
  VGridVarData data;
  VStr<31> name;
  name.FromCString("a", kCharSetMacRoman);
  data.SetArrayName(name);
  data.SetArrayScope(kProcessScope);
  std::vector<UInt8> bytes = forms::test::StreamBytes(data);
  bytes.erase(bytes.begin(), bytes.begin() + 4);
  for (size_t n = 0; n < bytes.size(); ++n) {
    SCOPED_TRACE(n);
    VGridVarData read;
    EXPECT_NE(forms::test::ReadStreamBytes(read, bytes, n), 0);
    EXPECT_EQ(TakeValueText(read.GetValue(1)), "(null)");
  }
  std::mt19937 random(140);
  for (int round = 0; round < 200; ++round) {
    std::vector<UInt8> mutated = bytes;
    const int flips = 1 + int(random() % 3);
    for (int f = 0; f < flips; ++f) mutated[random() % mutated.size()] = UInt8(random());
    VGridVarData read;
    forms::test::ReadStreamBytes(read, mutated, mutated.size());
    VStr<31> shown;
    read.GetDisplayName(shown);
    EXPECT_LE(shown.GetLength(), 32);
  }
}

// The 'GVDT' chunk: the name, the scope (process unless interprocess), the
// optional column type (above 7 read as 0).
TEST_F(GridVarDataTest, ChunkRoundTripsAndReadsOlderAndOddChunks) {
  VGridVarData data;
  VStr<31> name;
  name.FromCString("names", kCharSetMacRoman);
  data.SetArrayName(name);
  data.SetArrayScope(kInterprocessScope);
  data.SetArrayType(kGridBooleanColumn);
  const std::vector<UInt8> bytes =
      forms::test::ChunkFileBytes([&](forms::IFFGroupContext* c) { return data.WriteChunk(c); });
  VGridVarData read;
  const forms::test::ChunkRead r = forms::test::ReadFirstChunk(
      bytes, [&](forms::IFFGroupContext* c) { return read.ReadChunk(c); });
  EXPECT_EQ(r.id, SInt32(kGridVarDataTag));
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(read.GetArrayScope(), kInterprocessScope);
  EXPECT_EQ(read.GetArrayType(), kGridBooleanColumn);
  VStr<31> shown;
  read.GetDisplayName(shown);
  EXPECT_EQ(shown.GetLength(), 6);

  struct Case {
    const char* what;
    std::vector<UInt8> tail;  // after the name
    SInt32 scope;
    UInt8 type;
  };
  const Case cases[] = {
      {"no column type", {2}, kInterprocessScope, kGridStringColumn},
      {"local scope and type 9", {0, 9}, kProcessScope, kGridTextColumn},
      {"scope 10 and type 6", {10, 6}, kProcessScope, kGridPictureColumn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<UInt8> file = forms::test::ChunkFileBytes([&](forms::IFFGroupContext* g) {
      SInt32 result = forms::IFFPushChunk(g, SInt32(kGridVarDataTag), forms::kIFFPendingSize);
      if (result == 0) result = forms::IFFWriteString(g, name);
      if (result == 0) result = forms::IFFWriteChunkBytes(g, c.tail.data(), SInt32(c.tail.size()));
      if (result == 0) result = forms::IFFPopChunk(g);
      return result;
    });
    VGridVarData chunk;
    EXPECT_EQ(forms::test::ReadFirstChunk(
                  file, [&](forms::IFFGroupContext* g) { return chunk.ReadChunk(g); })
                  .result,
              0);
    EXPECT_EQ(chunk.GetArrayScope(), c.scope);
    EXPECT_EQ(chunk.GetArrayType(), c.type);
  }
}

}  // namespace
