// The list box commands and the object commands' list box cases, run as
// method lines over a form of three list boxes that record what the
// commands ask of them: two named "lb" and one "other". What each list box
// does with a request is the forms run time's (its own tests); here the
// arguments must arrive as the method wrote them, the setters must reach
// every matching list box and the getters the first, and a row no list box
// can hold must reach none.
#include "language/commands/ListBoxCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/commands/CommandTestSupport.h"
#include "language/commands/FormObjectRefs.h"
#include "language/core/Expressions.h"
#include "language/core/LangArrays.h"
#include "language/core/MethodCalls.h"
#include "language/core/Statements.h"

namespace language::commands {
namespace {

using language::test::MakeLongint;

struct RecordingListBox {
  std::string name;
  // What the getters answer.
  SInt32 number = 0;
  std::vector<std::string> calls;
};

std::vector<RecordingListBox>& ListBoxes() {
  static std::vector<RecordingListBox> boxes;
  return boxes;
}

RecordingListBox& Box(void* listBox) { return *static_cast<RecordingListBox*>(listBox); }

std::string Text(ConstStr255Param text) {
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

void Note(void* listBox, const std::string& call) { Box(listBox).calls.push_back(call); }

// The walk of a form of the recording list boxes, by their names.
void WalkListBoxes(void*, const VFormObjectRef* ref, FormObjectWalkVisit visit, void* data) {
  for (RecordingListBox& box : ListBoxes()) {
    Str255 name;
    name[0] = UInt8(box.name.size());
    std::memcpy(name + 1, box.name.data(), box.name.size());
    if (!ref->IsByName() || !ObjectNameMatchesPattern(name, ref->GetPattern())) continue;
    if (!visit(&box, &box, kListBoxObjectKind, true, data)) return;
  }
}

void InstallRecordingListBoxes() {
  ListBoxCommandHooks& h = ListBoxHooks();
  h = ListBoxCommandHooks{};
  h.listBoxOfRecord = [](void* record) { return record; };
  h.listBoxOfObject = [](void* object) { return object; };
  h.insertColumn = [](void* b, const VFormObjectRef*, const ListBoxNewColumn& c) {
    Note(b, "insert " + std::to_string(c.position) + " " + Text(c.columnName) + " " +
                Text(c.arrayName) + "/" + std::to_string(c.arrayScope) + " " + Text(c.headerName) +
                " " + Text(c.headerVariableName) + "/" + std::to_string(c.headerVariableScope));
  };
  h.deleteColumns = [](void* b, const VFormObjectRef*, SInt32 p, SInt32 n) {
    Note(b, "delete " + std::to_string(p) + " " + std::to_string(n));
  };
  h.columnCount = [](void* b, const VFormObjectRef*) { return Box(b).number; };
  h.getArrays = [](void* b, const VFormObjectRef*, const ListBoxArrays& a) {
    Note(b, "arrays");
    for (LangValue* v : {a.columnNames, a.headerNames})
      NewStringArrayValue(v, 31), AppendArrayElement(v, reinterpret_cast<ConstStr255Param>("\1c"));
    for (LangValue* v : {a.columnPointers, a.headerPointers, a.rowArrayPointers})
      NewPointerArrayValue(v);
    NewBooleanArrayValue(a.columnVisible);
    AppendBooleanArrayElement(a.columnVisible, true);
    return true;
  };
  h.setColumnWidth = [](void* b, const VFormObjectRef*, SInt32 w) {
    Note(b, "width " + std::to_string(w));
  };
  h.columnWidth = [](void* b, const VFormObjectRef*) { return Box(b).number + 100; };
  h.setRowsHeight = [](void* b, const VFormObjectRef*, SInt32 v) {
    Note(b, "rows height " + std::to_string(v));
  };
  h.rowsHeight = [](void* b, const VFormObjectRef*) { return Box(b).number + 200; };
  h.movedPositions = [](void* b, const VFormObjectRef*, SInt32 kind, SInt32* from, SInt32* to) {
    *from = Box(b).number * 10 + kind;
    *to = Box(b).number * 10 + kind + 1;
  };
  h.setGridLines = [](void* b, const VFormObjectRef*, bool x, bool y) {
    Note(b, std::string("lines ") + (x ? "1" : "0") + (y ? "1" : "0"));
  };
  h.setGridLineColor = [](void* b, const VFormObjectRef*, SInt32 c, bool x, bool y) {
    Note(b, "line color " + std::to_string(c) + (x ? " h" : "") + (y ? " v" : ""));
  };
  h.rowCount = [](void* b, const VFormObjectRef*) { return Box(b).number + 300; };
  h.selectRow = [](void* b, const VFormObjectRef*, SInt32 row, SInt32 mode) {
    Note(b, "select " + std::to_string(row) + " " + std::to_string(mode));
  };
  h.insertRow = [](void* b, const VFormObjectRef*, SInt32 row) {
    Note(b, "insert row " + std::to_string(row));
    return true;
  };
  h.deleteRow = [](void* b, const VFormObjectRef*, SInt32 row) {
    Note(b, "delete row " + std::to_string(row));
  };
  h.sortByColumns = [](void* b, const VFormObjectRef*, const SInt32* columns,
                       const SInt32* directions, SInt32 n) {
    std::string call = "sort";
    for (SInt32 i = 0; i < n; ++i)
      call += " " + std::to_string(columns[i]) + ":" + std::to_string(directions[i]);
    Note(b, call);
  };
  h.property = [](void* b, const VFormObjectRef*, SInt32 p) { return Box(b).number * 100 + p; };
  h.clickedCell = [](void* b, const VFormObjectRef*, SInt32* column, SInt32* row,
                     PointerRecord* array) {
    *column = 2;
    *row = Box(b).number;
    *array = language::test::MakeVariablePointerRecord("aCol");
    return true;
  };
  h.dropPosition = [](void* b, SInt32* row, SInt32* column) {
    *row = Box(b).number + 40;
    *column = 3;
  };
  h.bestSize = [](void* b, const VFormObjectRef*, SInt32* w, SInt32* v) {
    *w = 150 + Box(b).number;
    *v = 60;
  };
  h.setFontNumber = [](void* b, const VFormObjectRef*, SInt16 f) {
    Note(b, "font " + std::to_string(f));
  };
  h.setFontSize = [](void* b, const VFormObjectRef*, SInt16 s) {
    Note(b, "size " + std::to_string(s));
  };
  h.setFontStyle = [](void* b, const VFormObjectRef*, UInt8 s) {
    Note(b, "style " + std::to_string(s));
  };
  h.setColors = [](void* b, const VFormObjectRef*, SInt32 f, SInt32 g, SInt32 a) {
    Note(b, "colors " + std::to_string(f) + " " + std::to_string(g) + " " + std::to_string(a));
  };
  h.setColorNumbers = [](void* b, const VFormObjectRef*, SInt32 f, SInt32 s) {
    Note(b, "color numbers " + std::to_string(f) + " " + std::to_string(s));
  };
  h.setEntryFilter = [](void* b, const VFormObjectRef*, ConstStr255Param t) {
    Note(b, "filter " + Text(t));
  };
  h.setDisplayFormat = [](void* b, const VFormObjectRef*, ConstStr255Param t) {
    Note(b, "format " + Text(t));
  };
  h.displayFormat = [](void* b, const VFormObjectRef*, Str255 out) {
    const std::string text = "fmt" + std::to_string(Box(b).number);
    out[0] = UInt8(text.size());
    std::memcpy(out + 1, text.data(), text.size());
  };
  h.setChoiceList = [](void* b, const VFormObjectRef*, SInt16 id) {
    Note(b, "choice " + std::to_string(id));
  };
  h.setEnterable = [](void* b, const VFormObjectRef*, bool e) {
    Note(b, std::string("enterable ") + (e ? "1" : "0"));
  };
  h.setHidden = [](void* b, const VFormObjectRef*, bool hidden) {
    Note(b, std::string("hidden ") + (hidden ? "1" : "0"));
  };
  h.setJustification = [](void* b, const VFormObjectRef*, SInt16 code) {
    Note(b, "justify " + std::to_string(code));
  };
  h.justification = [](void* b, const VFormObjectRef*) { return SInt16(Box(b).number); };
  h.setLabel = [](void* b, const VFormObjectRef*, ConstStr255Param t) {
    Note(b, "label " + Text(t));
  };
  h.setScrollBars = [](void* b, const VFormObjectRef*, SInt32 x, SInt32 y) {
    Note(b, "scroll bars " + std::to_string(x) + " " + std::to_string(y));
  };
}

class ListBoxCommandsTest : public test::PackCommandFixture {
 protected:
  void SetUp() override {
    PackCommandFixture::SetUp();
    ListBoxes() = {{"lb", 1, {}}, {"other", 2, {}}, {"lb", 3, {}}};
    InstallRecordingListBoxes();
    savedWalk_ = MethodCallSeams().walkMatchingFormObjects;
    MethodCallSeams().walkMatchingFormObjects = WalkListBoxes;
  }
  void TearDown() override {
    MethodCallSeams().walkMatchingFormObjects = savedWalk_;
    ListBoxHooks() = ListBoxCommandHooks{};
    ListBoxes().clear();
    PackCommandFixture::TearDown();
  }
  // The calls each list box recorded, "|" between them, "; " between the
  // list boxes in form order.
  static std::string Calls() {
    std::string all;
    for (size_t i = 0; i < ListBoxes().size(); ++i) {
      RecordingListBox& box = ListBoxes()[i];
      if (i > 0) all += "; ";
      for (size_t k = 0; k < box.calls.size(); ++k) all += (k > 0 ? "|" : "") + box.calls[k];
      box.calls.clear();
    }
    return all;
  }
  // The line run as a method for the form (any non-nil context: the walk
  // above is the form).
  SInt16 Run(const std::string& line) {
    shell::LanguageErrorCode() = 0;
    Handle code = language::test::TokenizePackLine(line, nullptr);
    LangValue ignored;
    ExecuteCode(nullptr, &ListBoxes(), code, true, &ignored, 0, 0, nullptr, 0, nullptr, nullptr);
    DisposeValue(&ignored);
    DisposeHandle(code);
    CurrentMethodFrame() = &frame_;
    return shell::LanguageErrorCode();
  }
  double Number(const char* name) {
    const LangValue v = Get(name);
    return v.type == kRealType ? v.real : double(v.longint);
  }

  decltype(MethodCallHooks::walkMatchingFormObjects) savedWalk_ = nullptr;
};

// Every changing command reaches both list boxes named "lb" (the first,
// then the third of the form) with its arguments as the method gave them,
// and not the one named "other".
TEST_F(ListBoxCommandsTest, SettersReachEveryMatchingListBoxWithTheirArguments) {
  struct Case {
    const char* line;
    const char* calls;  // of each "lb"
  } cases[] = {
      // Names cut to 31 characters; the variables' scopes as written.
      {"LIST BOX INSERT COLUMN(*;\"lb\";0;\"A column name longer than 31 "
       "chars\";aCol;\"h\";<>vHead)",
       "insert 0 A column name longer than 31 ch aCol/1 h vHead/2"},
      {"LIST BOX INSERT COLUMN(*;\"lb\";9;\"c\";aCol{2};\"\";vHead)", "insert 9 c aCol/1  vHead/1"},
      {"LIST BOX DELETE COLUMNS(*;\"lb\";2)", "delete 2 1"},
      {"LIST BOX DELETE COLUMNS(*;\"lb\";2;3)", "delete 2 3"},
      {"LIST BOX SET COLUMN WIDTH(*;\"lb\";40)", "width 40"},
      {"LIST BOX SET ROWS HEIGHT(*;\"lb\";22)", "rows height 22"},
      {"LIST BOX SET GRID LINES(*;\"lb\";True;False)", "lines 10"},
      {"LIST BOX SET GRID LINE COLOR(*;\"lb\";-1;False;True)", "line color -1 v"},
      {"LIST BOX SELECT ROW(*;\"lb\";3)", "select 3 0"},
      {"LIST BOX SELECT ROW(*;\"lb\";0;2)", "select 0 2"},
      {"LIST BOX INSERT ROW(*;\"lb\";0)", "insert row 0"},
      {"LIST BOX DELETE ROW(*;\"lb\";4)", "delete row 4"},
      // > ascending (1), < descending (2), no operator 0.
      {"LIST BOX SORT BY COLUMNS(*;\"lb\";2;>;1;<)", "sort 2:1 1:2"},
      {"LIST BOX SORT BY COLUMNS(*;\"lb\";3)", "sort 3:0"},
      {"LIST BOX SORT BY COLUMNS(*;\"lb\";1;2;>)", "sort 1:0 2:1"},
      // The object commands' list box cases.
      {"SET FONT(*;\"lb\";4)", "font 4"},
      {"SET FONT SIZE(*;\"lb\";-4)", "size 0"},
      {"SET FONT STYLE(*;\"lb\";257)", "style 1"},
      {"SET COLOR(*;\"lb\";-3)", "color numbers -3 -3"},
      {"SET COLOR(*;\"lb\";12;-7)", "color numbers 12 -7"},
      {"SET RGB COLORS(*;\"lb\";16711680;255)", "colors 16711680 255 255"},
      {"SET RGB COLORS(*;\"lb\";1;2;3)", "colors 1 2 3"},
      {"SET ENTRY FILTER(*;\"lb\";\"&9\")", "filter &9"},
      {"SET DISPLAY FORMAT(*;\"lb\";\"Yes;No\")", "format Yes;No"},
      {"SET CHOICE LIST(*;\"lb\";\"\")", "choice -1"},
      {"SET ENTERABLE(*;\"lb\";False)", "enterable 0"},
      {"SET VISIBLE(*;\"lb\";False)", "hidden 1"},
      {"SET VISIBLE(*;\"lb\";True)", "hidden 0"},
      // 1 to 4 as the object codes; 5 does nothing.
      {"SET ALIGNMENT(*;\"lb\";3)", "justify 11"},
      {"SET ALIGNMENT(*;\"lb\";1)", "justify 0"},
      {"SET ALIGNMENT(*;\"lb\";5)", ""},
      {"SET BUTTON TEXT(*;\"lb\";\"Title\")", "label Title"},
      {"SET SCROLL BARS(*;\"lb\";True;False)", "scroll bars 1 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(Run(c.line), 0);
    EXPECT_EQ(Calls(), std::string(c.calls) + "; ; " + c.calls);
  }
}

// A row below what any list box holds reaches none of them (a list box
// checks a row past its arrays itself); so does a sort without a column.
TEST_F(ListBoxCommandsTest, RowsNoListBoxHoldsReachNone) {
  for (const char* line : {"LIST BOX SELECT ROW(*;\"lb\";-1)", "LIST BOX INSERT ROW(*;\"lb\";-1)",
                           "LIST BOX DELETE ROW(*;\"lb\";0)", "LIST BOX DELETE ROW(*;\"lb\";-3)",
                           "LIST BOX SORT BY COLUMNS(*;\"lb\";>)"}) {
    SCOPED_TRACE(line);
    ASSERT_EQ(Run(line), 0);
    EXPECT_EQ(Calls(), "; ; ");
  }
}

// Getters ask the first matching list box only; a name that matches none
// answers 0.
TEST_F(ListBoxCommandsTest, GettersAskTheFirstMatchingListBox) {
  struct Case {
    const char* line;
    double lb;       // the first "lb" answers
    double other;    // "other" answers
    double nothing;  // a name that matches no list box
  } cases[] = {
      {"vA:=LIST BOX COLUMN COUNT(*;\"%s\")", 1, 2, 0},
      {"vA:=LIST BOX COLUMN WIDTH(*;\"%s\")", 101, 102, 0},
      {"vA:=LIST BOX ROWS HEIGHT(*;\"%s\")", 201, 202, 0},
      {"vA:=LIST BOX ROW COUNT(*;\"%s\")", 301, 302, 0},
      {"vA:=LIST BOX PROPERTY(*;\"%s\";7)", 107, 207, 0},
  };
  for (const Case& c : cases) {
    for (const auto& [name, expected] :
         {std::pair{"lb", c.lb}, std::pair{"other", c.other}, std::pair{"none", c.nothing}}) {
      char line[160];
      std::snprintf(line, sizeof line, c.line, name);
      SCOPED_TRACE(line);
      Put("vA", MakeLongint(-9));
      ASSERT_EQ(Run(line), 0);
      EXPECT_EQ(Number("vA"), expected);
    }
  }
  EXPECT_EQ(Calls(), "; ; ");
}

// The readers that write variables: the recorded positions by kind (844 the
// column, 837 the row), the clicked cell with its column's pointer, the
// best size held to the maximum width, the alignment as the language
// numbers it with OK, the display format.
TEST_F(ListBoxCommandsTest, ReadersWriteTheFirstListBoxsAnswers) {
  ASSERT_EQ(Run("LIST BOX GET MOVED COLUMN(*;\"lb\";vA;vB)"), 0);
  EXPECT_EQ(Number("vA"), 11);
  EXPECT_EQ(Number("vB"), 12);
  ASSERT_EQ(Run("LIST BOX GET MOVED ROW(*;\"other\";vA;vB)"), 0);
  EXPECT_EQ(Number("vA"), 22);
  EXPECT_EQ(Number("vB"), 23);

  ASSERT_EQ(Run("LIST BOX GET CLICKED CELL(*;\"lb\";vA;vB;vP)"), 0);
  EXPECT_EQ(Number("vA"), 2);
  EXPECT_EQ(Number("vB"), 1);
  const LangValue pointer = Get("vP");
  ASSERT_EQ(pointer.type, kPointerType);

  ASSERT_EQ(Run("GET BEST OBJECT SIZE(*;\"lb\";vA;vB)"), 0);
  EXPECT_EQ(Number("vA"), 153) << "the last matching list box";
  EXPECT_EQ(Number("vB"), 60);
  ASSERT_EQ(Run("GET BEST OBJECT SIZE(*;\"lb\";vA;vB;100)"), 0);
  EXPECT_EQ(Number("vA"), 100);

  // The last matching list box's code 3 is none of 8, 11, 9: the default.
  ASSERT_EQ(Run("vA:=ALIGNMENT(*;\"lb\")"), 0);
  EXPECT_EQ(Number("vA"), 1);
  EXPECT_EQ(ProcessOKValue(), 1);
  ASSERT_EQ(Run("vA:=ALIGNMENT(*;\"none\")"), 0);
  EXPECT_EQ(Number("vA"), 0);
  EXPECT_EQ(ProcessOKValue(), 0);

  ASSERT_EQ(Run("vText:=OBJECT DISPLAY FORMAT(*;\"lb\")"), 0);
  EXPECT_EQ(language::test::TextOf(Get("vText")), "fmt3");
}

// LIST BOX GET ARRAYS stores the six arrays the list box made and sets OK;
// without a matching list box the variables keep what they hold.
TEST_F(ListBoxCommandsTest, GetArraysStoresTheSixArrays) {
  for (const char* name : {"a1", "a2", "a3", "a4", "a5", "a6"}) Put(name, MakeLongint(7));
  ASSERT_EQ(Run("LIST BOX GET ARRAYS(*;\"none\";a1;a2;a3;a4;a5;a6)"), 0);
  EXPECT_EQ(ProcessOKValue(), 0);
  EXPECT_EQ(Get("a1").type, kLongintType);

  ASSERT_EQ(Run("LIST BOX GET ARRAYS(*;\"lb\";a1;a2;a3;a4;a5;a6)"), 0);
  EXPECT_EQ(ProcessOKValue(), 1);
  EXPECT_EQ(Get("a1").type, kStringArrayType);
  EXPECT_EQ(language::test::ElementText(Get("a2"), 1), "c");
  EXPECT_EQ(Get("a3").type, kPointerArrayType);
  EXPECT_EQ(Get("a5").type, kBooleanArrayType);
  EXPECT_EQ(Get("a6").type, kPointerArrayType);
  EXPECT_EQ(Calls(), "arrays; ; ");
}

// DROP POSITION's list box case, in a method run for a list box: its drop
// row as the result and its column into the variable; for any other
// object the command's own answer stands.
TEST_F(ListBoxCommandsTest, DropPositionOfAListBox) {
  CommandParam column = language::test::VariableParam("vA");
  std::vector<CommandSlot> slots = {&column};
  LangValue result = MakeLongint(0);
  CommandArgs args;
  args.frame = &frame_;
  args.params = slots.data();
  args.count = 1;
  args.result = &result;
  Put("vA", MakeLongint(0));
  frame_.object = &ListBoxes()[1];
  EXPECT_TRUE(AnswerListBoxDropPosition(&args));
  EXPECT_EQ(result.longint, 42);
  EXPECT_EQ(Number("vA"), 3);
  frame_.object = nullptr;
  EXPECT_FALSE(AnswerListBoxDropPosition(&args));
}

}  // namespace
}  // namespace language::commands
