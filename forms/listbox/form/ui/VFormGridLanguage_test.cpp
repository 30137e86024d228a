// The list box commands and the object commands on a list box, each run as
// a method for a displayed form (FormGridTestFixture.h) through the
// language's list box operations as the server installs them: one row per
// command number, what the arrays, the list box variable and the view hold
// afterwards; rows a method gives that the arrays do not hold; and a form
// with two list boxes of one name, where setters change both and getters
// ask the first.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "forms/entry/ui/FormFocusAndActions.h"
#include "forms/entry/ui/VFormListContext.h"
#include "forms/listbox/VGridVarData.h"
#include "forms/listbox/form/ui/FormGridTestFixture.h"
#include "forms/listbox/form/ui/ListBoxLanguage.h"
#include "forms/listbox/form/ui/VFormGrid.h"
#include "forms/listbox/form/ui/VFormGridView.h"
#include "forms/listbox/ui/VGridColumn.h"
#include "forms/listbox/ui/VGridFont.h"
#include "forms/listbox/ui/VGridHeader.h"
#include "forms/runtime/ui/FormObjectWalk.h"
#include "framework/system/DrawingUtilities.h"
#include "framework/ui/controls/cells/VCellScrolledView.h"
#include "language/commands/AdminCommands.h"
#include "language/core/MethodCalls.h"
#include "language/core/Statements.h"
#include "platform/draw/Fonts.h"

namespace forms::list_box_language_test {
namespace {

using namespace forms::test;

using forms::VFormGrid;
using forms::test::FormGridTest;
using forms::test::GridColumnSpec;

// The buffer holds the longest text read in these tests, a VStr<255>, with its terminator in one
// byte per character. A longer string type would need a larger buffer here.
std::string Str(const VString& text) {
  char bytes[256];
  text.ToCString(bytes, sizeof bytes, kCharSetMacRoman);
  return bytes;
}

// The position in this vector is the column number minus one, and the tests count on it: colA is
// column 1, colB 2, colC 3. The test with several list boxes takes the first two entries for its
// narrower ones. The set is built once and handed out by reference, so a test that wants other
// columns copies from it. colC has no header variable.
const std::vector<GridColumnSpec>& Columns() {
  static const std::vector<GridColumnSpec> columns = {
      {"colA", "aName", kGridStringColumn, "hdrA", "vHdrA", "", 0, 0},
      {"colB", "aCount", kGridNumberColumn, "hdrB", "vHdrB", "", 0, 0},
      {"colC", "aDone", kGridBooleanColumn, "hdrC", "", "", 0, 0},
  };
  return columns;
}

// What the command table's checks call is public. They get the fixture as a ListBoxLanguageTest&
// inside a test class derived from it, and C++ does not allow protected members to be reached
// through such a base reference. That is also why Get is made public again here.
class ListBoxLanguageTest : public FormGridTest {
 public:
  using FormGridTest::Get;

 protected:
  void SetUp() override {
    FormGridTest::SetUp();
    // A fatal failure in the base SetUp leaves only that function, so it has to be asked for here
    // before anything is installed on top of a half-made fixture.
    if (HasFatalFailure()) return;
    forms::InstallListBoxLanguage(true);
    // The hook is shared by the whole process, not held by the fixture, so the earlier value is
    // kept for TearDown. Without the real walk a command would have no way from an object name to
    // the form's objects.
    savedWalk_ = language::MethodCallSeams().walkMatchingFormObjects;
    language::MethodCallSeams().walkMatchingFormObjects = forms::WalkMatchingFormObjects;
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp, before the base class takes its own fixture down.
    language::MethodCallSeams().walkMatchingFormObjects = savedWalk_;
    forms::InstallListBoxLanguage(false);
    FormGridTest::TearDown();
  }

  // The arrays of three rows and the list box over them, caught up.
  VFormGrid* OpenFilled() {
    // Each call declares the arrays anew, so a case starts from the same three rows even after an
    // earlier one sorted or deleted some. lbSel starts with no elements and holds one per row once
    // the list box has caught up. aDone is left at its False elements.
    Run({"BOOLEAN ARRAY(lbSel;0)", "vA:=0", "vB:=0", "vC:=0", "vD:=0", "TEXT ARRAY(aName;3)",
         "aName{1}:=\"Ann\"", "aName{2}:=\"Bob\"", "aName{3}:=\"Cy\"", "LONGINT ARRAY(aCount;3)",
         "aCount{1}:=3", "aCount{2}:=1", "aCount{3}:=2", "BOOLEAN ARRAY(aDone;3)", "vHdrA:=0",
         "vHdrB:=0"});
    VFormGrid* grid = Open(Columns());
    // The refresh is what brings the list box in line with the arrays; the result is dropped
    // because the tests look at the view itself.
    if (grid != nullptr) (void)grid->RefreshContent(false);
    return grid;
  }

 public:
  // Runs the line as a method of the displayed form (for `object` when
  // given, as an object method runs); answers the language error.
  SInt16 RunForForm(const std::string& line, VObject* object = nullptr) {
    // Cleared first, so the answer belongs to this line and not to an error left by an earlier
    // one.
    shell::LanguageErrorCode() = 0;
    Handle code = language::test::TokenizePackLine(line, nullptr);
    LangValue ignored;
    // The displayed form goes in as the context and `object` as the object whose method is
    // running. With a null object the line runs as a form method does, which DROP POSITION tells
    // apart.
    language::ExecuteCode(nullptr, static_cast<VObject*>(context_), code, true, &ignored, 0, 0,
                          object, 0, nullptr, nullptr);
    // The method's result is of no interest but must still be released, as must the tokenized code
    // below.
    DisposeValue(&ignored);
    DisposeHandle(code);
    // Makes the fixture's own frame the current one again after the execution, before the test
    // goes on to its variables.
    language::CurrentMethodFrame() = &frame_;
    return shell::LanguageErrorCode();
  }

  // An array's elements, "," between them.
  std::string Elements(const char* name) {
    const LangValue v = Get(name);
    std::string out;
    // A value that is no array counts as empty, so a variable of the wrong type gives "" and fails
    // the comparison instead of being read as elements.
    const SInt32 n = v.type >= kRealArrayType ? v.array.count : 0;
    // Elements count from 1, as in the language. Three Booleans with only the second set come out
    // as "F,T,F", and an empty text leaves nothing between its commas: ",Ann" is a blank element
    // and then Ann.
    for (SInt32 i = 1; i <= n; ++i) {
      if (i > 1) out += ",";
      if (v.type == kBooleanArrayType)
        out += GetBooleanArrayElement(&v, i) ? "T" : "F";
      else if (v.type == kLongintArrayType)
        out += std::to_string(GetLongintArrayElement(&v, i));
      else
        out += language::test::ElementText(v, i);
    }
    return out;
  }
  // An assignment in a method may leave a real or a longint, so both are read. Every other type is
  // taken as a longint, which makes this fit for number variables only.
  double Number(const char* name) {
    const LangValue v = Get(name);
    return v.type == kRealType ? v.real : double(v.longint);
  }

 private:
  // Typed from the hook itself, so a change of its signature needs no change here.
  decltype(language::MethodCallHooks::walkMatchingFormObjects) savedWalk_ = nullptr;
};

// One row per command: the method lines, then what must hold.
struct CommandCase {
  // Serves only to label a failure. Several rows may share a number, as the three for 912 do, and
  // the command that runs is the one written in the lines.
  SInt16 number;
  // Run in order, each as a method of its own; each must end with language error 0 before the
  // check is called.
  std::vector<std::string> lines;
  // Called once after the last line. It may run further lines through the fixture when a value has
  // to be changed between two looks.
  std::function<void(ListBoxLanguageTest&, VFormGridView*)> check;
};

// An ASSERT inside a check leaves only that check's lambda, so the loop goes on with the next row.
// An ASSERT in the loop itself, for the form or a method line, ends the whole test.
TEST_F(ListBoxLanguageTest, EveryCommandActsOnTheDisplayedListBox) {
  using T = ListBoxLanguageTest;
  const std::vector<CommandCase> cases = {
      {829,
       {"TEXT ARRAY(aNew;3)", "LIST BOX INSERT COLUMN(*;\"lb\";0;\"colN\";aNew;\"hdrN\";vHdrN)",
        "LIST BOX INSERT COLUMN(*;\"lb\";9;\"colZ\";aName;\"hdrZ\";vHdrZ)"},
       [](T&, VFormGridView* view) {
         // At 0 before the first column; past the count + 1 appended.
         ASSERT_EQ(view->GetColumnCount(), 5);
         VStr<63> text;
         view->GetColumnName(1, text);
         EXPECT_EQ(Str(text), "colN");
         // The first insertion made four columns of the three, so position 9 lies beyond the end
         // and the column becomes the fifth.
         view->GetColumnName(5, text);
         EXPECT_EQ(Str(text), "colZ");
         view->GetColumnArrayName(1, text);
         EXPECT_EQ(Str(text), "aNew");
         view->GetHeaderName(1, text);
         EXPECT_EQ(Str(text), "hdrN");
         // The method line gives no width; 120 is what an inserted column starts with.
         EXPECT_EQ(view->GetColumnWidth(1, false), 120);
       }},
      {830,
       {"LIST BOX DELETE COLUMNS(*;\"lb\";2)"},
       [](T&, VFormGridView* view) {
         // With no number of columns given, one is deleted: colB goes and colC moves up to
         // position 2.
         ASSERT_EQ(view->GetColumnCount(), 2);
         VStr<63> text;
         view->GetColumnName(2, text);
         EXPECT_EQ(Str(text), "colC");
       }},
      {831,
       {"vA:=LIST BOX COLUMN COUNT(*;\"lb\")", "vB:=LIST BOX COLUMN COUNT(*;\"colB\")"},
       [](T& t, VFormGridView*) {
         EXPECT_EQ(t.Number("vA"), 3);
         EXPECT_EQ(t.Number("vB"), 0) << "a column's name names no list box";
       }},
      {832,
       {"LIST BOX GET ARRAYS(*;\"lb\";aCols;aHdrs;aColP;aHdrP;aVis;aRowP)"},
       [](T& t, VFormGridView*) {
         EXPECT_EQ(ProcessOKValue(), 1);
         EXPECT_EQ(t.Elements("aCols"), "colA,colB,colC");
         EXPECT_EQ(t.Elements("aHdrs"), "hdrA,hdrB,hdrC");
         EXPECT_EQ(t.Elements("aVis"), "T,T,T");
         // The pointer arrays are compared by their size alone, one entry for each of the three
         // columns.
         EXPECT_EQ(t.Get("aColP").array.count, 3);
         EXPECT_EQ(t.Get("aRowP").array.count, 3);
       }},
      {833,
       {"LIST BOX SET COLUMN WIDTH(*;\"lb\";50)", "LIST BOX SET COLUMN WIDTH(*;\"colB\";40)"},
       [](T&, VFormGridView* view) {
         // The order of the two lines matters. The list box's name sets all columns to 50, then
         // colB's own name changes that one to 40; the other way round both would read 50.
         EXPECT_EQ(view->GetColumnWidth(1, false), 50);
         EXPECT_EQ(view->GetColumnWidth(2, false), 40);
       }},
      {834,
       {"LIST BOX SET COLUMN WIDTH(*;\"colB\";44)", "vA:=LIST BOX COLUMN WIDTH(*;\"hdrB\")",
        "vB:=LIST BOX COLUMN WIDTH(*;\"lb\")"},
       [](T& t, VFormGridView*) {
         EXPECT_EQ(t.Number("vA"), 44) << "a header gives its column's width";
         EXPECT_EQ(t.Number("vB"), 0) << "the list box itself names no column";
       }},
      {835,
       {"LIST BOX SET ROWS HEIGHT(*;\"lb\";25)"},
       [](T& t, VFormGridView* view) {
         // Row 0 is no row of the arrays. Asked for it, the view gives the height the command has
         // set for the rows.
         EXPECT_EQ(view->GetRowHeight(0, false), 25);
         // Heights from methods are held to 1 .. 32000.
         ASSERT_EQ(t.RunForForm("LIST BOX SET ROWS HEIGHT(*;\"lb\";-3)"), 0);
         // A height out of range is corrected without a language error: -3 ends as 1, and 100000
         // below as 32000.
         EXPECT_EQ(view->GetRowHeight(0, false), 1);
         ASSERT_EQ(t.RunForForm("LIST BOX SET ROWS HEIGHT(*;\"lb\";100000)"), 0);
         EXPECT_EQ(view->GetRowHeight(0, false), 32000);
       }},
      {836,
       {"LIST BOX SET ROWS HEIGHT(*;\"lb\";31)", "vA:=LIST BOX ROWS HEIGHT(*;\"lb\")"},
       [](T& t, VFormGridView*) { EXPECT_EQ(t.Number("vA"), 31); }},
      {841,
       {"LIST BOX SET GRID LINES(*;\"lb\";False;True)"},
       [](T&, VFormGridView* view) {
         // The first Boolean is for the horizontal lines, the second for the vertical ones.
         EXPECT_FALSE(view->GetHorizontalLines());
         EXPECT_TRUE(view->GetVerticalLines());
       }},
      {842,
       {"LIST BOX SET GRID LINE COLOR(*;\"lb\";-5;True;False)",
        "LIST BOX SET GRID LINE COLOR(*;\"lb\";3;False;True)"},
       [](T&, VFormGridView* view) {
         // A negative colour is kept as it is; a palette number is turned
         // into its colour.
         EXPECT_EQ(view->GetHorizontalLineColor(), -5);
         // Each line changes only the direction it passes True for. The second one, with False for
         // horizontal, therefore leaves the -5 of the first in place.
         EXPECT_EQ(view->GetVerticalLineColor(), SInt32(PackPaletteColor(3)));
       }},
      {912,
       {"LIST BOX SELECT ROW(*;\"lb\";2)", "vA:=LIST BOX ROW COUNT(*;\"lb\")"},
       [](T& t, VFormGridView* view) {
         // Without a last argument the row replaces the selection. The next case passes 1 for row
         // 3, which adds it to row 2 and gives F,T,T; row 0 in the case after that leaves no row
         // selected.
         EXPECT_EQ(t.Elements("lbSel"), "F,T,F");
         // A row selected by a method also becomes the clicked and the current row, as one chosen
         // with the mouse would.
         EXPECT_EQ(view->GetClickedRow(), 2);
         EXPECT_EQ(view->GetCurrentRow(), 2);
         EXPECT_EQ(t.Number("vA"), 3);
       }},
      {912,
       {"LIST BOX SELECT ROW(*;\"lb\";2)", "LIST BOX SELECT ROW(*;\"lb\";3;1)"},
       [](T& t, VFormGridView*) { EXPECT_EQ(t.Elements("lbSel"), "F,T,T"); }},
      {912,
       {"LIST BOX SELECT ROW(*;\"lb\";0)", "LIST BOX SELECT ROW(*;\"lb\";0;2)"},
       [](T& t, VFormGridView*) { EXPECT_EQ(t.Elements("lbSel"), "F,F,F"); }},
      {913,
       {"LIST BOX INSERT ROW(*;\"lb\";0)", "LIST BOX INSERT ROW(*;\"lb\";5)"},
       [](T& t, VFormGridView*) {
         // Before the first row, then after the last (count + 1).
         EXPECT_EQ(t.Elements("aName"), ",Ann,Bob,Cy,");
         // The first line makes four rows of three, so 5 is then the count + 1. A new row gets an
         // empty text, a 0 and a False, and the arrays and the list box variable grow together.
         EXPECT_EQ(t.Elements("aCount"), "0,3,1,2,0");
         EXPECT_EQ(t.Elements("lbSel"), "F,F,F,F,F");
       }},
      {914,
       {"LIST BOX DELETE ROW(*;\"lb\";2)"},
       [](T& t, VFormGridView*) {
         EXPECT_EQ(t.Elements("aName"), "Ann,Cy");
         // The variable loses its element with the arrays; otherwise later rows would show their
         // neighbour's selection.
         EXPECT_EQ(t.Elements("lbSel"), "F,F");
       }},
      {915,
       {"APPEND TO ARRAY(aName;\"Di\")", "APPEND TO ARRAY(aCount;4)",
        "APPEND TO ARRAY(aDone;False)", "LIST BOX INSERT ROW(*;\"lb\";5)",
        "vA:=LIST BOX ROW COUNT(*;\"lb\")"},
       [](T& t, VFormGridView*) {
         // The row the method appended to the arrays counts before the
         // next refresh.
         EXPECT_EQ(t.Number("vA"), 5);
         // The three appends make a fourth row, Di. Position 5 is then the count + 1 and the blank
         // row follows it.
         EXPECT_EQ(t.Elements("aName"), "Ann,Bob,Cy,Di,");
       }},
      {916,
       {"LIST BOX SORT BY COLUMNS(*;\"lb\";2;>)"},
       [](T& t, VFormGridView*) {
         EXPECT_EQ(t.Elements("aCount"), "1,2,3");
         // The names follow the sorted counts: 1 belongs to Bob, 2 to Cy and 3 to Ann, so a row
         // stays together across the arrays.
         EXPECT_EQ(t.Elements("aName"), "Bob,Cy,Ann");
       }},
      {916,
       {"LIST BOX SORT BY COLUMNS(*;\"lb\";1)"},
       [](T& t, VFormGridView*) {
         EXPECT_EQ(t.Elements("aName"), "Cy,Bob,Ann") << "no operator sorts descending";
       }},
      {917,
       {"vA:=LIST BOX PROPERTY(*;\"lb\";0)", "vB:=LIST BOX PROPERTY(*;\"lb\";1)",
        "vC:=LIST BOX PROPERTY(*;\"lb\";8)", "vD:=LIST BOX PROPERTY(*;\"colA\";0)"},
       [](T& t, VFormGridView* view) {
         EXPECT_EQ(t.Number("vA"), 1);
         EXPECT_EQ(t.Number("vB"), view->GetHeaderHeight(false));
         EXPECT_EQ(t.Number("vC"), 0);
         // Property 0 answers 1 for the list box but 0 here, where the name given is that of a
         // column.
         EXPECT_EQ(t.Number("vD"), 0);
       }},
      {837,
       {"LIST BOX GET MOVED ROW(*;\"lb\";vA;vB)"},
       [](T& t, VFormGridView* view) {
         EXPECT_EQ(t.Number("vA"), 0) << "nothing moved yet";
         // Set on the view directly, in place of a drag, to give the two commands something to
         // report.
         view->SetMovedRow(2, 4);
         view->SetMovedColumn(1, 3);
         ASSERT_EQ(t.RunForForm("LIST BOX GET MOVED ROW(*;\"lb\";vA;vB)"), 0);
         ASSERT_EQ(t.RunForForm("LIST BOX GET MOVED COLUMN(*;\"lb\";vC;vD)"), 0);
         EXPECT_EQ(t.Number("vA"), 2);
         EXPECT_EQ(t.Number("vB"), 4);
         EXPECT_EQ(t.Number("vC"), 1);
         EXPECT_EQ(t.Number("vD"), 3);
         ASSERT_EQ(t.RunForForm("LIST BOX GET MOVED ROW(*;\"colA\";vA;vB)"), 0);
         // vA held 2 before this line, so the 0 shows that the command writes its variables even
         // when the name finds no list box.
         EXPECT_EQ(t.Number("vA"), 0) << "a column's name names no list box";
       }},
      {971,
       {"LIST BOX SELECT ROW(*;\"lb\";3)", "LIST BOX GET CLICKED CELL(*;\"lb\";vA;vB;vP)"},
       [](T& t, VFormGridView* view) {
         // Selecting a row by method sets the clicked row but no clicked column, which reads as 0.
         EXPECT_EQ(t.Number("vA"), 0);
         EXPECT_EQ(t.Number("vB"), 3);
         // The arguments are column, then row: column 2 is colB over aCount.
         view->SetClickedCell(2, 1);
         ASSERT_EQ(t.RunForForm("LIST BOX GET CLICKED CELL(*;\"lb\";vA;vB;vP)"), 0);
         EXPECT_EQ(t.Number("vA"), 2);
         EXPECT_EQ(t.Number("vB"), 1);
         // The pointer designates the clicked column's array.
         ASSERT_EQ(t.RunForForm("vC:=vP->{3}"), 0);
         // aCount holds 3, 1, 2, so a third element of 2 shows that the pointer leads to aCount
         // and not to the texts of aName.
         EXPECT_EQ(t.Number("vC"), 2);
       }},
      {717,
       {"GET BEST OBJECT SIZE(*;\"colA\";vA;vB)", "GET BEST OBJECT SIZE(*;\"lb\";vC;vD)",
        "GET BEST OBJECT SIZE(*;\"lb\";vE;vF;30)"},
       [](T& t, VFormGridView* view) {
         SInt32 w = 0, h = 0;
         // The expected size comes from the view and not from fixed numbers, since it depends on
         // the fonts of the machine.
         view->GetBestColumnSize(1, &w, &h);
         EXPECT_EQ(t.Number("vA"), w);
         EXPECT_EQ(t.Number("vB"), h);
         EXPECT_GE(t.Number("vC"), w) << "the list box sums its columns";
         // The limit of 30 is below the width the list box would ask for, so the limit is what
         // comes back.
         EXPECT_EQ(t.Number("vE"), 30) << "held to the maximum width";
       }},
      // The object commands on a list box, its columns and headers.
      {164,
       {"SET FONT(*;\"lb\";\"Times\")"},
       [](T&, VFormGridView* view) {
         // A name is looked up; the list box itself sets every column and
         // every header.
         SInt16 times = 0;
         // The literal is a Pascal string whose first byte is its length, 5. A font name beginning
         // with a hexadecimal digit, such as C, would be swallowed by the \x escape and need
         // splitting.
         GetFNum(reinterpret_cast<ConstStr255Param>("\x05Times"), &times);
         VGridFont font;
         // The last column and the first header stand for the rest: reaching both takes a walk
         // over the columns and one over the headers.
         view->GetColumnFont(3, font);
         EXPECT_EQ(font.GetFontNumber(), times);
         view->GetHeaderFont(1, font);
         EXPECT_EQ(font.GetFontNumber(), times);
       }},
      {165,
       {"SET FONT SIZE(*;\"hdrA\";-4)"},
       [](T&, VFormGridView* view) {
         VGridFont font;
         view->GetHeaderFont(1, font);
         // A negative size is no error and is not kept: -4 becomes 0.
         EXPECT_EQ(font.GetFontSize(), 0);
       }},
      {235,
       {"SET ENTRY FILTER(*;\"lb\";\"&9\")"},
       [](T&, VFormGridView* view) {
         VStr<255> filter;
         // The filter was given to the list box by name, and the last column has it.
         view->GetColumnEntryFilter(3, filter);
         EXPECT_EQ(Str(filter), "&9");
       }},
      {237,
       {"SET CHOICE LIST(*;\"colA\";\"\")"},
       [](T&, VFormGridView* view) { EXPECT_EQ(view->GetColumnChoiceList(1), -1); }},
      {238,
       {"SET ENTERABLE(*;\"lb\";True)", "SET ENTERABLE(*;\"colB\";False)"},
       [](T&, VFormGridView* view) {
         EXPECT_TRUE(view->GetGridColumn(1)->IsEnterable());
         // The first line turned entry on for the whole list box. Column 1 still taking entry
         // shows that the second line touched colB alone.
         EXPECT_FALSE(view->GetGridColumn(2)->IsEnterable());
       }},
      {843,
       {"SET SCROLL BARS(*;\"lb\";False;False)", "vA:=LIST BOX PROPERTY(*;\"lb\";4)",
        "vB:=LIST BOX PROPERTY(*;\"lb\";5)"},
       [](T& t, VFormGridView*) {
         // The bars are read back through properties 4 and 5, one for each of the two Booleans.
         EXPECT_EQ(t.Number("vA"), 0);
         EXPECT_EQ(t.Number("vB"), 0);
       }},
      {603,
       {"SET VISIBLE(*;\"colB\";False)"},
       [](T&, VFormGridView* view) { EXPECT_FALSE(view->IsColumnVisible(2)); }},
      {628,
       {"SET RGB COLORS(*;\"colA\";16711680;255)"},
       [](T&, VFormGridView* view) {
         VGridFont font;
         view->GetColumnFont(1, font);
         // 16711680 is 0xFF0000, with red in the high byte. The grid keeps red in the low byte, so
         // the bytes are turned round on the way in.
         EXPECT_EQ(font.GetTextColor(), 0x0000FF) << "red, as the grid keeps it";
       }},
      {194,
       {"SET BUTTON TEXT(*;\"hdrB\";\"Count\")"},
       [](T&, VFormGridView* view) {
         VStr<63> title;
         view->GetGridHeader(2)->GetTitle(title);
         EXPECT_EQ(Str(title), "Count");
       }},
      {707,
       {"SET ALIGNMENT(*;\"colA\";4)", "vA:=ALIGNMENT(*;\"colA\")"},
       [](T& t, VFormGridView*) {
         EXPECT_EQ(t.Number("vA"), 4);
         EXPECT_EQ(ProcessOKValue(), 1);
       }},
      {894,
       {"SET DISPLAY FORMAT(*;\"colC\";\"Yes;No\")", "vT:=OBJECT DISPLAY FORMAT(*;\"colC\")",
        "SET DISPLAY FORMAT(*;\"colC\";\"Done\")", "vU:=OBJECT DISPLAY FORMAT(*;\"colC\")"},
       [](T& t, VFormGridView*) {
         // Each format is read back right after it is set: first the pair of texts for a Boolean
         // column, then a single text, which replaces the pair as a whole.
         EXPECT_EQ(language::test::TextOf(t.Get("vT")), "Yes;No");
         EXPECT_EQ(language::test::TextOf(t.Get("vU")), "Done");
       }},
      {236,
       {"SET DISPLAY FORMAT(*;\"colB\";CHARACTER(3))", "vT:=OBJECT DISPLAY FORMAT(*;\"colB\")"},
       [](T& t, VFormGridView* view) {
         // A longint column given one character of code 3 shows times in
         // time format 3; reading it back gives that character.
         auto* data = dynamic_cast<VGridVarData*>(view->GetGridColumn(2)->GetData());
         // The cast gives null for data of another kind, so this has to stop the check before the
         // pointer is used.
         ASSERT_NE(data, nullptr);
         EXPECT_EQ(data->GetArrayType(), 5);
         EXPECT_EQ(language::test::TextOf(t.Get("vT")), "\x03");
       }},
  };
  for (const CommandCase& c : cases) {
    // The last line tells apart the rows that share a command number.
    SCOPED_TRACE(c.lines.back());
    SCOPED_TRACE(c.number);
    // A fresh list box for each row keeps the cases independent of their order.
    VFormGrid* grid = OpenFilled();
    ASSERT_NE(grid, nullptr);
    for (const std::string& line : c.lines) ASSERT_EQ(RunForForm(line), 0) << line;
    c.check(*this, grid->GetView());
  }
}

// Two list boxes named "lb" (three columns over lbSel, two over lbSel2) and
// one named "other" on one page: setters change both "lb", getters answer
// from the first, and "other" is left alone.
TEST_F(ListBoxLanguageTest, SettersChangeEveryListBoxOfTheNameGettersAskTheFirst) {
  // All three list boxes show these same arrays, while each has a selection variable of its own.
  Run({"TEXT ARRAY(aName;3)", "LONGINT ARRAY(aCount;3)", "BOOLEAN ARRAY(aDone;3)"});
  auto* context = new saisierec(Structure());
  contexts.push_back(context);
  // The first, empty list is page 0; the three objects are on page 1, where the loop below looks
  // for their records.
  Handle form = BuildForm({{},
                           {forms::test::Obj{"lb", 20, 30, 120, 230, kListBoxObject},
                            forms::test::Obj{"lb", 130, 30, 190, 230, kListBoxObject},
                            forms::test::Obj{"other", 20, 240, 120, 290, kListBoxObject}}});
  const std::vector<GridColumnSpec> two(Columns().begin(), Columns().begin() + 2);
  // In the order of the objects on the page, since the loop picks its entry by the number of
  // records seen so far.
  const std::vector<std::vector<GridColumnSpec>> settings = {Columns(), two, two};
  std::vector<Handle> records;
  for (Handle record = FormRecord::PageFirst(form, 1); record != nullptr;
       record = FormObjectRecord::next::GetHandle(record)) {
    const Size before = GetHandleSize(record);
    // The records come without the list box's part, so each is lengthened. The added bytes are
    // undefined after SetHandleSize and are zeroed. The handle is dereferenced only after the
    // call, because resizing may move its block.
    SetHandleSize(record, kListBoxRecordBytes);
    std::memset(*record + before, 0, size_t(kListBoxRecordBytes - before));
    const size_t i = records.size();
    // A Pascal string again: length 6, then the characters. The last one is '1' plus the index,
    // which gives lbSel1, lbSel2 and lbSel3.
    Str255 name = {6, 'l', 'b', 'S', 'e', 'l', UInt8('1' + i)};
    ListBoxObjectRecord::variableName::Set(record, name);
    ListBoxObjectRecord::scope::Set(record, 1);
    ListBoxObjectRecord::settings::Set(record, Settings(settings[i]));
    records.push_back(record);
  }
  // Fewer or more records than settings would put columns on the wrong list box.
  ASSERT_EQ(records.size(), 3u);
  // The form's objects are built from the records, so names, scope and settings must be in place
  // by now.
  context->BuildFormObjects(form);
  context->form = form;
  context->SetCurrentPage(1);
  ShowFormWindow(context, false, false, 300, 200);
  Send(context, kFormEventOpenForm);
  forms::LoadPageObjects(context, 0);
  // RunForForm runs its lines for context_, so this has to be set before the first command.
  context_ = context;
  std::vector<VFormGridView*> views;
  for (Handle record : records) {
    auto* grid = dynamic_cast<VFormGrid*>(forms::VFormObject::OfRecord(record));
    ASSERT_NE(grid, nullptr);
    (void)grid->RefreshContent(false);
    // Kept in the order of the records: views 0 and 1 are the two named "lb", view 2 is "other".
    views.push_back(grid->GetView());
  }

  ASSERT_EQ(RunForForm("LIST BOX SET GRID LINES(*;\"lb\";False;False)"), 0);
  ASSERT_EQ(RunForForm("LIST BOX SET ROWS HEIGHT(*;\"lb\";27)"), 0);
  ASSERT_EQ(RunForForm("LIST BOX SELECT ROW(*;\"lb\";2)"), 0);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const bool named = i < 2;
    // "other" still has its horizontal lines, so the expected value is the opposite of `named`.
    // The height below is compared the same way: 27 for the two named, anything else for the
    // third.
    EXPECT_EQ(views[i]->GetHorizontalLines(), !named);
    EXPECT_EQ(views[i]->GetRowHeight(0, false) == 27, named);
  }
  EXPECT_EQ(Elements("lbSel1"), "F,T,F");
  EXPECT_EQ(Elements("lbSel2"), "F,T,F");
  // The refresh gave it three elements, and the selection of the other two left them False.
  EXPECT_EQ(Elements("lbSel3"), "F,F,F");

  ASSERT_EQ(RunForForm("vA:=LIST BOX COLUMN COUNT(*;\"lb\")"), 0);
  EXPECT_EQ(Number("vA"), 3) << "the first list box of the name";
  ASSERT_EQ(RunForForm("LIST BOX DELETE COLUMNS(*;\"lb\";1)"), 0);
  // Column 1 goes from both of the name: three become two and two become one, while "other" keeps
  // its two. Asked again, the count is 2 and so still comes from the first.
  EXPECT_EQ(views[0]->GetColumnCount(), 2);
  EXPECT_EQ(views[1]->GetColumnCount(), 1);
  EXPECT_EQ(views[2]->GetColumnCount(), 2);
  ASSERT_EQ(RunForForm("vA:=LIST BOX COLUMN COUNT(*;\"lb\")"), 0);
  EXPECT_EQ(Number("vA"), 2);
}

// Rows and columns a method gives are checked against the rows the arrays
// hold before any array is touched: none of these changes an array or the
// list box variable.
TEST_F(ListBoxLanguageTest, RowsTheArraysDoNotHoldChangeNothing) {
  VFormGrid* grid = OpenFilled();
  ASSERT_NE(grid, nullptr);
  // A selection is made first, so that a line which wrongly cleared or moved it would show. Row 0
  // is not among the selected rows tried below, as it is the valid way to select none.
  ASSERT_EQ(RunForForm("LIST BOX SELECT ROW(*;\"lb\";2)"), 0);
  // All lines run on the same list box. With three rows, 4 is already too far for a selection or a
  // deletion, and 9 is too far for an insertion, unlike a column position past the end, which
  // appends.
  for (const char* line : {"LIST BOX SELECT ROW(*;\"lb\";-1)", "LIST BOX SELECT ROW(*;\"lb\";12)",
                           "LIST BOX SELECT ROW(*;\"lb\";4;1)", "LIST BOX INSERT ROW(*;\"lb\";-1)",
                           "LIST BOX INSERT ROW(*;\"lb\";9)", "LIST BOX DELETE ROW(*;\"lb\";0)",
                           "LIST BOX DELETE ROW(*;\"lb\";4)", "LIST BOX DELETE COLUMNS(*;\"lb\";7)",
                           "LIST BOX DELETE COLUMNS(*;\"lb\";0;2)"}) {
    SCOPED_TRACE(line);
    // A refused row is no language error: the method goes on and the command has simply done
    // nothing.
    ASSERT_EQ(RunForForm(line), 0);
    EXPECT_EQ(Elements("aName"), "Ann,Bob,Cy");
    EXPECT_EQ(Elements("lbSel"), "F,T,F");
    EXPECT_EQ(grid->GetView()->GetColumnCount(), 3);
    EXPECT_EQ(grid->GetView()->GetCurrentRow(), 2);
  }
}

// DROP POSITION in a method run for the list box answers the list box's
// drop row and writes its drop column.
TEST_F(ListBoxLanguageTest, DropPositionIsTheListBoxs) {
  VFormGrid* grid = OpenFilled();
  ASSERT_NE(grid, nullptr);
  SInt32 row = 0, column = 0;
  // Expected values are taken from the list box itself, so the test holds whatever an undragged
  // list box reports.
  grid->GetDropPosition(&row, &column);
  // 99 is put in first so that a column which is never written does not pass for the right one.
  Put("vC", language::test::MakeLongint(99));
  ASSERT_EQ(RunForForm("vR:=DROP POSITION(vC)", static_cast<VObject*>(grid)), 0);
  EXPECT_EQ(Number("vR"), row);
  EXPECT_EQ(Number("vC"), column);
  ASSERT_EQ(RunForForm("vR:=DROP POSITION(vC)"), 0);
  EXPECT_EQ(Number("vR"), -1) << "not run for a list box";
}

// The form run time's members of the admin hooks, as app/ installs them,
// for one test.
struct AdminHooksInstalled {
  // Initialised before the constructor's body runs, so it holds the hooks as they were before the
  // two below are replaced.
  language::commands::AdminCommandHooks saved = language::commands::AdminHooks();
  AdminHooksInstalled() {
    language::commands::AdminHooks().scrollListsToRow = forms::ScrollListsToRow;
    language::commands::AdminHooks().setPendingFocusElement = forms::SetPendingFocusElement;
  }
  ~AdminHooksInstalled() { language::commands::AdminHooks() = saved; }
};

// SCROLL LIST TO ROW on a list box of forty rows: the request waits for the
// list box's next refresh, requests run in their order, and a row the view
// does not hold queues nothing.
TEST_F(ListBoxLanguageTest, ScrollRequestsFromMethodsWaitForTheRefreshAndCheckTheirRows) {
  // Needs a name: a temporary would be destroyed at the end of the statement and take the hooks
  // away before the first request.
  const AdminHooksInstalled installed;
  // Forty rows, unlike OpenFilled's three, give the view something to scroll.
  Run({"BOOLEAN ARRAY(lbSel;0)", "TEXT ARRAY(aName;40)", "LONGINT ARRAY(aCount;40)",
       "BOOLEAN ARRAY(aDone;40)", "vHdrA:=0", "vHdrB:=0"});
  VFormGrid* grid = Open(Columns());
  ASSERT_NE(grid, nullptr);
  VFormGridView* view = grid->GetView();
  (void)grid->RefreshContent(false);
  ASSERT_EQ(view->GetRowCount(), 40);
  VSplittedPane* pane = view->GetCurrentPane();
  ASSERT_NE(pane, nullptr);
  // The scroll value of the pane's body. It is measured like the positions `at` gives, so the two
  // can be compared: a row is at the top when they are equal.
  const auto top = [&] {
    SInt32 value = 0, max = 0, page = 0;
    VCellView::GetBodyView(pane)->GetVerticalScrollInfo(&value, &max, &page);
    return value;
  };
  const auto at = [&](SInt32 row) { return view->GetRowPosition(row, true); };

  struct Case {
    const char* what;
    std::vector<std::string> lines;
    SInt32 queued;  // requests waiting before the refresh
    SInt32 topRow;  // the row shown at the top after it; 0: where it was;
                    // negative: that row shown, within a row of the bottom
  };
  // The cases share one list box and depend on their order, each starting where the one before
  // left the view. The last one cuts the arrays to ten rows and must stay last.
  const std::vector<Case> cases = {
      {"two requests before one refresh: the second one's row wins",
       {"SCROLL LIST TO ROW(*;\"lb\";30;*)", "SCROLL LIST TO ROW(*;\"colA\";12;*)"},
       2,
       12},
      {"by the variable a column shows", {"SCROLL LIST TO ROW(aCount;20;*)"}, 1, 20},
      {"not to the top: a row below the view comes into it from below",
       {"SCROLL LIST TO ROW(*;\"lb\";1;*)", "SCROLL LIST TO ROW(*;\"lb\";30)"},
       2,
       -30},
      {"a header scrolls nothing", {"SCROLL LIST TO ROW(*;\"hdrA\";5;*)"}, 0, 0},
      {"the asterisk alone: the first selected row, at the top",
       {"LIST BOX SELECT ROW(*;\"lb\";33)", "SCROLL LIST TO ROW(*;\"lb\";*)"},
       1,
       33},
      {"rows the view does not hold",
       {"SCROLL LIST TO ROW(*;\"lb\";0;*)", "SCROLL LIST TO ROW(*;\"lb\";41;*)",
        "SCROLL LIST TO ROW(*;\"colA\";-7;*)", "SCROLL LIST TO ROW(*;\"lb\";2147483647;*)"},
       0,
       0},
      {"back to the first row", {"SCROLL LIST TO ROW(*;\"lb\";1;*)"}, 1, 1},
      {"a row the arrays no longer hold at the refresh",
       {"SCROLL LIST TO ROW(*;\"lb\";38;*)", "DELETE ELEMENT(aName;11;30)",
        "DELETE ELEMENT(aCount;11;30)", "DELETE ELEMENT(aDone;11;30)"},
       1,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SInt32 before = top();
    for (const std::string& line : c.lines) ASSERT_EQ(RunForForm(line), 0) << line;
    // The row is checked when the command runs, so 0, 41, -7 and 2147483647 queue nothing, while
    // 38 is accepted as long as forty rows are there.
    EXPECT_EQ(grid->GetQueuedOperationCount(), c.queued);
    EXPECT_EQ(top(), before) << "nothing moves before the refresh";
    (void)grid->RefreshContent(false);
    // The queue is emptied even when a request can no longer be met: row 38 is dropped once ten
    // rows are left, and the view stays at row 1.
    EXPECT_EQ(grid->GetQueuedOperationCount(), 0);
    if (c.topRow < 0) {  // the row came into view at its bottom
      const SInt32 height = VCellView::GetBodyView(pane)->GetHeight();
      // For -30 the three checks mean that row 30 starts inside the view, not above its top, and
      // that the start of row 31, where row 30 ends, is not below the view's bottom.
      EXPECT_GT(top(), at(-c.topRow) - height);
      EXPECT_GE(at(-c.topRow), top());
      EXPECT_LE(at(1 - c.topRow), top() + height);
    } else
      EXPECT_EQ(top(), c.topRow == 0 ? before : at(c.topRow));
  }
}

// GO TO OBJECT ELEMENT on a column: once the form applies the pending focus,
// the list box has the focus and edits that row's cell; on a column that
// takes no entry it selects the row alone; a row past the arrays changes
// nothing.
TEST_F(ListBoxLanguageTest, GoToObjectElementGoesToTheCellOfTheColumnNamed) {
  const AdminHooksInstalled installed;
  VFormGrid* grid = OpenFilled();
  ASSERT_NE(grid, nullptr);
  VFormGridView* view = grid->GetView();
  const auto go = [&](const std::string& line) {
    ASSERT_EQ(RunForForm(line), 0) << line;
    // The command only leaves a pending focus; nothing is edited or selected until the form
    // applies it.
    forms::ApplyPendingFocus(context_);
  };
  SInt32 column = 0, row = 0;

  go("GO TO OBJECT ELEMENT(*;\"colB\";3)");
  ASSERT_TRUE(view->GetEditCell(&column, &row));
  EXPECT_EQ(std::make_pair(column, row), std::make_pair(2, 3));
  EXPECT_EQ(view->GetSelectionCurrentRow(), 3);

  // Entry is turned off for colA after colB's cell was opened, so the next request also has to end
  // that edit.
  ASSERT_EQ(RunForForm("SET ENTERABLE(*;\"colA\";False)"), 0);
  go("GO TO OBJECT ELEMENT(*;\"colA\";2)");
  EXPECT_FALSE(view->GetEditCell(&column, &row));
  EXPECT_EQ(Elements("lbSel"), "F,T,F");
  EXPECT_EQ(view->GetCurrentRow(), 2);

  go("GO TO OBJECT ELEMENT(*;\"colA\";4)");
  // Row 4 is one past the arrays, so both the selection and the current row are still those of the
  // request before.
  EXPECT_EQ(Elements("lbSel"), "F,T,F");
  EXPECT_EQ(view->GetCurrentRow(), 2);
}

}  // namespace
}  // namespace forms::list_box_language_test
